/*
 * Implements the view's hand edits on the current package without a window. A click finds the
 * nearest shape in the pin, pad or paste layer chosen by the edit mode. The carried copy is placed
 * by CarryTo and written back by DropPickedItem into the matching lead's position and its lock
 * flag. InsertPin appends one lead and one shape to each of the three layers, so the leads and the
 * layers keep one index per lead. Re-numbering names the nearest pin and advances the text for the
 * next click. The clearance compares the first live pad with its nearest live neighbour.
 */
#include "PackPicking.h"

#include "Checked.h"
#include "LeadGen.h"
#include "UtilText.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

int PackBeepCount = 0;

void PackBeep() {
  ++PackBeepCount;
  QApplication::beep();
}

// Takes int64 so that a sum such as a lead position plus a shift can be checked before it is
// stored as int32.
bool PositionInRange(int64_t x, int64_t y) {
  return std::abs(x) <= MaxPackagePosition && std::abs(y) <= MaxPackagePosition;
}

bool GroupShiftInRange(const TPackEditState &ed, int32_t lg, int64_t dx, int64_t dy) {
  if (!PositionInRange(dx, dy))
    return false;
  // Group 0 stands for every lead here. The shift alone is checked first, then each lead it would
  // move.
  for (const TLeadRec &l : ed.CurPackage.Leads)
    if ((lg == 0 || l.GroupNumber == lg) &&
        !PositionInRange(l.XPosition + dx, l.YPosition + dy))
      return false;
  return true;
}

QString PositionRangeMessage() {
  return QStringLiteral("Position Out of Range: at most %1 mm from the origin")
      .arg(MaxPackagePosition / 1000);
}

int32_t SnapToGrid(int32_t v, int32_t g) {
  if (g == 0)
    return v;
  const int64_t half = g / 2;
  // Division truncates toward zero, so half is added for positive values and subtracted for the
  // rest. For g = 4: 2 gives 4, -2 gives -4, 1 gives 0. The int64 keeps v + half from overflowing
  // near the int32 limits.
  const int64_t s = v > 0 ? (int64_t(v) + half) / g * g : (int64_t(v) - half) / g * g;
  return CheckedToInt(s);
}

TID_DrawFileFormat *ModeLayer(TPackEditState &ed, int mode) {
  switch (mode) {
  case emPins:
    return &ed.CurPackage.Pins;
  case emPads:
    return &ed.CurPackage.Pads;
  case emPaste:
    return &ed.CurPackage.Paste;
  default:
    return nullptr;
  }
}

bool PickShapeAt(TPackEditState &ed, TPackPick &pick, int32_t x, int32_t y,
                 const std::function<bool(int)> &leadVisible) {
  TID_DrawFileFormat *layer = ModeLayer(ed, ed.EditMode);
  if (!layer)
    return false;
  const int leads = int(ed.CurPackage.Leads.size());
  // Only indexes below both the lead count and the shape count get their Hidden flag set; any
  // later shapes keep theirs.
  for (int i = 0; i < std::min(leads, layer->UsedShapes()); ++i)
    layer->Shapes[size_t(i)].Hidden = !leadVisible(i);
  pick.Item.Distance = -1;
  FindNearestShape(*layer, x, y, pick.Item);
  if (pick.Item.ShapeID < 0)
    return false;
  // The layer's shape and the carried copy both lose the mark, so the two agree while it is
  // carried.
  layer->Shapes[size_t(pick.Item.ShapeID)].Deleted = false;
  pick.Item.Shape.Deleted = false;
  return true;
}

void CarryTo(TID_DrawRecord &shape, int32_t cx, int32_t cy, int dragReference) {
  // The extent must be fresh because the half width and half height come from it. For example, h =
  // 400, reference 0 and cy = 1000 give Y = 800; reference 4 leaves the point at (cx, cy).
  CalcShapeExtent(shape);
  const int32_t w = shape.XMax - shape.XMin;
  const int32_t h = shape.YMax - shape.YMin;
  shape.X = cx;
  shape.Y = cy;
  switch (dragReference) {
  case 0:
    shape.Y = CheckedSub(cy, h / 2);
    break;
  case 1:
    shape.Y = CheckedAdd(cy, h / 2);
    break;
  case 2:
    shape.X = CheckedAdd(cx, w / 2);
    break;
  case 3:
    shape.X = CheckedSub(cx, w / 2);
    break;
  default:
    break;
  }
}

