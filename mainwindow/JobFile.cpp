/*
 * Saves and loads the job file, a text file of starred sections: the parts table (each line
 * scrambled with a running key), the decals the parts use, the board's reference points, outline,
 * file names and options, six drawing layers, attachments, orientation marks, mask holes, part
 * types, the designator map and tray cells. Writing builds the whole file in memory in TJobOut,
 * writes it to a temporary file and copies that to the target. Reading loads the bytes into
 * TLineSource, and TJobReader walks them section by section in the order FormatJobFile writes
 * them. Both sides work on the global board data and the JobFileHooks, and take the options from a
 * hooked window when there is one, else from storedOptions. The reader uses the file's version to
 * know which fields an older parts line holds.
 */
#include "JobFile.h"

#include "AttachedFiles.h"

#include "DataLayer.h"
#include "GlobalData.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

// Written at the top of every job; Read refuses any file whose version compares above "0.56".
const QString JobFileVersion = QStringLiteral("0.56");
TJobFileHooks JobFileHooks;
// The designator map a job carried, as its lines. Read empties it, *PARTTYPELIST* fills it, and
// the writer puts it out in place of the map file whenever it is not empty.
QStringList JobRefDesMap;

namespace {

// The file being written: UTF-8 lines ended by CR LF.
class TJobOut {
public:
  // A megabyte up front, so a usual job is built without many regrowths of the buffer.
  TJobOut() { bytes_.reserve(1 << 20); }
  // Each QString becomes one line; the CR LF is added here, so callers never pass line ends.
  TJobOut &operator<<(const QString &line) {
    bytes_ += line.toUtf8();
    bytes_ += "\r\n";
    return *this;
  }
  TJobOut &operator<<(const QStringList &lines) {
    for (const QString &line : lines)
      *this << line;
    return *this;
  }
  // Integers separated by single blanks, as one line.
  void Ints(const int32_t *values, size_t count) {
    // Sixteen bytes hold any int32_t in decimal with its sign (at most eleven characters), so
    // to_chars always fits.
    char text[16];
    for (size_t i = 0; i < count; ++i) {
      if (i > 0)
        bytes_ += ' ';
      const auto end = std::to_chars(text, text + sizeof text, values[i]).ptr;
      bytes_.append(text, end - text);
    }
    bytes_ += "\r\n";
  }
  void Ints(std::initializer_list<int32_t> values) { Ints(values.begin(), values.size()); }
  const QByteArray &Bytes() const { return bytes_; }

private:
  QByteArray bytes_;
};

// The drawing layers a job carries, in the order of their sections.
struct TJobLayer {
  // The section's starred header line, also what the reader searches for.
  QString Header;
  // A reference to the global layer, so the same table names what the writer reads and what the
  // reader fills.
  TID_DrawFileFormat &Drawing;
};
// Built once, on the first call; this order is both the write order and the order the reader
// expects.
const std::array<TJobLayer, 6> &JobLayers() {
  static const std::array<TJobLayer, 6> layers{{{QStringLiteral("*TOPSILK"), TopSilkLayer},
                                                {QStringLiteral("*TOPPASTE"), TopPasteLayer},
                                                {QStringLiteral("*TOPCOPPER"), TopCopperLayer},
                                                {QStringLiteral("*BOTSILK"), BotSilkLayer},
                                                {QStringLiteral("*BOTPASTE"), BotPasteLayer},
                                                {QStringLiteral("*BOTCOPPER"), BotCopperLayer}}};
  return layers;
}

// The reference points of the board section, in the order of their lines.
struct TBoardPoint {
  // References to the globals, so ReadBoardPointLine writes through them and WritePointLine reads
  // through them.
  bool &Set;
  TPoint &Point;
};
const std::array<TBoardPoint, 8> &BoardPoints() {
  static const std::array<TBoardPoint, 8> points{{{TopCompRefSet, TopCompRef},
                                                  {TopFid1Set, TopFid1},
                                                  {TopFid2Set, TopFid2},
                                                  {TopBadMarkSet, TopBadMark},
                                                  {BotCompRefSet, BotCompRef},
                                                  {BotFid1Set, BotFid1},
                                                  {BotFid2Set, BotFid2},
                                                  {BotBadMarkSet, BotBadMark}}};
  return points;
}

// The file names of the board section, in the order of their lines.
constexpr QString TJobFileOptions::*BoardFileNames[] = {
    &TJobFileOptions::TopCopperFileName,    &TJobFileOptions::TopSolderPasteFileName,
    &TJobFileOptions::TopSilkScreenFileName, &TJobFileOptions::BotCopperFileName,
    &TJobFileOptions::BotSolderpasteFileName, &TJobFileOptions::BotSilkscreenFileName,
    &TJobFileOptions::InputNetlistFileName, &TJobFileOptions::OutputNetlistFileName};

// Options kept here when no window holds them.
TJobFileOptions storedOptions;

// A copy, not a reference: changes to the returned options reach the job only through
// SetCurrentOptions.
TJobFileOptions CurrentOptions() {
  return JobFileHooks.GetOptions ? JobFileHooks.GetOptions() : storedOptions;
}

void SetCurrentOptions(const TJobFileOptions &options) {
  storedOptions = options;
  if (JobFileHooks.SetOptions)
    JobFileHooks.SetOptions(options);
}

// The three helpers look the field up by name on every call and read the table's current row.
QString Str(TDataTable &t, const char *name) {
  return t.FieldByName(QString::fromLatin1(name)).AsString();
}
int32_t Int(TDataTable &t, const char *name) {
  return t.FieldByName(QString::fromLatin1(name)).AsInteger();
}
bool Bool(TDataTable &t, const char *name) {
  return t.FieldByName(QString::fromLatin1(name)).AsBoolean();
}
QString TF(bool value) {
  return value ? QStringLiteral("T") : QStringLiteral("F");
}
QString Num(int64_t value) {
  return QString::number(value);
}
// An empty text is written as "None", which ReadBoardEditLine turns back into empty; a real value
// of "None", in any case, also reads back empty.
QString TextOrNone(const QString &text) {
  return text.isEmpty() ? QStringLiteral("None") : text;
}

// ---- Writer sections ------------------------------------------------------

// What the sections that list parts need, gathered in one walk of the table
// (in its current order).
struct TBomWalk {
  // The unscrambled parts lines, one per row, as FormatBomLine gives them.
  QStringList PlainLines;
  QStringList Packages; // each name once, by first occurrence, any case
  // One "designator  quoted part type" line per row, for the *PARTTYPES* section.
  QStringList PartTypeLines;
};

// One pass over the table from its first row, so the three lists line up row for row; the cursor
// is left at the end. Packages are kept once each by upper-cased name, with the first spelling:
// "SOT23" then "sot23" gives the single entry "SOT23".
TBomWalk WalkBom(TDataTable &bom) {
  TBomWalk walk;
  QSet<QString> seen;
  const TDataField refStr = bom.FieldByName(QStringLiteral("RefStr"));
  const TDataField package = bom.FieldByName(QStringLiteral("Package"));
  const TDataField partType = bom.FieldByName(QStringLiteral("PartType"));
  for (bom.First(); !bom.Eof(); bom.Next()) {
    walk.PlainLines << FormatBomLine(bom);
    const QString name = package.AsString();
    const QString key = name.toUpper();
    if (!seen.contains(key)) {
      seen.insert(key);
      walk.Packages << name;
    }
    walk.PartTypeLines << refStr.AsString() + QStringLiteral("  ") + QuoteStr(partType.AsString());
  }
  return walk;
}

// Every line gets its own key: the first JobLineKeyStart, each next one JobLineKeyStep more,
// wrapping in 16 bits. The reader steps the key the same way for versions above "0.50", so lines
// must be written and read in one order with none left out.
void WriteBomSection(TJobOut &out, const QStringList &plainLines) {
  out << QStringLiteral("*BOM");
  uint16_t key = JobLineKeyStart;
  for (const QString &plain : plainLines) {
    const QString stored = EncodeBomLine(plain, key);
    out << stored;
    // Decodes what was just encoded and shows an error when it does not give the line back; the
    // line stays written either way.
    if (DecodeBomLine(stored, key) != plain)
      MessageDlg(QStringLiteral("Bad Encode\n") + plain, TMsgDlgType::mtError, mbOK);
    key = uint16_t(key + JobLineKeyStep);
  }
}

// Four lines per decal: the name and seven numbers each padded to ten columns, then the body, the
// pins and the pin positions. ReadDecalsSection reads exactly these four lines as one record.
void AppendDecalRecord(TJobOut &out, const QString &name, const std::array<int32_t, 7> &numbers,
                       const QString &body, const QString &pins, const QString &pinXY) {
  QString head = name + QStringLiteral("  ");
  for (int32_t n : numbers)
    head += PadTo(Num(n), 10);
  out << head << body << pins << pinXY;
}

// For each package the local decal table is tried first and the package library only when the
// local table has no match, so a local decal wins. A package found in neither is left out of the
// section.
void WriteDecalsSection(TJobOut &out, const QStringList &packages) {
  out << QStringLiteral("*DECALS");
  TDataTable *local = TW_Data ? TW_Data->LocalDecals : nullptr;
  for (const QString &name : packages) {
    if (local && local->Active() && local->Locate(QStringLiteral("PackageName"), {name}, true)) {
      AppendDecalRecord(out, Str(*local, "PackageName"),
                        {Int(*local, "MinX"), Int(*local, "MinY"), Int(*local, "MaxX"),
                         Int(*local, "MaxY"), Int(*local, "PinCount"), Int(*local, "Pin1X"),
                         Int(*local, "Pin1Y")},
                        Str(*local, "Bodyline"), Str(*local, "Pins"), Str(*local, "PinXY"));
      continue;
    }
    if (PVData && PVData->PackTable && PVData->PackTable->Active()) {
      TPackageRec rec;
      PackFind(*PVData, name, rec);
      if (!rec.Package.isEmpty())
        AppendDecalRecord(
            out, rec.Package,
            {rec.MinX, rec.MinY, rec.MaxX, rec.MaxY, rec.PinCount, rec.Pin1X, rec.Pin1Y},
            rec.BodyLine, rec.Pins, rec.PinXY);
    }
  }
}

// "TRUE x y" or "FALSE x y"; the reader takes the coordinates only after TRUE.
void WritePointLine(TJobOut &out, bool set, const TPoint &p) {
  out << (set ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) + u' ' + Num(p.X) + u' ' +
             Num(p.Y);
}

// The order of the lines here is the order ReadBoardSection reads them in; a line added or moved
// here must move there too.
void WriteBoardSection(TJobOut &out) {
  out << QStringLiteral("*BOARD");
  for (const TBoardPoint &p : BoardPoints())
    WritePointLine(out, p.Set, p.Point);

  // The count is kept to 0..OutlineMaxPoints, and the points, indexed from 1, are written only for
  // more than three, matching the reader, which drops a shorter outline. For 4 points the section
  // has "4" and then one line of eight numbers, x and y by turns.
  const int32_t count = std::clamp(OutlineCount, 0, OutlineMaxPoints);
  out << Num(count);
  if (count > 3) {
    QStringList points;
    for (int i = 1; i <= count; ++i)
      points << Num(OutlineX[i]) << Num(OutlineY[i]);
    out << points.join(u' ');
  }

  const TJobFileOptions o = CurrentOptions();
  for (QString TJobFileOptions::*name : BoardFileNames)
    out << TextOrNone(o.*name);
  // "T x  y" with the Gerber offsets, or "F 0 0", then a fixed "F" the reader skips, then the
  // three flags: for no offsets and only ForceCWTop set, "F 0 0 F T F F".
  QString flags = o.GerberOffsetsValid ? QStringLiteral("T ") + o.GerberXOffset +
                                             QStringLiteral("  ") + o.GerberYOffset
                                       : QStringLiteral("F 0 0");
  flags += QStringLiteral(" F");
  for (bool b : {o.ForceCWTop, o.ForceCWBot, o.IgnoreStatusErrors})
    flags += u' ' + TF(b);
  out << flags;
  // Seven lines, in the order the reader's ReadBoardEditLine calls expect them.
  for (const QString *text : {&o.PartNumAttributes, &o.RS274D_Mode, &o.ValueAttributes,
                              &o.DescAttributes, &o.InputProc, &o.AlignFileName, &o.ONL_Proc})
    out << TextOrNone(*text);
  // Starts with "|", which tells the reader this is the two-map form and not an older single map.
  out << FormatCsvColumnsLine();
  out << TextOrNone(o.XYRS_Proc);
  out << QStringLiteral("USERJOBNAME  ") + QuoteStr(o.UserJobName);
  out << QuoteStr(SelectedRefDes) + QStringLiteral("  ") + Num(SelectedLevel);
  out << QuoteStr(o.IPL_FileStamp) + QStringLiteral("  ") + QuoteStr(o.XYRS_FileStamp);
}

// The header, the extents, then "color live allocated", then per shape "x y width type n" with a
// second line of n numbers when n is above zero. The reader ignores the written allocation.
void WriteLayerSection(TJobOut &out, const QString &header, const TID_DrawFileFormat &drawing) {
  out << header;
  out.Ints({drawing.XMin, drawing.YMin, drawing.XMax, drawing.YMax});
  // Deleted shapes are left out, so they do not come back with the job.
  int32_t live = 0;
  for (int32_t i = 0; i < drawing.ShapeCount; ++i)
    live += drawing.Shapes[size_t(i)].Deleted ? 0 : 1;
  out.Ints({drawing.Color, live, drawing.AllocatedCount});
  for (int32_t i = 0; i < drawing.ShapeCount; ++i) {
    const TID_DrawRecord &s = drawing.Shapes[size_t(i)];
    if (s.Deleted)
      continue;
    // Never more numbers announced than the list holds, so the count always matches the line that
    // follows.
    const int32_t n = std::clamp<int32_t>(s.XYCount, 0, int32_t(s.XYList.size()));
    out.Ints({s.X, s.Y, s.Width, int32_t(s.GraphicType), n});
    if (n > 0)
      out.Ints(s.XYList.data(), size_t(n));
  }
}

// Each attachment is a "*" line, its header with the quoted name and description (the first two
// fields of its list entry), the lines of its stored text, and a closing "*". The n-th entry's
// text comes from AttachedFileTextPath(n).
void WriteAttachedFiles(TJobOut &out, const QStringList &attachedList) {
  for (int n = 0; n < attachedList.size(); ++n) {
    QString entry = attachedList[n];
    const QString name = NextField(entry);
    const QString desc = NextField(entry);
    out << QStringLiteral("*")
        << QStringLiteral("*ATTACHEDFILE*  ") + QuoteStr(name) + QStringLiteral("  ") +
               QuoteStr(desc);
    out << ReadTextLines(AttachedFileTextPath(n));
    out << QStringLiteral("*");
  }
}

// Left out when there are no marks; each line is "x y T" or "x y F", the flag telling top.
void WriteOriMarksSection(TJobOut &out) {
  if (OriMarks.empty())
    return;
  out << QStringLiteral("*ORIMARKS*");
  for (const TOriMark &m : OriMarks)
    out << Num(m.X) + u' ' + Num(m.Y) + u' ' + TF(m.Top);
  out << QStringLiteral("*");
}

// Left out when both sides are empty; each line is the side, "TOP" or "BOT", then left, bottom,
// right and top.
void WriteMaskHolesSection(TJobOut &out) {
  if (TopMaskHoles.empty() && BotMaskHoles.empty())
    return;
  out << QStringLiteral("*MASKHOLES*");
  auto holes = [&out](const char *side, const TMaskHoleArray &list) {
    for (const TID_Rect &r : list)
      out << QString::fromLatin1(side) + u' ' + Num(r.Left) + u' ' + Num(r.Bot) + u' ' +
                 Num(r.Right) + u' ' + Num(r.Top);
  };
  holes("TOP", TopMaskHoles);
  holes("BOT", BotMaskHoles);
  out << QStringLiteral("*");
}

void WritePartTypesSection(TJobOut &out, const QStringList &lines) {
  out << QStringLiteral("*PARTTYPES*");
  out << lines;
  out << QStringLiteral("*");
}

// The job's own map wins; without one, the lines of the configured map file are written, except
// blank or starred lines, since either would end the section when it is read.
void WritePartTypeListSection(TJobOut &out) {
  out << QStringLiteral("*PARTTYPELIST*");
  // When the map was edited, the SaveRefDesMap hook runs before the map is chosen.
  if (RefDesMapEdited && JobFileHooks.SaveRefDesMap)
    JobFileHooks.SaveRefDesMap();
  if (!JobRefDesMap.isEmpty()) {
    out << JobRefDesMap;
  } else {
    const QString file =
        JobFileHooks.RefDesMapFileName ? JobFileHooks.RefDesMapFileName() : QString();
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
      for (const QString &line : ReadTextLines(file))
        if (!line.isEmpty() && !line.startsWith(u'*'))
          out << line;
    }
  }
  out << QStringLiteral("*");
}

