/*
 * Builds the Pins, Pads and Paste layers from the package's leads, one shape per lead at the same
 * index. The order matters: BuildPinShapes runs before BuildPadLayer because an unlocked polygon
 * pad copies the pin at its lead's index. BuildPadLayer runs before BuildPasteLayer because each
 * aperture is sized and centred from the pad at that index. A lead's ShapeID indexes the previous
 * layer (OldPins, OldPads, OldPaste) when a hand-edited or polygon shape is to be kept. An ID
 * outside that layer drops the lead's locks. PackageBuildShape turns a kind and size into a
 * record's points and extent.
 */
#include "PackShapes.h"

#include "Checked.h"
#include "Messages.h"
#include "PadRules.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The shape of a previous layer that a lead's ShapeID points at, or -1.
int PreviousShape(const TID_DrawFileFormat &old, int32_t shapeID) {
  // A negative ID, or one past the previous layer's shape count, means there is no shape to start
  // from.
  return shapeID >= 0 && shapeID < old.ShapeCount ? shapeID : -1;
}

bool InLayer(const TID_DrawFileFormat &layer, int index) {
  return index >= 0 && index < layer.ShapeCount;
}

// A round shape: a circle when square, else a stroke as wide as the shorter side.
void BuildRound(int32_t w, int32_t h, TID_DrawRecord &rec) {
  // For example, 40 by 40 gives a circle 40 wide; 20 by 60 gives a vertical stroke 20 wide whose
  // round ends reach the full 60.
  PackageBuildShape(w == h ? TID_GraphicType::SolidCircle : TID_GraphicType::PolyLine, w, h, rec);
}

// A pin or pad of a sized kind; a polygon has no size to build from and is
// left to the caller.
void BuildSizedShape(TPinShape kind, int32_t w, int32_t h, TID_DrawRecord &rec) {
  // A polygon kind leaves the record as the caller passed it, either default or already copied.
  switch (kind) {
  case psRound:
    BuildRound(w, h, rec);
    break;
  case psRectangle:
    PackageBuildShape(TID_GraphicType::SolidRect, w, h, rec);
    break;
  case psRRectangle:
    PackageBuildShape(TID_GraphicType::SolidRRect, w, h, rec);
    break;
  case psPolygon:
    break;
  }
}

const TLeadGroupRec *GroupOf(const TPackEditState &ed, const TLeadRec &l) {
  // Returns null for a group number HasGroup rejects; callers then keep the lead's own values.
  return ed.HasGroup(l.GroupNumber) ? &ed.CurPackage.LeadGroups[size_t(l.GroupNumber)] : nullptr;
}

// Not the slot: it belongs to the lead's size, which the lead generation
// takes from the group unless the size is locked, so a slot set on one lead
// (which locks its size) stays.
void CopyGroupPadValues(TLeadRec &l, const TLeadGroupRec &g) {
  l.PADRound = g.PADRound;
  l.ToeSize = g.ToeSize;
  l.HeelSize = g.HeelSize;
  l.SideSize = g.SideSize;
  // A wizard's lines give each lead its own plating.
  if (g.Shape != ptOther)
    l.Plated = g.Plated;
}

void CopyGroupPasteValues(TLeadRec &l, const TLeadGroupRec &g) {
  l.AppShape = g.AppShape;
  l.PasteGasket = g.PasteGasket;
  l.PasteMinApp = g.PasteMinApp;
  l.PasteMinSpace = g.PasteMinSpace;
}

// Home plate: square end toward the toe, point toward the heel; closed.
TID_IntArray HomePlatePoints(TToePosition toe, int32_t hw, int32_t hh) {
  switch (toe) {
  case toepTop:
    return {0, -hh, -hw, 0, -hw, hh, hw, hh, hw, 0, 0, -hh};
  case toepBottom:
    return {-hw, -hh, -hw, 0, 0, hh, hw, 0, hw, -hh, -hw, -hh};
  case toepLeft:
    return {-hw, -hh, -hw, hh, 0, hh, hw, 0, 0, -hh, -hw, -hh};
  case toepRight:
    return {-hw, 0, 0, hh, hw, hh, hw, -hh, 0, -hh, -hw, 0};
  case toepNone:
    break;
  }
  // With no toe side, the aperture is a plain closed rectangle of five points.
  return {-hw, -hh, -hw, hh, hw, hh, hw, -hh, -hw, -hh};
}

} // namespace

