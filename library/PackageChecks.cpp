#include "PackageChecks.h"

#include "LeadHole.h"

#include <QPointF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

QString PinNameOf(const TID_Package &package, size_t lead) {
  const QString name = package.Leads[lead].Name;
  return name.isEmpty() ? QString::number(lead + 1) : name;
}

QString LimitText() {
  return QStringLiteral(" is larger than ") + QString::number(MaxPartSize / 1000) +
         QStringLiteral(" mm");
}

// A paste aperture the gasket or the minimum size left without a size. A
// lead that asks for no paste, or a through-hole lead, has none to lose.
QString SizelessPasteText(const TID_Package &package) {
  for (size_t i = 0; i < package.Leads.size(); ++i) {
    const TLeadRec &l = package.Leads[i];
    if (l.Deleted || !l.LeadSMT || l.AppShape == asNone || l.ShapeID < 0 ||
        l.ShapeID >= package.Paste.UsedShapes())
      continue;
    const TID_DrawRecord &s = package.Paste.Shapes[size_t(l.ShapeID)];
    if (s.Deleted)
      continue;
    const bool round = s.GraphicType == TID_GraphicType::SolidCircle;
    const bool sized = round ? s.Width > 0
                             : int64_t(s.XMax) - s.XMin > 0 && int64_t(s.YMax) - s.YMin > 0;
    if (!sized)
      return QStringLiteral("Paste of pin ") + PinNameOf(package, i) + QStringLiteral(" has no size");
  }
  return QString();
}

// The courtyard encloses the part: a spacing that takes away more than the
// part has turns it inside out. (Equal bounds are a courtyard never worked
// out, as a package made outside the editor has.)
QString CourtyardSenseText(const TID_Package &package) {
  if (package.CourtXMin > package.CourtXMax || package.CourtYMin > package.CourtYMax)
    return QStringLiteral("Courtyard has no size");
  return QString();
}

// A size the user typed for the package or a lead group, by the caption of
// its field. Some sizes may be negative (an extension that takes away, a
// gasket that grows the paste); none may be beyond any real part.
struct TSizeField {
  const char *Caption;
  int32_t Value;
  bool MayBeNegative;
};

QString RecordSizeText(const std::vector<TSizeField> &fields) {
  for (const TSizeField &f : fields) {
    if (!f.MayBeNegative && f.Value < 0)
      return QString::fromLatin1(f.Caption) + QStringLiteral(" is below 0");
    if (std::abs(int64_t(f.Value)) > MaxPartSize)
      return QString::fromLatin1(f.Caption) + LimitText();
  }
  return QString();
}

QString PackageRecordText(const TID_Package &p) {
  QString text = RecordSizeText({
      {"Large Center Pin Width", p.CenterWidth, false},
      {"Large Center Pin Height", p.CenterHeight, false},
      {"OutLine Width", p.OLWidth, true},
      {"Outline Height", p.OLHeight, true},
      {"Line Width", p.LineWidth, false},
      {"XY Round Off", p.OutLineRound, false},
      {"Pin 1 Dot Diameter", p.P1DotDia, false},
      {"Courtyard Space X", p.CourtX, true},
      {"Courtyard Space Y", p.CourtY, true},
  });
  if (!text.isEmpty())
    return text;
  // About the origin the outline values are half the body: at or below 0
  // they leave it no size. Other alignments keep the pins' edges instead.
  if (p.ShowOutline && !p.OutlineLock) {
    if (p.OLWidthAlign == laOrigin && p.OLWidth <= 0)
      return QStringLiteral("OutLine Width about the Origin leaves the body no size");
    if (p.OLHeightAlign == laOrigin && p.OLHeight <= 0)
      return QStringLiteral("Outline Height about the Origin leaves the body no size");
  }
  for (const TLeadGroupRec &g : p.LeadGroups) {
    text = RecordSizeText({
        {"Pin Pitch", g.PinPitch, true},
        {"Row Pitch", g.RowPitch, true},
        {"Column Pitch", g.ColPitch, true},
        {"X Size", g.XSize, true},
        {"Y Size", g.YSize, true},
        {"Toe", g.ToeSize, true},
        {"Heel", g.HeelSize, true},
        {"Side", g.SideSize, true},
        {"Big Hole", g.BigHole, false},
        {"Big Hole Ring", g.BigHoleRing, false},
        {"Medium Hole", g.MedHole, false},
        {"Medium Hole Ring", g.MedHoleRing, false},
        {"Small Hole Ring", g.SmallHoleRing, false},
        {"PAD Size Round Up", g.PADRound, false},
        {"Paste Gasket Size", g.PasteGasket, true},
        {"Paste Minimum Size", g.PasteMinApp, false},
        {"Paste Minimum Space", g.PasteMinSpace, false},
    });
    if (!text.isEmpty())
      return text;
  }
  return QString();
}

