/*
 * Turns a package into decal library text, plus a part-type text for older versions, and writes or
 * appends them to files. A TDecalWriter serves one export, and its calls must run in order: Check
 * collects the live leads into live_ and refuses any package whose pads cannot be written, then
 * Build groups those leads into pad stacks and fills TPadsDecalText. Build emits the header, the
 * outline and copper pieces, the terminals and then the stacks. BuildPADSDecal checks the name and
 * runs both steps. WriteBuiltPADSDecal puts the text into files, and PadsLength turns every micron
 * length into millimetre or mil text.
 */
#include "PadsDecal.h"

#include "LeadHole.h"

#include "Checked.h"
#include "Messages.h"
#include "PackageChecks.h"
#include "UtilFiles.h"
#include "UtilGeometry.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace {

// Build cuts longer names to this many characters, and WriteBuiltPADSDecal reports the cut.
constexpr int MaxDecalNameLength = 40;
// Equal to 180/π; it turns the radian angles of arcs and oblong pads into degrees.
constexpr double DegreesPerRadian = 57.29577951308232;

// Lines of one output file, each ended by "\n".
class TLines {
public:
  // Each line ends in a bare "\n"; AppendText turns these into CR LF when it appends.
  void Add(const QString &line) { text_ += line + QLatin1Char('\n'); }
  const QString &Text() const { return text_; }

private:
  QString text_;
};

// An index past the end of XYList reads as 0, so a short point list gives zero offsets instead of
// reading out of range.
int32_t PointAt(const TID_DrawRecord &shape, size_t i) {
  return i < shape.XYList.size() ? shape.XYList[i] : 0;
}

// One export: the package, its units and the live leads.
class TDecalWriter {
public:
  // A version above 50 selects the V9 layout: arc angles in tenths of a degree, a timestamp, pin
  // names on terminals and no part-type text.
  TDecalWriter(const TID_Package &package, int32_t version)
      : p_(package), v9_(version > 50), units_(package.Units) {}

  bool Check(QString &error);
  void Build(const QString &name, bool newLibrary, double createDate, TPadsDecalText &out);

private:
  QString Len(int32_t microns) const { return PadsLength(microns, units_); }
  bool Metric() const { return units_ == QLatin1String("M"); }
  const TID_DrawRecord &PadOf(const TLeadRec &lead) const { return p_.Pads.Shapes[lead.ShapeID]; }
  // Where the pad's centre stands from the terminal: a through-hole lead's
  // terminal is its hole, at the lead's position; a surface-mount lead's is
  // its pad.
  QPoint PadOffset(const TLeadRec &lead) const;
  // Whether the pad shape line can carry a through-hole pad nudged off its
  // hole: only along the length of an oblong or finger pad.
  bool OffsetCarried(const TLeadRec &lead) const;
  // Points are offsets from the shape's origin: even indexes add to X and odd ones to Y. For
  // example, X=1000 with XYList[0]=-500 is written as 500 microns.
  QString Abs(const TID_DrawRecord &s, size_t i) const {
    return Len(CheckedAdd(i % 2 == 0 ? s.X : s.Y, PointAt(s, i)));
  }

  void MakeStacks();
  bool SameStack(const TLeadRec &a, const TLeadRec &b) const;
  int AddPiece(const TID_DrawRecord &s, bool copper, int32_t number,
               std::vector<QString> &lines) const;
  QString ArcAngle(int32_t dx, int32_t dy) const;
  QString PadShapeText(const TLeadRec &lead) const;
  QString DrillText(const TLeadRec &lead) const;
  void AddPadStack(int32_t number, const TLeadRec &lead, TLines &out) const;

  const TID_Package &p_;
  bool v9_;
  QString units_;
  std::vector<int> live_;  // indexes of the live leads, in array order
  std::vector<int> stack_; // per lead: the first lead of its pad stack, -1 none
  // The lead whose stack is written as pad stack 0; it stays -1 when there are no live leads.
  int defaultStack_ = -1;
};

