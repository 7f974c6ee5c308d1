#pragma once
// Fenwold: a fixed-column parts listing to parts-list lines.
#include "Util_Dll.h"

namespace Fenwold {
// Designator in columns 1-11, value in 12-28, package in 29-59; the output
// is designator, quoted value, empty part number, decal, empty stuffed flag
// and the description, separated by two blanks. A line with a comma or a
// quote in its designator columns is passed on with those columns quoted
// as its designator, for the import to refuse.
UtilDll::TConvert Convert(const UtilDll::Text &line, UtilDll::Text &out, UtilDll::Text &error);
} // namespace Fenwold
