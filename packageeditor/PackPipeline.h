#pragma once
// One regeneration of the package from its records, as the editor runs it
// after a change: the generated leads, pins, pads, outline, paste and
// courtyard, in that order. Shapes the user placed by hand survive it.
// Beside it the per-group origin offsets, which move a lead group against
// the package origin, and the per-group stacks of origin moves.
//
// The window reads its form first and draws afterwards; everything between
// is here, so it runs without the window.

#include "PackEditState.h"

#include <QChar>
#include <QString>
#include <cstdint>

// The rebuild after the form was read: offsets off, old leads and layers set
// aside, leads and layers generated (each step only while the package stays
// valid), shape indexes renumbered, offsets back on, courtyard.
void RegeneratePackage(TPackEditState &ed);
// The same from the current records without looking at validity: every
// builder runs, then the courtyard.
void RebuildPackage(TPackEditState &ed);

// "Sig. Pins: " and the number of signal leads that are not deleted.
QString SignalPinCountText(const TID_Package &package);

// ---- Group offsets ---------------------------------------------------------

// Moves the leads of group lg and their pin, pad and paste shapes (group 0
// also the outline) by (x, y); the pad positions stay.
void OffsetLeadGroup(TPackEditState &ed, int32_t lg, int32_t x, int32_t y);
// An origin move of the current group: group 0 moves the whole package and
// every group's offset by (x, y); a later group moves alone, by (-x, -y).
void OffSetApply(TPackEditState &ed, int32_t x, int32_t y);
// Every group back to where the generator puts it, and out again.
void OffsetRemove(TPackEditState &ed);
void OffsetRestore(TPackEditState &ed);
// "Group Offset: X Y =  ..." of the current group in the shown unit; empty
// when the current group does not exist. A factor below 10 becomes 1000.
QString OffsetText(TPackEditState &ed);
// Switches the shown unit between millimetres and mils.
void ToggleOffsetUnit(TPackEditState &ed);

// ---- Pins by name ------------------------------------------------------------

struct TPinInfo {
  int32_t PinID = -1; // index in the lead array, -1 when no lead has the name
  int32_t LG = -1;
  int32_t X = 0;
  int32_t Y = 0;
};
// The first lead of that name (exact, case included).
TPinInfo PackageGetPinInfo(const TPackEditState &ed, const QString &pinName);

// Edge point of a shape relative to its centre: 'T', 'B', 'L', 'R', else the
// middle of its extent.
void ShapeEdgeOffset(const TID_DrawRecord &shape, QChar edge, int32_t &x, int32_t &y);
// The edge of lead pinID's pin shape relative to the shape's centre; (0, 0)
// for a lead or shape that does not exist.
void OffsetOfPinEdge(const TPackEditState &ed, int32_t pinID, QChar edge, int32_t &x, int32_t &y);
// The edge point of the named pin in package coordinates, taken from the
// layer of the edit mode (pads, paste, else pins); (0, 0) when there is no
// such pin. myUnit is 'I' for a package in mils, else 'M'.
void PinEdgePoint(const TPackEditState &ed, const QString &pinName, QChar edge, int32_t &x,
                  int32_t &y, QChar &myUnit);

// ---- Origin stacks -----------------------------------------------------------

void OrigMakeLG(TPackEditState &ed, int32_t lg);
void OrigPush(TPackEditState &ed, int32_t x, int32_t y);
// The top of the current group's stack, taken off; (0, 0) when it is empty.
void OrigPop(TPackEditState &ed, int32_t &x, int32_t &y);
bool OrigHasXY(const TPackEditState &ed);
void OrigResetLG(TPackEditState &ed, int32_t lg);
// All stacks gone; group 0 current.
void OrigResetAll(TPackEditState &ed);
// Group lg deleted: its stack goes and the later stacks move down with their groups.
void OrigDeleteLG(TPackEditState &ed, int32_t lg);
