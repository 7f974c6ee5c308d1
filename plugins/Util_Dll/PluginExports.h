#pragma once
// Defines a plug-in's SetFile and GetStr over one TPluginReader. Nothing is
// thrown across the library boundary: a failure returns nullptr and leaves
// its reason in the error hand-over file. openFailure says what an input
// file that cannot be read gives; optional last arguments are the
// TPluginReader's rawCheck and named.
#include "PluginAbi.h"
#include "Util_Dll.h"

#define TARNWICK_READER_PLUGIN(converter, idleText, setFileResult, openFailure, ...)               \
  namespace {                                                                                      \
  UtilDll::TPluginReader &Reader() {                                                               \
    static UtilDll::TPluginReader reader(converter, idleText,                                      \
                                         openFailure __VA_OPT__(, ) __VA_ARGS__);                  \
    return reader;                                                                                 \
  }                                                                                                \
  }                                                                                                \
  TARNWICK_PLUGIN_EXPORT const TPluginChar *SetFile(const TPluginChar *path) noexcept {           \
    try {                                                                                          \
      Reader().SetFile(path);                                                                      \
    } catch (...) {                                                                                \
    }                                                                                              \
    return setFileResult;                                                                          \
  }                                                                                                \
  TARNWICK_PLUGIN_EXPORT const TPluginChar *GetStr() noexcept {                                   \
    try {                                                                                          \
      return Reader().GetStr();                                                                    \
    } catch (...) {                                                                                \
      UtilDll::ReportError(u"Plug-in read failed");                                               \
      return nullptr;                                                                              \
    }                                                                                              \
  }
