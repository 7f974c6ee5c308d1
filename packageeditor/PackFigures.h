#pragma once
// Figures drawn by hand in the package view: outline polylines, arcs and
// circles, moving and deleting their points, polygons for a pin, pad or
// paste aperture, and the quarter turn of a rectangular pin. Plain routines
// on the editor state and the carried item; the window redraws.

#include "PackPicking.h"

// A new figure carried for "Insert Outline", "Insert Arc" or "Insert Circle".
void SetupNewFigure(TPackEditState &ed, TPackPick &pick, int mode);

// The ends of the chord in package coordinates.
void SetArcChord(TArcChord &chord, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The arc through both ends whose height is the point's distance from the
// chord; it runs (counter-clockwise) through the side of the point.
void ArcThroughPoint(const TArcChord &chord, int32_t px, int32_t py, TID_DrawRecord &arc);

// Moves the carried figure's dragged point with the cursor (each refresh).
void FigureFollowCursor(TPackEditState &ed, TPackPick &pick);

// Outline polyline: a click adds a point; the double-click stores it.
void AddOutlinePoint(TPackEditState &ed, TPackPick &pick);
void FinishOutlinePolyline(TPackEditState &ed, TPackPick &pick);
// Backspace: the last point of a figure being entered goes.
void RemoveLastPoint(TPackPick &pick);

// Arc and circle clicks; true when the figure was stored.
bool ArcInsertClick(TPackEditState &ed, TPackPick &pick);
bool CircleInsertClick(TPackEditState &ed, TPackPick &pick);

// Outline figures: pick (the layer's shape marked deleted while carried),
// drop, delete, insert a corner at a picked segment middle.
bool PickOutlineItem(TPackEditState &ed, TPackPick &pick, int32_t x, int32_t y);
void DropOutlineItem(TPackEditState &ed, TPackPick &pick);
void DeleteOutlineItem(TPackEditState &ed, TPackPick &pick);
void InsertOutlineCorner(TPackEditState &ed, TPackPick &pick);
// The carried figure shows again in its layer (Escape, end of a pick).
void UnhideOutlineItem(TPackEditState &ed, const TPackPick &pick);

// Polygon for a pin, pad or paste aperture.
void BeginPolygonEntry(TPackPick &pick);
void AddPolygonPoint(TPackPick &pick);
enum class TPolygonResult { Stored, TooFewPoints, NoGroup };
TPolygonResult FinishPolygon(TPackEditState &ed, TPackPick &pick);

// Ctrl+R on the carried pin: a rectangle becomes a polygon, a polygon turns
// by 45 degrees; false when the pin cannot be turned.
bool TurnPin(TPackEditState &ed, int lead);
