/*
 * Generates the package body outline from the pin layer, and the courtyard. BuildOutline clears
 * the Outline layer unless it is locked. It finds a reference box from group 0's pins, then aligns
 * and extends it by the package's outline settings. It then draws a body chosen by group 0's
 * shape: a rectangle with a notch, a quad with pin-1 marks, a chamfered BGA, or a rectangular or
 * rounded body, adding a pin-1 dot in most cases. CalcCourtyard is separate: it refreshes the
 * layer extents and sets the courtyard box around pins, pads, paste and optionally the outline,
 * with its width and height texts.
 */
#include "PackOutline.h"

#include "Checked.h"
#include "PadRules.h"
#include "UtilGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

void AddClosedRect(TPackEditState &ed, const TBodyBox &b) {
  // The first corner is repeated at the end so the polyline closes.
  AddPolyLine(
      ed.CurPackage.Outline, ed.CurPackage.LineWidth, 0, 0,
      {{b.XMin, b.YMin}, {b.XMin, b.YMax}, {b.XMax, b.YMax}, {b.XMax, b.YMin}, {b.XMin, b.YMin}});
}

void AddDot(TPackEditState &ed, int32_t x, int32_t y, int32_t diameter) {
  const int32_t r = diameter / 2;
  // Both arc ends at (r, 0) relative to the centre make a full circle.
  AddArc(ed.CurPackage.Outline, ed.CurPackage.LineWidth, x, y, r, 0, r, 0);
}

// Absolute box of a shape; false when its extent is empty.
bool ShapeBox(const TID_DrawRecord &s, TBodyBox &box) {
  if (s.XMin > s.XMax || s.YMin > s.YMax)
    return false;
  // Extents are relative to the shape's reference point, so the box adds X and Y.
  box = {CheckedAdd(s.X, s.XMin), CheckedAdd(s.Y, s.YMin), CheckedAdd(s.X, s.XMax),
         CheckedAdd(s.Y, s.YMax)};
  return true;
}

void Grow(TBodyBox &box, bool &started, const TBodyBox &add) {
  // The first box is taken whole, so the starting value of box does not matter.
  if (!started) {
    box = add;
    started = true;
    return;
  }
  GrowMin(add.XMin, add.YMin, box.XMin, box.YMin);
  GrowMax(add.XMax, add.YMax, box.XMax, box.YMax);
}

// The box edges move in by half once for laCenter and twice for laInside. Box -1000..1000 with
// half 200 becomes -800..800 centred and -600..600 inside; laOrigin collapses it to 0.
void AlignBox(int32_t &lo, int32_t &hi, int32_t half, TLeadAlign align) {
  switch (align) {
  case laOutside:
    break;
  case laCenter:
    lo = CheckedAdd(lo, half);
    hi = CheckedSub(hi, half);
    break;
  case laInside:
    lo = CheckedAdd(lo, CheckedMul(2, half));
    hi = CheckedSub(hi, CheckedMul(2, half));
    break;
  case laOrigin:
    lo = 0;
    hi = 0;
    break;
  }
}

// Pin shape of a lead, when the Pins layer has one for it.
const TID_DrawRecord *PinShapeOf(const TPackEditState &ed, int lead) {
  const TID_DrawFileFormat &pins = ed.CurPackage.Pins;
  // Bounds-checked against the layer's shape count; a lead index of -1 gives null.
  return lead >= 0 && lead < pins.ShapeCount ? &pins.Shapes[size_t(lead)] : nullptr;
}

// Whether pin 1 stands right of the middle of the main group's pins: the
// numbering, not only its left-to-right choice, decides which end of the
// rows it starts at ("Top to Bottom" counter-clockwise starts top right).
bool Pin1OnTheRight(const TPackEditState &ed) {
  const TID_Package &pkg = ed.CurPackage;
  int32_t index = -1;
  const TID_DrawRecord *pin1 = FindPin1Lead(pkg, index) ? PinShapeOf(ed, index) : nullptr;
  if (!pin1)
    return false;
  // The range starts at pin 1, so pin 1 is included even outside group 0.
  int64_t lo = pin1->X, hi = pin1->X;
  for (int i = 0; i < int(pkg.Leads.size()); ++i)
    if (const TID_DrawRecord *pin = PinShapeOf(ed, i); pin && pkg.Leads[size_t(i)].GroupNumber == 0) {
      lo = std::min<int64_t>(lo, pin->X);
      hi = std::max<int64_t>(hi, pin->X);
    }
  // The comparison is doubled to avoid halving; a pin exactly in the middle counts as left.
  return 2 * int64_t(pin1->X) > lo + hi;
}