// Left out when there are no cells; each line is the quoted cell code and part number.
void WriteTrayCellsSection(TJobOut &out) {
  if (TrayLabelList.empty())
    return;
  out << QStringLiteral("*TRAYCELLS*");
  for (const TTrayLabelRec &cell : TrayLabelList)
    out << QuoteStr(cell.CellCode) + QStringLiteral("  ") + QuoteStr(cell.PartNum);
  out << QStringLiteral("*");
}

} // namespace

QString InBomLogPath() {
  return BaseFolder() + QStringLiteral("InBomLog.txt");
}
QString OutTempJobPath() {
  return BaseFolder() + QStringLiteral("OutTempBom.QZV");
}
// The stored text of the n-th attachment: for n = 2 it is "Data/AttFile_2.txt" under BaseFolder.
QString AttachedFileTextPath(int n) {
  return BaseFolder() + QStringLiteral("Data/AttFile_") + QString::number(n) +
         QStringLiteral(".txt");
}

// The fields in the order ReadBomSection takes them: designator, six positions, side, stuffed, S
// or T for SMT, three presence flags, placement code, five quoted texts, and the description last
// and unquoted, because the reader takes the rest of the line as the description.
QString FormatBomLine(TDataTable &bom) {
  // An empty side or placement code would drop a field from the line; they
  // are written as the values the reader gives them.
  QString side = Str(bom, "Side");
  if (side.isEmpty())
    side = QStringLiteral("T");
  QString placed = Str(bom, "Placed");
  if (placed.isEmpty())
    placed = QStringLiteral("U");
  QString line;
  line.reserve(200);
  // The designator is padded to twelve columns and followed by three blanks.
  line += PadTo(Str(bom, "RefStr"), 12) + QStringLiteral("   ");
  for (const char *f :
       {"XLocation", "YLocation", "Rotation", "InXLocation", "InYLocation", "InRotation"})
    line += Num(Int(bom, f)) + u' ';
  line += side + u' ';
  line += TF(Bool(bom, "Stuffed")) + u' ';
  line += (Bool(bom, "SMT_Part") ? QStringLiteral("S") : QStringLiteral("T")) + u' ';
  for (const char *f : {"InBOM", "InPCB", "InSCH"})
    line += TF(Bool(bom, f)) + u' ';
  line += placed + u' ';
  for (const char *f : {"PartNum", "SCH_Value", "BOM_Value", "Package", "PCBDecal"})
    line += QuoteStr(Str(bom, f)) + QStringLiteral("   ");
  line += Str(bom, "Desc");
  // A control character could scramble into a line break.
  return CtrlToSpace(line);
}

