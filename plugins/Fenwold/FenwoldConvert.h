#pragma once
// Fenwold: a fixed-column parts listing to parts-list lines.
#include "Util_Dll.h"

namespace Fenwold {
// Designator in columns 1-11, value in 12-28, package in 29-59; the output
// is designator, quoted value, empty part number, decal, empty stuffed flag
// and the description, separated by two blanks. A decal longer than its
// columns is cut and the cut is given back as a warning. A line with commas
// or quotes that is not in the layout (a line of a comma-separated list) is
// passed on whole, quoted, as its designator, for the import to refuse and
// log.
UtilDll::TConvert Convert(const UtilDll::Text &line, UtilDll::Text &out, UtilDll::Text &warning);

// Whether the line holds a designator, a value and a package in their
// columns, without the commas or quotes of a comma-separated list there.
bool InLayout(const UtilDll::Text &line);
// A comma-separated header line (three or more names of letters, no digits):
// it marks the whole file as a comma-separated list.
bool IsCommaHeader(const UtilDll::Text &line);
// Every line of a file so marked: passed on to be refused.
UtilDll::TConvert ConvertInCommaFile(const UtilDll::Text &line, UtilDll::Text &out,
                                     UtilDll::Text &warning);
} // namespace Fenwold
