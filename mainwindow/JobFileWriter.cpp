// The job file writer: the sections of a job in their order, written to a
// temporary file beside the target and put in its place.
#include "JobFile.h"
#include "JobFileLayout.h"

#include "AttachedFiles.h"
#include "CheckedFile.h"
#include "DataLayer.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "JobState.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "RunScratch.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <array>
#include <charconv>

using namespace JobFileLayout;

const QString JobFileVersion = QStringLiteral("0.56");
TJobFileHooks JobFileHooks;

namespace JobFileLayout {

const std::array<TJobLayer, 6> &JobLayers() {
  static const std::array<TJobLayer, 6> layers{{{QStringLiteral("*TOPSILK"), TopSilkLayer},
                                                {QStringLiteral("*TOPPASTE"), TopPasteLayer},
                                                {QStringLiteral("*TOPCOPPER"), TopCopperLayer},
                                                {QStringLiteral("*BOTSILK"), BotSilkLayer},
                                                {QStringLiteral("*BOTPASTE"), BotPasteLayer},
                                                {QStringLiteral("*BOTCOPPER"), BotCopperLayer}}};
  return layers;
}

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

namespace {
// Options kept here when no window holds them.
TJobFileOptions storedOptions;
} // namespace

TJobFileOptions CurrentOptions() {
  return JobFileHooks.GetOptions ? JobFileHooks.GetOptions() : storedOptions;
}

void SetCurrentOptions(const TJobFileOptions &options) {
  storedOptions = options;
  if (JobFileHooks.SetOptions)
    JobFileHooks.SetOptions(options);
}

QString Str(TDataTable &t, const char *name) {
  return t.FieldByName(QString::fromLatin1(name)).AsString();
}
int32_t Int(TDataTable &t, const char *name) {
  return t.FieldByName(QString::fromLatin1(name)).AsInteger();
}
bool Bool(TDataTable &t, const char *name) {
  return t.FieldByName(QString::fromLatin1(name)).AsBoolean();
}

} // namespace JobFileLayout

namespace {

// The file being written: UTF-8 lines ended by CR LF.
class TJobOut {
public:
  TJobOut() { bytes_.reserve(1 << 20); }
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
QString TF(bool value) {
  return value ? QStringLiteral("T") : QStringLiteral("F");
}
QString Num(int64_t value) {
  return QString::number(value);
}
QString TextOrNone(const QString &text) {
  return text.isEmpty() ? QStringLiteral("None") : text;
}
// A job-options line: a text that starts with "*" would end the board
// section, and one that starts with a double quote would be unquoted on
// reading, so both are written quoted.
QString OptionLine(const QString &text) {
  if (text.startsWith(u'*') || text.startsWith(u'"'))
    return QuoteStr(text);
  return TextOrNone(text);
}

// ---- Writer sections ------------------------------------------------------

// What the sections that list parts need, gathered in one walk of the table
// (in its current order).
struct TBomWalk {
  QStringList PlainLines;
  QStringList Packages; // each name once, by first occurrence, any case
  QStringList PartTypeLines;
};

TBomWalk WalkBom(TDataTable &bom) {
  TBomWalk walk;
  QSet<QString> seen;
  const TDataField refStr = bom.FieldByName(QStringLiteral("RefStr"));
  const TDataField package = bom.FieldByName(QStringLiteral("Package"));
  const TDataField partType = bom.FieldByName(QStringLiteral("PartType"));
  for (bom.First(); !bom.Eof(); bom.Next()) {
    walk.PlainLines << FormatBomLine(bom);
    const QString name = package.AsString();
    const QString key = UpperCaseAscii(name);
    if (!seen.contains(key)) {
      seen.insert(key);
      walk.Packages << name;
    }
    walk.PartTypeLines << refStr.AsString() + QStringLiteral("  ") + QuoteStr(partType.AsString());
  }
  return walk;
}

void WriteBomSection(TJobOut &out, const QStringList &plainLines) {
  out << QStringLiteral("*BOM");
  uint16_t key = JobLineKeyStart;
  for (const QString &plain : plainLines) {
    const QString stored = EncodeBomLine(plain, key);
    out << stored;
    if (DecodeBomLine(stored, key) != plain)
      MessageDlg(QStringLiteral("Bad Encode\n") + plain, TMsgDlgType::mtError);
    key = uint16_t(key + JobLineKeyStep);
  }
}

// The name as the record's first field, read back whole: quoted when it is
// empty, holds a blank, or starts with what a field or a section never
// starts with.
QString DecalNameField(const QString &name) {
  if (name.isEmpty() || name.contains(u' ') || name.startsWith(u'"') || name.startsWith(u',') ||
      name.startsWith(u'*'))
    return QuoteStr(name);
  return name;
}

void AppendDecalRecord(TJobOut &out, const QString &name, const std::array<int32_t, 7> &numbers,
                       const QString &body, const QString &pins, const QString &pinXY) {
  QString head = DecalNameField(name) + QStringLiteral("  ");
  for (int32_t n : numbers)
    head += PadTo(Num(n), 10);
  out << head << body << pins << pinXY;
}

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

void WritePointLine(TJobOut &out, bool set, const TPoint &p) {
  out << (set ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) + u' ' + Num(p.X) + u' ' +
             Num(p.Y);
}

void WriteBoardSection(TJobOut &out) {
  out << QStringLiteral("*BOARD");
  for (const TBoardPoint &p : BoardPoints())
    WritePointLine(out, p.Set, p.Point);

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
    out << OptionLine(o.*name);
  QString flags = o.GerberOffsetsValid ? QStringLiteral("T ") + o.GerberXOffset +
                                             QStringLiteral("  ") + o.GerberYOffset
                                       : QStringLiteral("F 0 0");
  flags += QStringLiteral(" F");
  for (bool b : {o.ForceCWTop, o.ForceCWBot, o.IgnoreStatusErrors})
    flags += u' ' + TF(b);
  out << flags;
  for (const QString *text : {&o.PartNumAttributes, &o.RS274D_Mode, &o.ValueAttributes,
                              &o.DescAttributes, &o.InputProc, &o.AlignFileName, &o.ONL_Proc})
    out << OptionLine(*text);
  out << FormatCsvColumnsLine();
  out << OptionLine(o.XYRS_Proc);
  out << QStringLiteral("USERJOBNAME  ") + QuoteStr(o.UserJobName);
  out << QuoteStr(SelectedRefDes) + QStringLiteral("  ") + Num(SelectedLevel);
  out << QuoteStr(o.IPL_FileStamp) + QStringLiteral("  ") + QuoteStr(o.XYRS_FileStamp);
}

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
    const int32_t n = std::clamp<int32_t>(s.XYCount, 0, int32_t(s.XYList.size()));
    out.Ints({s.X, s.Y, s.Width, int32_t(s.GraphicType), n});
    if (n > 0)
      out.Ints(s.XYList.data(), size_t(n));
  }
}