// live_ is only appended to, so Check must run exactly once, and before Build.
bool TDecalWriter::Check(QString &error) {
  for (size_t i = 0; i < p_.Leads.size(); ++i) {
    const TLeadRec &lead = p_.Leads[i];
    if (lead.Deleted)
      continue;
    // A lead without a name is called by its 1-based index, so the third lead is "3".
    const QString name = lead.Name.isEmpty() ? QString::number(i + 1) : lead.Name;
    // PadOf indexes Shapes with ShapeID unchecked, so every live lead must point at a used shape
    // before anything else reads its pad.
    if (lead.ShapeID < 0 || lead.ShapeID >= p_.Pads.UsedShapes()) {
      error = QStringLiteral("Decal Not Written. Pin ") + name + QStringLiteral(" Has No Pad.");
      return false;
    }
    if (PadOf(lead).GraphicType == TID_GraphicType::ArcPoints) {
      error = QStringLiteral("Decal Not Written. Pin ") + name +
              QStringLiteral(" Has an Arc as Its Pad.");
      return false;
    }
    live_.push_back(int(i));
  }
  // What the editor refuses at Save is not written either: a size no part
  // has, two terminals of one name, pads that short each other.
  error = UnbuildablePackageText(p_);
  if (!error.isEmpty())
    return false;
  // The hole is written at its pin: a pad nudged off it must be one whose
  // shape line carries the offset.
  for (const int i : live_)
    if (!OffsetCarried(p_.Leads[size_t(i)])) {
      const QString &name = p_.Leads[size_t(i)].Name;
      error = QStringLiteral("Decal Not Written. The Pad of Pin ") +
              (name.isEmpty() ? QString::number(i + 1) : name) +
              QStringLiteral(" Is Off Its Hole in a Way a Decal Can Not Carry.");
      return false;
    }
  return true;
}

// The centre of the pad's bounding box, shifted for a through-hole lead by how far the pad origin
// stands from the pin. For example, XMin -500 and XMax 500 give 0, and a pad at X 1200 with the
// lead at 1000 gives x = 200.
QPoint TDecalWriter::PadOffset(const TLeadRec &lead) const {
  const TID_DrawRecord &pad = PadOf(lead);
  int64_t x = (int64_t(pad.XMax) + pad.XMin) / 2, y = (int64_t(pad.YMax) + pad.YMin) / 2;
  if (!lead.LeadSMT) {
    x += int64_t(pad.X) - lead.XPosition;
    y += int64_t(pad.Y) - lead.YPosition;
  }
  return QPoint(CheckedToInt(x), CheckedToInt(y));
}

bool TDecalWriter::OffsetCarried(const TLeadRec &lead) const {
  const TID_DrawRecord &pad = PadOf(lead);
  // A surface-mount pad, or a pad sitting on its pin, has no offset to carry.
  if (lead.LeadSMT || (pad.X == lead.XPosition && pad.Y == lead.YPosition))
    return true;
  // Computing in 64 bits keeps the extent and the difference of two int32 bounds from overflowing.
  int64_t l = int64_t(pad.XMax) - pad.XMin, h = int64_t(pad.YMax) - pad.YMin;
  switch (pad.GraphicType) {
  // Rectangles and polygons go on to the square test with no further condition.
  case TID_GraphicType::SolidRect:
  case TID_GraphicType::SolidRRect:
  case TID_GraphicType::Polygon:
    break;
  case TID_GraphicType::PolyLine:
    // An oblong pad: its line's angle sets the direction the offset is
    // written along, which is its length only for a line along X or Y.
    if (pad.UsedValues() < 4 ||
        (PointAt(pad, 0) != PointAt(pad, 2) && PointAt(pad, 1) != PointAt(pad, 3)))
      return false;
    break;
  default: // a round pad has no offset
    return false;
  }
  if (std::abs(l - h) <= 1) // a square pad has no offset either
    return false;
  const QPoint off = PadOffset(lead);
  // The offset must lie along the long side. With l=2000 and h=1000, an offset of (300,0) is
  // carried but (300,50) is not.
  return l > h ? off.y() == 0 : off.x() == 0;
}