// A scrambled text that starts with "*" gets one more "*" in front, so the reader does not take it
// for a section header; DecodeBomLine takes one off. A scrambled "*AB" is stored as "**AB".
QString EncodeBomLine(const QString &plain, uint16_t key) {
  const QString scrambled = ScrambleString(plain, key);
  return scrambled.startsWith(u'*') ? QStringLiteral("*") + scrambled : scrambled;
}

QString DecodeBomLine(const QString &stored, uint16_t key) {
  return UnscrambleString(stored.startsWith(u'*') ? stored.mid(1) : stored, key);
}

QString FormatCsvColumnsLine() {
  // The XY map, then the parts-list map, each quoted after the "|" marker.
  return QStringLiteral("|") + QuoteStr(XYRSColumnMap) + QStringLiteral("  ") +
         QuoteStr(IPLColumnMap);
}

// Skips the leading "|" and takes the two quoted maps in the order FormatCsvColumnsLine writes
// them.
void ParseCsvColumnsLine(const QString &line) {
  QString rest = line.mid(1);
  XYRSColumnMap = NextField(rest);
  IPLColumnMap = NextField(rest);
}

namespace {

// *BOM, *DECALS, *BOARD and the six layers must come in this order, as the reader finds each from
// the line before it. The starred sections after the layers are taken in any order, and *END is
// passed over as an unknown line.
QByteArray FormatJobFile(TDataTable &bom, const QStringList &attachedList) {
  TJobOut out;
  const TBomWalk walk = WalkBom(bom);
  out << QStringLiteral("*VERSION=") + JobFileVersion;
  WriteBomSection(out, walk.PlainLines);
  WriteDecalsSection(out, walk.Packages);
  WriteBoardSection(out);
  for (const TJobLayer &layer : JobLayers())
    WriteLayerSection(out, layer.Header, layer.Drawing);
  WriteAttachedFiles(out, attachedList);
  WriteOriMarksSection(out);
  WriteMaskHolesSection(out);
  WritePartTypesSection(out, walk.PartTypeLines);
  WritePartTypeListSection(out);
  WriteTrayCellsSection(out);
  out << QStringLiteral("*END");
  return out.Bytes();
}

} // namespace

// The whole file goes to a temporary file first, so a failed write throws EFCreateError before the
// target is touched. The save time and the job's modified flag are set only after the copy call
// returns.
void WriteJobFile(const QString &target, TDataTable &bom, const QStringList &attachedList) {
  const QByteArray bytes = FormatJobFile(bom, attachedList);
  const QString temp = OutTempJobPath();
  QFile file(temp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
      !file.flush())
    throw EFCreateError(("Cannot write " + temp + ": " + file.errorString()).toStdString());
  file.close();
  CopyFileStream(temp, target);
  LastSaveTime = QDateTime::currentDateTime();
  JobModified = false;
}

// ---- Reader ---------------------------------------------------------------

int CompareJobVersion(const QString &a, const QString &b) {
  // A plain, case-sensitive string comparison, negative, zero or positive: "0.52" against "0.51"
  // differs only at the last character and gives positive.
  return QString::compare(a, b, Qt::CaseSensitive);
}

