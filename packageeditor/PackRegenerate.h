#pragma once
// One regeneration of the package from its records, as the editor runs it
// after a change: the generated leads, pins, pads, outline, paste and
// courtyard, in that order. Shapes the user placed by hand survive it.

#include "PackEditState.h"

void RegeneratePackage(TPackEditState &ed);
