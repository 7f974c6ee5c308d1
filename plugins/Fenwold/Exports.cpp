// Exports of the Fenwold parts-list plug-in; SetFile answers its version.
#include "FenwoldConvert.h"
#include "PluginExports.h"

TARNWICK_READER_PLUGIN(Fenwold::Convert, u"USER CANCELED", u"0.1", UtilDll::TOpenFailure::Fail,
                       Fenwold::RawLineRefusal, Fenwold::NamedDesignator)