namespace {

// The file's text as UTF-8 bytes, read line by line where it lies: a large
// job is neither widened to UTF-16 nor cut into one string per line.
class TLineSource {
public:
  // Text files are UTF-8 (a leading byte-order mark is skipped), or
  // Windows-1252 when they are not.
  explicit TLineSource(QByteArray bytes) : bytes_(std::move(bytes)) {
    // A buffer that is not valid UTF-8 is converted whole from Windows-1252, and begin_ stays 0 as
    // there is no mark to skip.
    if (!bytes_.isValidUtf8())
      bytes_ = DecodeWindows1252(bytes_).toUtf8();
    else if (bytes_.startsWith("\xEF\xBB\xBF"))
      begin_ = 3;
  }
  qsizetype Begin() const { return begin_; }
  bool AtEnd(qsizetype pos) const { return pos >= bytes_.size(); }
  // Start of the next line from pos on that begins with prefix; -1 when none.
  qsizetype FindLine(QByteArrayView prefix, qsizetype pos) const {
    for (;;) {
      pos = QByteArrayView(bytes_).indexOf(prefix, pos);
      if (pos < 0 || pos == begin_ || bytes_[pos - 1] == '\n' || bytes_[pos - 1] == '\r')
        return pos;
      ++pos;
    }
  }
  // Bytes left from pos on, never negative, for sizing against outside counts.
  qsizetype Remaining(qsizetype pos) const { return std::max<qsizetype>(0, bytes_.size() - pos); }
  // The line at pos, without its end; pos moves past the end (CR, LF or
  // CR LF).
  QByteArrayView Next(qsizetype &pos) const {
    const char *d = bytes_.constData();
    const qsizetype n = bytes_.size();
    if (pos >= n)
      return {};
    const char *lf = static_cast<const char *>(std::memchr(d + pos, '\n', size_t(n - pos)));
    qsizetype end = lf ? lf - d : n;
    if (const void *cr = std::memchr(d + pos, '\r', size_t(end - pos)))
      end = static_cast<const char *>(cr) - d;
    const QByteArrayView line(d + pos, end - pos);
    pos = end;
    if (pos < n) {
      if (d[pos] == '\r' && pos + 1 < n && d[pos + 1] == '\n')
        ++pos;
      ++pos;
    }
    return line;
  }

private:
  QByteArray bytes_;
  qsizetype begin_ = 0;
};

// Finds the version; pos ends after the line that gave it.
QString FindVersion(const TLineSource &lines, qsizetype &pos) {
  QString version;
  pos = lines.Begin();
  while (!lines.AtEnd(pos) && version.isEmpty()) {
    const QString line = QString::fromUtf8(lines.Next(pos));
    if (line.startsWith(QStringLiteral("*VERSION"), Qt::CaseInsensitive)) {
      const QString t = TrimBlanks(line);
      const int eq = int(t.indexOf(u'='));
      if (eq >= 0 && eq < t.size() - 1)
        version = t.mid(eq + 1);
    }
    // A line over 20 characters, such as a parts line of a file with no version line, ends the
    // search with "0.0", the oldest layout; "*VERSION=0.56" has 13 characters.
    if (line.size() > 20)
      version = QStringLiteral("0.0");
  }
  return version;
}

bool Newer(const QString &version, const char *than) {
  return CompareJobVersion(version, QString::fromLatin1(than)) > 0;
}

// Only plug-ins in IntfTools/ are ever loaded; a job naming another folder
// keeps its text for display but does not choose the library.
bool PluginPathAllowed(const QString &stored) {
  // An empty name and a name with no folder in its mapped path are let through; otherwise the
  // mapped path's folder must equal BaseFolder's IntfTools after cleaning, so a plug-in in
  // IntfTools/sub is refused.
  if (stored.isEmpty())
    return true;
  const QString mapped = MapStoredPath(stored);
  if (!mapped.contains(u'/'))
    return true;
  return QDir::cleanPath(QFileInfo(mapped).absolutePath()) ==
         QDir::cleanPath(BaseFolder() + QStringLiteral("IntfTools"));
}

// Reads one job by moving pos_ through the shared TLineSource. The sections read in Read's order,
// and each leaves the line that ended it in cur_, where the next section starts looking.
class TJobReader {
public:
  TJobReader(const QString &path, const TLineSource &lines, TDataTable &table,
             QStringList &attached)
      : path_(path), lines_(lines), table_(table), attached_(attached) {}

  bool Read();

private:
  bool Eof() const { return lines_.AtEnd(pos_); }
  QString ReadLine() { return QString::fromUtf8(lines_.Next(pos_)); }
  QByteArrayView ReadView() { return lines_.Next(pos_); }
  void Top() { pos_ = lines_.Begin(); }

  void Log(const QString &text);
  void ReadBomSection();
  void ReadDecalsSection();
  void ReadBoardSection();
  bool ReadBoardTextLine(QString &text);
  bool ReadBoardEditLine(QString &text);
  void ReadBoardPointLine(bool &set, TPoint &p);
  void ReadLayerSection(const QString &header, TID_DrawFileFormat &drawing);
  static int32_t ReadIntTokens(QByteArrayView &line, bool &failed);
  void ReadAttachedFileSection();
  void ReadOriMarksSection();
  void ReadMaskHolesSection();
  void TakePartTypes();
  void ReadPartTypesSection();
  void ReadPartTypeListSection();
  void ReadTrayCellsSection();
  void TakePlugin(const QString &text, QString &loadPath);

  QString path_;
  const TLineSource &lines_;
  TDataTable &table_;
  QStringList &attached_;
  // A byte offset into the source, moved only through Next.
  qsizetype pos_ = 0; // byte offset of the next line
  QString version_;
  QString cur_; // the current line from the board data on
  bool logged_ = false;
  // Lets the duplicate check skip the table search for designators not seen yet in this read.
  QSet<QString> refsRead_; // designators put into the table (emptied first)
  QHash<QString, QString> partTypes_; // designator -> part type, from the file's end
};

// The first entry of a read is headed by the path and the time and a blank line; logged_ then
// tells ReadBomSection whether anything was logged.
void TJobReader::Log(const QString &text) {
  if (!logged_) {
    AppendToLog(InBomLogPath(),
                QStringLiteral("Loading: ") + path_ + QStringLiteral("   ") +
                    QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat),
                false);
    AppendToLog(InBomLogPath(), QString(), false);
    logged_ = true;
  }
  AppendToLog(InBomLogPath(), text, false);
}

