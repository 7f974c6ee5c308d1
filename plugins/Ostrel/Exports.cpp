// Exports of the Ostrel MRP-list plug-in.
#include "OstrelConvert.h"
#include "PluginExports.h"

TARNWICK_READER_PLUGIN(Ostrel::Convert, u"", nullptr)