void PackageBuildShape(TID_GraphicType type, int32_t width, int32_t height, TID_DrawRecord &rec) {
  // A negative size is taken from the record as it stands. A circle uses its Width, a rectangle
  // uses its two corner points, and a stroke or polygon uses its extent.
  if (width < 0 || height < 0) {
    const TID_IntArray &p = rec.XYList;
    switch (rec.GraphicType) {
    case TID_GraphicType::SolidCircle:
      width = height = rec.Width;
      break;
    case TID_GraphicType::SolidRect:
    case TID_GraphicType::SolidRRect:
      if (p.size() >= 4) {
        width = std::abs(p[2] - p[0]);
        height = std::abs(p[3] - p[1]);
      }
      break;
    case TID_GraphicType::PolyLine:
    case TID_GraphicType::Polygon:
      width = rec.XMax - rec.XMin;
      height = rec.YMax - rec.YMin;
      break;
    case TID_GraphicType::ArcPoints:
      break;
    }
  }
  // Points are cleared before the switch, so the Polygon and ArcPoints kinds leave the record with
  // no points and its type unchanged.
  rec.XYList.clear();
  rec.XYCount = 0;
  // The halves are integer halves, so an odd size loses one unit: a width of 25 gives hw 12 and an
  // extent of -12 to 12.
  const int32_t hw = width / 2, hh = height / 2;
  switch (type) {
  case TID_GraphicType::SolidCircle:
    rec.GraphicType = type;
    rec.Width = width;
    rec.XMin = rec.YMin = -hw;
    rec.XMax = rec.YMax = hw;
    break;
  case TID_GraphicType::SolidRect:
  case TID_GraphicType::SolidRRect:
    rec.GraphicType = type;
    rec.Width = 0;
    rec.XYList = {-hw, -hh, hw, hh};
    rec.XYCount = 4;
    rec.XMin = -hw;
    rec.XMax = hw;
    rec.YMin = -hh;
    rec.YMax = hh;
    break;
  case TID_GraphicType::PolyLine:
    rec.GraphicType = type;
    rec.XYCount = 4;
    // The stroke runs along the longer side, shortened by half the shorter side at each end so the
    // round caps end at the extent. Width 20 and height 60 give hw 10 and hh 30, so the stroke
    // runs from y -20 to 20 and is 20 wide.
    if (height > width) {
      rec.Width = width;
      rec.XYList = {0, -hh + hw, 0, hh - hw};
    } else {
      rec.Width = height;
      rec.XYList = {-hw + hh, 0, hw - hh, 0};
    }
    rec.XMin = -hw;
    rec.XMax = hw;
    rec.YMin = -hh;
    rec.YMax = hh;
    break;
  case TID_GraphicType::ArcPoints:
  case TID_GraphicType::Polygon:
    break;
  }
}

void PrepareShapeLayer(const TPackEditState &ed, TID_DrawFileFormat &layer) {
  InitDrawFile(layer);
  // The groups' pin counts come from a stored text: the layer gets one shape
  // per lead, so it is never sized beyond the leads there are.
  const int64_t leads = int64_t(ed.CurPackage.Leads.size());
  int64_t pins = 0;
  for (const TLeadGroupRec &g : ed.CurPackage.LeadGroups)
    pins = std::min(pins + std::max(g.PinCount, 0), leads);
  const int32_t wanted = int32_t(pins) + 100;
  // The allocation is only ever grown here.
  if (layer.AllocatedCount < wanted) {
    layer.Shapes.resize(size_t(wanted));
    layer.AllocatedCount = wanted;
  }
}