void TJobReader::ReadBomSection() {
  // Removed first, so the log holds only this read.
  QFile::remove(InBomLogPath());
  Top();
  // A "0.0" file has no section headers, so its parts are read from the top; any other skips to
  // the *BOM line.
  const bool oldest = version_ == QStringLiteral("0.0");
  if (!oldest) {
    while (!Eof() && !ReadLine().startsWith(QStringLiteral("*BOM"))) {
    }
  }
  // Each flag says a field or rule exists only in files newer than the version given. For a "0.52"
  // file the lines are scrambled, the key steps and the input positions are there, but the SMT
  // field is not, as "0.52" does not compare above "0.52".
  const bool scrambled = Newer(version_, "0.4");
  const bool stepped = Newer(version_, "0.50");
  const bool hasInXY = Newer(version_, "0.51");
  const bool hasSMT = Newer(version_, "0.52");
  const bool hasInBOM = Newer(version_, "0.3");
  const bool hasDecal = Newer(version_, "0.2");
  // Below "0.2" the placement field was a T or F flag.
  const bool placedIsFlag = CompareJobVersion(version_, QStringLiteral("0.2")) < 0;

  TDataTable *mrp = TW_Data ? TW_Data->MRPTable : nullptr;
  // The MRP table is used only when active, holding rows and an OldPartNum column.
  const bool haveMrp =
      mrp && mrp->Active() && mrp->FieldIndex(QStringLiteral("OldPartNum")) >= 0 && !mrp->IsEmpty();
  // The same first key the writer used; both must step alike for lines to decode.
  uint16_t key = JobLineKeyStart;
  // A short-form line, which has no SMT or placement field, takes them from the line before; the
  // first one gets not SMT and "U".
  bool lastSMT = false;
  QString lastPlaced = QStringLiteral("U");
  bool changedPN = false;

  // The fields by name once, not once per part.
  struct TFields {
    explicit TFields(TDataTable &t)
#define TW_FIELD(name) name(t.FieldByName(QStringLiteral(#name)))
        : TW_FIELD(RefStr), TW_FIELD(RefType), TW_FIELD(SortNum), TW_FIELD(PartNum),
          TW_FIELD(SCH_Value), TW_FIELD(BOM_Value), TW_FIELD(BOM_Part), TW_FIELD(SCH_Part),
          TW_FIELD(SMT_Part), TW_FIELD(XLocation), TW_FIELD(YLocation), TW_FIELD(Rotation),
          TW_FIELD(InXLocation), TW_FIELD(InYLocation), TW_FIELD(InRotation), TW_FIELD(Side),
          TW_FIELD(Stuffed), TW_FIELD(InBOM), TW_FIELD(InPCB), TW_FIELD(InSCH), TW_FIELD(Placed),
          TW_FIELD(Desc), TW_FIELD(Package), TW_FIELD(PCBDecal), TW_FIELD(PartType),
          TW_FIELD(Status), TW_FIELD(BOMPntr), TW_FIELD(PageNum), TW_FIELD(PageColor) {}
#undef TW_FIELD
    TDataField RefStr, RefType, SortNum, PartNum, SCH_Value, BOM_Value, BOM_Part, SCH_Part,
        SMT_Part, XLocation, YLocation, Rotation, InXLocation, InYLocation, InRotation, Side,
        Stuffed, InBOM, InPCB, InSCH, Placed, Desc, Package, PCBDecal, PartType, Status, BOMPntr,
        PageNum, PageColor;
  };
  TFields f(table_);

  TControlsHold hold(table_);
  while (!Eof()) {
    const QString stored = ReadLine();
    // A scrambled line that began with "*" is stored with the "*" doubled.
    if (stored.startsWith(u'*') && !(scrambled && stored.startsWith(QStringLiteral("**"))))
      break;
    // Lines of 20 characters or fewer are skipped before the key steps, so a skipped line uses no
    // key.
    if (stored.size() <= 20)
      continue;
    QString plain = stored;
    if (scrambled) {
      plain = DecodeBomLine(stored, key);
      // Files of "0.50" and below scrambled every line with the first key.
      if (stepped)
        key = uint16_t(key + JobLineKeyStep);
    }

    QString rest = plain;
    bool bad = false;
    const QString refStr = NextField(rest).toUpper();
    // A copy of the rest, so the second field is looked at without being taken. A "T" or "F" there
    // marks the short form: designator, stuffed flag, then the part fields, with positions 0 and
    // side "T".
    QString second = rest;
    second = NextField(second).toUpper();
    int32_t x = 0, y = 0, rot = 0, inX = 0, inY = 0, inRot = 0;
    QString side = QStringLiteral("T");
    bool stuffed = false, smt = true, inBOM = true, inPCB = true, inSCH = true;
    QString placed;
    if (second == QStringLiteral("T") || second == QStringLiteral("F")) {
      stuffed = NextField(rest).toUpper().startsWith(u'T');
      smt = lastSMT;
      placed = lastPlaced;
    } else {
      NextIntField(rest, x, bad);
      NextIntField(rest, y, bad);
      NextIntField(rest, rot, bad);
      if (hasInXY) {
        NextIntField(rest, inX, bad);
        NextIntField(rest, inY, bad);
        NextIntField(rest, inRot, bad);
      } else {
        // Files up to "0.51" have no input positions; they start equal to the placed ones.
        inX = x, inY = y, inRot = rot;
      }
      side = NextField(rest).toUpper();
      stuffed = NextField(rest).toUpper().startsWith(u'T');
      if (hasSMT)
        smt = NextField(rest).toUpper() == QStringLiteral("S");
      if (hasInBOM)
        inBOM = NextField(rest).toUpper() == QStringLiteral("T");
      inPCB = NextField(rest).toUpper().startsWith(u'T');
      inSCH = NextField(rest).toUpper().startsWith(u'T');
      placed = NextField(rest).toUpper();
      // The old flag becomes "P" for "T" and "U" for anything else.
      if (placedIsFlag)
        placed = placed == QStringLiteral("T") ? QStringLiteral("P") : QStringLiteral("U");
    }
    QString partNum = NextField(rest).toUpper();
    QString schValue = NextField(rest).toUpper();
    QString bomValue = NextField(rest);
    QString package = NextField(rest).toUpper();
    QString decal = hasDecal ? NextField(rest).toUpper() : QString();
    QString desc = rest;

    // Trimmed both before and after TildesToSpaces, so blanks at the ends after that call are cut
    // too.
    auto clean = [](const QString &t) { return TrimBlanks(TildesToSpaces(TrimBlanks(t))); };
    schValue = clean(schValue);
    bomValue = clean(bomValue);
    package = clean(package);
    decal = clean(decal);
    if (schValue.isEmpty())
      schValue = QStringLiteral("NONE");
    if (bomValue.isEmpty())
      bomValue = QStringLiteral("NONE");
    if (partNum.isEmpty())
      partNum = QStringLiteral("UNASSIGNED");
    if (package.isEmpty())
      package = QStringLiteral("UNASSIGNED");
    if (side.isEmpty() || (side[0] != u'T' && side[0] != u'B'))
      side = QStringLiteral("T");
    if (placed.isEmpty())
      placed = QStringLiteral("U");
    lastSMT = smt;
    lastPlaced = placed;

    const bool inMrp = haveMrp && mrp->Locate(QStringLiteral("PartNum"), {partNum});
    // Files before "0.2" hold no decal: it is the MRP row's package when the part number is there,
    // else the part's own package.
    if (!hasDecal)
      decal = inMrp ? Str(*mrp, "Package") : package;
    if (decal.isEmpty())
      decal = package.isEmpty() ? QStringLiteral("UNASSIGNED") : package;
    // A part number found in MRP takes MRP's description; one found only as an old number is
    // changed to MRP's current number, and the change is logged with the line.
    if (inMrp) {
      desc = Str(*mrp, "Desc");
    } else if (haveMrp && mrp->Locate(QStringLiteral("OldPartNum"), {partNum})) {
      partNum = Str(*mrp, "PartNum");
      Log(plain);
      Log(QStringLiteral("*** Changed PartNum in above Line.  Changed to: ") + partNum);
      Log(QString());
      changedPN = true;
    }
    desc = SanitizeText(TrimBlanks(desc), u' ');
    // A description that is empty after cleaning is never stored empty.
    if (desc.isEmpty())
      desc = QStringLiteral("Repair on Read Error");

    const QString refType = RefDesPrefix(refStr);
    // A prefix that IsShortName refuses drops the part with a message; nothing is logged for it.
    if (!IsShortName(refType)) {
      QApplication::beep();
      ShowMessage(QStringLiteral("Deleting Part. Bad Reference Designator: ") + refStr);
      continue;
    }
    // A designator met again replaces the row read earlier, so the last line of the file wins; the
    // repeat is logged.
    if (refsRead_.contains(refStr) && table_.Locate(QStringLiteral("RefStr"), {refStr})) {
      Log(plain);
      Log(QStringLiteral("*** Duplicate RefDes in above Line. ") + refStr +
          QStringLiteral("  ***"));
      Log(QString());
      table_.Delete();
    }
    refsRead_.insert(refStr);
    if (JobFileHooks.PackRenameBOM)
      JobFileHooks.PackRenameBOM(package);

    // Fields the file does not hold get fixed values: BOM_Part true, SCH_Part false, the fed bit
    // (Status) clear, BOMPntr -1, page 0.
    table_.Append();
    f.RefStr.SetValue(refStr);
    f.RefType.SetValue(refType);
    f.SortNum.SetValue(RefDesSequence(refStr));
    f.PartNum.SetValue(partNum);
    f.SCH_Value.SetValue(schValue);
    f.BOM_Value.SetValue(bomValue);
    f.BOM_Part.SetValue(true);
    f.SCH_Part.SetValue(false);
    f.SMT_Part.SetValue(smt);
    f.XLocation.SetValue(x);
    f.YLocation.SetValue(y);
    f.Rotation.SetValue(rot);
    f.InXLocation.SetValue(inX);
    f.InYLocation.SetValue(inY);
    f.InRotation.SetValue(inRot);
    f.Side.SetValue(side);
    f.Stuffed.SetValue(stuffed);
    f.InBOM.SetValue(inBOM);
    f.InPCB.SetValue(inPCB);
    f.InSCH.SetValue(inSCH);
    f.Placed.SetValue(placed);
    f.Desc.SetValue(desc);
    f.Package.SetValue(package);
    f.PCBDecal.SetValue(decal);
    // The type taken by TakePartTypes before the parts were read, or empty when the file gives
    // none.
    f.PartType.SetValue(partTypes_.value(refStr));
    f.Status.SetValue(0);
    f.BOMPntr.SetValue(-1);
    f.PageNum.SetValue(0);
    f.PageColor.SetValue(0);
    table_.Post();
  }
  hold.Commit();

  // Any logged line so far means errors; with none, the log gets the no-error line, and that
  // logged line does not raise this message.
  if (logged_)
    ShowMessage(QStringLiteral("Errors in .QZV file. See ") +
                QDir::toNativeSeparators(InBomLogPath()) + QStringLiteral("."));
  else
    Log(QStringLiteral("No Errors Detected."));
  if (changedPN)
    ShowMessage(QStringLiteral("Changed Part Numbers in .QZV file. See ") +
                QDir::toNativeSeparators(InBomLogPath()) + QStringLiteral("."));
}

