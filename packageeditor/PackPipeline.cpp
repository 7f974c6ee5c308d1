/*
 * Runs a regeneration of the package and the bookkeeping around it. Every group's offset is taken
 * off first. The leads and the pin, pad and paste layers are then copied into the editor's Old
 * slots and emptied. The generator and the builders run next. Each lead's ShapeID is then reset to
 * its index, the Old slots are cleared and the offsets are put back. During the build the leads
 * therefore sit where the generator places them, and the previous leads and layers are held in the
 * editor state. Offsets shift lead positions and their shapes but never pad positions. Lookups of
 * pins by name and per-group stacks of origin points complete the file.
 */
#include "PackPipeline.h"

#include "Checked.h"
#include "LeadGen.h"
#include "PackOutline.h"
#include "PackShapes.h"
#include "PadRules.h"

namespace {

void MoveShape(TID_DrawFileFormat &layer, int32_t index, int32_t x, int32_t y) {
  // Checks the index against both ShapeCount and the vector size; a lead whose ShapeID is out of
  // range leaves the layer alone.
  if (index < 0 || index >= layer.ShapeCount || size_t(index) >= layer.Shapes.size())
    return;
  TID_DrawRecord &shape = layer.Shapes[size_t(index)];
  shape.X = CheckedAdd(shape.X, x);
  shape.Y = CheckedAdd(shape.Y, y);
}

// Old leads and layers aside, fresh slots in their place.
void SetOldAside(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  ed.OldLeads = pkg.Leads;
  pkg.Leads.clear();
  InitDrawFile(ed.OldPins);
  InitDrawFile(ed.OldPads);
  InitDrawFile(ed.OldPaste);
  // The Old slots are initialised before the copy, and the live layers are prepared only after it,
  // so the copies hold the layers as they were.
  CopyDrawFile(pkg.Pins, ed.OldPins);
  CopyDrawFile(pkg.Pads, ed.OldPads);
  CopyDrawFile(pkg.Paste, ed.OldPaste);
  PrepareShapeLayer(ed, pkg.Pins);
  PrepareShapeLayer(ed, pkg.Pads);
  PrepareShapeLayer(ed, pkg.Paste);
}

void DropOld(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  // From here on a lead's ShapeID equals its index, which the group moves and the pin edge lookups
  // rely on.
  for (size_t i = 0; i < pkg.Leads.size(); ++i)
    pkg.Leads[i].ShapeID = int32_t(i);
  ed.OldLeads.clear();
  InitDrawFile(ed.OldPins);
  InitDrawFile(ed.OldPads);
  InitDrawFile(ed.OldPaste);
}

TOrigStack *CurrentStack(TPackEditState &ed) {
  if (ed.CurLG < 0 || size_t(ed.CurLG) >= ed.OriginStacks.size())
    return nullptr;
  return &ed.OriginStacks[size_t(ed.CurLG)];
}

} // namespace

void RegeneratePackage(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  // An empty lead list also marks the package changed and asks for a refit. A locked outline is
  // not prepared. The full regeneration still follows.
  if (pkg.Leads.empty()) {
    ed.PackageChanged = true;
    ed.RefitView = true;
    PrepareShapeLayer(ed, pkg.Pins);
    if (!pkg.OutlineLock)
      PrepareShapeLayer(ed, pkg.Outline);
    PrepareShapeLayer(ed, pkg.Paste);
    PrepareShapeLayer(ed, pkg.Pads);
  }
  OffsetRemove(ed);
  SetOldAside(ed);
  // Validity is checked before each step, so a step that clears it skips the later ones. DropOld
  // and OffsetRestore run regardless, so the offsets always return.
  if (ed.PackageValid)
    GenerateLeads(ed);
  if (ed.PackageValid)
    BuildPinShapes(ed);
  if (ed.PackageValid)
    BuildPadLayer(ed);
  if (ed.PackageValid)
    BuildOutline(ed);
  if (ed.PackageValid)
    BuildPasteLayer(ed);
  DropOld(ed);
  OffsetRestore(ed);
  if (ed.PackageValid)
    CalcCourtyard(ed);
}

void RebuildPackage(TPackEditState &ed) {
  OffsetRemove(ed);
  SetOldAside(ed);
  GenerateLeads(ed);
  BuildPinShapes(ed);
  BuildPadLayer(ed);
  BuildOutline(ed);
  BuildPasteLayer(ed);
  DropOld(ed);
  OffsetRestore(ed);
  CalcCourtyard(ed);
}

QString SignalPinCountText(const TID_Package &package) {
  int count = 0;
  for (const TLeadRec &l : package.Leads)
    if (!l.Deleted && l.LType == ltSignal)
      ++count;
  return QStringLiteral("Sig. Pins: ") + QString::number(count);
}