// Only sizes and properties are compared, not positions, so pads at different pins can share a
// stack; a polygon pad never shares one.
bool TDecalWriter::SameStack(const TLeadRec &a, const TLeadRec &b) const {
  const TID_DrawRecord &pa = PadOf(a), &pb = PadOf(b);
  return PadOffset(a) == PadOffset(b) && a.PinShape == b.PinShape &&
         pa.GraphicType == pb.GraphicType &&
         int64_t(pa.XMax) - pa.XMin == int64_t(pb.XMax) - pb.XMin &&
         int64_t(pa.YMax) - pa.YMin == int64_t(pb.YMax) - pb.YMin && a.LeadSMT == b.LeadSMT &&
         a.OnTop == b.OnTop && a.Drill == b.Drill && a.Plated == b.Plated && a.Slot == b.Slot &&
         a.PadShape == b.PadShape && pa.GraphicType != TID_GraphicType::Polygon &&
         SameDrawRecord(pa, pb);
}

// Leads with the same pad share the stack of the first of them; the stack
// with the most leads (the first on a tie) is the default one.
void TDecalWriter::MakeStacks() {
  // Dead leads keep -1, so they never count toward a stack.
  stack_.assign(p_.Leads.size(), -1);
  for (size_t a = 0; a < live_.size(); ++a) {
    const int j = live_[a];
    // This lead already joined the stack of an earlier lead.
    if (stack_[j] != -1)
      continue;
    stack_[j] = j;
    for (size_t b = a + 1; b < live_.size(); ++b) {
      const int k = live_[b];
      if (stack_[k] == -1 && SameStack(p_.Leads[j], p_.Leads[k]))
        stack_[k] = j;
    }
  }
  // std::map walks its keys in ascending lead order, and the strict > keeps the first one on a
  // tie. For example, counts {0:3, 2:3, 5:1} give defaultStack_ 0.
  std::map<int, int> counts;
  for (int j : live_)
    ++counts[stack_[j]];
  int best = 0;
  for (const auto &[first, count] : counts)
    if (count > best) {
      best = count;
      defaultStack_ = first;
    }
}

// Negative angles are shifted by a full turn, so -π/2 becomes 270, or 2700 in V9, before rounding.
QString TDecalWriter::ArcAngle(int32_t dx, int32_t dy) const {
  double angle = VectorAngle(dx, dy);
  if (angle < 0)
    angle += 2 * std::numbers::pi;
  return QString::number(RoundToInt(angle * DegreesPerRadian * (v9_ ? 10 : 1)));
}

