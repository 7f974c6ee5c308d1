#pragma once
// Marlune: an aperture table to aperture-list lines.
#include "Util_Dll.h"

namespace Marlune {
// D-code in columns 1-11, shape in 12-20, X and Y size in mils after that;
// the output is D-code, shape (RND, OVAL or RECT) and both sizes in
// micrometres, separated by two blanks.
UtilDll::TConvert Convert(const UtilDll::Text &line, UtilDll::Text &out, UtilDll::Text &error);
} // namespace Marlune
