#pragma once
// A package text whose two pads lie over each other on one side: no board
// can take it, so every store and writer must refuse it.

#include "SoundPackage.h"

#include <QString>

namespace TestSupport {

inline QString OverlappingPackageText() { return TwoPadPackageText(300); }

} // namespace TestSupport