// The lines of one piece; answers 1 when the shape gave lines, else 0.
int TDecalWriter::AddPiece(const TID_DrawRecord &s, bool copper, int32_t number,
                           std::vector<QString> &lines) const {
  // UsedValues counts single coordinates, so a piece has values/2 points.
  const size_t values = s.UsedValues();
  switch (s.GraphicType) {
  case TID_GraphicType::PolyLine: {
    // A line needs at least two points; anything shorter adds no piece and is not counted.
    if (values < 4)
      return 0;
    lines.push_back((copper ? QStringLiteral("COPOPN ") : QStringLiteral("OPEN ")) +
                    QString::number(values / 2) + QLatin1Char(' ') + Len(s.Width) +
                    QStringLiteral(" 1 -1"));
    // The i+1 < values test drops a trailing unpaired value.
    for (size_t i = 0; i + 1 < values; i += 2)
      lines.push_back(Abs(s, i) + QLatin1Char(' ') + Abs(s, i + 1) + QLatin1Char(' '));
    return 1;
  }
  case TID_GraphicType::ArcPoints: {
    // The first two values are the start point and the next two the end point, both as offsets
    // from the centre at s.X, s.Y.
    const int32_t x1 = PointAt(s, 0), y1 = PointAt(s, 1), x2 = PointAt(s, 2), y2 = PointAt(s, 3);
    // Equal ends mean a full circle, written as the two points one radius left and right of the
    // centre. For example, an end at (300,400) gives r = 500.
    if (x1 == x2 && y1 == y2) {
      const int32_t r = RoundToInt(std::hypot(double(x1), double(y1)));
      lines.push_back(QStringLiteral("CIRCLE 2 ") + Len(s.Width) + QStringLiteral(" 1  -1"));
      lines.push_back(Len(CheckedSub(s.X, r)) + QLatin1Char(' ') + Len(s.Y));
      lines.push_back(Len(CheckedAdd(s.X, r)) + QLatin1Char(' ') + Len(s.Y));
      return 1;
    }
    auto farEnough = [](int32_t dx, int32_t dy) {
      return std::abs(dx) >= 10 || std::abs(dy) >= 10;
    };
    // Each end must lie at least 10 microns from the centre along some axis, or the arc gives no
    // piece.
    if (!farEnough(x1, y1) || !farEnough(x2, y2))
      return 0;
    const QString start = ArcAngle(x1, y1);
    const QString end = ArcAngle(x2, y2);
    // The sweep comes from the rounded angle texts and is wrapped to stay positive. For example,
    // start 350 and end 10 give -340 + 360 = 20.
    int32_t sweep = end.toInt() - start.toInt();
    if (sweep < 0)
      sweep += v9_ ? 3600 : 360;
    // The radius is taken from the end point only, and it sets the bounding box written after the
    // sweep.
    const int32_t r = RoundToInt(std::hypot(double(x2), double(y2)));
    lines.push_back((copper ? QStringLiteral("COPOPN 2 ") : QStringLiteral("OPEN 2 ")) +
                    Len(s.Width) + QStringLiteral(" 1 -1"));
    lines.push_back(Abs(s, 0) + QLatin1Char(' ') + Abs(s, 1) + QLatin1Char(' ') + start +
                    QLatin1Char(' ') + QString::number(sweep) + QLatin1Char(' ') +
                    Len(CheckedSub(s.X, r)) + QLatin1Char(' ') + Len(CheckedSub(s.Y, r)) +
                    QLatin1Char(' ') + Len(CheckedAdd(s.X, r)) + QLatin1Char(' ') +
                    Len(CheckedAdd(s.Y, r)));
    lines.push_back(Abs(s, 2) + QLatin1Char(' ') + Abs(s, 3));
    return 1;
  }
  // Outline polygons get layer "1 " and number 0. A copper polygon gets 1 or -1 from the OnTop of
  // the lead whose index is number.
  case TID_GraphicType::Polygon: {
    QString layer = QStringLiteral("1 ");
    if (copper)
      layer = p_.Leads[number].OnTop ? QStringLiteral("1") : QStringLiteral("-1");
    lines.push_back((copper ? QStringLiteral("COPCLS ") : QStringLiteral("CLOSED ")) +
                    QString::number(values / 2) + QLatin1Char(' ') + Len(127) + QLatin1Char(' ') +
                    layer + QLatin1Char(' ') + QString::number(number) + QLatin1Char(' '));
    for (size_t i = 0; i + 1 < values; i += 2)
      lines.push_back(Abs(s, i) + QLatin1Char(' ') + Abs(s, i + 1) + QLatin1Char(' '));
    return 1;
  }
  // Solid shapes take no piece; as pads they are written only through the pad stacks.
  default: // solid circles and rectangles are not pieces
    return 0;
  }
}