void AddPinShape(TPackEditState &ed, int lead, TID_DrawRecord &rec) {
  const TLeadRec &l = ed.CurPackage.Leads[size_t(lead)];
  TID_DrawFileFormat &pins = ed.CurPackage.Pins;
  rec.X = l.XPosition;
  rec.Y = l.YPosition;
  rec.Deleted = false;
  // An existing shape i is overwritten, otherwise the record is appended. When leads are added in
  // order from an empty layer, the appended record lands at index lead.
  if (pins.ShapeCount > lead)
    pins.Shapes[size_t(lead)] = rec;
  else
    AddShape(pins, rec);
}

void BuildPinShapes(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  for (int i = 0; i < int(pkg.Leads.size()); ++i) {
    const TLeadRec &l = pkg.Leads[size_t(i)];
    TID_DrawRecord rec;
    if (l.PinShape != psPolygon) {
      BuildSizedShape(l.PinShape, l.XSize, l.YSize, rec);
    } else if (const int previous = PreviousShape(ed.OldPins, l.ShapeID); previous >= 0) {
      CopyRec(ed.OldPins.Shapes[size_t(previous)], rec);
    } else {
      // No shape to copy: an empty, hidden placeholder keeps shape i with lead i.
      rec.GraphicType = TID_GraphicType::Polygon;
      AddPinShape(ed, i, rec);
      // The placeholder is marked deleted only after it has been stored, because AddPinShape
      // clears Deleted.
      pkg.Pins.Shapes[size_t(i)].Deleted = true;
      continue;
    }
    AddPinShape(ed, i, rec);
  }
  CalcFileExtent(pkg.Pins);
}

void BuildPadLayer(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  // The pad layer is emptied here before one record per lead is appended, so pad i lands at index
  // i.
  PrepareShapeLayer(ed, pkg.Pads);
  for (int i = 0; i < int(pkg.Leads.size()); ++i) {
    TLeadRec &l = pkg.Leads[size_t(i)];
    const int previous = PreviousShape(ed.OldPads, l.ShapeID);
    if (previous < 0) {
      // Nothing left to keep: the pad follows its lead and group again.
      l.LockedPAD = false;
      l.LockedPADPos = false;
    }
    if (!l.LockedPADPos) {
      l.PAD_XPos = l.XPosition;
      l.PAD_YPos = l.YPosition;
    }
    const TLeadGroupRec *g = GroupOf(ed, l);
    // An unlocked pad takes its shape from the group's default through-hole pad shape, along with
    // the group's pad values.
    if (!l.LockedPAD && g) {
      switch (g->DefTHTPadShape) {
      case dthtAsPin:
        l.PadShape = l.PinShape;
        break;
      case dthtRound:
        l.PadShape = psRound;
        break;
      case dthtRect:
        l.PadShape = psRectangle;
        break;
      case dthtRRect:
        l.PadShape = psRRectangle;
        break;
      }
      CopyGroupPadValues(l, *g);
    }
    if (!l.LockedHole)
      CalcDrillSize(pkg, i);
    // The annular ring is recomputed for every lead, including those whose hole is locked.
    l.AnnularRing = GetAnnularRing(pkg, i);
    // A lead beyond the old array has no previous toe and keeps its own.
    if (l.LockedPADToe && i < int(ed.OldLeads.size()))
      l.Toe = ed.OldLeads[size_t(i)].Toe;
    TID_DrawRecord rec;
    BuildPadShape(ed, i, previous, rec);
    AddShape(pkg.Pads, rec);
  }
  CalcFileExtent(pkg.Pads);
}

