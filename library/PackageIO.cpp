/*
 * Writes a package as a package text and a view text, and reads a package text back in the current
 * layout or in the oldest layout, whose lines are scrambled. The writer joins lines with CR LF:
 * lines of blank-separated values (enums by ordinal, flags as T or F) and text fields on lines of
 * their own. These come in a fixed order that the reader's methods walk line for line. The reader
 * keeps a cursor into the text and throws cut-off, damaged or out-of-range exceptions, which
 * ReadPackageText turns into messages. It fills a copy, so a failed read leaves the caller's
 * package as it was. Later layout versions add fields, which the reader reads or defaults
 * according to the version.
 */
#include "PackageIO.h"

#include "Checked.h"
#include "Messages.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

// ---------------------------------------------------------------------------
// Writer

namespace {

// Lines are joined by CR LF with no line end after the last, so the first line goes into an empty
// text bare.
void AppendLine(QString &text, const QString &line) {
  if (text.isEmpty())
    text = line;
  else
    text += QStringLiteral("\r\n") + line;
}

// A text field stands alone on its line; a control character in it would
// end the line early and shift everything after it, so it becomes a blank.
void AppendTextLine(QString &text, const QString &field) {
  AppendLine(text, CtrlToSpace(field));
}

QString BoolText(bool value) {
  return value ? QStringLiteral("T") : QStringLiteral("F");
}

// One line of blank-separated values.
class TValueLine {
public:
  // Values are separated by one blank; an enum is written as its ordinal, so ltShield is written
  // "2".
  TValueLine &operator<<(int32_t value) { return Add(QString::number(value)); }
  TValueLine &operator<<(bool value) { return Add(BoolText(value)); }
  template <typename E>
  requires std::is_enum_v<E> TValueLine &operator<<(E value) {
    return Add(QString::number(int32_t(value)));
  }
  const QString &Text() const { return text_; }

private:
  TValueLine &Add(const QString &value) {
    // No blank goes before the first value, so a line never starts with one.
    if (!text_.isEmpty())
      text_ += QLatin1Char(' ');
    text_ += value;
    return *this;
  }
  QString text_;
};

void AppendValues(QString &text, const TValueLine &line) {
  AppendLine(text, line.Text());
}

// The order here must match ReadLeadGroup: two text lines, four value lines, then 27 text lines.
void WriteLeadGroup(QString &text, const TLeadGroupRec &g) {
  AppendTextLine(text, g.Desc);
  AppendTextLine(text, g.PinWizAppName);
  AppendValues(text, TValueLine() << g.Shape << g.PinCount << g.RowCount << g.PinPitch << g.RowPitch
                                  << g.ColPitch << g.PinLeadAlign << g.RowLeadAlign
                                  << g.PinNameStyle << g.PinNumOrder << g.PinColOrder);
  AppendValues(text, TValueLine() << g.XSize << g.YSize << g.XOffset << g.YOffset << g.TopLength
                                  << g.BotLength << g.ConSides << g.ConTopX << g.ConTopY
                                  << g.ConBotX << g.ConBotY << g.PinShape << g.LeadStyle
                                  << g.LeadSMT << g.DefaultToe << g.Slot << g.LType << g.Plated
                                  << g.DefTHTPadShape);
  AppendValues(text, TValueLine() << g.ToeSize << g.HeelSize << g.SideSize << g.DecalMaterial
                                  << g.BigHole << g.MedHole << g.BigHoleRing << g.MedHoleRing
                                  << g.SmallHoleRing << g.PADRound << g.ToeSliderPos
                                  << g.HeelSliderPos << g.SideSliderPos);
  AppendValues(text, TValueLine() << g.PasteGasket << g.PasteMinApp << g.PasteMinSpace << g.AppShape
                                  << g.Pin1PosAEnabled << g.Pin1PosAVisible << g.Pin1PosAChecked
                                  << g.Pin1PosBEnabled << g.Pin1PosBVisible << g.Pin1PosBChecked
                                  << g.Pin1PosCEnabled << g.Pin1PosCVisible << g.Pin1PosCChecked);
  for (const QString *field :
       {&g.RowCountText,    &g.PinPitchText,    &g.RowPitchText,    &g.XSizeText,
        &g.YSizeText,       &g.ConTopXText,     &g.ConTopYText,     &g.ConBotXText,
        &g.ConBotYText,     &g.ToeSizeText,     &g.HeelSizeText,    &g.SideSizeText,
        &g.DecalRuleName,   &g.PasteGasketText, &g.PasteMinAppText, &g.PasteMinSpaceText,
        &g.Pin1PosACaption, &g.Pin1PosBCaption, &g.Pin1PosCCaption, &g.BigHoleText,
        &g.MedHoleText,     &g.BigHoleRingText, &g.MedHoleRingText, &g.SmallHoleRingText,
        &g.PADRoundText,    &g.TopLengthText,   &g.BotLengthText})
    AppendTextLine(text, *field);
}

// Mirrors ReadLead line for line; the last value line holds the pad shape and sizes that texts
// from 0.48 on carry.
void WriteLead(QString &text, const TLeadRec &l) {
  AppendValues(text, TValueLine() << l.XPosition << l.YPosition << l.XSize << l.YSize << l.TopLength
                                  << l.BotLength << l.GroupNumber << l.GroupPinID << l.ShapeID
                                  << l.PinType << l.Deleted);
  AppendTextLine(text, l.Name);
  AppendValues(text, TValueLine() << l.Number << l.PinShape << l.LeadStyle << l.LeadSMT << l.OnTop
                                  << l.ConOffsetX << l.ConOffsetY << l.Drill << l.Toe);
  AppendValues(text, TValueLine() << l.AppShape << l.PasteGasket << l.PasteMinApp << l.PasteMinSpace
                                  << l.PAD_XPos << l.PAD_YPos << l.LockedPos << l.LockedSize
                                  << l.LockedPAD << l.LockedPaste << l.LockedPADPos
                                  << l.LockedPastePos << l.LockedHole << l.LockedAnnuRing << l.LType
                                  << l.Plated << l.Slot << l.LockedName << l.LockedPADToe
                                  << l.LockedPinType);
  AppendTextLine(text, l.XSizeText);
  AppendTextLine(text, l.YSizeText);
  AppendTextLine(text, l.TopLengthText);
  AppendTextLine(text, l.BotLengthText);
  AppendValues(text, TValueLine() << l.PadShape << l.ToeSize << l.HeelSize << l.SideSize
                                  << l.AnnularRing << l.PADRound);
}

// Any other alignment, laOrigin included, is written "Other".
QString LeadAlignText(TLeadAlign align) {
  switch (align) {
  case laOutside:
    return QStringLiteral("OutSide");
  case laCenter:
    return QStringLiteral("Centers");
  case laInside:
    return QStringLiteral("InSide");
  default:
    return QStringLiteral("Other");
  }
}

// Value i of a shape's point list; a short list reads as zeros.
int32_t PointValue(const TID_DrawRecord &shape, int i) {
  // Guards against reading past the list, so a shape whose XYCount exceeds its list still writes
  // XYCount values.
  return i < int(shape.XYList.size()) ? shape.XYList[i] : 0;
}

int PointValueCount(const TID_DrawRecord &shape) {
  // The usable count is the smaller of XYCount and the list's length, and never below 0.
  return std::max(0, std::min<int>(shape.XYCount, int(shape.XYList.size())));
}

// View commands: every token followed by one blank, lengths in mils.
class TViewLine {
public:
  void Word(const char *word) { text_ += QLatin1String(word) + QLatin1Char(' '); }
  // Each length is converted from micrometres to whole mils; 2540 µm becomes "100 ".
  void Length(int32_t microns) {
    text_ += QString::number(MicronToMil(microns)) + QLatin1Char(' ');
  }
  void Point(const TID_DrawRecord &shape, int i) {
    // A point is the list value offset by the shape's place, each sum made with CheckedAdd.
    Length(CheckedAdd(shape.X, PointValue(shape, i)));
    Length(CheckedAdd(shape.Y, PointValue(shape, i + 1)));
  }
  const QString &Text() const { return text_; }

private:
  QString text_;
};

} // namespace