// ---- Group offsets ---------------------------------------------------------

void OffsetLeadGroup(TPackEditState &ed, int32_t lg, int32_t x, int32_t y) {
  if (!ed.HasGroup(lg))
    return;
  TID_Package &pkg = ed.CurPackage;
  for (TLeadRec &l : pkg.Leads) {
    if (l.GroupNumber != lg)
      continue;
    l.XPosition = CheckedAdd(l.XPosition, x);
    l.YPosition = CheckedAdd(l.YPosition, y);
    MoveShape(pkg.Pins, l.ShapeID, x, y);
    MoveShape(pkg.Pads, l.ShapeID, x, y);
    MoveShape(pkg.Paste, l.ShapeID, x, y);
  }
  // Only group 0 carries the outline along.
  if (lg == 0)
    for (int32_t i = 0; i < pkg.Outline.ShapeCount; ++i)
      MoveShape(pkg.Outline, i, x, y);
  // All four extents are recomputed, whichever group moved.
  CalcFileExtent(pkg.Pins);
  CalcFileExtent(pkg.Pads);
  CalcFileExtent(pkg.Paste);
  CalcFileExtent(pkg.Outline);
}

void OffSetApply(TPackEditState &ed, int32_t x, int32_t y) {
  if (!ed.HasGroup(ed.CurLG))
    return;
  TLeadGroupArray &groups = ed.CurPackage.LeadGroups;
  // For group 0, OffsetLeadGroup moves the outline as well. For another group, x = 100 moves its
  // leads by -100 and lowers its XOffset by 100.
  if (ed.CurLG == 0) {
    for (size_t g = 0; g < groups.size(); ++g) {
      OffsetLeadGroup(ed, int32_t(g), x, y);
      groups[g].XOffset = CheckedAdd(groups[g].XOffset, x);
      groups[g].YOffset = CheckedAdd(groups[g].YOffset, y);
    }
  } else {
    TLeadGroupRec &g = ed.Group();
    OffsetLeadGroup(ed, ed.CurLG, CheckedSub(0, x), CheckedSub(0, y));
    g.XOffset = CheckedSub(g.XOffset, x);
    g.YOffset = CheckedSub(g.YOffset, y);
  }
  ed.RefitView = false;
}

void OffsetRemove(TPackEditState &ed) {
  const TLeadGroupArray &groups = ed.CurPackage.LeadGroups;
  // Negated offsets undo what OffsetRestore applies, provided the offsets do not change in
  // between.
  for (size_t g = 0; g < groups.size(); ++g)
    OffsetLeadGroup(ed, int32_t(g), CheckedSub(0, groups[g].XOffset),
                    CheckedSub(0, groups[g].YOffset));
}

void OffsetRestore(TPackEditState &ed) {
  const TLeadGroupArray &groups = ed.CurPackage.LeadGroups;
  for (size_t g = 0; g < groups.size(); ++g)
    OffsetLeadGroup(ed, int32_t(g), groups[g].XOffset, groups[g].YOffset);
}

QString OffsetText(TPackEditState &ed) {
  if (!ed.HasGroup(ed.CurLG))
    return QString();
  if (!(ed.OffsetUnitFactor >= 10.0)) // not a number counts as below
    ed.OffsetUnitFactor = 1000.0;
  const double f = ed.OffsetUnitFactor;
  const TLeadGroupRec &g = ed.Group();
  auto shown = [f](int32_t offset) {
    // A factor of at least 999 means millimetres (1000 µm each), else mils (25.4 µm each). An
    // offset of 1500 shows "1.5", 2000 shows "2.0", and 2540 in mils shows "100".
    if (f >= 999.0) {
      QString text = QString::number(offset / f, 'g', 15);
      if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
      return text;
    }
    return QString::number(RoundToInt(offset / f));
  };
  return QStringLiteral("Group Offset: X Y =  ") + shown(g.XOffset) + QStringLiteral("  ") +
         shown(g.YOffset) + (f >= 999.0 ? QStringLiteral(" mm") : QStringLiteral(" Mils"));
}

void ToggleOffsetUnit(TPackEditState &ed) {
  // A factor up to 999 (mils) switches to 1000; anything larger switches to 25.4.
  ed.OffsetUnitFactor = ed.OffsetUnitFactor <= 999.0 ? 1000.0 : 25.4;
}

// ---- Pins by name ------------------------------------------------------------

