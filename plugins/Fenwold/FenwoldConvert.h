#pragma once
// Fenwold: a fixed-column parts listing to parts-list lines.
#include "Util_Dll.h"

namespace Fenwold {
// Designator in columns 1-11, value in 12-28, package in 29-59; the output
// is designator, quoted value, empty part number, decal, empty stuffed flag
// and the description, separated by two blanks. A decal longer than its
// columns is cut and the cut is given back as a warning. Each line is judged
// on its own: one not in the layout (a title, a footer, a line of a comma-
// separated list), without a designator (a prefix and a number) or with
// nothing after the designator is refused with the reason in error; an
// empty line is refused without one.
UtilDll::TConvert Convert(const UtilDll::Text &line, UtilDll::Text &out, UtilDll::Text &error);

// Whether the line holds a designator, a value and a package in their
// columns, without the commas or quotes of a comma-separated list there.
bool InLayout(const UtilDll::Text &line);

// The reason a line as read is refused before its columns are taken: a tab
// moves every field out of its columns. "" for any other line.
UtilDll::Text RawLineRefusal(const UtilDll::Text &rawLine);
} // namespace Fenwold