// l and h are the bounding-box extents; a solid circle uses its Width for both.
QString TDecalWriter::PadShapeText(const TLeadRec &lead) const {
  const TID_DrawRecord &pad = PadOf(lead);
  int32_t l = CheckedSub(pad.XMax, pad.XMin);
  int32_t h = CheckedSub(pad.YMax, pad.YMin);
  if (pad.GraphicType == TID_GraphicType::SolidCircle)
    l = h = pad.Width;
  int32_t offset = PadOffset(lead).x();
  int32_t angle = 0;
  // A taller pad is swapped so that l is the long side, written at 90 degrees with its offset
  // taken along Y.
  if (l < h) {
    angle = 90;
    offset = PadOffset(lead).y();
    std::swap(l, h);
  }
  // Sides within 1 micron of each other count as square.
  const bool square = std::abs(int64_t(l) - h) <= 1;
  // An oblong line pad takes its angle from its own line. The endpoints are ordered by Y so that
  // atan gives -90 to 90, and a vertical line gives 90. For example, (0,0) to (1000,0) gives 0.
  if (pad.GraphicType == TID_GraphicType::PolyLine && pad.UsedValues() >= 4) {
    int32_t x1 = PointAt(pad, 0), y1 = PointAt(pad, 1), x2 = PointAt(pad, 2), y2 = PointAt(pad, 3);
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    angle = dx != 0 ? RoundToInt(std::atan(dy / dx) * DegreesPerRadian) : 90;
  }
  // Every form starts with the short side h.
  const QString begun = Len(h) + QLatin1Char(' ');
  const QString oblong = begun + QStringLiteral("OF ") + QString::number(angle) + QLatin1Char(' ') +
                         Len(l) + QLatin1Char(' ') + Len(offset);
  switch (pad.GraphicType) {
  case TID_GraphicType::SolidCircle:
  case TID_GraphicType::PolyLine:
    return square ? Len(h) + QStringLiteral(" R") : oblong;
  case TID_GraphicType::SolidRect:
  case TID_GraphicType::SolidRRect: {
    if (square)
      return Len(h) + QStringLiteral(" S 0");
    // A rounded rectangle gets a corner of a quarter of its short side, so h=800 gives 200.
    const int32_t corner = pad.GraphicType == TID_GraphicType::SolidRRect ? h / 4 : 0;
    return begun + QStringLiteral("RF ") + Len(corner) + QLatin1Char(' ') + QString::number(angle) +
           QLatin1Char(' ') + Len(l) + QLatin1Char(' ') + Len(offset);
  }
  case TID_GraphicType::Polygon:
    // The shape of a surface-mount polygon pad is written as a copper piece, so its stack gets a
    // round pad no larger than 10 mils or the lead's smaller size.
    if (lead.LeadSMT)
      return Len(std::min({lead.XSize, lead.YSize, MilsToMicrons(10)})) + QStringLiteral(" R");
    return oblong;
  default:
    return begun;
  }
}

QString TDecalWriter::DrillText(const TLeadRec &lead) const {
  if (!lead.Slot)
    return lead.LeadSMT ? QStringLiteral("0") : Len(lead.Drill);
  // A surface-mount slot keeps length 0 and angle 0.
  int32_t length = 0, angle = 0;
  if (!lead.LeadSMT) {
    // The slot the pad was built round and the view shows, however the pin
    // is drawn.
    const TLeadHole hole = LeadHole(lead);
    length = hole.Length();
    angle = hole.AlongX() ? 0 : 90;
  }
  // The smaller of slot length and drill comes first, then the angle, then the larger. In metric,
  // length 2000 along X with drill 800 gives "0.800 0 2.000 0".
  return Len(std::min(length, lead.Drill)) + QLatin1Char(' ') + QString::number(angle) +
         QLatin1Char(' ') + Len(std::max(length, lead.Drill)) + QStringLiteral(" 0");
}