void DrawFileToText(const TID_DrawFileFormat &drawing, QString &text) {
  // TextToDrawFile reads back this layout: a bounds line, a colour-and-counts line, then for each
  // shape a line of its fields and, when XYCount > 0, a line of its values.
  AppendValues(text, TValueLine() << drawing.XMin << drawing.YMin << drawing.XMax << drawing.YMax);
  AppendValues(text, TValueLine() << int32_t(drawing.Color) << drawing.ShapeCount
                                  << drawing.AllocatedCount);
  // Stops at whichever is smaller, ShapeCount or the number of shapes held.
  for (int32_t i = 0; i < drawing.ShapeCount && i < int32_t(drawing.Shapes.size()); ++i) {
    const TID_DrawRecord &s = drawing.Shapes[i];
    AppendValues(text, TValueLine() << s.X << s.Y << s.XMax << s.XMin << s.YMax << s.YMin << s.Width
                                    << int32_t(s.GraphicType) << s.XYCount);
    if (s.XYCount > 0) {
      TValueLine points;
      for (int k = 0; k < s.XYCount; ++k)
        points << PointValue(s, k);
      AppendValues(text, points);
    }
  }
}

void DrawFileToViewText(const TID_DrawFileFormat &drawing, QString &text, bool filterLeads,
                        const TLeadArray &leads) {
  // The first lead that owns a shape decides whether the shape is shown.
  std::map<int32_t, bool> shapeLive;
  // Without filtering, every shape is written; with it, a shape that no lead points at is skipped,
  // as is one whose first lead is deleted.
  if (filterLeads)
    for (const TLeadRec &lead : leads)
      shapeLive.emplace(lead.ShapeID, !lead.Deleted);

  // All commands of one drawing go onto a single line, which is appended once at the end.
  TViewLine line;
  for (int32_t i = 0; i < drawing.ShapeCount && i < int32_t(drawing.Shapes.size()); ++i) {
    if (filterLeads) {
      const auto owner = shapeLive.find(i);
      if (owner == shapeLive.end() || !owner->second)
        continue;
    }
    const TID_DrawRecord &s = drawing.Shapes[i];
    switch (s.GraphicType) {
    case TID_GraphicType::SolidCircle:
      // Example: a circle at (2540, 0) of width 1270 µm writes "SC 100 0 25 ", the radius being
      // half the width.
      line.Word("SC");
      line.Length(s.X);
      line.Length(s.Y);
      line.Length(s.Width / 2);
      break;
    case TID_GraphicType::SolidRect:
    case TID_GraphicType::SolidRRect:
      line.Word(s.GraphicType == TID_GraphicType::SolidRect ? "SR" : "SRR");
      // The two corners come from list values 0-1 and 2-3.
      line.Point(s, 0);
      line.Point(s, 2);
      break;
    case TID_GraphicType::PolyLine:
      line.Word("V");
      line.Length(s.Width);
      // Values are taken in pairs; an odd last value is left out.
      for (int k = 0; k + 1 < PointValueCount(s); k += 2)
        line.Point(s, k);
      break;
    case TID_GraphicType::ArcPoints:
      line.Word("AP");
      // Writes the width, then the points from list values 0-1 and 2-3, then the shape's own X and
      // Y without any offset.
      line.Length(s.Width);
      line.Point(s, 0);
      line.Point(s, 2);
      line.Length(s.X);
      line.Length(s.Y);
      break;
    case TID_GraphicType::Polygon:
      line.Word("PG");
      for (int k = 0; k + 1 < PointValueCount(s); k += 2)
        line.Point(s, k);
      break;
    }
  }
  AppendLine(text, line.Text());
}