void WriteAttachedFiles(TJobOut &out, const QStringList &attachedList) {
  for (int n = 0; n < attachedList.size(); ++n) {
    QString entry = attachedList[n];
    const QString name = NextField(entry);
    const QString desc = NextField(entry);
    out << QStringLiteral("*")
        << QStringLiteral("*ATTACHEDFILE*  ") + QuoteStr(name) + QStringLiteral("  ") +
               QuoteStr(desc);
    out << AttachmentTextLines(n);
    out << QStringLiteral("*");
  }
}

void WriteOriMarksSection(TJobOut &out) {
  if (OriMarks.empty())
    return;
  out << QStringLiteral("*ORIMARKS*");
  for (const TOriMark &m : OriMarks)
    out << Num(m.X) + u' ' + Num(m.Y) + u' ' + TF(m.Top);
  out << QStringLiteral("*");
}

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

// The job keeps the map it was built with: the one in use (which may have
// come with a job, or been edited since), else the configured map file.
void WritePartTypeListSection(TJobOut &out) {
  out << QStringLiteral("*PARTTYPELIST*");
  if (RefDesMapEdited && JobFileHooks.SaveRefDesMap)
    JobFileHooks.SaveRefDesMap();
  QStringList lines;
  if (!JobFileHooks.RefDesMapInUse || !JobFileHooks.RefDesMapInUse(lines)) {
    const QString file =
        JobFileHooks.RefDesMapFileName ? JobFileHooks.RefDesMapFileName() : QString();
    if (!file.isEmpty() && QFileInfo(file).isFile())
      lines = ReadTextLines(file);
  }
  for (const QString &line : lines)
    if (!line.isEmpty() && !line.startsWith(u'*'))
      out << line;
  out << QStringLiteral("*");
}

void WriteTrayCellsSection(TJobOut &out) {
  if (TrayLabelList.empty())
    return;
  out << QStringLiteral("*TRAYCELLS*");
  for (const TTrayLabelRec &cell : TrayLabelList)
    out << QuoteStr(cell.CellCode) + QStringLiteral("  ") + QuoteStr(cell.PartNum);
  out << QStringLiteral("*");
}

} // namespace

QString AttachedFileTextPath(int n) {
  // Each job read aside has a folder of its own, so a read that fails
  // leaves the texts of the job shown as they were.
  if (!AttachedTextFolder.isEmpty())
    QDir().mkpath(RunScratchPath(AttachedTextFolder));
  return RunScratchPath(AttachedTextFolder + AttachedTextFileName(size_t(n)));
}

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

QString EncodeBomLine(const QString &plain, uint16_t key) {
  const QString scrambled = ScrambleString(plain, key);
  return scrambled.startsWith(u'*') ? QStringLiteral("*") + scrambled : scrambled;
}

QString DecodeBomLine(const QString &stored, uint16_t key) {
  return UnscrambleString(stored.startsWith(u'*') ? stored.mid(1) : stored, key);
}

QString FormatCsvColumnsLine() {
  return QStringLiteral("|") + QuoteStr(XYRSColumnMap) + QStringLiteral("  ") +
         QuoteStr(IPLColumnMap);
}

void ParseCsvColumnsLine(const QString &line) {
  QString rest = line.mid(1);
  XYRSColumnMap = NextField(rest);
  IPLColumnMap = NextField(rest);
}

namespace {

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

void WriteJobFile(const QString &target, TDataTable &bom, const QStringList &attachedList) {
  // Written beside the target through the checked writer and nowhere else:
  // a base folder the user may not write stops no save, and a failure is
  // told with the reason the job's own folder gave.
  QString reason;
  if (!WriteFileChecked(target, FormatJobFile(bom, attachedList), &reason))
    throw EFCreateError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(target, reason).toStdString());
  LastSaveTime = QDateTime::currentDateTime();
  JobModified = false;
}
