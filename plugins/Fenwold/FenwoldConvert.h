#pragma once
// Fenwold: a fixed-column parts listing to parts-list lines.
#include "Util_Dll.h"

namespace Fenwold {
// Designator in columns 1-11, value in 12-28, package in 29-59; the output
// is designator, quoted value, empty part number, decal, empty stuffed flag
// and the description, separated by two blanks. A decal longer than its
// columns is cut and the cut is given back as a warning. Each line is judged
// on its own: one not in the layout (a title, a footer, a line of a comma-
// separated list), without a designator (DesignatorFault) or with
// nothing after the designator is refused with the reason in error; an
// empty line is refused without one.
UtilDll::TConvert Convert(const UtilDll::Text &line, UtilDll::Text &out, UtilDll::Text &error);

// Whether the line holds a designator, a value and a package in their
// columns, without the commas or quotes of a comma-separated list there.
bool InLayout(const UtilDll::Text &line);

// Why the text of columns 1-11 (upper-cased) is no designator, or "" for
// one. A designator is one the program's designator rules take (a prefix,
// no character outside "$+-/0-9A-Z\\_") that holds a number and does not
// begin with it: U1A, R0, a panel's C1_9 and _18 are designators; 12,
// 317GND (a net name), a title word and a line of dashes are not.
UtilDll::Text DesignatorFault(const UtilDll::Text &refDes);

// The designator a refused line as read names (its first field, when that
// is a designator), or "": a line refused for its layout still names the
// part, which is then no part missing from the list.
UtilDll::Text NamedDesignator(const UtilDll::Text &rawLine);

// The reason a line as read is refused before its columns are taken: a tab
// moves every field out of its columns. "" for any other line.
UtilDll::Text RawLineRefusal(const UtilDll::Text &rawLine);
} // namespace Fenwold