void AddQuadMarks(TPackEditState &ed, const TBodyBox &b) {
  TID_Package &pkg = ed.CurPackage;
  const TPackEditSettings &f = ed.Form;
  if (f.Pin1PosCBtn) {
    // The chamfer cuts the XMin/YMin corner one pin pitch plus one line width along each edge.
    const int32_t c = NonZero(CheckedAdd(pkg.LeadGroups[0].PinPitch, pkg.LineWidth));
    AddPolyLine(pkg.Outline, pkg.LineWidth, 0, 0,
                {{b.XMin, CheckedAdd(b.YMin, c)}, {CheckedAdd(b.XMin, c), b.YMin}});
  }
  int pin1 = -1;
  // Here pin 1 is the lead named "1", not FindPin1Lead's choice.
  for (size_t i = 0; i < pkg.Leads.size(); ++i)
    if (pkg.Leads[i].Name == QLatin1String("1")) {
      pin1 = int(i);
      break;
    }
  const TID_DrawRecord *pin = PinShapeOf(ed, pin1);
  if (!pin)
    return;
  const int32_t d = NonZero(pkg.P1DotDia);
  const int32_t w = pin->XMax - pin->XMin, h = pin->YMax - pin->YMin;
  int32_t x = pin->X, y = pin->Y;
  // Options A, B and C put the dot beyond +Y, -X or -Y of the pin by half its size, the dot
  // diameter and 100; with none of them it sits on the pin's centre.
  if (f.Pin1PosABtn)
    y = CheckedAdd(y, h / 2 + d + 100);
  else if (f.Pin1PosBBtn)
    x = CheckedSub(x, w / 2 + d + 100);
  else if (f.Pin1PosCBtn)
    y = CheckedSub(y, h / 2 + d + 100);
  AddDot(ed, x, y, pkg.P1DotDia);
}

void AddBGAOutline(TPackEditState &ed, const TBodyBox &b) {
  TID_Package &pkg = ed.CurPackage;
  const TLeadGroupRec &g = pkg.LeadGroups[0];
  const int32_t c = NonZero(g.RowPitch);
  // Numbering direction and column order choose the chamfered corner, one row pitch deep.
  // Left-to-right with pcoTtoB cuts XMin/YMax, and left-to-right otherwise cuts XMin/YMin.
  // Right-to-left with pcoTtoB cuts XMax/YMax, and right-to-left otherwise cuts XMax/YMin.
  const bool right = g.PinNumOrder == pnoRtoL;
  const bool top = g.PinColOrder == pcoTtoB;
  const int32_t x0 = b.XMin, x1 = b.XMax, y0 = b.YMin, y1 = b.YMax;
  TPointArray points;
  if (!right && top)
    points = {{x0, y0}, {x0, y1 - c}, {x0 + c, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  else if (!right)
    points = {{x0, y0 + c}, {x0, y1}, {x1, y1}, {x1, y0}, {x0 + c, y0}, {x0, y0 + c}};
  else if (top)
    points = {{x0, y0}, {x0, y1}, {x1 - c, y1}, {x1, y1 - c}, {x1, y0}, {x0, y0}};
  else
    points = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0 + c}, {x1 - c, y0}, {x0, y0}};
  AddPolyLine(pkg.Outline, pkg.LineWidth, 0, 0, points);
}

} // namespace