// Both outputs are cleared first. The package text holds the version, name, description and units,
// then the groups, leads, package values and text fields, then the Pins, Outline, Pads and Paste
// drawings, the order ReadPackageText expects.
void PackageToText(const TID_Package &package, QString &packageText, QString &viewText) {
  packageText.clear();
  viewText.clear();

  QString &t = packageText;
  AppendLine(t, QLatin1String(PackageTextVersion));
  AppendTextLine(t, package.PackageName);
  AppendTextLine(t, package.Desc);
  AppendTextLine(t, package.Units);
  AppendValues(t, TValueLine() << int32_t(package.LeadGroups.size()));
  for (const TLeadGroupRec &group : package.LeadGroups)
    WriteLeadGroup(t, group);
  AppendValues(t, TValueLine() << int32_t(package.Leads.size()));
  for (const TLeadRec &lead : package.Leads)
    WriteLead(t, lead);
  const TID_Package &p = package;
  AppendValues(t, TValueLine() << p.P1DotPos << p.OutLineRound << p.PartHeight << p.OLWidth
                               << p.OLHeight << p.OLWidthAlign << p.OLHeightAlign << p.ShowOutline
                               << p.P1Notch << p.LineWidth << p.P1DotDia << p.BodyRect
                               << p.Pin1Square << p.CenterWidth << p.CenterHeight);
  AppendValues(t, TValueLine() << p.OutlineLock << p.CourtX << p.CourtY << p.CourtXMax
                               << p.CourtXMin << p.CourtYMax << p.CourtYMin << p.CourtIncludeOutline
                               << p.UserGridDot << p.UserGridX << p.UserGridY);
  for (const QString *field :
       {&p.OutLineRoundText, &p.PartHeightText, &p.OLWidthText, &p.OLHeightText, &p.LineWidthText,
        &p.P1DotDiaText, &p.CenterWidthText, &p.CenterHeightText, &p.CourtXText, &p.CourtYText,
        &p.UserGridDotUnits, &p.UserGridUnits})
    AppendTextLine(t, *field);
  DrawFileToText(p.Pins, t);
  DrawFileToText(p.Outline, t);
  DrawFileToText(p.Pads, t);
  DrawFileToText(p.Paste, t);

  // Pin order: by number, equal numbers in array order.
  std::vector<TSortRec> order;
  order.reserve(p.Leads.size());
  for (size_t i = 0; i < p.Leads.size(); ++i)
    order.push_back(TSortRec{int32_t(i), p.Leads[i].Number, p.Leads[i].Deleted});
  // The stable sort keeps equal numbers in array order: leads numbered 2, 1, 1 at indexes 0, 1, 2
  // come out as indexes 1, 2, 0.
  std::stable_sort(order.begin(), order.end(),
                   [](const TSortRec &a, const TSortRec &b) { return a.Value < b.Value; });
  QString pinXY, names;
  int32_t pin1X = 0, pin1Y = 0;
  bool firstName = true;
  // Deleted leads are sorted but skipped here, so positions and names list only live leads, in pin
  // order.
  for (const TSortRec &entry : order) {
    if (entry.Deleted)
      continue;
    const TLeadRec &lead = p.Leads[entry.Index];
    pinXY += QString::number(MicronToMil(lead.XPosition)) + QLatin1Char(' ') +
             QString::number(MicronToMil(lead.YPosition)) + QLatin1Char(' ');
    if (!firstName)
      names += QLatin1Char(' ');
    names += CtrlToSpace(lead.Name);
    firstName = false;
    // When several leads are named "1" or "A1", the last in pin order gives the pin-1 position;
    // with none, it stays (0, 0).
    if (IsPin1Name(lead.Name)) {
      pin1X = MicronToMil(lead.XPosition);
      pin1Y = MicronToMil(lead.YPosition);
    }
  }
  // Deleted leads count here as well; a single surface-mount lead makes the view "SMT".
  const bool anySMT = std::any_of(p.Leads.begin(), p.Leads.end(),
                                  [](const TLeadRec &lead) { return lead.LeadSMT; });

  QString &v = viewText;
  AppendLine(v, QLatin1String(PackageViewVersion));
  AppendValues(v, TValueLine() << int32_t(p.Leads.size()));
  // The pitch and alignment come from the first lead group only.
  AppendValues(v, TValueLine() << p.LeadGroups.at(0).PinPitch);
  AppendLine(v, LeadAlignText(p.LeadGroups.at(0).PinLeadAlign));
  AppendTextLine(v, p.Desc);
  DrawFileToViewText(p.Pins, v, true, p.Leads);
  DrawFileToViewText(p.Outline, v, false, p.Leads);
  // The four courtyard bounds, each on a line of its own, in mils.
  for (int32_t court : {p.CourtXMax, p.CourtXMin, p.CourtYMax, p.CourtYMin})
    AppendValues(v, TValueLine() << MicronToMil(court));
  AppendLine(v, pinXY);
  AppendValues(v, TValueLine() << pin1X);
  AppendValues(v, TValueLine() << pin1Y);
  AppendLine(v, names);
  AppendLine(v, anySMT ? QStringLiteral("SMT") : QStringLiteral("THT"));
  // The pads follow the pin-1 data and the SMT or THT line, filtered by lead like the pins.
  DrawFileToViewText(p.Pads, v, true, p.Leads);
}

// ---------------------------------------------------------------------------
// Reader

