#pragma once
// The Pins, Pads and Paste layers of a package, rebuilt from its leads at
// each regeneration: shape i of every layer belongs to lead i. Pad and paste
// locks keep a hand-edited shape by starting from the previous one
// (OldPads, OldPaste, found through the lead's ShapeID).

#include "PackEditState.h"

#include <cstdint>

// Gives the record the kind and size asked for, centred on its own X, Y. A
// negative width or height takes both from the record's current geometry.
void PackageBuildShape(TID_GraphicType type, int32_t width, int32_t height, TID_DrawRecord &rec);

// Empties a layer and reserves a slot for every lead of every group.
void PrepareShapeLayer(const TPackEditState &ed, TID_DrawFileFormat &layer);

void BuildPinShapes(TPackEditState &ed);
void BuildPadLayer(TPackEditState &ed);
void BuildPasteLayer(TPackEditState &ed);

// One pad or aperture of lead i; previous is the index of its previous shape
// (-1 when there is none).
void BuildPadShape(TPackEditState &ed, int lead, int previous, TID_DrawRecord &rec);
void BuildPasteShape(TPackEditState &ed, int lead, int previous, TID_DrawRecord &rec);

// Places a pin shape at its lead's position as shape i of the Pins layer.
void AddPinShape(TPackEditState &ed, int lead, TID_DrawRecord &rec);

// A polygon of the given integers (x, y pairs); fewer than 6 leave it empty.
void PolygonFromPoints(const TID_IntArray &points, int32_t count, TID_DrawRecord &rec);