// ---- Pads that overlap -------------------------------------------------------

// A pad as a box (a point for a round pad, the centre line for an oblong
// one) grown by a radius; sides: 1 top, 2 bottom, 3 both (through-hole).
struct TPadArea {
  int64_t X0, Y0, X1, Y1;
  double Radius;
  int Sides;
  size_t Lead;
  std::vector<QPointF> Outline; // a polygon's corners; the box is its extent
};

// A shape of the lead in the drawing (its pad or its paste opening) as an
// area; false when the lead has none there.
bool AreaOfShape(const TID_Package &package, const TID_DrawFileFormat &drawing, size_t lead,
                 TPadArea &area) {
  const TLeadRec &l = package.Leads[lead];
  if (l.Deleted || l.ShapeID < 0 || l.ShapeID >= drawing.UsedShapes())
    return false;
  TID_DrawRecord s = drawing.Shapes[size_t(l.ShapeID)];
  if (s.Deleted)
    return false;
  const int64_t x = s.X, y = s.Y;
  area.Lead = lead;
  area.Sides = !l.LeadSMT ? 3 : l.OnTop ? 1 : 2;
  switch (s.GraphicType) {
  case TID_GraphicType::SolidCircle:
    if (s.Width <= 0)
      return false;
    area = {x, y, x, y, s.Width / 2.0, area.Sides, lead, {}};
    return true;
  case TID_GraphicType::PolyLine: {
    const size_t values = s.UsedValues();
    if (s.Width <= 0 || values < 2)
      return false;
    area = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN, s.Width / 2.0, area.Sides, lead, {}};
    for (size_t v = 0; v + 1 < values; v += 2) {
      area.X0 = std::min(area.X0, x + s.XYList[v]);
      area.X1 = std::max(area.X1, x + s.XYList[v]);
      area.Y0 = std::min(area.Y0, y + s.XYList[v + 1]);
      area.Y1 = std::max(area.Y1, y + s.XYList[v + 1]);
    }
    return true;
  }
  case TID_GraphicType::SolidRect:
  case TID_GraphicType::SolidRRect:
  case TID_GraphicType::Polygon: {
    CalcShapeExtent(s);
    if (int64_t(s.XMax) - s.XMin <= 0 || int64_t(s.YMax) - s.YMin <= 0)
      return false;
    area = {x + s.XMin, y + s.YMin, x + s.XMax, y + s.YMax, 0.0, area.Sides, lead, {}};
    if (s.GraphicType == TID_GraphicType::Polygon)
      for (size_t v = 0; v + 1 < s.UsedValues(); v += 2)
        area.Outline.emplace_back(double(x) + s.XYList[v], double(y) + s.XYList[v + 1]);
    // A rounded rectangle is its box less a quarter of its short side at
    // each corner, as it is drawn: the inner box grown by that radius.
    if (s.GraphicType == TID_GraphicType::SolidRRect) {
      const int64_t corner = std::min(area.X1 - area.X0, area.Y1 - area.Y0) / 4;
      area.X0 += corner, area.X1 -= corner, area.Y0 += corner, area.Y1 -= corner;
      area.Radius = double(corner);
    }
    return true;
  }
  case TID_GraphicType::ArcPoints:
    break;
  }
  return false;
}

bool AreaOfPad(const TID_Package &package, size_t lead, TPadArea &area) {
  const TLeadRec &l = package.Leads[lead];
  // A non-plated mounting hole has no copper.
  if (!l.Deleted && !l.LeadSMT && l.LType == ltMount && !l.Plated)
    return false;
  return AreaOfShape(package, package.Pads, lead, area);
}

// A through-hole lead has no paste; the others' openings lie on their side.
bool AreaOfPaste(const TID_Package &package, size_t lead, TPadArea &area) {
  const TLeadRec &l = package.Leads[lead];
  if (!l.LeadSMT || l.AppShape == asNone)
    return false;
  return AreaOfShape(package, package.Paste, lead, area);
}

// The corners of an area: a polygon's own, else its box's (a point or a
// line for a round or an oblong pad, whose radius then grows it).
std::vector<QPointF> Corners(const TPadArea &a) {
  if (!a.Outline.empty())
    return a.Outline;
  return {QPointF(double(a.X0), double(a.Y0)), QPointF(double(a.X1), double(a.Y0)),
          QPointF(double(a.X1), double(a.Y1)), QPointF(double(a.X0), double(a.Y1))};
}