namespace {

// Keys of the oldest layout's scrambled lines: one per lead line, and a base
// to which the number of each text line is added.
constexpr uint16_t OldLeadLineKeys[5] = {0x2B71, 0x4C93, 0x6DB5, 0x8ED7, 0xAFF9};
constexpr uint16_t OldTextLineKeyBase = 0x3A40;

const QString NewerVersionMessage =
    QStringLiteral("New Package Data Version. Can Not Read\n\rUpdated Application Required.");
const QString UnreadableMessage =
    QStringLiteral("Package Data Unreadable: its first line is no version. Can Not Read");
const QString CutOffMessage = QStringLiteral("Package Data Incomplete. Can Not Read");
const QString DamagedMessage = QStringLiteral("Package Data Damaged. Can Not Read");

// The text ended before the package did.
struct ECutOff {};
// A value no writer produces (a shape type the drawing engine does not know).
struct EDamaged {};
// More pins than a package may have, or a dot grid no view can draw.
struct EOutOfRange {
  QString Message;
};

// Takes 64 bits so the running pin total of several groups is checked without overflow; exactly
// MaxPackagePins passes, one more fails.
void CheckPinCount(int64_t count) {
  if (count > MaxPackagePins)
    throw EOutOfRange{QStringLiteral("Too Many Pins: %1 (at most %2). Can Not Read")
                          .arg(count)
                          .arg(MaxPackagePins)};
}

// A negative spacing fails; zero passes.
void CheckGridDot(int32_t spacing) {
  if (spacing < 0)
    throw EOutOfRange{
        QStringLiteral("Bad Grid Dot Spacing: %1. Can Not Read").arg(spacing)};
}

bool IsLineEnd(QChar c) {
  return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

class TPackageTextReader {
public:
  TPackageTextReader(const QString &text, TID_Package &package, const QString &version)
      : text_(text), p_(package), version_(version) {}

  // The version is kept as read, untrimmed; IsVersionText trims it only for its own test.
  QString ReadVersionLine() {
    ReadLine();
    return line_;
  }
  void ReadLine();
  // Where the next line starts.
  qsizetype Position() const { return pos_; }

  void ReadPackageText();
  void ReadOldPackageText();

private:
  // Version at or above the given one (texts compared by character code).
  bool From(const char *version) const { return version_.compare(QLatin1String(version)) >= 0; }

  void ReadScrambledLine(uint16_t key) {
    ReadLine();
    line_ = UnscrambleString(line_, key);
  }
  // A field that IsIntStr rejects reads as 0 instead of failing; only RequiredInt reports a short
  // line.
  int32_t Int() {
    const QString field = NextField(line_);
    return IsIntStr(field) ? TrimBlanks(field).toInt() : 0;
  }
  // A value of a drawing line: the writer always writes them all, so a
  // missing one means the text was cut off there.
  int32_t RequiredInt() {
    if (line_.isEmpty())
      throw ECutOff();
    return Int();
  }
  template <typename E> E Enum() { return E(Int()); }
  // Only the exact field "T" is true; any other field is false.
  bool Bool() { return NextField(line_) == QLatin1String("T"); }
  bool LineHasMore() const { return !line_.isEmpty(); }
  // A count read from the current line; a negative count reads as none.
  int32_t Count() { return std::max(0, Int()); }

  // A line under three characters, an empty one included, becomes "None".
  static QString DescOrNone(const QString &line) {
    return line.size() < 3 ? QStringLiteral("None") : line;
  }
  // Texts before 0.48 hold no pad shape or sizes: the pad is the pin's.
  static void PadAsPin(TLeadRec &l) {
    // Ring and rounding go back to the lead defaults of 127 µm, and toe, heel and side to 0.
    l.PadShape = l.PinShape;
    l.ToeSize = l.HeelSize = l.SideSize = 0;
    l.AnnularRing = l.PADRound = 127;
  }

  // Spacing and extent, in the same order in every layout.
  void ReadCourtyard() {
    for (int32_t *value :
         {&p_.CourtX, &p_.CourtY, &p_.CourtXMax, &p_.CourtXMin, &p_.CourtYMax, &p_.CourtYMin})
      *value = Int();
  }
  void ReadLeadGroup(TLeadGroupRec &g);
  void ReadLead(TLeadRec &l);
  // Each field takes one whole line as read, blanks and all.
  void ReadTextLines(std::initializer_list<QString *> fields) {
    for (QString *field : fields) {
      ReadLine();
      *field = line_;
    }
  }
  void TextToDrawFile(TID_DrawFileFormat &drawing);
  void ReadOldLeads(int32_t count);
  void ReadOldTextLines();

  // Text and version are held by reference and must outlive the reader; From reads the version
  // through this reference, which is why the caller's assignment after ReadVersionLine takes
  // effect in every later check.
  const QString &text_;
  qsizetype pos_ = 0;
  QString line_;
  TID_Package &p_;
  const QString &version_;
};

// A line runs to the next control character. Control characters before it
// are skipped, except that a CR or LF there makes an empty line; a line end
// is one CR, one LF, or a CR LF or LF CR pair.
void TPackageTextReader::ReadLine() {
  // Example: "AB\r\n\r\nC" reads as "AB", then an empty line, then "C"; one more read throws
  // ECutOff.
  const qsizetype n = text_.size();
  auto consumeLineEnd = [&] {
    // Takes the end character, then one more only if it is the other kind: "\r\n" and "\n\r" are
    // one end each, while "\n\n" is two ends, the second giving an empty line.
    const QChar first = text_[pos_++];
    if (pos_ < n && IsLineEnd(text_[pos_]) && text_[pos_] != first)
      ++pos_;
  };
  // Skips leading control characters that end no line, such as a tab; reaching the end of the text
  // here means the package was cut off.
  while (pos_ < n && text_[pos_].unicode() < 32 && !IsLineEnd(text_[pos_]))
    ++pos_;
  if (pos_ >= n)
    throw ECutOff();
  if (IsLineEnd(text_[pos_])) {
    consumeLineEnd();
    line_.clear();
    return;
  }
  const qsizetype start = pos_;
  // A control character inside a line ends it. If that character is not a line end, it is left in
  // place; the next read skips it, so the rest of the line is read as a line of its own.
  while (pos_ < n && text_[pos_].unicode() >= 32)
    ++pos_;
  line_ = text_.mid(start, pos_ - start);
  if (pos_ < n && IsLineEnd(text_[pos_]))
    consumeLineEnd();
}

void TPackageTextReader::TextToDrawFile(TID_DrawFileFormat &drawing) {
  InitDrawFile(drawing);
  ReadLine();
  drawing.XMin = RequiredInt();
  drawing.YMin = RequiredInt();
  drawing.XMax = RequiredInt();
  drawing.YMax = RequiredInt();
  ReadLine();
  drawing.Color = RequiredInt();
  // A negative count reads as no shapes.
  const int32_t shapeCount = std::max(0, RequiredInt());
  for (int32_t i = 0; i < shapeCount; ++i) {
    // Storage grows by 1000 whenever fewer than 100 slots remain ahead of shape i; with 1000
    // allocated, shape 900 grows it to 2000.
    if (i + 100 >= drawing.AllocatedCount) {
      drawing.AllocatedCount += 1000;
      drawing.Shapes.resize(drawing.AllocatedCount);
    }
    TID_DrawRecord &s = drawing.Shapes[i];
    ReadLine();
    s.X = RequiredInt();
    s.Y = RequiredInt();
    s.XMax = RequiredInt();
    s.XMin = RequiredInt();
    s.YMax = RequiredInt();
    s.YMin = RequiredInt();
    s.Width = RequiredInt();
    // A type the drawing engine does not know is damage, not a shape.
    const int32_t type = RequiredInt();
    // Valid types run from 0 to SolidRRect's ordinal.
    if (type < 0 || type > int32_t(TID_GraphicType::SolidRRect))
      throw EDamaged();
    s.GraphicType = TID_GraphicType(type);
    s.XYCount = RequiredInt();
    s.Deleted = s.Hidden = s.Selected = false;
    if (s.XYCount > 0) {
      ReadLine();
      // Count the values first, so a damaged count cannot size the list.
      QString rest = line_;
      for (int32_t k = 0; k < s.XYCount; ++k)
        if (NextField(rest).isEmpty())
          throw ECutOff();
      s.XYList.resize(s.XYCount);
      for (int32_t k = 0; k < s.XYCount; ++k)
        s.XYList[k] = Int();
    }
    drawing.ShapeCount = i + 1;
  }
}

void TPackageTextReader::ReadLeadGroup(TLeadGroupRec &g) {
  g.Clear();
  ReadLine();
  g.Desc = line_;
  ReadLine();
  // This line is read in every layout, but its text is kept only for versions above "0.40"; at
  // "0.40" and below, the wizard name is empty.
  g.PinWizAppName = From("0.40") && version_ != QLatin1String("0.40") ? line_ : QString();

  ReadLine();
  g.Shape = Enum<TLeadArrayStype>();
  g.PinCount = Int();
  g.RowCount = Int();
  g.PinPitch = Int();
  g.RowPitch = Int();
  g.ColPitch = Int();
  g.PinLeadAlign = Enum<TLeadAlign>();
  g.RowLeadAlign = Enum<TLeadAlign>();
  g.PinNameStyle = Enum<TPinNameStyle>();
  g.PinNumOrder = Enum<TPinNumOrder>();
  g.PinColOrder = Enum<TPinColOrder>();

  ReadLine();
  g.XSize = Int();
  g.YSize = Int();
  g.XOffset = Int();
  g.YOffset = Int();
  g.TopLength = Int();
  g.BotLength = Int();
  g.ConSides = Enum<TConSide>();
  g.ConTopX = Int();
  g.ConTopY = Int();
  g.ConBotX = Int();
  g.ConBotY = Int();
  g.PinShape = Enum<TPinShape>();
  g.LeadStyle = Enum<TLeadStyle>();
  g.LeadSMT = Bool();
  g.DefaultToe = Enum<TDefaultToe>();
  // A field added by a later version is read only from the version that writes it; older texts
  // keep Clear's default or the value given here.
  if (From("0.44"))
    g.Slot = Bool();
  g.LType = From("0.46") ? Enum<TLeadType>() : ltSignal;
  g.Plated = From("0.47") ? Bool() : true;
  // A trailing value that may be absent: it is read when the line has more, else dthtAsPin is
  // used.
  g.DefTHTPadShape = LineHasMore() ? Enum<TDefTHTSape>() : dthtAsPin;

  ReadLine();
  g.ToeSize = Int();
  g.HeelSize = Int();
  g.SideSize = Int();
  g.DecalMaterial = Enum<TIPC_Material>();
  g.BigHole = Int();
  g.MedHole = Int();
  g.BigHoleRing = Int();
  g.MedHoleRing = Int();
  g.SmallHoleRing = Int();
  g.PADRound = Int();
  g.ToeSliderPos = Int();
  g.HeelSliderPos = Int();
  g.SideSliderPos = Int();

  ReadLine();
  g.PasteGasket = Int();
  g.PasteMinApp = Int();
  g.PasteMinSpace = Int();
  g.AppShape = Enum<TAppShape>();
  for (bool *flag : {&g.Pin1PosAEnabled, &g.Pin1PosAVisible, &g.Pin1PosAChecked, &g.Pin1PosBEnabled,
                     &g.Pin1PosBVisible, &g.Pin1PosBChecked, &g.Pin1PosCEnabled, &g.Pin1PosCVisible,
                     &g.Pin1PosCChecked})
    *flag = Bool();

  // Nineteen text lines are read in every layout, then six hole texts from "0.40" and two length
  // texts from "0.42": the 27 lines that WriteLeadGroup writes.
  ReadTextLines({&g.RowCountText, &g.PinPitchText, &g.RowPitchText, &g.XSizeText, &g.YSizeText,
                 &g.ConTopXText, &g.ConTopYText, &g.ConBotXText, &g.ConBotYText, &g.ToeSizeText,
                 &g.HeelSizeText, &g.SideSizeText, &g.DecalRuleName, &g.PasteGasketText,
                 &g.PasteMinAppText, &g.PasteMinSpaceText, &g.Pin1PosACaption, &g.Pin1PosBCaption,
                 &g.Pin1PosCCaption});
  if (From("0.40"))
    ReadTextLines({&g.BigHoleText, &g.MedHoleText, &g.BigHoleRingText, &g.MedHoleRingText,
                   &g.SmallHoleRingText, &g.PADRoundText});
  if (From("0.42")) {
    ReadTextLines({&g.TopLengthText, &g.BotLengthText});
  } else {
    // Texts before "0.42" hold no length text, so one is built from the value in whole mils; 1270
    // µm gives "50".
    g.TopLengthText = QString::number(MicronToMil(g.TopLength));
    g.BotLengthText = QString::number(MicronToMil(g.BotLength));
  }
}

void TPackageTextReader::ReadLead(TLeadRec &l) {
  l.Clear();
  ReadLine();
  l.XPosition = Int();
  l.YPosition = Int();
  l.XSize = Int();
  l.YSize = Int();
  l.TopLength = Int();
  l.BotLength = Int();
  l.GroupNumber = Int();
  l.GroupPinID = Int();
  l.ShapeID = Int();
  l.PinType = Enum<TPinType>();
  l.Deleted = Bool();

  ReadLine();
  l.Name = line_;

  ReadLine();
  l.Number = Int();
  l.PinShape = Enum<TPinShape>();
  l.LeadStyle = Enum<TLeadStyle>();
  l.LeadSMT = Bool();
  l.OnTop = Bool();
  l.ConOffsetX = Int();
  l.ConOffsetY = Int();
  l.Drill = Int();
  l.Toe = Enum<TToePosition>();

  ReadLine();
  l.AppShape = Enum<TAppShape>();
  if (From("0.49")) {
    l.PasteGasket = Int();
    l.PasteMinApp = Int();
    l.PasteMinSpace = Int();
  }
  if (From("0.50")) {
    l.PAD_XPos = Int();
    l.PAD_YPos = Int();
  } else {
    // Before "0.50" the pad sits on the lead's own position.
    l.PAD_XPos = l.XPosition;
    l.PAD_YPos = l.YPosition;
  }
  for (bool *flag : {&l.LockedPos, &l.LockedSize, &l.LockedPAD, &l.LockedPaste, &l.LockedPADPos,
                     &l.LockedPastePos, &l.LockedHole})
    *flag = Bool();
  if (From("0.52"))
    l.LockedAnnuRing = Bool();
  l.LType = Enum<TLeadType>();
  l.Plated = Bool();
  if (From("0.44"))
    l.Slot = Bool();
  if (From("0.45"))
    l.LockedName = Bool();
  if (From("0.51"))
    l.LockedPADToe = Bool();
  // An optional last flag, read only when a value remains.
  if (LineHasMore())
    l.LockedPinType = Bool();

  ReadTextLines({&l.XSizeText, &l.YSizeText});
  if (From("0.42")) {
    ReadTextLines({&l.TopLengthText, &l.BotLengthText});
  } else {
    l.TopLengthText = QString::number(MicronToMil(l.TopLength));
    l.BotLengthText = QString::number(MicronToMil(l.BotLength));
  }

  if (From("0.48")) {
    ReadLine();
    l.PadShape = Enum<TPinShape>();
    l.ToeSize = Int();
    l.HeelSize = Int();
    l.SideSize = Int();
    l.AnnularRing = Int();
    l.PADRound = Int();
  } else {
    PadAsPin(l);
  }
}

// On entry, line_ holds the second line of the text: the package name from "0.43" on, otherwise
// already the description.
void TPackageTextReader::ReadPackageText() {
  if (From("0.43")) {
    p_.PackageName = line_;
    ReadLine();
  } else {
    p_.PackageName.clear();
  }
  p_.Desc = DescOrNone(line_);
  ReadLine();
  p_.Units = line_;

  ReadLine();
  const int32_t groupCount = Count();
  // The pin limit applies to the group count, to each group's row count and to the running sum of
  // pin counts, where a negative count adds nothing; two groups of 6000 pins fail at the second.
  CheckPinCount(groupCount);
  p_.LeadGroups.clear();
  int64_t pins = 0;
  for (int32_t i = 0; i < groupCount; ++i) {
    p_.LeadGroups.emplace_back();
    ReadLeadGroup(p_.LeadGroups.back());
    const TLeadGroupRec &g = p_.LeadGroups.back();
    CheckPinCount(g.RowCount);
    pins += std::max(0, g.PinCount);
    CheckPinCount(pins);
  }

  ReadLine();
  const int32_t leadCount = Count();
  // Checked before the loop, so at most MaxPackagePins leads are read.
  CheckPinCount(leadCount);
  p_.Leads.clear();
  for (int32_t i = 0; i < leadCount; ++i) {
    p_.Leads.emplace_back();
    ReadLead(p_.Leads.back());
  }

  ReadLine();
  p_.P1DotPos = Enum<TP1DotPos>();
  p_.OutLineRound = Int();
  p_.PartHeight = Int();
  p_.OLWidth = Int();
  p_.OLHeight = Int();
  p_.OLWidthAlign = Enum<TLeadAlign>();
  p_.OLHeightAlign = Enum<TLeadAlign>();
  p_.ShowOutline = Bool();
  p_.P1Notch = Bool();
  p_.LineWidth = Int();
  p_.P1DotDia = Int();
  p_.BodyRect = Bool();
  p_.Pin1Square = Bool();
  p_.CenterWidth = Int();
  p_.CenterHeight = Int();

  ReadLine();
  p_.OutlineLock = Bool();
  ReadCourtyard();
  p_.CourtIncludeOutline = Bool();
  p_.UserGridDot = Int();
  // Checked as soon as it is read, before the rest of the line.
  CheckGridDot(p_.UserGridDot);
  p_.UserGridX = Int();
  p_.UserGridY = Int();

  ReadTextLines({&p_.OutLineRoundText, &p_.PartHeightText, &p_.OLWidthText, &p_.OLHeightText,
                 &p_.LineWidthText, &p_.P1DotDiaText, &p_.CenterWidthText, &p_.CenterHeightText,
                 &p_.CourtXText, &p_.CourtYText, &p_.UserGridDotUnits, &p_.UserGridUnits});

  // The drawings come in the order PackageToText writes them: pins, outline, pads, paste.
  TextToDrawFile(p_.Pins);
  TextToDrawFile(p_.Outline);
  TextToDrawFile(p_.Pads);
  TextToDrawFile(p_.Paste);
}

// Each old lead takes five scrambled lines, each line with its own key from OldLeadLineKeys, in
// the order read here.
void TPackageTextReader::ReadOldLeads(int32_t count) {
  p_.Leads.clear();
  for (int32_t i = 0; i < count; ++i) {
    TLeadRec &l = p_.Leads.emplace_back();
    // Not in the old layout, and zero there rather than the lead defaults;
    // every other field is read or set below.
    l.ShapeID = l.StackNum = 0;
    l.AppShape = TAppShape(0);

    ReadScrambledLine(OldLeadLineKeys[0]);
    l.XPosition = Int();
    l.YPosition = Int();
    l.XSize = Int();
    l.YSize = Int();
    l.ConOffsetX = Int();
    l.ConOffsetY = Int();
    l.LType = Enum<TLeadType>();
    l.Drill = Int();

    ReadScrambledLine(OldLeadLineKeys[1]);
    l.Name = line_;

    ReadScrambledLine(OldLeadLineKeys[2]);
    l.Number = Int();
    l.PinShape = Enum<TPinShape>();
    l.LeadSMT = Bool();
    l.Toe = Enum<TToePosition>();
    for (bool *flag : {&l.LockedPos, &l.LockedSize, &l.LockedPAD, &l.LockedPaste, &l.LockedPADPos,
                       &l.LockedPastePos, &l.OnTop, &l.LockedHole, &l.Plated})
      *flag = Bool();

    ReadScrambledLine(OldLeadLineKeys[3]);
    l.XSizeText = line_;
    ReadScrambledLine(OldLeadLineKeys[4]);
    l.YSizeText = line_;

    // The old layout has a single lead group, so every lead joins group 0 and its pin ID is its
    // place.
    l.GroupNumber = 0;
    l.GroupPinID = i;
    l.TopLength = l.BotLength = 0;
    l.TopLengthText = l.BotLengthText = QStringLiteral("0");
    PadAsPin(l);
    l.LockedPADToe = l.LockedPinType = false;
    l.PAD_XPos = l.XPosition;
    l.PAD_YPos = l.YPosition;
  }
}

void TPackageTextReader::ReadOldTextLines() {
  TLeadGroupRec &g = p_.LeadGroups[0];
  const int lineCount = From("0.1") ? 24 : 23;
  QString *targets[] = {nullptr,
                        &g.RowCountText,
                        &g.PinPitchText,
                        &g.RowPitchText,
                        &g.XSizeText,
                        &g.YSizeText,
                        &p_.OLWidthText,
                        &p_.OLHeightText,
                        &p_.LineWidthText,
                        &p_.P1DotDiaText,
                        &p_.OutLineRoundText,
                        &g.PasteGasketText,
                        &g.PasteMinAppText,
                        &g.PasteMinSpaceText,
                        &p_.CourtXText,
                        &p_.CourtYText,
                        &g.ConTopXText,
                        &g.ConTopYText,
                        &g.ConBotXText,
                        &g.ConBotYText,
                        &p_.PartHeightText,
                        &p_.CenterWidthText,
                        &p_.CenterHeightText};
  for (int n = 1; n <= lineCount; ++n) {
    ReadScrambledLine(uint16_t(OldTextLineKeyBase + n));
    if (n == 1) {
      int32_t pinCount = 0;
      // A pin count that ParseIntExpr cannot read leaves the count taken from the earlier value
      // line.
      if (ParseIntExpr(line_, pinCount))
        g.PinCount = pinCount;
    } else if (n <= 23) {
      *targets[n - 1] = line_;
    } else {
      // Pad adjustments: three slider positions, then toe, heel and side.
      for (int32_t *slider : {&g.ToeSliderPos, &g.HeelSliderPos, &g.SideSliderPos}) {
        const QString field = NextField(line_);
        // A slider field that is not an integer leaves the value of 30 set by ReadOldPackageText.
        if (IsIntStr(field))
          *slider = TrimBlanks(field).toInt();
      }
      for (auto [size, sizeText] :
           {std::pair{&g.ToeSize, &g.ToeSizeText}, std::pair{&g.HeelSize, &g.HeelSizeText},
            std::pair{&g.SideSize, &g.SideSizeText}}) {
        const QString field = NextField(line_);
        // A size is set only when its field reads as a number: ParseDimension fills the value, the
        // text keeps the field as typed, and the unit letter is not kept.
        if (IsFloatStr(field)) {
          QChar unit;
          ParseDimension(field, *size, unit);
          *sizeText = field;
        }
      }
    }
  }
}

void TPackageTextReader::ReadOldPackageText() {
  // A group 0 exists because ReadPackageText hands over a package reset by InitPackage, which
  // leaves exactly one group.
  TLeadGroupRec &g = p_.LeadGroups[0];
  p_.PackageName.clear();
  g.Desc = QStringLiteral("LG 1: Main Body");
  // Here line_ is the text's second line, the description.
  p_.Desc = DescOrNone(line_);

  ReadLine();
  g.Shape = Enum<TLeadArrayStype>();
  g.PinCount = Int();
  g.RowCount = Int();
  CheckPinCount(g.PinCount);
  CheckPinCount(g.RowCount);
  g.PinPitch = Int();
  g.RowPitch = Int();
  g.ColPitch = Int();
  p_.CenterWidth = Int();
  p_.CenterHeight = Int();

  ReadLine();
  p_.Units = line_;

  ReadLine();
  g.PinLeadAlign = Enum<TLeadAlign>();
  g.RowLeadAlign = Enum<TLeadAlign>();
  p_.OLWidthAlign = Enum<TLeadAlign>();
  p_.OLHeightAlign = Enum<TLeadAlign>();
  g.PinNameStyle = Enum<TPinNameStyle>();
  g.PinNumOrder = Enum<TPinNumOrder>();
  g.PinColOrder = Enum<TPinColOrder>();

  ReadLine();
  g.XSize = Int();
  g.YSize = Int();
  g.XOffset = Int();
  g.YOffset = Int();
  g.ConSides = Enum<TConSide>();
  g.ConTopX = Int();
  g.ConTopY = Int();
  g.ConBotX = Int();
  g.ConBotY = Int();
  g.DefaultToe = Enum<TDefaultToe>();
  p_.P1DotPos = Enum<TP1DotPos>();
  p_.OutLineRound = Int();
  p_.OLWidth = Int();
  p_.OLHeight = Int();
  p_.LineWidth = Int();
  p_.P1DotDia = Int();
  g.PinShape = Enum<TPinShape>();
  g.PasteGasket = Int();
  g.PasteMinApp = Int();
  g.PasteMinSpace = Int();
  g.AppShape = Enum<TAppShape>();
  g.DecalMaterial = Enum<TIPC_Material>();
  ReadCourtyard();
  p_.PartHeight = Int();

  ReadLine();
  g.LeadSMT = Bool();
  p_.Pin1Square = Bool();
  p_.BodyRect = Bool();
  p_.OutlineLock = Bool();
  Bool(); // a flag of the old layout that nothing uses any more
  p_.CourtIncludeOutline = Bool();
  // The lead count sits in the middle of this line; it is checked at once, and ReadOldLeads uses
  // it after the grid lines.
  const int32_t leadCount = Count();
  CheckPinCount(leadCount);
  p_.ShowOutline = Bool();
  p_.P1Notch = Bool();

  ReadLine();
  p_.UserGridDot = Int();
  CheckGridDot(p_.UserGridDot);
  p_.UserGridX = Int();
  p_.UserGridY = Int();
  ReadTextLines({&p_.UserGridDotUnits, &p_.UserGridUnits, &g.DecalRuleName});

  // The old layout does not hold these: the sliders start at 30 and the lengths at zero, and the
  // 24th text line may overwrite the sliders.
  g.ToeSliderPos = g.HeelSliderPos = g.SideSliderPos = 30;
  g.TopLength = g.BotLength = 0;
  g.TopLengthText = g.BotLengthText = QStringLiteral("0");

  ReadOldLeads(leadCount);
  ReadOldTextLines();
  g.PinWizAppName.clear();

  TextToDrawFile(p_.Pins);
  TextToDrawFile(p_.Outline);
  TextToDrawFile(p_.Pads);
  // Only version "0.2" carries a paste drawing; for older texts the paste locks are cleared.
  if (version_ == QLatin1String("0.2")) {
    TextToDrawFile(p_.Paste);
  } else {
    for (TLeadRec &lead : p_.Leads)
      lead.LockedPastePos = lead.LockedPaste = false;
  }

  int32_t pin1 = -1;
  // A square pin 1 is turned off when that pin's shape is a polygon.
  if (p_.Pin1Square && FindPin1Lead(p_, pin1) && p_.Leads[pin1].PinShape == psPolygon)
    p_.Pin1Square = false;
  // One lead more than the group's pin count, with a center of at least 10 µm each way, makes the
  // last lead the center pad; for example, PinCount 8 with 9 leads and a 2000 × 2000 center.
  if (int64_t(p_.Leads.size()) == int64_t(g.PinCount) + 1 && p_.CenterWidth >= 10 &&
      p_.CenterHeight >= 10)
    p_.Leads.back().PinType = ptCenter;
}

// Every writer puts a version of digits and dots on the first line; any
// other first line is no package text at all, whatever it compares to.
bool IsVersionText(const QString &line) {
  // Matches "0.52" and " 0.2 " after trimming; "0.52a" and an empty line do not match.
  static const QRegularExpression version(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
  return version.match(TrimBlanks(line)).hasMatch();
}

} // namespace

// Version and why are cleared first; on failure, why holds the message for the user and version
// holds whatever first line was read.
bool ReadPackageText(const QString &text, TID_Package &package, QString &version, QString &why) {
  version.clear();
  why.clear();
  // Read into a copy: a text that cannot be read leaves the package alone.
  TID_Package work = package;
  // The copy is reset to the default gull-wing group; the readers then overwrite it from the text.
  InitPackage(work);
  TPackageTextReader reader(text, work, version);
  try {
    version = reader.ReadVersionLine();
    if (!IsVersionText(version)) {
      why = UnreadableMessage;
      return false;
    }
    // Compared as text: a version above the writer's own PackageTextVersion is refused.
    if (version.compare(QLatin1String(PackageTextVersion)) > 0) {
      why = NewerVersionMessage;
      return false;
    }
    reader.ReadLine();
    // Versions up to "0.2" use the oldest layout, with scrambled lines.
    if (version.compare(QLatin1String("0.2")) > 0)
      reader.ReadPackageText();
    else
      reader.ReadOldPackageText();
  } catch (const ECutOff &) {
    why = CutOffMessage;
    return false;
  } catch (const EDamaged &) {
    why = DamagedMessage;
    return false;
  } catch (const EOutOfRange &e) {
    why = e.Message;
    return false;
  }
  package = std::move(work);
  return true;
}

// Puts the name in place of the second line and leaves the rest as it was: "0.52\r\nOld\r\nDesc"
// becomes "0.52\r\nNew\r\nDesc". Texts without a version, older than "0.43", or ending before the
// name come back unchanged.
QString PackageTextNamed(const QString &text, const QString &name) {
  TID_Package unused;
  QString version;
  TPackageTextReader reader(text, unused, version);
  try {
    version = reader.ReadVersionLine();
    // Texts before "0.43" carry no name.
    if (!IsVersionText(version) || version.compare(QLatin1String("0.43")) < 0)
      return text;
    const qsizetype start = reader.Position();
    reader.ReadLine();
    qsizetype end = reader.Position();
    // Backs over the line end that ReadLine consumed, so the text's own line end stays after the
    // new name.
    while (end > start && IsLineEnd(text[end - 1]))
      --end;
    // Control characters in the name become blanks, so it stays on one line.
    return text.left(start) + CtrlToSpace(name) + text.mid(end);
  } catch (const ECutOff &) {
    return text;
  }
}

void TextToPackage(const QString &text, TID_Package &package, QString &version) {
  QString why;
  // The flag is set on every call and cleared by a successful read.
  PackageReadFailed = !ReadPackageText(text, package, version, why);
  // Said for every text refused: each read is a file or record of its own.
  if (PackageReadFailed)
    ShowMessage(why);
}