// The three layer lines are -2, -1 and 0. A through-hole pad has the shape on all three, while a
// surface-mount pad has it only on -2 when OnTop, else only on 0, with "0 R" on the others.
void TDecalWriter::AddPadStack(int32_t number, const TLeadRec &lead, TLines &out) const {
  out.Add(QStringLiteral("PAD ") + QString::number(number) +
          (lead.Plated ? QStringLiteral(" 3 P ") : QStringLiteral(" 3 N ")) + DrillText(lead));
  const QString shape = PadShapeText(lead);
  if (!lead.LeadSMT) {
    out.Add(QStringLiteral("-2 ") + shape);
    out.Add(QStringLiteral("-1 ") + shape);
    out.Add(QStringLiteral("0  ") + shape);
  } else if (lead.OnTop) {
    out.Add(QStringLiteral("-2 ") + shape);
    out.Add(QStringLiteral("-1 0  R"));
    out.Add(QStringLiteral("0  0  R"));
  } else {
    out.Add(QStringLiteral("-2 0  R"));
    out.Add(QStringLiteral("-1 0  R"));
    out.Add(QStringLiteral("0 ") + shape);
  }
}

void TDecalWriter::Build(const QString &name, bool newLibrary, double createDate,
                         TPadsDecalText &out) {
  // MakeStacks reads the live_ that Check filled.
  MakeStacks();

  std::vector<QString> pieces;
  int pieceCount = 0;
  for (int32_t i = 0; i < p_.Outline.UsedShapes(); ++i)
    if (!p_.Outline.Shapes[i].Deleted)
      pieceCount += AddPiece(p_.Outline.Shapes[i], false, 0, pieces);
  // A copper piece takes its side from the lead of the same index.
  for (int32_t i = 0; i < p_.Pads.UsedShapes(); ++i)
    if (p_.Pads.Shapes[i].GraphicType == TID_GraphicType::Polygon && size_t(i) < p_.Leads.size() &&
        !p_.Leads[i].Deleted)
      pieceCount += AddPiece(p_.Pads.Shapes[i], true, i, pieces);

  // Each live lead becomes one terminal.
  const int terminals = int(live_.size());
  // The default stack is written from a lead: without leads there is none.
  int stacks = live_.empty() ? 0 : 1;
  for (int j : live_)
    if (stack_[j] != defaultStack_)
      ++stacks;

  TLines decal, partType;
  // The header and *END* lines go only into a new library; otherwise the text is appended after
  // existing decals.
  if (newLibrary) {
    decal.Add(v9_ ? QStringLiteral("*PADS-LIBRARY-PCB-DECALS-V9*")
                  : QStringLiteral("*PADS-LIBRARY-PCB-DECALS-V4*"));
    decal.Add(QString());
    if (!v9_) {
      partType.Add(QStringLiteral("*PADS-LIBRARY-PART-TYPES-V4*"));
      partType.Add(QString());
    }
  }
  out.DecalName = name.left(MaxDecalNameLength);
  const QString &n = out.DecalName;
  // Counts in this line must match the pieces, terminals and stacks written below.
  decal.Add(n + QStringLiteral("   ") + units_ +
            (Metric() ? QStringLiteral(" 0 0  0 2 ") : QStringLiteral(" 1000 1000  0 2 ")) +
            QString::number(pieceCount) + QStringLiteral(" 0 ") + QString::number(terminals) +
            QLatin1Char(' ') + QString::number(stacks) + (v9_ ? QStringLiteral(" 0") : QString()));
  if (v9_) {
    // createDate is given in days, and DaysToDateTime turns it into the timestamp fields.
    const QDateTime when = DaysToDateTime(createDate);
    decal.Add(QString::asprintf("TIMESTAMP %.4d.%.2d.%.2d.%.2d.%.2d.%.2d", when.date().year(),
                                when.date().month(), when.date().day(), when.time().hour(),
                                when.time().minute(), when.time().second()));
  } else {
    partType.Add(n + QStringLiteral("   ") + n + QStringLiteral("   ") +
                 (Metric() ? QStringLiteral("M ") : QStringLiteral("I ")) +
                 QStringLiteral("UND 0 0 0 ") + QString::number(terminals) +
                 QStringLiteral(" 0 0"));
    QStringList names;
    // Pin names go in rows of twelve, and full rows end with a blank. For example, 30 live leads
    // give rows of 12, 12 and 6.
    for (int j : live_) {
      names << p_.Leads[j].Name;
      if (names.size() == 12) {
        partType.Add(names.join(QLatin1Char(' ')) + QLatin1Char(' '));
        names.clear();
      }
    }
    if (!names.isEmpty())
      partType.Add(names.join(QLatin1Char(' ')));
  }

  const QString font = QStringLiteral("\"Default Font\"");
  if (Metric()) {
    decal.Add(QStringLiteral("0 1.0 0 0 1.27 0.127 1 0 34 ") + font);
    decal.Add(QStringLiteral("REF-DES"));
    decal.Add(QStringLiteral("0 -1.0 0 0 1.27 0.127 1 32 35 ") + font);
    decal.Add(QStringLiteral("PART-TYPE"));
  } else {
    decal.Add(QStringLiteral("0 50 0 0 50 5 1 0 34 ") + font);
    decal.Add(QStringLiteral("REF-DES"));
    decal.Add(QStringLiteral("0 -50 0 0 50 5 1 32 35 ") + font + QStringLiteral(",False"));
    decal.Add(QStringLiteral("PART-TYPE"));
  }
  for (const QString &line : pieces)
    decal.Add(line);

  // Terminals follow live_ order, which the stack numbering below also uses.
  for (int j : live_) {
    const TLeadRec &lead = p_.Leads[j];
    const TID_DrawRecord &pad = PadOf(lead);
    // A hole is drilled at its pin, wherever its pad is nudged.
    const QString xy = lead.LeadSMT ? Len(pad.X) + QLatin1Char(' ') + Len(pad.Y)
                                    : Len(lead.XPosition) + QLatin1Char(' ') + Len(lead.YPosition);
    decal.Add(QStringLiteral("T") + xy + QLatin1Char(' ') + xy +
              (v9_ ? QLatin1Char(' ') + lead.Name : QString()));
  }

  // Stack 0 is written from the default lead. Each other lead is numbered by its 1-based position
  // in live_ and written from the first lead of its stack.
  if (defaultStack_ >= 0)
    AddPadStack(0, p_.Leads[defaultStack_], decal);
  for (size_t position = 0; position < live_.size(); ++position) {
    const int j = live_[position];
    if (stack_[j] != defaultStack_)
      AddPadStack(int32_t(position + 1), p_.Leads[stack_[j]], decal);
  }

  if (newLibrary) {
    decal.Add(QString());
    decal.Add(QStringLiteral("*END*"));
    if (!v9_) {
      partType.Add(QString());
      partType.Add(QStringLiteral("*END*"));
    }
  }
  out.DecalText = decal.Text();
  // V9 writes no part-type text.
  out.PartTypeText = v9_ ? QString() : partType.Text();
}

