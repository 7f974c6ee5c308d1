#pragma once
// Ostrel: an MRP listing to the six columns of the MRP table's text file.
#include "Util_Dll.h"

namespace Ostrel {
// PartNum, Package, PCBDecal, SortCode, OldPartNum as words and the rest of
// the line as Desc; empty columns become "" and fields are separated by two
// blanks.
UtilDll::TConvert Convert(const UtilDll::Text &line, UtilDll::Text &out, UtilDll::Text &error);
} // namespace Ostrel
