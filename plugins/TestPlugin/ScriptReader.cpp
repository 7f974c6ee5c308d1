// A reader plug-in driven by its input file, so tests can make it end or
// fail in every way a real plug-in can. Each input line is returned as it
// stands, except:
//   #WARN text   writes text into the error hand-over file and goes on
//   #FAIL text   writes text into the error hand-over file, returns nullptr
//   #END text    returns text (e.g. "user cancelled") instead of the line
//   #CRASH       writes through a null pointer, as a faulty plug-in does
//   #HANG        never returns
// At the end of the file "" is returned once, then "USER CANCELED".
// GetVersion (XYRS build) answers the text of $TARNWICK_TEST_XYRS_VERSION.
#include "PluginAbi.h"
#include "Util_Dll.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using UtilDll::Text;

struct TState {
  Text path;
  bool opened = false;
  Text content;
  size_t pos = 0;
  Text result;
} state;

bool StartsWith(const Text &s, const char16_t *prefix, Text &rest) {
  const Text p(prefix);
  if (s.compare(0, p.size(), p) != 0)
    return false;
  rest = s.substr(p.size());
  return true;
}

[[maybe_unused]] const char16_t *Next() {
  if (state.path.empty()) {
    state.result = u"USER CANCELED";
    return state.result.c_str();
  }
  if (!state.opened) {
    std::ifstream in(UtilDll::ToUtf8(state.path), std::ios::binary);
    if (!in) {
      UtilDll::ReportError(u"Cannot open file: " + state.path);
      state.path.clear();
      return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    state.content = UtilDll::DecodeFileBytes(bytes);
    state.pos = 0;
    state.opened = true;
  }
  while (state.pos < state.content.size()) {
    size_t end = state.content.find(u'\n', state.pos);
    if (end == Text::npos)
      end = state.content.size();
    Text line = state.content.substr(state.pos, end - state.pos);
    state.pos = end + 1;
    if (!line.empty() && line.back() == u'\r')
      line.pop_back();
    Text rest;
    if (StartsWith(line, u"#WARN ", rest)) {
      UtilDll::ReportError(rest);
      continue;
    }
    if (StartsWith(line, u"#FAIL ", rest)) {
      UtilDll::ReportError(rest);
      state.path.clear();
      return nullptr;
    }
    if (line == u"#CRASH") {
      volatile char16_t *nowhere = nullptr;
      *nowhere = u'x';
    }
    if (line == u"#HANG")
      for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    if (StartsWith(line, u"#END ", rest))
      line = rest;
    state.result = line;
    return state.result.c_str();
  }
  state.path.clear();
  state.opened = false;
  state.result.clear();
  return state.result.c_str();
}

} // namespace

TARNWICK_PLUGIN_EXPORT const TPluginChar *SetFile(const TPluginChar *path) noexcept {
  try {
    state.path = path ? Text(path) : Text();
    state.opened = false;
    state.content.clear();
    state.pos = 0;
  } catch (...) {
  }
  return u"0.1";
}

#ifndef TEST_PLUGIN_NO_GETSTR
TARNWICK_PLUGIN_EXPORT const TPluginChar *GetStr() noexcept {
  try {
    return Next();
  } catch (...) {
    UtilDll::ReportError(u"Test plug-in failed");
    return nullptr;
  }
}
#endif

#ifdef TEST_PLUGIN_GETVERSION
TARNWICK_PLUGIN_EXPORT const TPluginChar *GetVersion(const TPluginChar *) noexcept {
  try {
    const char *reply = std::getenv("TARNWICK_TEST_XYRS_VERSION");
    state.result = UtilDll::FromAscii(reply ? reply : "");
  } catch (...) {
    state.result.clear();
  }
  return state.result.c_str();
}
#endif