void BuildOutline(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  // A locked outline, edited by hand or holding a stored drawn figure, is kept as it is.
  if (pkg.OutlineLock || pkg.LeadGroups.empty())
    return;
  InitDrawFile(pkg.Outline);
  // Without the box option the outline stays empty.
  if (!ed.Form.OLShowBox)
    return;

  // Reference box: the generated pins of group 0 that lie off both axes.
  TBodyBox box;
  bool grown = false;
  int32_t maxW = 0, maxH = 0;
  for (int i = 0; i < int(pkg.Leads.size()); ++i) {
    const TLeadRec &l = pkg.Leads[size_t(i)];
    const TID_DrawRecord *pin = PinShapeOf(ed, i);
    if (l.GroupNumber != 0 || !pin)
      continue;
    // Pins within 10 units of either axis are skipped, so a centre or on-axis pin does not set the
    // body.
    if ((pin->X >= -10 && pin->X <= 10) || (pin->Y >= -10 && pin->Y <= 10))
      continue;
    // maxW and maxH count every such pin, while the box grows only from automatically generated
    // pins.
    maxW = std::max(maxW, pin->XMax);
    maxH = std::max(maxH, pin->YMax);
    TBodyBox shapeBox;
    if (l.PinType == ptAuto && ShapeBox(*pin, shapeBox))
      Grow(box, grown, shapeBox);
  }
  if (!grown)
    box = {pkg.Pins.XMin, pkg.Pins.YMin, pkg.Pins.XMax, pkg.Pins.YMax};

  AlignBox(box.XMin, box.XMax, maxW, pkg.OLWidthAlign);
  AlignBox(box.YMin, box.YMax, maxH, pkg.OLHeightAlign);
  const TBodyBox aligned = box;
  // OLWidth and OLHeight extend each side; a negative value shrinks the box.
  box.XMin = NonZero(CheckedSub(box.XMin, pkg.OLWidth));
  box.XMax = NonZero(CheckedAdd(box.XMax, pkg.OLWidth));
  box.YMin = NonZero(CheckedSub(box.YMin, pkg.OLHeight));
  box.YMax = NonZero(CheckedAdd(box.YMax, pkg.OLHeight));
  // A negative extension larger than the body (a large quad's default on a
  // small one) would turn it inside out, its corners and the pin-1 chamfer
  // on the wrong side: the body then keeps its aligned edges on that axis.
  if (box.XMin > box.XMax && aligned.XMin <= aligned.XMax) {
    box.XMin = aligned.XMin;
    box.XMax = aligned.XMax;
  }
  if (box.YMin > box.YMax && aligned.YMin <= aligned.YMax) {
    box.YMin = aligned.YMin;
    box.YMax = aligned.YMax;
  }

  switch (pkg.LeadGroups[0].Shape) {
  case ptGW: {
    AddClosedRect(ed, box);
    const int32_t h = box.YMax - box.YMin, w = box.XMax - box.XMin;
    // The notch is drawn only on a body at least five line widths high and no narrower than half
    // its height. h = 3000 gives a notch n = 1000 deep, spanning the middle third of that end.
    if (h >= CheckedMul(5, pkg.LineWidth) && w >= h / 2 && ed.Form.P1Notch) {
      // The notch marks the end of the body where pin 1 is.
      const int32_t n = NonZero(h / 3);
      const bool right = Pin1OnTheRight(ed);
      const int32_t end = right ? box.XMax : box.XMin;
      const int32_t in = right ? box.XMax - n : box.XMin + n;
      AddPolyLine(pkg.Outline, pkg.LineWidth, 0, 0,
                  {{end, box.YMin + n}, {in, box.YMin + n}, {in, box.YMax - n}, {end, box.YMax - n}});
    }
    AddPin1Dot(ed);
    break;
  }
  case ptQuad:
    AddClosedRect(ed, box);
    AddQuadMarks(ed, box);
    break;
  case ptBGA:
    AddBGAOutline(ed, box);
    AddPin1Dot(ed);
    break;
  case ptDiscrete:
  case ptOther:
    if (ed.Form.BodyShapeRect)
      AddRectBody(ed, box);
    else
      AddRoundBody(ed, box);
    AddPin1Dot(ed);
    break;
  }
  CalcFileExtent(pkg.Outline);
}

void AddRectBody(TPackEditState &ed, const TBodyBox &box) {
  AddClosedRect(ed, box);
}

void AddRoundBody(TPackEditState &ed, const TBodyBox &b) {
  TID_DrawFileFormat &outline = ed.CurPackage.Outline;
  const int32_t lw = ed.CurPackage.LineWidth;
  // A square box gets a circle; otherwise the short side is the diameter of two half circles
  // joined by straight sides. Box 0..3000 by 0..1000 gives r = 500, arcs centred at (500, 500) and
  // (2500, 500), and lines from x 500 to 2500 along y 0 and 1000.
  const int32_t w = b.XMax - b.XMin, h = b.YMax - b.YMin;
  const int32_t xc = (b.XMax + b.XMin) / 2, yc = (b.YMax + b.YMin) / 2;
  if (w == h) {
    // Round about the body's own centre, wherever the body lies.
    AddArc(outline, lw, xc, yc, w / 2, 0, w / 2, 0);
  } else if (w > h) {
    const int32_t r = h / 2;
    // Arc ends are relative to the arc's centre; each half circle runs between the box's two long
    // edges.
    AddArc(outline, lw, b.XMin + r, yc, 0, b.YMax - yc, 0, b.YMin - yc);
    AddArc(outline, lw, b.XMax - r, yc, 0, b.YMin - yc, 0, b.YMax - yc);
    AddPolyLine(outline, lw, 0, 0, {{b.XMin + r, b.YMin}, {b.XMax - r, b.YMin}});
    AddPolyLine(outline, lw, 0, 0, {{b.XMin + r, b.YMax}, {b.XMax - r, b.YMax}});
  } else {
    const int32_t r = w / 2;
    AddArc(outline, lw, xc, b.YMin + r, b.XMin - xc, 0, b.XMax - xc, 0);
    AddArc(outline, lw, xc, b.YMax - r, b.XMax - xc, 0, b.XMin - xc, 0);
    AddPolyLine(outline, lw, 0, 0, {{b.XMin, b.YMin + r}, {b.XMin, b.YMax - r}});
    AddPolyLine(outline, lw, 0, 0, {{b.XMax, b.YMin + r}, {b.XMax, b.YMax - r}});
  }
}