void TJobReader::ReadDecalsSection() {
  // "0.0" files have no decals, and without the data module there is no table to fill.
  if (version_ == QStringLiteral("0.0") || !TW_Data)
    return;
  TDataTable &local = *TW_Data->LocalDecals;
  Top();
  // The "*DECAL" prefix also matches the "*DECALS" header the writer uses.
  while (!Eof() && !ReadLine().startsWith(QStringLiteral("*DECAL"))) {
  }
  bool replaced = false;
  while (!Eof()) {
    QString line = ReadLine();
    if (line.startsWith(u'*'))
      break;
    // A short name line is skipped alone; the next line is then taken as a name line.
    if (line.size() <= 20)
      continue;
    const QString name = NextField(line).toUpper();
    std::array<int32_t, 7> n{};
    bool bad = false;
    for (int32_t &v : n)
      NextIntField(line, v, bad);
    // The three lines after the name line, as AppendDecalRecord writes them.
    const QString body = ReadLine();
    const QString pins = ReadLine();
    ReadLine(); // the pin positions are not kept
    // ReadJobFile empties the local decals first, so a match here means the file names a decal
    // twice; the earlier record goes and the later one stays.
    if (local.Locate(QStringLiteral("PackageName"), {name}, true)) {
      local.Delete();
      replaced = true;
    }
    local.Append();
    auto set = [&local](const char *field, const QVariant &v) {
      local.FieldByName(QString::fromLatin1(field)).SetValue(v);
    };
    set("PackageName", name);
    set("Desc", QStringLiteral("None"));
    set("MinX", n[0]);
    set("MinY", n[1]);
    set("MaxX", n[2]);
    set("MaxY", n[3]);
    set("PinCount", n[4]);
    set("Pin1X", n[5]);
    set("Pin1Y", n[6]);
    set("Outline", body);
    set("Bodyline", body);
    set("Pads", pins);
    set("Pins", pins);
    set("PinPitch", 0);
    set("PitchType", QStringLiteral("Other"));
    set("UserName", QStringLiteral("BOM Read"));
    set("PinNameStr", QStringLiteral("1 2 3"));
    local.FieldByName(QStringLiteral("TimeStamp")).SetAsDateTime(QDateTime::currentDateTime());
    set("PackData", QString());
    set("SMTPart", false);
    local.Post();
  }
  if (replaced && !CsvBatchMode)
    ShowMessage(QStringLiteral("Bad .QZV Data Detected While Reading Decals"));
}

void TJobReader::ReadBoardPointLine(bool &set, TPoint &p) {
  // Cleared first, so a missing, non-TRUE or bad line leaves the point unset at the origin.
  set = false;
  p = TPoint{};
  if (Eof())
    return;
  QString line = ReadLine();
  if (NextField(line).toUpper() != QStringLiteral("TRUE"))
    return;
  int32_t x = 0, y = 0;
  bool bad = false;
  NextIntField(line, x, bad);
  NextIntField(line, y, bad);
  if (!bad) {
    set = true;
    p = TPoint{x, y};
  }
}

bool TJobReader::ReadBoardTextLine(QString &text) {
  // The line stays in cur_; an empty or starred line ends the board options, and that line is
  // where the search for the layers starts.
  cur_ = ReadLine();
  if (cur_.isEmpty() || cur_.startsWith(u'*'))
    return false;
  text = cur_;
  return true;
}

bool TJobReader::ReadBoardEditLine(QString &text) {
  QString line;
  if (!ReadBoardTextLine(line))
    return false;
  // "None" in any case stands for an empty option.
  text = line.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0 ? QString() : line;
  return true;
}

void TJobReader::TakePlugin(const QString &text, QString &loadPath) {
  // An allowed plug-in replaces the global load path; a refused one leaves the configured path,
  // and the option keeps the job's text for display.
  if (PluginPathAllowed(text)) {
    loadPath = text;
    return;
  }
  const QString message = QStringLiteral("The job names a plug-in outside the IntfTools folder: ") +
                          text +
                          QStringLiteral("\nIt is not loaded; the configured plug-in is used: ") +
                          (loadPath.isEmpty() ? QStringLiteral("(none)") : loadPath);
  if (JobFileHooks.Warn)
    JobFileHooks.Warn(message);
  else
    MessageDlg(message, TMsgDlgType::mtWarning, mbOK);
}

void TJobReader::ReadBoardSection() {
  Top();
  cur_.clear();
  // Without a *BOARD line the read reaches the end, and every following line comes back empty.
  while (!Eof()) {
    const QString line = ReadLine();
    if (line.size() > 5 && line.startsWith(QStringLiteral("*BOARD")))
      break;
  }
  for (const TBoardPoint &p : BoardPoints())
    ReadBoardPointLine(p.Set, p.Point);

  // The outline.
  {
    QString line = ReadLine();
    // Below four points the outline is dropped; a count field that is not an integer leaves
    // OutlineCount unchanged.
    const QString field = NextField(line);
    if (IsIntStr(field)) {
      OutlineCount = TrimBlanks(field).toInt();
      if (OutlineCount < 4)
        OutlineCount = 0;
    }
    if (OutlineCount > 3) {
      // Only OutlineMaxPoints points fit; a longer stored outline is cut.
      const int32_t stored = OutlineCount;
      OutlineCount = std::min(OutlineCount, int32_t(OutlineMaxPoints));
      OutlineMinX = OutlineMinY = ID_EmptyMin;
      OutlineMaxX = OutlineMaxY = ID_EmptyMax;
      QString points = ReadLine();
      bool bad = false;
      for (int32_t i = 1; i <= stored && !bad; ++i) {
        int32_t x = 0, y = 0;
        NextIntField(points, x, bad);
        NextIntField(points, y, bad);
        if (bad || i > OutlineCount)
          continue;
        OutlineX[i] = x;
        OutlineY[i] = y;
        OutlineMinX = std::min(OutlineMinX, x);
        OutlineMaxX = std::max(OutlineMaxX, x);
        OutlineMinY = std::min(OutlineMinY, y);
        OutlineMaxY = std::max(OutlineMaxY, y);
      }
      // One bad number drops the whole outline and its extents.
      if (bad) {
        OutlineCount = 0;
        OutlineMinX = OutlineMinY = ID_EmptyMin;
        OutlineMaxX = OutlineMaxY = ID_EmptyMax;
      }
    }
  }

  // Defaults of a job.
  TJobFileOptions o;
  // The program's settings first, so options the file stops short of keep them.
  o.RS274D_Mode = JobFileHooks.SystemRS274DMode ? JobFileHooks.SystemRS274DMode() : QString();
  o.InputProc = IPL_FileName;
  o.ONL_Proc = ONL_FileName;
  o.XYRS_Proc = XYRS_FileName;
  o.AlignFileName = DefaultAOT;
  SelectedRefDes.clear();
  SelectedLevel = 0;
  if (JobFileHooks.ClearGroupPlacement)
    JobFileHooks.ClearGroupPlacement();

  bool ok = true;
  // The first empty or starred line sets ok false and stops all further option lines.
  for (QString TJobFileOptions::*name : BoardFileNames)
    if (ok)
      ok = ReadBoardEditLine(o.*name);

  if (ok) {
    cur_ = ReadLine();
    QString line = cur_;
    const QString first = NextField(line).toUpper();
    // A line with no first field ends the options here, with what was read so far.
    if (first.isEmpty()) {
      SetCurrentOptions(o);
      return;
    }
    if (first.startsWith(u'T')) {
      const QString xs = NextField(line);
      const QString ys = NextField(line);
      // The offsets count as valid only when the Y offset is an integer, whatever the X gives.
      if (IsIntStr(xs))
        o.GerberXOffset = TrimBlanks(xs);
      if (IsIntStr(ys)) {
        o.GerberYOffset = TrimBlanks(ys);
        o.GerberOffsetsValid = true;
      }
    } else {
      NextField(line);
      NextField(line);
    }
    // The fixed "F" the writer puts after the offsets.
    NextField(line);
    o.ForceCWTop = NextField(line).toUpper() == QStringLiteral("T");
    o.ForceCWBot = NextField(line).toUpper() == QStringLiteral("T");
    // Ignoring status errors needs the global IgnoreAbsentParts too.
    o.IgnoreStatusErrors = NextField(line).toUpper() == QStringLiteral("T") && IgnoreAbsentParts;

    for (QString *text :
         {&o.PartNumAttributes, &o.RS274D_Mode, &o.ValueAttributes, &o.DescAttributes})
      if (ok)
        ok = ReadBoardEditLine(*text);
    if (ok && (ok = ReadBoardEditLine(o.InputProc)))
      TakePlugin(o.InputProc, IPL_FileName);
    if (ok)
      ok = ReadBoardEditLine(o.AlignFileName);
    // The output-netlist command keeps the path of the settings.
    if (ok)
      ok = ReadBoardEditLine(o.ONL_Proc);
    QString columns;
    if (ok && (ok = ReadBoardTextLine(columns))) {
      // An older file's single map, without "|", becomes the XY map, with an empty parts-list map.
      if (!columns.startsWith(u'|'))
        columns = QStringLiteral("|") + QuoteStr(columns) + QStringLiteral("  \"\"");
      ParseCsvColumnsLine(columns);
    }
    if (ok && (ok = ReadBoardEditLine(o.XYRS_Proc)))
      TakePlugin(o.XYRS_Proc, XYRS_FileName);
  }

  if (ok) {
    // The three lines after the options are each optional and known by length and the lack of a
    // "*"; a line is taken only when it fits, so cur_ ends on the first line not taken.
    cur_ = ReadLine();
    if (cur_.size() > 11 && !cur_.startsWith(u'*')) {
      QString line = cur_;
      if (NextField(line).toUpper() == QStringLiteral("USERJOBNAME")) {
        o.UserJobName = NextField(line);
        cur_ = ReadLine();
      }
    }
    if (cur_.size() > 3 && !cur_.startsWith(u'*')) {
      QString line = cur_;
      SelectedRefDes = NextField(line);
      int32_t level = 0;
      bool bad = false;
      NextIntField(line, level, bad);
      SelectedLevel = level;
      // A selection below level 2 is not kept.
      if (SelectedLevel < 2)
        SelectedRefDes.clear();
      cur_ = ReadLine();
    }
    if (cur_.size() > 3 && !cur_.startsWith(u'*')) {
      QString line = cur_;
      o.IPL_FileStamp = NextField(line);
      o.XYRS_FileStamp = NextField(line);
      cur_ = ReadLine();
    }
  } else {
    // After an early stop the layers are searched from the top of the file.
    Top();
    cur_.clear();
  }
  SetCurrentOptions(o);
}