// Appends in UTF-8 with CR LF line ends.
void AppendText(const QString &path, const QString &text) {
  QFile file(path);
  // Opening in append mode adds to an existing file and creates a missing one; a failed open or a
  // short write throws EFCreateError.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    throw EFCreateError(("Cannot write " + path).toStdString());
  QString crlf = text;
  // TLines ends every line with "\n", so this replacement gives CR LF throughout.
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const QByteArray bytes = crlf.toUtf8();
  if (file.write(bytes) != bytes.size())
    throw EFCreateError(("Cannot write " + path).toStdString());
}

} // namespace

// Metric lengths are thousandths of a millimetre, which are microns, so 1500 gives "1.500". A mil
// is 25.4 microns, so hundredths of a mil are microns·1000/254 rounded half up on the magnitude:
// 1000 gives 1000127/254 = 3937, that is "39.37".
QString PadsLength(int32_t microns, const QString &units) {
  const bool negative = microns < 0;
  // The widening to 64 bits lets the most negative int32 be negated without overflow.
  const int64_t magnitude = std::abs(int64_t(microns));
  int64_t scaled;
  int decimals;
  if (units == QLatin1String("M")) {
    scaled = magnitude; // thousandths of a millimetre
    decimals = 3;
  } else {
    scaled = (magnitude * 1000 + 127) / 254; // hundredths of a mil, half away from zero
    decimals = 2;
  }
  const int64_t unit = decimals == 3 ? 1000 : 100;
  QString text = QString::number(scaled / unit) + QLatin1Char('.') +
                 QStringLiteral("%1").arg(scaled % unit, decimals, 10, QLatin1Char('0'));
  if (negative && scaled != 0)
    text.prepend(QLatin1Char('-'));
  return text;
}