TPinInfo PackageGetPinInfo(const TPackEditState &ed, const QString &pinName) {
  TPinInfo info;
  // An empty name, like one that no lead bears, leaves PinID at -1.
  if (pinName.isEmpty())
    return info;
  const TLeadArray &leads = ed.CurPackage.Leads;
  for (size_t i = 0; i < leads.size(); ++i)
    if (leads[i].Name == pinName) {
      info.PinID = int32_t(i);
      info.LG = leads[i].GroupNumber;
      info.X = leads[i].XPosition;
      info.Y = leads[i].YPosition;
      break;
    }
  return info;
}

void ShapeEdgeOffset(const TID_DrawRecord &shape, QChar edge, int32_t &x, int32_t &y) {
  // Reads the stored extent as it is; nothing here recalculates it.
  const int32_t mx = (shape.XMax + shape.XMin) / 2;
  const int32_t my = (shape.YMax + shape.YMin) / 2;
  switch (edge.unicode()) {
  case 'T':
    x = mx, y = shape.YMax;
    break;
  case 'B':
    x = mx, y = shape.YMin;
    break;
  case 'L':
    x = shape.XMin, y = my;
    break;
  case 'R':
    x = shape.XMax, y = my;
    break;
  default:
    x = mx, y = my;
  }
}

void OffsetOfPinEdge(const TPackEditState &ed, int32_t pinID, QChar edge, int32_t &x,
                     int32_t &y) {
  x = 0;
  y = 0;
  const TID_Package &pkg = ed.CurPackage;
  if (pinID < 0 || size_t(pinID) >= pkg.Leads.size())
    return;
  const int32_t shape = pkg.Leads[size_t(pinID)].ShapeID;
  // The lead's ShapeID indexes the Pins layer.
  if (shape < 0 || shape >= pkg.Pins.UsedShapes())
    return;
  ShapeEdgeOffset(pkg.Pins.Shapes[size_t(shape)], edge, x, y);
}

void PinEdgePoint(const TPackEditState &ed, const QString &pinName, QChar edge, int32_t &x,
                  int32_t &y, QChar &myUnit) {
  x = 0;
  y = 0;
  const TID_Package &pkg = ed.CurPackage;
  myUnit = pkg.Units.startsWith(QLatin1Char('I')) ? QLatin1Char('I') : QLatin1Char('M');
  const TPinInfo pin = PackageGetPinInfo(ed, pinName);
  if (pin.PinID < 0)
    return;
  const TID_DrawFileFormat &layer = ed.EditMode == emPads    ? pkg.Pads
                                    : ed.EditMode == emPaste ? pkg.Paste
                                                             : pkg.Pins;
  // The layer is indexed by the lead's position, which matches its ShapeID after a regeneration.
  // The shape's reference point is then added to reach package coordinates.
  if (pin.PinID >= layer.UsedShapes())
    return;
  const TID_DrawRecord &shape = layer.Shapes[size_t(pin.PinID)];
  ShapeEdgeOffset(shape, edge, x, y);
  x = CheckedAdd(x, shape.X);
  y = CheckedAdd(y, shape.Y);
}

// ---- Origin stacks -----------------------------------------------------------

void OrigMakeLG(TPackEditState &ed, int32_t lg) {
  // Grows the stacks so that index lg exists; a negative lg is ignored.
  if (lg >= 0 && size_t(lg) >= ed.OriginStacks.size())
    ed.OriginStacks.resize(size_t(lg) + 1);
}

void OrigPush(TPackEditState &ed, int32_t x, int32_t y) {
  OrigMakeLG(ed, ed.CurLG);
  // A negative current group has no stack, and the push is dropped.
  if (TOrigStack *stack = CurrentStack(ed))
    stack->push_back({x, y});
}

void OrigPop(TPackEditState &ed, int32_t &x, int32_t &y) {
  x = 0;
  y = 0;
  TOrigStack *stack = CurrentStack(ed);
  if (!stack || stack->empty())
    return;
  x = stack->back().X;
  y = stack->back().Y;
  stack->pop_back();
}

bool OrigHasXY(const TPackEditState &ed) {
  return ed.CurLG >= 0 && size_t(ed.CurLG) < ed.OriginStacks.size() &&
         !ed.OriginStacks[size_t(ed.CurLG)].empty();
}

void OrigResetLG(TPackEditState &ed, int32_t lg) {
  if (lg >= 0 && size_t(lg) < ed.OriginStacks.size())
    ed.OriginStacks[size_t(lg)].clear();
}

void OrigResetAll(TPackEditState &ed) {
  ed.OriginStacks.clear();
  ed.CurLG = 0;
}

void OrigDeleteLG(TPackEditState &ed, int32_t lg) {
  // The erase moves every later stack down by one index.
  if (lg >= 0 && size_t(lg) < ed.OriginStacks.size())
    ed.OriginStacks.erase(ed.OriginStacks.begin() + lg);
}