bool DropPickedItem(TPackEditState &ed, TPackPick &pick) {
  TID_DrawRecord &s = pick.Item.Shape;
  CalcShapeExtent(s);
  const int id = pick.Item.ShapeID;
  TID_Package &p = ed.CurPackage;
  // The carried index doubles as the lead index in every mode, so it must name a lead before
  // anything is written.
  if (id < 0 || id >= int(p.Leads.size()))
    return false;
  TLeadRec &l = p.Leads[size_t(id)];
  switch (ed.EditMode) {
  case emPins:
    l.XPosition = s.X;
    l.YPosition = s.Y;
    l.LockedPos = true;
    break;
  case emPads: {
    int32_t ox = 0, oy = 0;
    // Pad positions are stored without the group offset. With s.X = 5000 and an XOffset of 1000,
    // PAD_XPos becomes 4000. A group number outside the array counts as offset 0.
    if (l.GroupNumber >= 0 && l.GroupNumber < int(p.LeadGroups.size())) {
      ox = p.LeadGroups[size_t(l.GroupNumber)].XOffset;
      oy = p.LeadGroups[size_t(l.GroupNumber)].YOffset;
    }
    l.PAD_XPos = CheckedSub(s.X, ox);
    l.PAD_YPos = CheckedSub(s.Y, oy);
    l.LockedPADPos = true;
    break;
  }
  case emPaste:
    // The paste position lives in the shape, not the lead, so it is written only when that shape
    // exists; the lock is set either way.
    if (id < p.Paste.UsedShapes()) {
      p.Paste.Shapes[size_t(id)].X = s.X;
      p.Paste.Shapes[size_t(id)].Y = s.Y;
    }
    l.LockedPastePos = true;
    break;
  default:
    return false;
  }
  return true;
}

QString FreePinName(const TID_Package &package, int32_t n) {
  // Each lead rules out at most one name, so at most Leads.size() + 1 candidates are tried.
  for (;; n = CheckedAdd(n, 1)) {
    const QString name = QString::number(n);
    if (std::none_of(package.Leads.begin(), package.Leads.end(),
                     [&](const TLeadRec &l) { return l.Name == name; }))
      return name;
  }
}

bool InsertPin(TPackEditState &ed, int source, int32_t x, int32_t y) {
  TID_Package &p = ed.CurPackage;
  const int leads = int(p.Leads.size());
  // Requires one pin, pad and paste shape per lead, an existing current group whose PinCount does
  // not exceed the lead count, and a valid source index.
  if (p.Pins.UsedShapes() != leads || p.Pads.UsedShapes() != leads ||
      p.Paste.UsedShapes() != leads || !ed.HasGroup(ed.CurLG) || ed.Group().PinCount > leads ||
      source < 0 || source >= leads)
    return false;
  const int32_t number = NextPinNumber(ed);
  const QString name = FreePinName(p, number);
  // Copies first: the appends below may move the leads and the shapes.
  TLeadRec l = p.Leads[size_t(source)];
  const TID_DrawRecord pin = p.Pins.Shapes[size_t(source)];
  const TID_DrawRecord pad = p.Pads.Shapes[size_t(source)];
  const TID_DrawRecord paste = p.Paste.Shapes[size_t(source)];
  l.GroupNumber = ed.CurLG;
  l.GroupPinID = NextGroupPinID(ed, ed.CurLG);
  l.PinType = ptManual;
  // The pad keeps its offset from the pin. A pin at 1000 with its pad at 1200, inserted at x =
  // 5000, gets its pad at 5200.
  l.PAD_XPos = CheckedAdd(x, CheckedSub(l.PAD_XPos, l.XPosition));
  l.PAD_YPos = CheckedAdd(y, CheckedSub(l.PAD_YPos, l.YPosition));
  l.XPosition = x;
  l.YPosition = y;
  l.LockedPos = true;
  l.Number = number;
  l.Name = name;
  l.LockedName = false;
  l.Deleted = false;
  // This is the index that the three AddShape calls below give the copied shapes.
  l.ShapeID = leads;
  p.Leads.push_back(l);
  AddShape(p.Pins, pin);
  AddShape(p.Pads, pad);
  AddShape(p.Paste, paste);
  return true;
}

QString NextRenumberText(const QString &text) {
  if (IsIntStr(text))
    return QString::number(CheckedAdd(text.trimmed().toInt(), 1));
  int digits = 0;
  // Counts the trailing digits. "A" has none and gets "1" appended.
  while (digits < text.size() && text[text.size() - 1 - digits].isDigit())
    ++digits;
  if (digits == 0)
    return text + QLatin1Char('1');
  const QString head = text.left(text.size() - digits);
  const QString run = text.right(digits);
  int zeros = 0;
  // Stops one short of the run's end, so "000" keeps a single "0" to count up from.
  while (zeros < run.size() - 1 && run[zeros] == QLatin1Char('0'))
    ++zeros;
  const QString rest = run.mid(zeros);
  // The run can be longer than any integer: add one digit by digit.
  QString next = rest;
  int i = next.size() - 1;
  for (; i >= 0; --i) {
    if (next[i] == QLatin1Char('9')) {
      next[i] = QLatin1Char('0');
      continue;
    }
    next[i] = QChar(next[i].unicode() + 1);
    break;
  }
  // Every digit was a 9. For "A9", the "9" becomes "0" and the prepended "1" gives "A10"; "B007"
  // keeps "00" and yields "B008".
  if (i < 0)
    next.prepend(QLatin1Char('1'));
  return head + run.left(zeros) + next;
}