// The next token of the line (characters above blank); its value when it is
// an integer as IsIntStr takes it, else 0 with the failure noted.
int32_t TJobReader::ReadIntTokens(QByteArrayView &line, bool &failed) {
  qsizetype i = 0;
  const qsizetype n = line.size();
  // Bytes of multi-byte characters count as characters above blank.
  while (i < n && uchar(line[i]) <= ' ')
    ++i;
  const qsizetype start = i;
  while (i < n && uchar(line[i]) > ' ')
    ++i;
  const QByteArrayView token = line.sliced(start, i - start);
  line = line.sliced(i);
  // An optional "-" and digits, fewer than 10 characters in all.
  const qsizetype digits = token.startsWith('-') ? 1 : 0;
  // Fewer than ten characters keeps the value within int32_t: nine digits reach 999999999, and
  // "-123456789" with ten characters fails. For "-42 7" the token is "-42", 42 is built and -42
  // returned, leaving " 7".
  bool ok = token.size() > digits && token.size() < 10;
  int32_t value = 0;
  for (qsizetype k = digits; ok && k < token.size(); ++k) {
    const char c = token[k];
    ok = c >= '0' && c <= '9';
    value = value * 10 + int32_t(c - '0');
  }
  if (!ok) {
    failed = true;
    return 0;
  }
  return digits ? -value : value;
}

void TJobReader::ReadLayerSection(const QString &header, TID_DrawFileFormat &drawing) {
  // Outside the section, lines are passed over until the header; inside, a block is read, and a
  // further block before the next starred line starts the drawing over.
  bool inSection = false;
  bool failed = false;
  // The current line as a view; cur_ takes it back at the end.
  const QByteArray start = cur_.toUtf8();
  const QByteArray head = header.toUtf8();
  QByteArrayView cur = start;
  while (!failed) {
    if (!inSection) {
      if (cur.startsWith('*')) {
        // A "0.0" file has no layers: its first starred line ends the search.
        if (version_ == QStringLiteral("0.0"))
          break;
        if (cur.startsWith(head)) {
          inSection = true;
          if (Eof())
            break;
          cur = ReadView();
          continue;
        }
      }
      if (Eof())
        break;
      cur = ReadView();
      continue;
    }
    if (cur.startsWith('*'))
      break;
    // Lines of five bytes or fewer inside the section are skipped.
    if (cur.size() <= 5) {
      if (Eof())
        break;
      cur = ReadView();
      continue;
    }
    InitDrawFile(drawing);
    drawing.XMin = ReadIntTokens(cur, failed);
    drawing.YMin = ReadIntTokens(cur, failed);
    drawing.XMax = ReadIntTokens(cur, failed);
    drawing.YMax = ReadIntTokens(cur, failed);
    cur = ReadView();
    drawing.Color = ReadIntTokens(cur, failed);
    const int32_t count = ReadIntTokens(cur, failed);
    // Read only to keep the line's tokens in step.
    ReadIntTokens(cur, failed); // the allocation of the writer
    if (failed) {
      drawing.ShapeCount = 0;
      break;
    }
    // Room for the stated count at once, but never more than the rest of
    // the file can hold (a shape takes at least ten bytes): the count is
    // outside input.
    const qsizetype fits = lines_.Remaining(pos_) / 10;
    const int32_t room = int32_t(std::min<qsizetype>(std::max(count, 0), fits));
    if (room + 100 > drawing.AllocatedCount) {
      drawing.AllocatedCount = room + 100;
      drawing.Shapes.resize(size_t(drawing.AllocatedCount));
    }
    int32_t kept = 0;
    // The loop also ends at the file's end, so a short file gives fewer shapes than stated; the
    // allocation grows by 1000 whenever fewer than 100 free slots remain.
    for (int32_t k = 0; k < count && !Eof(); ++k) {
      if (kept + 100 >= drawing.AllocatedCount) {
        drawing.AllocatedCount = CheckedAdd(drawing.AllocatedCount, 1000);
        drawing.Shapes.resize(size_t(drawing.AllocatedCount));
      }
      cur = ReadView();
      TID_DrawRecord &s = drawing.Shapes[size_t(kept)];
      s.Clear();
      s.X = ReadIntTokens(cur, failed);
      s.Y = ReadIntTokens(cur, failed);
      s.Width = ReadIntTokens(cur, failed);
      const int32_t type = ReadIntTokens(cur, failed);
      s.XYCount = ReadIntTokens(cur, failed);
      s.Deleted = false;
      // A type the drawing engine does not know is a damaged number.
      if (type < 0 || type > int(TID_GraphicType::SolidRRect))
        failed = true;
      else
        s.GraphicType = TID_GraphicType(type);
      // A damaged or negative count keeps no points.
      if (failed || s.XYCount < 0) {
        s.XYCount = 0;
      } else if (s.XYCount > 0) {
        cur = ReadView();
        s.XYList.clear();
        // Reserve only what the line can hold: the count is outside input.
        s.XYList.reserve(size_t(std::min<qsizetype>(s.XYCount, cur.size() / 2 + 1)));
        for (int32_t j = 0; j < s.XYCount && !failed; ++j)
          s.XYList.push_back(ReadIntTokens(cur, failed));
        if (failed) {
          s.XYCount = 0;
          s.XYList.clear();
        }
      }
      // An all-zero shape is not kept: its slot is reused by the next shape.
      if (s.X == 0 && s.Y == 0 && s.Width == 0 && type == 0 && s.XYCount == 0)
        continue;
      ++kept;
    }
    drawing.ShapeCount = kept;
    // Damage in the shapes ends this layer after its stated count.
    if (failed || Eof()) {
      cur = QByteArrayView();
      break;
    }
    cur = ReadView();
  }
  // The line that ended this layer is where the next layer's search starts, so the six layers are
  // found only in writer order, and a header not found takes the search to the file's end.
  cur_ = QString::fromUtf8(cur);
  // The extent and clip array are worked out from the shapes kept.
  CalcFileExtent(drawing);
  BuildClipArray(drawing);
}

