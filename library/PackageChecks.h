#pragma once
// What keeps a package off a board, checked alike by the package editor (as
// a value is typed, at every rebuild, at Save and Export) and by the decal
// writers and by the package library where a package is stored: its sizes
// by their magnitude and their sense, its holes, its pin names and pads or
// paste openings that overlap. Each returns the first fault as the user reads it,
// empty when there is none.

#include "PackageDetails.h"

#include <QString>

// The first size no part can have: a pad of no size (SizelessPadText), a
// pad, pin, paste aperture, outline, package or courtyard beyond MaxPartSize
// (OversizeText), a paste aperture of no size, a courtyard turned inside out
// (its lower bound above its upper), or a size of the package or of a lead
// group that is below zero or beyond MaxPartSize ("Paste Minimum Size is
// below 0"), or a through-hole lead's drill or ring below 0, a drill of no
// size, or a hole that does not lie inside its pad with copper round it
// ("Hole of pin 1 does not lie inside its pad with copper round it").
QString SizeFaultText(const TID_Package &package);

// "The pads of pins 3 and 4 touch or overlap" (up to five pairs) for live
// pads on one side of the board that overlap or touch; a through-hole pad
// is on both sides. Empty when every pad stands clear of the others.
QString OverlappingPadsText(const TID_Package &package);

// "The paste openings of pins 3 and 4 touch or overlap", as for the pads:
// solder paste that runs together joins the pins.
QString OverlappingPasteText(const TID_Package &package);

// Everything that keeps the package off a board, the first that applies:
// SizeFaultText, DoubledPinNameText, OverlappingPadsText, OverlappingPasteText.
QString UnbuildablePackageText(const TID_Package &package);