bool RenumberPinAt(TPackEditState &ed, TPackPick &pick, int32_t x, int32_t y) {
  TID_Package &p = ed.CurPackage;
  TID_FindRec found;
  found.Distance = -1;
  // The nearest pin shape's index is used directly as the lead index.
  FindNearestShape(p.Pins, x, y, found);
  if (found.ShapeID < 0 || found.ShapeID >= int(p.Leads.size()))
    return false;
  ed.PackageChanged = true;
  const QString text = pick.RenumberText;
  // Every other lead of that name, a number or letters, gives it up, so no
  // name is doubled; its new name is locked too, or the next rebuild would
  // give the old one back.
  const QString key = text.trimmed().toUpper();
  // A blank text displaces no lead. Names are compared without case and without outer spaces.
  for (int i = 0; i < int(p.Leads.size()); ++i)
    if (i != found.ShapeID && !key.isEmpty() && p.Leads[size_t(i)].Name.trimmed().toUpper() == key) {
      p.Leads[size_t(i)].Name = FreePinName(p, NextPinNumber(ed));
      p.Leads[size_t(i)].LockedName = true;
    }
  p.Leads[size_t(found.ShapeID)].Name = text;
  p.Leads[size_t(found.ShapeID)].LockedName = true;
  // The text is advanced only after it was given, ready for the next click.
  pick.RenumberText = NextRenumberText(text);
  pick.RenumberFresh = true;
  return true;
}

int32_t CalcRoutingClearance(const TPackEditState &ed) {
  if (!ed.HasGroup(ed.CurLG) || ed.Group().PinCount < 2)
    return 0;
  const TID_Package &p = ed.CurPackage;
  // Looks only at the first n shapes of the pin and pad layers. A shape counts as live when
  // neither its pin nor its pad is deleted.
  const int n = std::min({ed.Group().PinCount, p.Pins.UsedShapes(), p.Pads.UsedShapes()});
  auto live = [&](int k) {
    return !p.Pins.Shapes[size_t(k)].Deleted && !p.Pads.Shapes[size_t(k)].Deleted;
  };
  int i = 0;
  while (i < n && !live(i))
    ++i;
  if (i >= n)
    return 0;
  const TID_DrawRecord &a = p.Pads.Shapes[size_t(i)];
  int j = -1;
  double best = 0;
  for (int k = 0; k < n; ++k) {
    if (k == i || !live(k))
      continue;
    const TID_DrawRecord &b = p.Pads.Shapes[size_t(k)];
    // Pads of absurd sizes stand billions apart: their squares pass int64.
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    const double d = dx * dx + dy * dy;
    // Distances are between pad reference points; on a tie the lower index is kept.
    if (j < 0 || d < best) {
      j = k;
      best = d;
    }
  }
  if (j < 0)
    return 0;
  TID_DrawRecord pa = a, pb = p.Pads.Shapes[size_t(j)];
  CalcShapeExtent(pa);
  CalcShapeExtent(pb);
  const int64_t dx = std::llabs(int64_t(pb.X) - pa.X), dy = std::llabs(int64_t(pb.Y) - pa.Y);
  if (dx == 0 && dy == 0)
    return 0;
  int64_t c;
  // The gap is measured along the axis with the larger centre distance, X on a tie. For dx = 1270
  // with two pads 600 wide, c = 1270 - 600 = 670. An overlap gives a negative c, which becomes 0.
  if (dy <= dx)
    c = dx - ((int64_t(pa.XMax) - pa.XMin) + (int64_t(pb.XMax) - pb.XMin)) / 2;
  else
    c = dy - ((int64_t(pa.YMax) - pa.YMin) + (int64_t(pb.YMax) - pb.YMin)) / 2;
  return CheckedToInt(std::max<int64_t>(c, 0));
}

QString RoutingClearanceText(int32_t clearance) {
  const int32_t c = std::max(clearance, 0);
  // Micrometres over 1000 give mm, over 25.4 give mil rounded. For 670 that is 0.67mm and 26mil.
  return QStringLiteral("Minimum Routing Clearence = ") + QString::number(c / 1000.0) +
         QStringLiteral("mm  ") + QString::number(RoundToInt(c / 25.4)) + QStringLiteral("mil");
}
