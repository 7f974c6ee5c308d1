// Exports of the Ostrel MRP-list plug-in; a file that cannot be read is an
// empty input.
#include "OstrelConvert.h"
#include "PluginExports.h"

TARNWICK_READER_PLUGIN(Ostrel::Convert, u"", nullptr, UtilDll::TOpenFailure::EndOfInput)
