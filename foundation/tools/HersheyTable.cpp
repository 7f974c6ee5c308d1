// Build-time tool: turns the Hershey simplex Roman font file (futural.jhf of
// the hershey-fonts-data package) into the stroke-font table that
// DrawStrokeText uses: 96 glyph strings for the character codes 32 to 127.
//
// usage: HersheyTable <futural.jhf> <output.cpp>
//
// The Hershey Fonts were originally created by Dr. A. V. Hershey while
// working at the U. S. National Bureau of Standards. The format of the font
// data was originally created by James Hurt, Cognition, Inc., 900 Technology
// Park Drive, Billerica, MA 01821. The generated table carries this credit.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const kCredit =
    "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the "
    "U. S. National Bureau of Standards. The format of the Font data in this distribution "
    "was originally created by James Hurt, Cognition, Inc., 900 Technology Park Drive, "
    "Billerica, MA 01821 (mit-eddie!ci-dandelion!hurt).";

int Fail(const std::string &text) {
  std::cerr << "HersheyTable: " << text << "\n";
  return 1;
}

// A glyph record: 5 columns of number, 3 of vertex count (the bounds pair
// included), then two characters per vertex. Long records may continue on
// the following lines.
bool ReadGlyphs(std::istream &in, std::vector<std::string> &glyphs, std::string &error) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.find_first_not_of(' ') == std::string::npos)
      continue;
    if (line.size() < 8) {
      error = "short record: " + line;
      return false;
    }
    int count = 0;
    try {
      count = std::stoi(line.substr(5, 3));
    } catch (...) {
      error = "bad vertex count: " + line;
      return false;
    }
    std::string data = line.substr(8);
    while (data.size() < size_t(count) * 2 && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      data += line;
    }
    if (data.size() != size_t(count) * 2) {
      error = "record length does not match its vertex count: " + data;
      return false;
    }
    glyphs.push_back(data);
  }
  return true;
}

std::string CString(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\' || c == '?') // '?' avoids trigraphs
      out += '\\';
    out += c;
  }
  return out + "\"";
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    return Fail("usage: HersheyTable <futural.jhf> <output.cpp>");
  std::ifstream in(argv[1], std::ios::binary);
  if (!in)
    return Fail(std::string("cannot read ") + argv[1]);
  std::vector<std::string> glyphs;
  std::string error;
  if (!ReadGlyphs(in, glyphs, error))
    return Fail(error);
  if (glyphs.size() != 96)
    return Fail("expected 96 glyphs (codes 32 to 127), found " + std::to_string(glyphs.size()));

  std::ostringstream out;
  out << "// Generated at build time from " << argv[1] << "; do not edit.\n//\n// " << kCredit
      << "\n\n#include \"ID_StrokeFont.h\"\n\n"
      << "const char *const ID_StrokeFontCredit = " << CString(kCredit) << ";\n\n"
      << "const char *const ID_StrokeGlyphs[96] = {\n";
  for (size_t i = 0; i < glyphs.size(); ++i)
    out << "    " << CString(glyphs[i]) << ", // " << (32 + i) << "\n";
  out << "};\n";

  const std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc); // removal: build-tool-output
    file << out.str();
    if (!file)
      return Fail(std::string("cannot write ") + tmp);
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) // removal: build-tool-output
    return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