void AddPin1Dot(TPackEditState &ed) {
  const TPackEditSettings &f = ed.Form;
  TID_Package &pkg = ed.CurPackage;
  int32_t index = -1;
  // No dot is drawn when dots are turned off or pin 1 is not found.
  if (f.P1DotNone || !FindPin1Lead(pkg, index))
    return;
  const TID_DrawRecord *pin = PinShapeOf(ed, index);
  if (!pin)
    return;
  const TLeadRec &l = pkg.Leads[size_t(index)];
  const int32_t D = pkg.P1DotDia;
  const int32_t w = pin->XMax - pin->XMin, h = pin->YMax - pin->YMin;
  const bool toeVertical = l.Toe == toepTop || l.Toe == toepBottom;
  const bool toeHorizontal = l.Toe == toepLeft || l.Toe == toepRight;
  int32_t x = pin->X, y = pin->Y;
  if (f.P1DotTop) {
    // The dot clears pin 1 by half its size plus the dot diameter plus 100, and by another 100
    // when the toe points up or down.
    y = CheckedAdd(y, h / 2 + D + 100 + (toeVertical ? 100 : 0));
  } else if (f.P1DotCenter) {
    const int32_t out = w / 2 + D + 100 + (toeHorizontal ? 100 : 0);
    // Sideways the dot goes outward: to the left of a pin 1 on the left, to the right otherwise.
    if (!Pin1OnTheRight(ed))
      x = CheckedSub(x, out);
    else
      x = CheckedAdd(x, out);
  } else if (f.P1DotBottom) {
    y = CheckedSub(y, h / 2 + D + 100 + (toeVertical ? 100 : 0));
  }
  AddDot(ed, x, y, D);
}

void CalcCourtyard(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  CalcFileExtent(pkg.Pins);
  CalcFileExtent(pkg.Paste);
  CalcFileExtent(pkg.Pads);
  CalcFileExtent(pkg.Outline);

  // The courtyard encloses the whole land pattern: pads and paste may reach
  // beyond the pins (toe and side lengths).
  TBodyBox box;
  bool started = false;
  for (int32_t i = 0; i < pkg.Pins.ShapeCount; ++i) {
    TBodyBox b;
    if (ShapeBox(pkg.Pins.Shapes[size_t(i)], b))
      Grow(box, started, b);
  }
  for (const TID_DrawFileFormat *layer : {&pkg.Pads, &pkg.Paste})
    for (int32_t i = 0; i < layer->ShapeCount; ++i) {
      // Deleted records are skipped, and so is a record whose box is a single point.
      const TID_DrawRecord &s = layer->Shapes[size_t(i)];
      TBodyBox b;
      // A through-hole lead's paste is an empty record at the origin.
      if (!s.Deleted && ShapeBox(s, b) && (b.XMin < b.XMax || b.YMin < b.YMax))
        Grow(box, started, b);
    }
  if (pkg.CourtIncludeOutline)
    for (int32_t i = 0; i < pkg.Outline.ShapeCount; ++i) {
      const TID_DrawRecord &s = pkg.Outline.Shapes[size_t(i)];
      const TID_IntArray &p = s.XYList;
      if (s.GraphicType == TID_GraphicType::ArcPoints && p.size() >= 4 && p[0] == p[2] &&
          p[1] == p[3]) {
        // A closed arc counts only as a round body, not as a pin-1 dot.
        const int32_t diameter = RoundToInt(2.0 * std::hypot(double(p[0]), double(p[1])));
        if (diameter <= 1270)
          continue;
      }
      TBodyBox b;
      if (ShapeBox(s, b))
        Grow(box, started, b);
    }
  // Without any shape the courtyard is the spacing around the origin.
  pkg.CourtXMax = CheckedAdd(box.XMax, pkg.CourtX);
  // CourtX and CourtY are added on each side, so the courtyard is twice them wider and higher than
  // the box.
  pkg.CourtXMin = CheckedSub(box.XMin, pkg.CourtX);
  pkg.CourtYMax = CheckedAdd(box.YMax, pkg.CourtY);
  pkg.CourtYMin = CheckedSub(box.YMin, pkg.CourtY);
  ed.Form.CourtyardXLab = CourtyardWidthText(pkg);
  ed.Form.CourtyardYLab = CourtyardHeightText(pkg);
}

QString CourtyardWidthText(const TID_Package &package) {
  // The courtyard's span in millimetres, followed by its unit.
  return ShortMMText(CheckedSub(package.CourtXMax, package.CourtXMin)) + QStringLiteral(" mm");
}

QString CourtyardHeightText(const TID_Package &package) {
  return ShortMMText(CheckedSub(package.CourtYMax, package.CourtYMin)) + QStringLiteral(" mm");
}
