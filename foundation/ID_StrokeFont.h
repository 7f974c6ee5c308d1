#pragma once
// The built-in stroke font: the Hershey simplex Roman glyphs for the character
// codes 32 to 127 (127 is a solid block of vertical strokes), generated at
// build time from the font file. Each glyph string holds coordinates as
// distances from 'R'; its first two characters are the glyph's bounds, then
// come (x, y) pairs, and the pair " R" lifts the pen.

extern const char *const ID_StrokeGlyphs[96];
// The acknowledgement that the font data's licence asks to ship with it.
extern const char *const ID_StrokeFontCredit;