bool DecalNameHasBlank(const QString &name) {
  // Any character at or below a space, control characters included, counts as a blank.
  return std::any_of(name.begin(), name.end(), [](QChar c) { return c <= QChar(u' '); });
}

// A name with a blank or a failed Check gives false with the reason in error, and text is then
// left unbuilt.
bool BuildPADSDecal(const QString &decalName, const TID_Package &package, int32_t version,
                    bool newLibrary, double createDate, TPadsDecalText &text, QString &error) {
  if (DecalNameHasBlank(decalName)) {
    error = QStringLiteral("Decal Not Written. Decal Name Has a Blank: \"") + decalName +
            QLatin1Char('"');
    return false;
  }
  TDecalWriter writer(package, version);
  if (!writer.Check(error))
    return false;
  writer.Build(decalName, newLibrary, createDate, text);
  return true;
}

// Versions up to 50 use the V4 layout, which carries a separate part-type file.
bool DecalWritesPartTypes(int32_t version) {
  return version <= 50;
}

// The search for the dot is limited to the file name, so dots in folder names are ignored. "lib.d"
// gives "lib.p", and a name without a dot just gains ".p".
QString PartTypeFileName(const QString &decalFileName) {
  const QString name = ExtractFileName(decalFileName);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return ExtractFilePath(decalFileName) + (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".p");
}

// On failure the reason is shown in a message box and no file is touched.
bool WritePADSDecal(const QString &fileName, const QString &decalName, const TID_Package &package,
                    int32_t version, bool newLibrary, double createDate) {
  TPadsDecalText text;
  QString error;
  if (!BuildPADSDecal(decalName, package, version, newLibrary, createDate, text, error)) {
    ShowMessage(error);
    return false;
  }
  WriteBuiltPADSDecal(fileName, decalName, text, version, newLibrary);
  return true;
}

void WriteBuiltPADSDecal(const QString &fileName, const QString &decalName,
                         const TPadsDecalText &text, int32_t version, bool newLibrary) {
  // A name longer than MaxDecalNameLength comes back cut, and the shorter name is reported.
  if (text.DecalName != decalName)
    ShowMessage(QStringLiteral("Decal name Truncated to: ") + text.DecalName);
  const bool partTypes = DecalWritesPartTypes(version);
  // A new library goes through WriteTextFile; otherwise both texts are appended with CR LF line
  // ends.
  if (newLibrary) {
    WriteTextFile(fileName, text.DecalText);
    if (partTypes)
      WriteTextFile(PartTypeFileName(fileName), text.PartTypeText);
  } else {
    AppendText(fileName, text.DecalText);
    if (partTypes)
      AppendText(PartTypeFileName(fileName), text.PartTypeText);
  }
}

void WriteKiCadFootprint(const QString &, const QString &, const TID_Package &, double) {
  ShowMessage(QStringLiteral("KiCAD Footprint Output Not Available. Nothing Written."));
}
