#pragma once
// Hand edits in the package view without the window: the snapped cursor,
// picking and dropping pins, pads and paste apertures, inserting a copy of
// a pin, re-numbering by clicks and the routing clearance of the current
// lead group. The window keeps the pointer, the redraw and the timer.
//
// Shapes are addressed by index only: a regeneration rebuilds the layers
// and an append may move them, so nothing keeps a reference across either.

#include "ID_Draw.h"
#include "PackEditState.h"

#include <QString>
#include <cstdint>
#include <functional>

// The arc being inserted: its two ends (relative to the midpoint once
// prepared), the midpoint, a quarter of the squared chord and its angle.
struct TArcChord {
  int32_t X1 = 0;
  int32_t Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;
  int32_t MidX = 0;
  int32_t MidY = 0;
  double Q = 0.0;
  double Sin = 0.0;
  double Cos = 1.0;
};

// What the view carries and where the cursor is.
struct TPackPick {
  TID_FindRec Item;          // the carried item (ShapeID, working copy, found part)
  int32_t CursorX = 0;       // snapped cursor in package coordinates
  int32_t CursorY = 0;
  int32_t ClickX = 0;        // last click, not snapped
  int32_t ClickY = 0;
  bool CtrlAtMouseDown = false;
  QString RenumberText = QStringLiteral("1");
  bool RenumberFresh = false;
  int ModeBeforeRenumber = emPins;
  bool SavedPinsShown = true;
  bool PolygonEntry = false;
  int32_t PickOffsetX = 0;   // added to the cursor to get the dragged point
  int32_t PickOffsetY = 0;
  TArcChord Chord;
};

// How far from the origin a hand-placed position may lie (µm, 100 m): the
// distance of two such points, and the pads around them, stay inside the
// 32-bit micrometres every geometry routine counts in.
constexpr int32_t MaxPackagePosition = 100'000'000;
bool PositionInRange(int64_t x, int64_t y);
// Whether every lead that a shift of group lg (all groups for 0) moves stays in range.
bool GroupShiftInRange(const TPackEditState &ed, int32_t lg, int64_t dx, int64_t dy);
// The message of a refused position.
QString PositionRangeMessage();

// v snapped to grid g (halves away from zero); g = 0 leaves v alone.
int32_t SnapToGrid(int32_t v, int32_t g);

// The layer clicks act on in pin, pad and paste mode; nullptr otherwise.
TID_DrawFileFormat *ModeLayer(TPackEditState &ed, int mode);

// The nearest visible shape of the mode's layer, however far; false when
// none. The layer's shape loses its deleted mark.
bool PickShapeAt(TPackEditState &ed, TPackPick &pick, int32_t x, int32_t y,
                 const std::function<bool(int)> &leadVisible);

// The carried shape's reference point so that its dragged edge lies under
// (cx, cy) (drag reference 0 top, 1 bottom, 2 left, 3 right, 4 centre).
void CarryTo(TID_DrawRecord &shape, int32_t cx, int32_t cy, int dragReference);

// The carried pin, pad or paste aperture put down at its carried place with
// its lock; false when the carried index is not a lead (nothing changed).
bool DropPickedItem(TPackEditState &ed, TPackPick &pick);

// First of n, n + 1, ... as decimal text that no lead bears as its name.
QString FreePinName(const TID_Package &package, int32_t n);

// A copy of lead source appended at (x, y) in the current group; false when
// the leads and the layers are out of step (nothing changed).
bool InsertPin(TPackEditState &ed, int source, int32_t x, int32_t y);

// The name the next re-number click gives after text: A to A1, A9 to A10,
// B007 to B008, an integer plus one.
QString NextRenumberText(const QString &text);

// Gives the nearest pin to (x, y) the re-number text; false when no lead
// was found (a beep, re-number mode ends).
bool RenumberPinAt(TPackEditState &ed, TPackPick &pick, int32_t x, int32_t y);

// Clearance between a pad of the current group and its nearest neighbour (µm, >= 0).
int32_t CalcRoutingClearance(const TPackEditState &ed);
// "Minimum Routing Clearence = 0.67mm  26mil".
QString RoutingClearanceText(int32_t clearance);

// The editor's beep; counted so that the behaviour can be checked.
void PackBeep();
extern int PackBeepCount;