double SegmentDistance(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double len2 = QPointF::dotProduct(d, d);
  const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
  const QPointF q = a + d * t - p;
  return std::hypot(q.x(), q.y());
}

bool SegmentsCross(QPointF a, QPointF b, QPointF c, QPointF d) {
  const auto side = [](QPointF o, QPointF p, QPointF q) {
    const double z = (p.x() - o.x()) * (q.y() - o.y()) - (p.y() - o.y()) * (q.x() - o.x());
    return (z > 0) - (z < 0);
  };
  return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

bool Contains(const std::vector<QPointF> &poly, QPointF p) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y() > p.y()) != (poly[j].y() > p.y()) &&
        p.x() < (poly[j].x() - poly[i].x()) * (p.y() - poly[i].y()) /
                        (poly[j].y() - poly[i].y()) +
                    poly[i].x())
      inside = !inside;
  return inside;
}

// The gap between two outlines: 0 where they cross or one holds the other.
double OutlineGap(const std::vector<QPointF> &a, const std::vector<QPointF> &b) {
  if ((a.size() >= 3 && Contains(a, b[0])) || (b.size() >= 3 && Contains(b, a[0])))
    return 0;
  double gap = INFINITY;
  for (size_t i = 0; i < a.size(); ++i) {
    const QPointF a0 = a[i], a1 = a[(i + 1) % a.size()];
    for (size_t j = 0; j < b.size(); ++j) {
      const QPointF b0 = b[j], b1 = b[(j + 1) % b.size()];
      if (SegmentsCross(a0, a1, b0, b1))
        return 0;
      gap = std::min({gap, SegmentDistance(a0, b0, b1), SegmentDistance(a1, b0, b1),
                      SegmentDistance(b0, a0, a1), SegmentDistance(b1, a0, a1)});
    }
  }
  return gap;
}

// Whether two pads share copper: the gap between their boxes no more than
// their radii together (0 for two rectangles: they overlap or share an edge).
// A polygon is judged by its own edges, not its box.
bool Touch(const TPadArea &a, const TPadArea &b) {
  if ((a.Sides & b.Sides) == 0)
    return false;
  if (!a.Outline.empty() || !b.Outline.empty())
    return OutlineGap(Corners(a), Corners(b)) <= a.Radius + b.Radius;
  const double dx = double(std::max<int64_t>({0, b.X0 - a.X1, a.X0 - b.X1}));
  const double dy = double(std::max<int64_t>({0, b.Y0 - a.Y1, a.Y0 - b.Y1}));
  const double reach = a.Radius + b.Radius;
  return dx * dx + dy * dy <= reach * reach;
}

// How far the hole (a circle about (x, y)) stays inside the area: the
// narrowest copper left round it, below 0 where the hole runs out of it.
double CopperRound(const TPadArea &a, int64_t x, int64_t y, double hole) {
  const double dx = double(std::max<int64_t>({0, a.X0 - x, x - a.X1}));
  const double dy = double(std::max<int64_t>({0, a.Y0 - y, y - a.Y1}));
  const double r = hole / 2;
  if (a.Radius > 0)
    return a.Radius - std::sqrt(dx * dx + dy * dy) - r;
  if (dx > 0 || dy > 0)
    return -std::sqrt(dx * dx + dy * dy) - r;
  return double(std::min({x - a.X0, a.X1 - x, y - a.Y0, a.Y1 - y})) - r;
}

// The copper left round a hole (a circle about p) in a polygon pad: the
// distance to its nearest edge less the radius when p lies inside it, below
// 0 when it lies outside.
double PolygonCopper(const std::vector<QPointF> &poly, QPointF p, double hole) {
  if (poly.size() < 3)
    return -1;
  double nearest = INFINITY;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    nearest = std::min(nearest, SegmentDistance(p, poly[i], poly[j]));
  return Contains(poly, p) ? nearest - hole / 2 : -nearest - hole / 2;
}

