// An output-netlist plug-in for the host tests: Doit writes the input path
// and then one "refdes decal" line per part handed over into the output.
#include "PluginAbi.h"
#include "Util_Dll.h"

#include <fstream>
#include <vector>

namespace {

using UtilDll::Text;

Text inputPath, outputPath;
std::vector<Text> parts;

} // namespace

TARNWICK_PLUGIN_EXPORT void SetFile(const TPluginChar *input, const TPluginChar *output) noexcept {
  try {
    inputPath = input ? Text(input) : Text();
    outputPath = output ? Text(output) : Text();
    parts.clear();
  } catch (...) {
  }
}

TARNWICK_PLUGIN_EXPORT void PutPart(const TPluginChar *refDes, const TPluginChar *decal) noexcept {
  try {
    parts.push_back(Text(refDes ? refDes : u"") + u" " + Text(decal ? decal : u""));
  } catch (...) {
  }
}

TARNWICK_PLUGIN_EXPORT void Doit() noexcept {
  try {
    // removal: plugin-output
    std::ofstream out(UtilDll::ToUtf8(outputPath), std::ios::binary | std::ios::trunc);
    if (!out) {
      UtilDll::ReportError(u"Cannot create file: " + outputPath);
      return;
    }
    out << "INPUT " << UtilDll::ToUtf8(inputPath) << "\r\n";
    for (const Text &p : parts)
      out << UtilDll::ToUtf8(p) << "\r\n";
  } catch (...) {
  }
}