void BuildPadShape(TPackEditState &ed, int lead, int previous, TID_DrawRecord &rec) {
  TID_Package &pkg = ed.CurPackage;
  TLeadRec &l = pkg.Leads[size_t(lead)];
  // The locks are cleared again here for any index outside the previous pads, whoever the caller
  // is.
  if (!InLayer(ed.OldPads, previous)) {
    l.LockedPAD = false;
    l.LockedPADPos = false;
  }
  if (const TLeadGroupRec *g = GroupOf(ed, l)) {
    // A wizard's lines give each lead its own type.
    if (!l.LockedPinType && g->Shape != ptOther)
      l.LType = g->LType;
    if (!l.LockedPAD) {
      CopyGroupPadValues(l, *g);
      // The fillet goals are for leads: an exposed pad is as large as the pin.
      if (l.PinType == ptCenter)
        l.ToeSize = l.HeelSize = l.SideSize = 0;
    }
  }
  TPinShape kind = l.PadShape;
  // A through-hole pin 1 gets a rectangular pad, whatever its own shape, when the package asks for
  // a square pin 1.
  if (!l.LeadSMT && pkg.Pin1Square && IsPin1Name(l.Name))
    kind = psRectangle;
  const TPadSize size = PadSizeFromRules(l);

  rec.Clear();
  // A locked pad starts from its previous record, then takes the new position. Unless its kind is
  // a polygon, it also takes the rules' size. A locked polygon therefore keeps its previous
  // points.
  if (l.LockedPAD)
    CopyRec(ed.OldPads.Shapes[size_t(previous)], rec);
  // The pad sits at its lead's pad position plus the offset the rules give.
  rec.X = CheckedAdd(l.PAD_XPos, size.DX);
  rec.Y = CheckedAdd(l.PAD_YPos, size.DY);
  if (kind != psPolygon) {
    BuildSizedShape(kind, size.Width, size.Height, rec);
  } else if (!l.LockedPAD && InLayer(pkg.Pins, lead)) {
    // The pad repeats the pin polygon unchanged.
    const TID_DrawRecord &pin = pkg.Pins.Shapes[size_t(lead)];
    PolygonFromPoints(pin.XYList, pin.XYCount, rec);
  }
}

void BuildPasteLayer(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  PrepareShapeLayer(ed, pkg.Paste);
  for (int i = 0; i < int(pkg.Leads.size()); ++i) {
    TLeadRec &l = pkg.Leads[size_t(i)];
    const int previous = PreviousShape(ed.OldPaste, l.ShapeID);
    if (!l.LockedPaste)
      if (const TLeadGroupRec *g = GroupOf(ed, l))
        CopyGroupPasteValues(l, *g);
    TID_DrawRecord rec;
    // A through-hole lead gets an empty record so that indexes stay aligned.
    if (l.LeadSMT)
      BuildPasteShape(ed, i, previous, rec);
    AddShape(pkg.Paste, rec);
  }
  CalcFileExtent(pkg.Paste);
}

