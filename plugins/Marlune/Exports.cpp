// Exports of the Marlune aperture-list plug-in.
#include "MarluneConvert.h"
#include "PluginExports.h"

TARNWICK_READER_PLUGIN(Marlune::Convert, u"", nullptr, UtilDll::TOpenFailure::Fail)