// A through-hole lead's own drill and ring: neither below 0, a drill of
// some size, and the hole inside its pad with copper round it (a plated
// mounting hole may fill its pad: it has no ring).
QString HoleText(const TID_Package &package) {
  for (size_t i = 0; i < package.Leads.size(); ++i) {
    const TLeadRec &l = package.Leads[i];
    if (l.Deleted || l.LeadSMT)
      continue;
    const QString pin = PinNameOf(package, i);
    if (l.Drill < 0)
      return QStringLiteral("Drill of pin ") + pin + QStringLiteral(" is below 0");
    if (l.AnnularRing < 0)
      return QStringLiteral("Annular Ring of pin ") + pin + QStringLiteral(" is below 0");
    if (l.Drill == 0)
      return QStringLiteral("Drill of pin ") + pin + QStringLiteral(" has no size");
    if (l.Drill > MaxPartSize)
      return QStringLiteral("Drill of pin ") + pin + LimitText();
    TPadArea pad;
    if (!AreaOfPad(package, i, pad))
      continue;
    // A slot is its two round ends and the line between them: inside a
    // convex pad when both ends are, with the least copper at one of them.
    // A polygon pad by its edges, not its box.
    const bool polygon =
        package.Pads.Shapes[size_t(l.ShapeID)].GraphicType == TID_GraphicType::Polygon;
    const auto copperAt = [&](int64_t x, int64_t y, double width) {
      return polygon ? PolygonCopper(pad.Outline, QPointF(double(x), double(y)), width)
                     : CopperRound(pad, x, y, width);
    };
    const TLeadHole hole = LeadHole(l);
    const double copper = std::min(copperAt(hole.X1, hole.Y1, double(hole.Width)),
                                   copperAt(hole.X2, hole.Y2, double(hole.Width)));
    if (l.LType == ltMount ? copper < 0 : copper <= 0)
      return QStringLiteral("Hole of pin ") + pin +
             QStringLiteral(" does not lie inside its pad with copper round it");
  }
  return QString();
}

// "The pads of pins 3 and 4 touch or overlap": areas on one side of the
// board that overlap or touch, the first five pairs named.
template <typename AreaOf>
QString OverlapText(const TID_Package &package, AreaOf areaOf, const QString &what) {
  std::vector<TPadArea> pads;
  for (size_t i = 0; i < package.Leads.size(); ++i) {
    TPadArea a;
    if (areaOf(package, i, a))
      pads.push_back(a);
  }
  // Swept from the left: only pads whose reach overlaps along X are compared.
  const auto left = [](const TPadArea &a) { return double(a.X0) - a.Radius; };
  std::sort(pads.begin(), pads.end(),
            [&](const TPadArea &a, const TPadArea &b) { return left(a) < left(b); });
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i < pads.size(); ++i)
    for (size_t j = i + 1; j < pads.size(); ++j) {
      // Beyond this pad's reach, and so is every pad after it.
      if (left(pads[j]) > double(pads[i].X1) + pads[i].Radius)
        break;
      if (Touch(pads[i], pads[j]))
        pairs.emplace_back(std::min(pads[i].Lead, pads[j].Lead),
                           std::max(pads[i].Lead, pads[j].Lead));
    }
  if (pairs.empty())
    return QString();
  std::sort(pairs.begin(), pairs.end());
  constexpr size_t shown = 5;
  QStringList named;
  for (size_t k = 0; k < pairs.size() && k < shown; ++k)
    named << PinNameOf(package, pairs[k].first) + QStringLiteral(" and ") +
                 PinNameOf(package, pairs[k].second);
  return QStringLiteral("The ") + what + QStringLiteral(" of pins ") +
         named.join(QStringLiteral(", ")) +
         (pairs.size() > shown ? QStringLiteral(", …") : QString()) +
         QStringLiteral(" touch or overlap");
}

} // namespace

QString SizeFaultText(const TID_Package &package) {
  QString text = SizelessPadText(package);
  if (text.isEmpty())
    text = OversizeText(package);
  if (text.isEmpty())
    text = SizelessPasteText(package);
  if (text.isEmpty())
    text = CourtyardSenseText(package);
  if (text.isEmpty())
    text = PackageRecordText(package);
  if (text.isEmpty())
    text = HoleText(package);
  return text;
}

QString OverlappingPadsText(const TID_Package &package) {
  return OverlapText(package, AreaOfPad, QStringLiteral("pads"));
}

QString OverlappingPasteText(const TID_Package &package) {
  return OverlapText(package, AreaOfPaste, QStringLiteral("paste openings"));
}

QString UnbuildablePackageText(const TID_Package &package) {
  QString text = SizeFaultText(package);
  if (text.isEmpty())
    text = DoubledPinNameText(package);
  if (text.isEmpty())
    text = OverlappingPadsText(package);
  if (text.isEmpty())
    text = OverlappingPasteText(package);
  return text;
}