void BuildPasteShape(TPackEditState &ed, int lead, int previous, TID_DrawRecord &rec) {
  TID_Package &pkg = ed.CurPackage;
  TLeadRec &l = pkg.Leads[size_t(lead)];
  if (!InLayer(ed.OldPaste, previous)) {
    l.LockedPaste = false;
    l.LockedPastePos = false;
  }
  rec.Clear();
  // With no pad at this index the record stays empty, and the caller still appends it to keep
  // indexes aligned.
  if (!InLayer(pkg.Pads, lead))
    return;
  const TID_DrawRecord pad = pkg.Pads.Shapes[size_t(lead)];
  int32_t cx = pad.X, cy = pad.Y;
  // A polygon's points need not be centred on its position, so the aperture is centred on the
  // middle of its extent. An extent from -10 to 30 moves the centre by 10. Other pad kinds are
  // built centred on their position.
  if (pad.GraphicType == TID_GraphicType::Polygon) {
    cx = CheckedAdd(cx, (pad.XMax + pad.XMin) / 2);
    cy = CheckedAdd(cy, (pad.YMax + pad.YMin) / 2);
  }
  if (!l.LockedPaste)
    if (const TLeadGroupRec *g = GroupOf(ed, l))
      CopyGroupPasteValues(l, *g);
  // The aperture is the pad reduced by the gasket on both sides, but never smaller than
  // PasteMinApp. A pad 60 wide with a gasket of 5 gives 50; with a minimum of 55 the aperture is
  // 55.
  const int32_t gasket2 = CheckedMul(2, l.PasteGasket);
  int32_t pw = std::max(CheckedSub(CheckedSub(pad.XMax, pad.XMin), gasket2), l.PasteMinApp);
  int32_t ph = std::max(CheckedSub(CheckedSub(pad.YMax, pad.YMin), gasket2), l.PasteMinApp);

  // A locked aperture starts from its previous record. A locked position keeps the previous X and
  // Y; otherwise the aperture follows the pad's centre.
  if (l.LockedPaste)
    CopyRec(ed.OldPaste.Shapes[size_t(previous)], rec);
  if (l.LockedPastePos) {
    rec.X = ed.OldPaste.Shapes[size_t(previous)].X;
    rec.Y = ed.OldPaste.Shapes[size_t(previous)].Y;
  } else {
    rec.X = cx;
    rec.Y = cy;
  }

  TAppShape kind = l.AppShape;
  bool copyPadPolygon = false;
  // Auto follows the pad's kind. Circles and strokes give a round aperture, and rectangles give
  // the matching rectangle. A polygon pad's points are copied as they are, without the gasket. An
  // arc is reported and gets no aperture.
  if (kind == asAuto) {
    switch (pad.GraphicType) {
    case TID_GraphicType::SolidCircle:
    case TID_GraphicType::PolyLine:
      kind = asRnd;
      break;
    case TID_GraphicType::SolidRect:
      kind = asRect;
      break;
    case TID_GraphicType::SolidRRect:
      kind = asRRect;
      break;
    case TID_GraphicType::Polygon:
      copyPadPolygon = true;
      break;
    case TID_GraphicType::ArcPoints:
      ShowMessage(QStringLiteral("Bad Paste GraphicType"));
      kind = asNone;
      break;
    }
  }
  // No aperture, or a deleted lead, still leaves a record, as a circle of size 0.
  if (l.AppShape == asNone || l.Deleted) {
    kind = asNone;
    pw = ph = 0;
    copyPadPolygon = false;
  }
  if (copyPadPolygon) {
    PolygonFromPoints(pad.XYList, pad.XYCount, rec);
    return;
  }
  switch (kind) {
  case asRnd:
    BuildRound(pw, ph, rec);
    break;
  case asRect:
    PackageBuildShape(TID_GraphicType::SolidRect, pw, ph, rec);
    break;
  case asRRect:
    PackageBuildShape(TID_GraphicType::SolidRRect, pw, ph, rec);
    break;
  case asNone:
    PackageBuildShape(TID_GraphicType::SolidCircle, 0, 0, rec);
    break;
  case asHP: {
    // All home-plate points lie within half the width and half the height, so the extent is set
    // from those halves directly.
    const int32_t hw = pw / 2, hh = ph / 2;
    rec.GraphicType = TID_GraphicType::Polygon;
    rec.Width = 0;
    rec.XYList = HomePlatePoints(l.Toe, hw, hh);
    rec.XYCount = int32_t(rec.XYList.size());
    rec.XMin = -hw;
    rec.XMax = hw;
    rec.YMin = -hh;
    rec.YMax = hh;
    break;
  }
  case asAuto:
  // A polygon aperture keeps whatever the record holds: the previous shape when locked, otherwise
  // only its position.
  case asPoly:
    break;
  }
}

void PolygonFromPoints(const TID_IntArray &points, int32_t count, TID_DrawRecord &rec) {
  rec.GraphicType = TID_GraphicType::Polygon;
  rec.XYCount = 0;
  rec.XYList.clear();
  // Six values are the fewest that make three points. A count beyond the points given also leaves
  // the polygon empty.
  if (count <= 5 || size_t(count) > points.size())
    return;
  rec.XYList.assign(points.begin(), points.begin() + count);
  rec.XYCount = count;
  CalcShapeExtent(rec);
}