void TJobReader::ReadAttachedFileSection() {
  QString header = cur_;
  // Drops the tag, leaving the quoted name and description.
  NextField(header);
  // The name comes from the file: keep only a plain file name, so that no
  // job can make the program write or open outside the attachments folder.
  QString rest = header;
  const QString name = NextField(rest);
  const QString plain = PlainAttachmentName(name);
  if (plain != name)
    header = QuoteStr(plain) + QStringLiteral("  ") + QuoteStr(NextField(rest));
  // The attachment's place in the list is its number, and so the name of its text file.
  const int n = int(attached_.size());
  attached_ << header;
  QStringList content;
  while (!Eof()) {
    cur_ = ReadLine();
    // The closing "*" stays in cur_, and Read moves past it.
    if (cur_.startsWith(u'*'))
      break;
    content << cur_;
  }
  WriteTextLines(AttachedFileTextPath(n), content);
  // The times list is grown to cover the new index; it is never shortened here.
  if (AttachedFileTimes.size() < size_t(n + 1))
    AttachedFileTimes.resize(size_t(n + 1));
}

void TJobReader::ReadOriMarksSection() {
  // A line that is not "x y T" or "x y F" ends the section, and the marks read before it stay.
  OriMarks.clear();
  while (!Eof()) {
    cur_ = ReadLine();
    if (cur_.isEmpty() || cur_.startsWith(u'*'))
      break;
    QString line = cur_;
    bool bad = false;
    TOriMark m;
    NextIntField(line, m.X, bad);
    NextIntField(line, m.Y, bad);
    const QString flag = NextField(line);
    if (bad || (flag != QStringLiteral("T") && flag != QStringLiteral("F")))
      break;
    m.Top = flag == QStringLiteral("T");
    OriMarks.push_back(m);
  }
}

void TJobReader::ReadMaskHolesSection() {
  // A line without TOP or BOT and four integers ends the section.
  TopMaskHoles.clear();
  BotMaskHoles.clear();
  while (!Eof()) {
    cur_ = ReadLine();
    if (cur_.isEmpty() || cur_.startsWith(u'*'))
      break;
    QString line = cur_;
    const QString side = NextField(line);
    TID_Rect r;
    bool bad = false;
    NextIntField(line, r.Left, bad);
    NextIntField(line, r.Bot, bad);
    NextIntField(line, r.Right, bad);
    NextIntField(line, r.Top, bad);
    if (bad || (side != QStringLiteral("TOP") && side != QStringLiteral("BOT")))
      break;
    (side == QStringLiteral("TOP") ? TopMaskHoles : BotMaskHoles).push_back(r);
  }
}

// The part types stand after the parts; they are taken first so that each
// part is written once, with its type, instead of being found and edited
// again. A later line for a designator wins.
void TJobReader::TakePartTypes() {
  partTypes_.clear();
  qsizetype at = lines_.Begin();
  // Scans the whole file on its own offset, so pos_ is not moved; every *PARTTYPES* section at a
  // line start is read, and an insert for a designator already held replaces the type.
  while ((at = lines_.FindLine("*PARTTYPES*", at)) >= 0) {
    lines_.Next(at);
    while (!lines_.AtEnd(at)) {
      QString line = QString::fromUtf8(lines_.Next(at));
      if (line.isEmpty() || line.startsWith(u'*'))
        break;
      const QString refStr = NextField(line);
      const QString partType = NextField(line);
      if (!refStr.isEmpty() && !partType.isEmpty())
        partTypes_.insert(refStr, partType);
    }
  }
}

// Already taken by TakePartTypes: only passes over the lines.
void TJobReader::ReadPartTypesSection() {
  while (!Eof()) {
    cur_ = ReadLine();
    if (cur_.isEmpty() || cur_.startsWith(u'*'))
      break;
  }
}

void TJobReader::ReadPartTypeListSection() {
  QStringList map;
  while (!Eof()) {
    cur_ = ReadLine();
    if (cur_.isEmpty() || cur_.startsWith(u'*'))
      break;
    map << cur_;
  }
  // The map travels with the job; the configured map file stays as it is.
  if (!map.isEmpty()) {
    JobRefDesMap = map;
    if (JobFileHooks.ApplyRefDesMap)
      JobFileHooks.ApplyRefDesMap(map);
  }
}

void TJobReader::ReadTrayCellsSection() {
  TrayLabelList.clear();
  while (!Eof()) {
    cur_ = ReadLine();
    if (cur_.isEmpty() || cur_.startsWith(u'*'))
      break;
    QString line = cur_;
    TTrayLabelRec cell;
    cell.CellCode = NextField(line);
    cell.PartNum = NextField(line);
    // Only two-character cell codes with a part number are kept.
    if (cell.CellCode.size() == 2 && !cell.PartNum.isEmpty())
      TrayLabelList.push_back(cell);
  }
}

bool TJobReader::Read() {
  version_ = FindVersion(lines_, pos_);
  // A file with no version, or nothing after the version line, is refused before any global is
  // changed.
  if (version_.isEmpty() || Eof()) {
    QApplication::beep();
    ShowMessage(QStringLiteral("Bad or Empty File Detected."));
    return false;
  }
  if (Newer(version_, "0.56")) {
    QApplication::beep();
    ShowMessage(QStringLiteral("File Version = ") + version_ + QStringLiteral("\n\r") +
                QStringLiteral("Program Version = ") + JobFileVersion + QStringLiteral("\n\r") +
                QStringLiteral("Tarnwick Update Required."));
    return false;
  }
  // Set once the version is accepted, so the job's name changes even if later sections are
  // damaged.
  JobFileName = path_;
  JobRefDesMap.clear();
  // Must come before ReadBomSection, which puts each part's type into its row.
  TakePartTypes();
  ReadBomSection();
  ReadDecalsSection();
  ReadBoardSection();

  // Moves past what is left of the board data to the first starred line of three or more
  // characters.
  while (!(cur_.size() >= 3 && cur_.startsWith(u'*')) && !Eof())
    cur_ = ReadLine();
  for (const TJobLayer &layer : JobLayers())
    ReadLayerSection(layer.Header, layer.Drawing);

  // Each section reader leaves its ending line in cur_ and the loop reads on, so the ending line
  // is not looked at as a header; the writer's closing "*" lines keep each next header on a line
  // of its own. Unknown starred lines, such as "*END", are passed over.
  while (!Eof()) {
    if (cur_.startsWith(QStringLiteral("*PARTTYPELIST*")))
      ReadPartTypeListSection();
    else if (cur_.startsWith(QStringLiteral("*ATTACHEDFILE*")))
      ReadAttachedFileSection();
    else if (cur_.startsWith(QStringLiteral("*ORIMARKS*")))
      ReadOriMarksSection();
    else if (cur_.startsWith(QStringLiteral("*MASKHOLES*")))
      ReadMaskHolesSection();
    else if (cur_.startsWith(QStringLiteral("*PARTTYPES*")))
      ReadPartTypesSection();
    else if (cur_.startsWith(QStringLiteral("*TRAYCELLS*")))
      ReadTrayCellsSection();
    cur_ = ReadLine();
  }
  return true;
}

} // namespace

QString ReadJobVersion(const QStringList &lines) {
  qsizetype pos = 0;
  // Lines are joined with LF, the end TLineSource knows, and searched from the start.
  return FindVersion(TLineSource(lines.join(u'\n').toUtf8()), pos);
}

bool ReadJobFile(const QString &path, TDataTable &table, QStringList &attachedList) {
  // The parts and local decals are emptied before the file is opened, so an unreadable or refused
  // file leaves them empty.
  table.EmptyTable();
  if (TW_Data && TW_Data->LocalDecals->Active())
    TW_Data->LocalDecals->EmptyTable();
  attachedList.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError(("Cannot open " + path + ": " + file.errorString()).toStdString());
  // The source owns the bytes, so the file is closed before reading; the reader holds a reference
  // to it only while Read runs.
  const TLineSource lines(file.readAll());
  file.close();
  TJobReader reader(path, lines, table, attachedList);
  return reader.Read();
}
