// The job file reader: every format version, section by section, into the
// job state.
#include "JobFile.h"
#include "JobFileLayout.h"

#include "AttachedFiles.h"
#include "CutDecals.h"

#include "DataLayer.h"
#include "FieldReader.h"
#include "FileKind.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "LargePages.h"
#include "Messages.h"
#include "StartUpLog.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"
#include "WorkingFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <thread>

using namespace JobFileLayout;

// ---- Reader ---------------------------------------------------------------

QString InBomLogPath() {
  return HomePath(THomeFile::InBomLog);
}

QString JobStoredText(const QString &text) {
  return TrimBlanks(TildesToSpaces(TrimBlanks(text)));
}

QString JobSchematicValue(const QString &schValue, const QString &bomValue) {
  const QString partText = schValue.left(schValue.indexOf(u'|'));
  const qsizetype at = partText.lastIndexOf(u'@');
  if (at < 0 && partText.size() == schValue.size())
    return schValue;
  const QString value = TrimBlanks(at < 0 ? partText : partText.left(at));
  if (value.isEmpty())
    return schValue;
  // The netlist reader gave its part type alone as the BOM value.
  const bool partType =
      UpperCaseAscii(JobStoredText(value)) == UpperCaseAscii(JobStoredText(bomValue));
  return partType ? value : schValue;
}

QString JobStoredDesc(const QString &desc) {
  const QString cleaned = SanitizeText(TrimBlanks(desc), u' ');
  return cleaned.isEmpty() ? QStringLiteral("Repair on Read Error") : cleaned;
}

int CompareJobVersion(const QString &a, const QString &b) {
  return QString::compare(a, b, Qt::CaseSensitive);
}

namespace {

// What the user is told when the read log cannot be written, with the
// system's reason.
QString ReadLogFailureText(const QString &failure) {
  return QStringLiteral("Read Log Not Written, the Job Is Read Without It: ") + failure;
}

// Whether the bytes are UTF-8, passing plain ASCII eight bytes at a time: a
// job file is nearly all ASCII, and the general check looks at every byte.
bool IsUtf8Text(const QByteArray &bytes) {
  const char *d = bytes.constData();
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  for (uint64_t word = 0; i + 8 <= n; i += 8) {
    std::memcpy(&word, d + i, 8);
    if (word & 0x8080808080808080ULL)
      break;
  }
  while (i < n && uchar(d[i]) < 0x80)
    ++i;
  // All before i is ASCII, so i starts a character.
  return i >= n || QByteArrayView(d + i, n - i).isValidUtf8();
}

// The file's text as UTF-8 bytes, read line by line where it lies: a large
// job is neither widened to UTF-16 nor cut into one string per line.
class TLineSource {
public:
  // Text files are UTF-8 (a leading byte-order mark is skipped), or
  // Windows-1252 when they are not.
  explicit TLineSource(QByteArray bytes) : bytes_(std::move(bytes)) {
    if (!IsUtf8Text(bytes_))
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
  qsizetype Remaining(qsizetype pos) const { return std::max<qsizetype>(0, bytes_.size() - pos); }
  // The last line that is not empty, without its end.
  QByteArrayView LastLine() const {
    qsizetype end = bytes_.size();
    while (end > begin_ && (bytes_[end - 1] == '\n' || bytes_[end - 1] == '\r'))
      --end;
    qsizetype start = end;
    while (start > begin_ && bytes_[start - 1] != '\n' && bytes_[start - 1] != '\r')
      --start;
    return QByteArrayView(bytes_).sliced(start, end - start);
  }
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

// The first line of a job's bytes longer than the limit: its number (from 1)
// and the header of the section it lies in. Line ends are the same bytes in
// either encoding, so the bytes are looked at as they were read, before any
// copy is made of them.
struct TLongLine {
  qsizetype Number = 0; // 0: no line is over the limit
  QString Section;
};

TLongLine FindLongLine(QByteArrayView bytes, qsizetype limit) {
  const char *d = bytes.data();
  const qsizetype n = bytes.size();
  QByteArrayView section;
  qsizetype number = 0;
  for (qsizetype pos = 0; pos < n;) {
    ++number;
    qsizetype end = pos;
    while (end < n && d[end] != '\n' && d[end] != '\r')
      ++end;
    if (end - pos > limit)
      return {number, QString::fromUtf8(section)};
    // "**" opens a scrambled part line, a lone "*" closes a section.
    if (end - pos > 1 && d[pos] == '*' && d[pos + 1] != '*')
      section = QByteArrayView(d + pos, std::min<qsizetype>(end - pos, 80));
    pos = end;
    if (pos < n) {
      if (d[pos] == '\r' && pos + 1 < n && d[pos + 1] == '\n')
        ++pos;
      ++pos;
    }
  }
  return {};
}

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
    if (line.size() > 20)
      version = QStringLiteral("0.0");
  }
  return version;
}

bool Newer(const QString &version, const char *than) {
  return CompareJobVersion(version, QString::fromLatin1(than)) > 0;
}

// Whether a file without a version line holds at least one part line: a
// designator, then the stuffed flag "T" or "F", or whole-number X, Y and
// rotation, the side "T" or "B" and the stuffed flag. A comma-separated list,
// a position list (no stuffed flag after the side) or other text has none.
bool HasOldPartLine(const TLineSource &lines) {
  for (qsizetype pos = lines.Begin(); !lines.AtEnd(pos);) {
    const QString line = QString::fromUtf8(lines.Next(pos));
    if (line.startsWith(u'*'))
      return false;
    if (line.size() <= 20)
      continue;
    QString rest = line;
    if (!IsShortName(RefDesPrefix(UpperCaseAscii(NextField(rest)))))
      continue;
    const QString second = UpperCaseAscii(NextField(rest));
    if (second == QStringLiteral("T") || second == QStringLiteral("F"))
      return true;
    if (!IsIntStr(second) || !IsIntStr(NextField(rest)) || !IsIntStr(NextField(rest)))
      continue;
    const QString side = UpperCaseAscii(NextField(rest));
    const QString stuffed = UpperCaseAscii(NextField(rest));
    if ((side == QStringLiteral("T") || side == QStringLiteral("B")) &&
        (stuffed == QStringLiteral("T") || stuffed == QStringLiteral("F")))
      return true;
  }
  return false;
}

// A file that cannot be a job, whatever its name: text holds no NUL byte,
// a file with a version line has a parts section, and one without has a
// part line. Checked before the open job is touched.
bool IsBadJobText(const QByteArray &raw, const TLineSource &lines) {
  if (raw.contains('\0'))
    return true;
  qsizetype pos = 0;
  const QString version = FindVersion(lines, pos);
  if (version.isEmpty() || lines.AtEnd(pos))
    return true;
  if (version == QStringLiteral("0.0"))
    return !HasOldPartLine(lines);
  return lines.FindLine("*BOM", lines.Begin()) < 0;
}

// The header of the section a job file stops in when it lacks its last
// line "*END" (a cut or damaged copy); "" when it ends as written. The
// oldest format (no version line) has no end line.
QString CutJobSection(const TLineSource &lines, const QString &version) {
  if (version == QStringLiteral("0.0") || lines.LastLine().startsWith("*END"))
    return QString();
  QString header;
  for (qsizetype pos = lines.Begin(); !lines.AtEnd(pos);) {
    const QByteArrayView line = lines.Next(pos);
    // "**" opens a scrambled part line, a lone "*" closes a section.
    if (line.size() > 1 && line[0] == '*' && line[1] != '*')
      header = QString::fromUtf8(line).section(u' ', 0, 0).trimmed();
  }
  return header;
}

// Only plug-ins in IntfTools/ are ever loaded; a job naming another folder
// keeps its text for display but does not choose the library.
bool PluginPathAllowed(const QString &stored) {
  return stored.isEmpty() || !PluginFilePath(stored).isEmpty();
}

// The plug-in a path in another base folder's IntfTools folder stands for:
// the one of its name in this base folder's ("" when the path lies
// elsewhere).
QString PluginOfAnotherBaseFolder(const QString &stored) {
  const QStringList parts = MapStoredPath(TrimBlanks(stored)).split(u'/', Qt::SkipEmptyParts);
  const QString folder = RemoveBackslash(HomeName(THomeFile::IntfToolsDir));
  if (parts.size() < 2 || parts.at(parts.size() - 2).compare(folder, Qt::CaseInsensitive) != 0 ||
      PluginFilePath(parts.constLast()).isEmpty())
    return QString();
  return parts.constLast();
}

// The layout of a version's *BOM lines.
struct TBomLayout {
  explicit TBomLayout(const QString &version)
      : Scrambled(Newer(version, "0.4")), Stepped(Newer(version, "0.50")),
        HasInXY(Newer(version, "0.51")), HasSMT(Newer(version, "0.52")),
        HasInBOM(Newer(version, "0.3")), HasDecal(Newer(version, "0.2")),
        PlacedIsFlag(CompareJobVersion(version, QStringLiteral("0.2")) < 0) {}
  bool Scrambled, Stepped, HasInXY, HasSMT, HasInBOM, HasDecal, PlacedIsFlag;
};

// One part as its *BOM line gives it.
struct TBomPart {
  QString RefStr;
  int32_t X = 0, Y = 0, Rot = 0, InX = 0, InY = 0, InRot = 0;
  QString Side = QStringLiteral("T");
  bool Stuffed = false, SMT = true, InBOM = true, InPCB = true, InSCH = true;
  QString Placed, PartNum, SCHValue, BOMValue, Package, Decal, Desc;
};

// What a line of the older layout takes from the line read before it.
struct TBomCarry {
  bool SMT = false;
  QString Placed = QStringLiteral("U");
};

// The fields of a plain line, by the version's layout or, when its second
// field is a lone "T" or "F", by the older layout.
TBomPart TakeBomFields(const QString &plain, const TBomLayout &layout, const TBomCarry &carry) {
  TBomPart part;
  TFieldReader rest(plain);
  part.RefStr = UpperCaseAscii(rest.Next());
  TFieldReader peek = rest;
  const QString second = UpperCaseAscii(peek.Next());
  if (second == QStringLiteral("T") || second == QStringLiteral("F")) {
    part.Stuffed = rest.NextStartsWith(u'T');
    part.SMT = carry.SMT;
    part.Placed = carry.Placed;
  } else {
    rest.NextInt(part.X);
    rest.NextInt(part.Y);
    rest.NextInt(part.Rot);
    if (layout.HasInXY) {
      rest.NextInt(part.InX);
      rest.NextInt(part.InY);
      rest.NextInt(part.InRot);
    } else {
      part.InX = part.X, part.InY = part.Y, part.InRot = part.Rot;
    }
    part.Side = UpperCaseAscii(rest.Next());
    part.Stuffed = rest.NextStartsWith(u'T');
    if (layout.HasSMT)
      part.SMT = rest.NextIs(u'S');
    if (layout.HasInBOM)
      part.InBOM = rest.NextIs(u'T');
    part.InPCB = rest.NextStartsWith(u'T');
    part.InSCH = rest.NextStartsWith(u'T');
    part.Placed = UpperCaseAscii(rest.Next());
    if (layout.PlacedIsFlag)
      part.Placed = part.Placed == QStringLiteral("T") ? QStringLiteral("P") : QStringLiteral("U");
  }
  part.PartNum = UpperCaseAscii(rest.Next());
  part.SCHValue = UpperCaseAscii(rest.Next());
  part.BOMValue = rest.Next();
  part.Package = UpperCaseAscii(rest.Next());
  part.Decal = layout.HasDecal ? UpperCaseAscii(rest.Next()) : QString();
  part.Desc = rest.Rest();
  return part;
}

// Trimmed values, and the defaults of empty fields.
void ApplyBomDefaults(TBomPart &part) {
  const auto clean = JobStoredText;
  part.SCHValue = clean(part.SCHValue);
  part.BOMValue = clean(part.BOMValue);
  part.Package = clean(part.Package);
  part.Decal = clean(part.Decal);
  if (part.SCHValue.isEmpty())
    part.SCHValue = QStringLiteral("NONE");
  if (part.BOMValue.isEmpty())
    part.BOMValue = QStringLiteral("NONE");
  if (part.PartNum.isEmpty())
    part.PartNum = QStringLiteral("UNASSIGNED");
  if (part.Package.isEmpty())
    part.Package = QStringLiteral("UNASSIGNED");
  if (part.Side.isEmpty() || (part.Side[0] != u'T' && part.Side[0] != u'B'))
    part.Side = QStringLiteral("T");
  if (part.Placed.isEmpty())
    part.Placed = QStringLiteral("U");
}

// The description as it is stored: cleaned, never empty.
void CleanBomDesc(TBomPart &part) {
  part.Desc = JobStoredDesc(part.Desc);
}

// The parts table's columns, looked up once, and its records added with
// values of known types straight into its insert statement.
struct TBomFields {
  explicit TBomFields(TDataTable &t)
#define TW_FIELD(name) name(rows.Column(#name))
      : rows(t), TW_FIELD(RefStr), TW_FIELD(RefType), TW_FIELD(SortNum), TW_FIELD(PartNum),
        TW_FIELD(SCH_Value), TW_FIELD(BOM_Value), TW_FIELD(BOM_Part), TW_FIELD(SCH_Part),
        TW_FIELD(SMT_Part), TW_FIELD(XLocation), TW_FIELD(YLocation), TW_FIELD(Rotation),
        TW_FIELD(InXLocation), TW_FIELD(InYLocation), TW_FIELD(InRotation), TW_FIELD(Side),
        TW_FIELD(Stuffed), TW_FIELD(InBOM), TW_FIELD(InPCB), TW_FIELD(InSCH), TW_FIELD(Placed),
        TW_FIELD(Desc), TW_FIELD(Package), TW_FIELD(PCBDecal), TW_FIELD(PartType), TW_FIELD(Status),
        TW_FIELD(BOMPntr), TW_FIELD(PageNum), TW_FIELD(PageColor) {
  }
#undef TW_FIELD
  TDataRowAppender rows;
  int RefStr, RefType, SortNum, PartNum, SCH_Value, BOM_Value, BOM_Part, SCH_Part, SMT_Part,
      XLocation, YLocation, Rotation, InXLocation, InYLocation, InRotation, Side, Stuffed, InBOM,
      InPCB, InSCH, Placed, Desc, Package, PCBDecal, PartType, Status, BOMPntr, PageNum, PageColor;
};

// Adds the part's row.
void InsertBomRow(TBomFields &f, const TBomPart &part, const QString &refType,
                  const QString &partType) {
  TDataRowAppender &r = f.rows;
  r.Clear();
  r.SetText(f.RefStr, part.RefStr);
  r.SetText(f.RefType, refType);
  r.SetInteger(f.SortNum, RefDesSequence(part.RefStr));
  r.SetText(f.PartNum, part.PartNum);
  r.SetText(f.SCH_Value, part.SCHValue);
  r.SetText(f.BOM_Value, part.BOMValue);
  r.SetBoolean(f.BOM_Part, true);
  r.SetBoolean(f.SCH_Part, false);
  r.SetBoolean(f.SMT_Part, part.SMT);
  r.SetInteger(f.XLocation, part.X);
  r.SetInteger(f.YLocation, part.Y);
  r.SetInteger(f.Rotation, part.Rot);
  r.SetInteger(f.InXLocation, part.InX);
  r.SetInteger(f.InYLocation, part.InY);
  r.SetInteger(f.InRotation, part.InRot);
  r.SetText(f.Side, part.Side);
  r.SetBoolean(f.Stuffed, part.Stuffed);
  r.SetBoolean(f.InBOM, part.InBOM);
  r.SetBoolean(f.InPCB, part.InPCB);
  r.SetBoolean(f.InSCH, part.InSCH);
  r.SetText(f.Placed, part.Placed);
  r.SetText(f.Desc, part.Desc);
  r.SetText(f.Package, part.Package);
  r.SetText(f.PCBDecal, part.Decal);
  r.SetText(f.PartType, partType);
  r.SetInteger(f.Status, 0);
  r.SetInteger(f.BOMPntr, -1);
  r.SetInteger(f.PageNum, 0);
  r.SetInteger(f.PageColor, 0);
  r.Post();
}

// A part type of the *PARTTYPES* section and the line that gave it.
struct TPartTypeLine {
  QString PartType, Line;
};

class TJobReader {
public:
  TJobReader(const QString &path, const TLineSource &lines, TDataTable &table,
             QStringList &attached, TJobReadScope scope = TJobReadScope::WholeJob)
      : path_(path), lines_(lines), table_(table), attached_(attached), scope_(scope) {}

  bool Read();

private:
  bool Eof() const { return lines_.AtEnd(pos_); }
  QString ReadLine() { return QString::fromUtf8(lines_.Next(pos_)); }
  QByteArrayView ReadView() { return lines_.Next(pos_); }
  void Top() { pos_ = lines_.Begin(); }

  void Log(const QString &text);
  // A line of the file, the note about it, and a blank line.
  void LogAbove(const QString &line, const QString &note);
  // Cuts a key field's text from the file to the field's width and says so
  // under its line: files of older versions may hold a longer one (they were
  // cut on read then), and a key field refuses it.
  void CutToField(QString &value, int width, const char *field, const QString &line);
  void ReadBomSection();
  bool NextBomLine(const TBomLayout &layout, uint16_t &key, QString &plain);
  bool TakeFromPartsDatabase(TBomPart &part, const QString &plain, const TBomLayout &layout,
                             TDataTable *mrp);
  void DropEarlierDuplicate(const QString &refStr, const QString &plain);
  void ReadDecalsSection();
  void ReadBoardSection();
  bool ReadBoardTextLine(QString &text);
  bool ReadBoardEditLine(QString &text);
  void ReadBoardPointLine(bool &set, TPoint &p);
  bool ReadLayerSection(const QString &header, TID_DrawFileFormat &drawing);
  void StartLayersAhead();
  bool TakeLayersAhead();
  static int32_t ReadIntTokens(QByteArrayView &line, bool &failed);
  void ReadAttachedFileSection();
  void ReadOriMarksSection();
  void ReadMaskHolesSection();
  void TakePartTypes();
  void ReadPartTypesSection();
  void ReadPartTypeListSection();
  void ReadTrayCellsSection();
  // The plug-in to load after the job's options name text; loadPath is
  // the one in use.
  QString TakePlugin(QString &text, const QString &loadPath);
  QString LogPathText() const;
  QString SeeLogText();
  void ShowLogFailure();
  void ShowCutNote();

  QString path_;
  const TLineSource &lines_;
  TDataTable &table_;
  QStringList &attached_;
  TJobReadScope scope_;
  qsizetype pos_ = 0; // byte offset of the next line
  QString version_;
  QString cur_; // the current line from the board data on
  bool logged_ = false;
  QSet<QString> refsRead_;            // designators put into the table (emptied first)
  QHash<QString, TPartTypeLine> partTypes_; // designator -> part type, from the file's end
  QString cutSection_;   // the section a cut file stops in
  QString errorNote_;    // the parts section's message, held back for a cut file's
  QStringList keptNames_; // attachments whose text could not be written, held in memory
  QString keptReason_;    // why the first of them could not be written
  QString logFailure_;    // why the read log could not be written (then it is not tried again)
  bool logFailureSaid_ = false;

  // The layers read on a second thread while the parts go into the tables.
  struct TLayersAhead {
    qsizetype AfterHeader = 0; // just past the first layer's header line
    std::array<TID_DrawFileFormat, 6> Drawings;
    std::array<bool, 6> Filled{};
    qsizetype EndPos = 0;
    QString EndLine;
    bool Failed = false;
  };
  std::unique_ptr<TLayersAhead> ahead_;
  std::jthread aheadThread_; // last: joined before the lines and the rest go
};

void TJobReader::Log(const QString &text) {
  const bool first = !logged_;
  logged_ = true;
  if (!logFailure_.isEmpty())
    return;
  // A log that cannot be written (a read-only base folder) costs the user
  // the notes, never the job: the read goes on and says so once.
  try {
    if (first) {
      AppendToLog(InBomLogPath(),
                  QStringLiteral("Loading: ") + path_ + QStringLiteral("   ") +
                      QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat),
                  false);
      AppendToLog(InBomLogPath(), QString(), false);
    }
    AppendToLog(InBomLogPath(), CutForLog(text), false);
  } catch (const std::exception &e) {
    logFailure_ = QString::fromUtf8(e.what());
  }
}

void TJobReader::LogAbove(const QString &line, const QString &note) {
  Log(line);
  Log(note);
  Log(QString());
}

void TJobReader::CutToField(QString &value, int width, const char *field, const QString &line) {
  if (width <= 0 || value.size() <= width)
    return;
  value.truncate(width);
  LogAbove(line, QStringLiteral("*** %1 Longer than %2 Characters in above Line.  Cut to: ")
                         .arg(QLatin1String(field))
                         .arg(width) +
                     value);
}

// The next part line of the section, unscrambled; false at the section's
// end. Short lines are passed over.
bool TJobReader::NextBomLine(const TBomLayout &layout, uint16_t &key, QString &plain) {
  while (!Eof()) {
    const QString stored = ReadLine();
    // A scrambled line that began with "*" is stored with the "*" doubled.
    if (stored.startsWith(u'*') && !(layout.Scrambled && stored.startsWith(QStringLiteral("**"))))
      return false;
    if (stored.size() <= 20)
      continue;
    plain = stored;
    if (layout.Scrambled) {
      plain = DecodeBomLine(stored, key);
      if (layout.Stepped)
        key = uint16_t(key + JobLineKeyStep);
    }
    return true;
  }
  return false;
}

// What the parts database copy (nullptr when there is none) knows of the
// part number: the decal of files older than the decal field, the
// description, or the number that replaced an old one (logged). True when
// the number was replaced.
bool TJobReader::TakeFromPartsDatabase(TBomPart &part, const QString &plain,
                                       const TBomLayout &layout, TDataTable *mrp) {
  const bool haveMrp = mrp != nullptr;
  const bool inMrp = haveMrp && mrp->Locate(QStringLiteral("PartNum"), {part.PartNum});
  // Files older than the decal field take it from the parts database or
  // the package; a newer file with an empty decal has none.
  if (!layout.HasDecal) {
    part.Decal = inMrp ? Str(*mrp, "Package") : part.Package;
    if (part.Decal.isEmpty())
      part.Decal = part.Package;
  } else if (part.Decal.isEmpty()) {
    part.Decal = QStringLiteral("UNASSIGNED");
  }
  if (inMrp) {
    part.Desc = Str(*mrp, "Desc");
  } else if (haveMrp && mrp->Locate(QStringLiteral("OldPartNum"), {part.PartNum})) {
    part.PartNum = Str(*mrp, "PartNum");
    LogAbove(plain, QStringLiteral("*** Changed PartNum in above Line.  Changed to: ") + part.PartNum);
    return true;
  }
  return false;
}

// A later line of a designator already read wins: the earlier row goes,
// and the log says so.
void TJobReader::DropEarlierDuplicate(const QString &refStr, const QString &plain) {
  if (refsRead_.contains(refStr) && table_.Locate(QStringLiteral("RefStr"), {refStr})) {
    LogAbove(plain,
             QStringLiteral("*** Duplicate RefDes in above Line. ") + refStr + QStringLiteral("  ***"));
    table_.Delete();
  }
  refsRead_.insert(refStr);
}

void TJobReader::ReadBomSection() {
  // A log that cannot be removed (its folder read-only) is emptied instead,
  // so that it never holds an earlier read's notes under this one's header.
  if (!QFile::remove(InBomLogPath()) && QFile::exists(InBomLogPath())) // removal: read-logs
    QFile::resize(InBomLogPath(), 0);                                 // removal: read-logs
  Top();
  const bool oldest = version_ == QStringLiteral("0.0");
  if (!oldest) {
    while (!Eof() && !ReadLine().startsWith(QStringLiteral("*BOM"))) {
    }
  }
  const TBomLayout layout(version_);
  TDataTable *mrp = TW_Data ? TW_Data->MRPTable : nullptr;
  if (mrp &&
      !(mrp->Active() && mrp->FieldIndex(QStringLiteral("OldPartNum")) >= 0 && !mrp->IsEmpty()))
    mrp = nullptr;
  uint16_t key = JobLineKeyStart;
  TBomCarry carry;
  bool changedPN = false;
  TBomFields f(table_);
  const int partNumWidth = table_.Column(f.PartNum).Size;
  const int partTypeWidth = table_.Column(f.PartType).Size;
  const int refStrWidth = table_.Column(f.RefStr).Size;
  // Every other text the table would cut is cut here, where the log says so.
  const struct {
    QString TBomPart::*Value;
    const char *Field;
    int Width;
  } cutFields[] = {
      {&TBomPart::SCHValue, "SCH_Value", table_.Column(f.SCH_Value).Size},
      {&TBomPart::BOMValue, "BOM_Value", table_.Column(f.BOM_Value).Size},
      {&TBomPart::Package, "Package", table_.Column(f.Package).Size},
      {&TBomPart::Decal, "PCBDecal", table_.Column(f.PCBDecal).Size},
      {&TBomPart::Desc, "Desc", table_.Column(f.Desc).Size},
      {&TBomPart::Side, "Side", table_.Column(f.Side).Size},
      {&TBomPart::Placed, "Placed", table_.Column(f.Placed).Size},
  };

  TControlsHold hold(table_);
  QString plain;
  int badRefs = 0;
  while (NextBomLine(layout, key, plain)) {
    TBomPart part = TakeBomFields(plain, layout, carry);
    ApplyBomDefaults(part);
    carry.SMT = part.SMT;
    carry.Placed = part.Placed;
    if (TakeFromPartsDatabase(part, plain, layout, mrp))
      changedPN = true;
    CleanBomDesc(part);

    const QString refType = RefDesPrefix(part.RefStr);
    if (!IsShortName(refType)) {
      // Logged, not shown one by one: a damaged file can hold thousands.
      LogAbove(plain, QStringLiteral("*** Deleting Part. Bad Reference Designator: ") + part.RefStr);
      ++badRefs;
      continue;
    }
    // A designator is the table's key: one longer than the field is never
    // cut (two could become one), so the line is left out and logged.
    if (refStrWidth > 0 && part.RefStr.size() > refStrWidth) {
      LogAbove(plain,
               QStringLiteral("*** Reference Designator Longer than %1 Characters in above Line.  "
                              "Line Ignored.")
                   .arg(refStrWidth));
      ++LastJobRead.DroppedParts;
      continue;
    }
    DropEarlierDuplicate(part.RefStr, plain);
    if (JobFileHooks.PackRenameBOM)
      JobFileHooks.PackRenameBOM(part.Package);
    CutToField(part.PartNum, partNumWidth, "PartNum", plain);
    const QString wholeDecal = part.Decal;
    for (const auto &cut : cutFields)
      CutToField(part.*cut.Value, cut.Width, cut.Field, plain);
    NoteCutDecal(part.Decal, wholeDecal);
    const TPartTypeLine typeLine = partTypes_.value(UpperCaseAscii(part.RefStr));
    QString partType = typeLine.PartType;
    CutToField(partType, partTypeWidth, "PartType", typeLine.Line);
    InsertBomRow(f, part, refType, partType);
  }
  hold.Commit();
  LastJobRead.DroppedParts += badRefs;

  if (!cutSection_.isEmpty()) {
    LastJobRead.PartsCut = Eof();
    Log(QStringLiteral("*** File Ends Early in Section ") + cutSection_ +
        QStringLiteral(". The sections after it are missing."));
  }
  if (logged_) {
    if (badRefs > 0) {
      QApplication::beep();
      errorNote_ = QStringLiteral("Deleting %1 Part(s). Bad Reference Designators.\n").arg(badRefs);
    }
    errorNote_ += QStringLiteral("Errors in .QZV file. ") + SeeLogText();
    if (cutSection_.isEmpty())
      ShowMessage(errorNote_);
  } else {
    Log(QStringLiteral("No Errors Detected."));
  }
  if (changedPN)
    ShowMessage(QStringLiteral("Changed Part Numbers in .QZV file. ") + SeeLogText());
}

QString TJobReader::LogPathText() const {
  return QDir::toNativeSeparators(InBomLogPath());
}

QString TJobReader::SeeLogText() {
  if (logFailure_.isEmpty())
    return QStringLiteral("See ") + LogPathText() + u'.';
  logFailureSaid_ = true;
  return ReadLogFailureText(logFailure_);
}

// Said once a run when nothing else of the read said it: a read-only base
// folder is known from the start, and every job read there would repeat it.
void TJobReader::ShowLogFailure() {
  if (!logFailure_.isEmpty() && !logFailureSaid_)
    ShowOwnFileFailure(InBomLogPath(), ReadLogFailureText(logFailure_), TMsgDlgType::mtCustom,
                       &ReadLogFailureShown);
}

// One message for a cut file: where it stops and what was read from it.
void TJobReader::ShowCutNote() {
  if (cutSection_.isEmpty())
    return;
  QString read = QStringLiteral("%1 Part(s)").arg(table_.RecordCount());
  if (scope_ == TJobReadScope::WholeJob) {
    const int decals = TW_Data && TW_Data->LocalDecals->Active() ? TW_Data->LocalDecals->RecordCount() : 0;
    read += QStringLiteral(", %1 Package Record(s), %2 Attached File(s)")
                .arg(decals)
                .arg(attached_.size());
  }
  Log(QStringLiteral("Read: ") + read + u'.');
  QApplication::beep();
  ShowMessage(QStringLiteral("File Ends Early in Section ") + cutSection_ +
              QStringLiteral(". Read: ") + read + QStringLiteral(".\n") + errorNote_);
}

void TJobReader::ReadDecalsSection() {
  if (version_ == QStringLiteral("0.0") || !TW_Data)
    return;
  TDataTable &local = *TW_Data->LocalDecals;
  Top();
  while (!Eof() && !ReadLine().startsWith(QStringLiteral("*DECAL"))) {
  }
  bool badRecord = false; // replaced, or left out
  const int nameWidth = local.FieldByName(QStringLiteral("PackageName")).Size();
  while (!Eof()) {
    QString line = ReadLine();
    if (line.startsWith(u'*'))
      break;
    if (line.size() <= 20)
      continue;
    const QString head = line;
    const QString name = UpperCaseAscii(NextField(line));
    std::array<int32_t, 7> n{};
    bool bad = false;
    for (int32_t &v : n)
      NextIntField(line, v, bad);
    const QString body = ReadLine();
    const QString pins = ReadLine();
    ReadLine(); // the pin positions are not kept
    // The name is the key: a longer one is never cut (two could become one).
    if (nameWidth > 0 && name.size() > nameWidth) {
      LogAbove(head, QStringLiteral("*** Package Name Longer than %1 Characters in above Line.  "
                                    "Record Ignored.")
                         .arg(nameWidth));
      badRecord = true;
      continue;
    }
    if (local.Locate(QStringLiteral("PackageName"), {name}, true)) {
      local.Delete();
      badRecord = true;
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
  if (badRecord && !CsvBatchMode)
    ShowMessage(QStringLiteral("Bad .QZV Data Detected While Reading Decals"));
}

void TJobReader::ReadBoardPointLine(bool &set, TPoint &p) {
  set = false;
  p = TPoint{};
  if (Eof())
    return;
  QString line = ReadLine();
  if (UpperCaseAscii(NextField(line)) != QStringLiteral("TRUE"))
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
  // A text that starts with "*" or a double quote is written quoted.
  if (line.size() >= 2 && line.startsWith(u'"') && line.endsWith(u'"')) {
    QString rest = line;
    text = NextField(rest);
    if (rest.isEmpty())
      return true;
  }
  text = line.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0 ? QString() : line;
  return true;
}

QString TJobReader::TakePlugin(QString &text, const QString &loadPath) {
  // A job that names no plug-in ("None") keeps the configured one, which the
  // options then show; otherwise reading it would lose the setting for good.
  if (text.isEmpty()) {
    text = loadPath;
    return loadPath;
  }
  if (PluginPathAllowed(text))
    return text;
  // A job made on another base folder names the plug-in in that folder's
  // IntfTools: the one of that name in this base folder's is meant.
  if (const QString here = PluginOfAnotherBaseFolder(text); !here.isEmpty())
    return here;
  const QString message = QStringLiteral("The job names a plug-in outside the IntfTools folder: ") +
                          text +
                          QStringLiteral("\nIt is not loaded; the configured plug-in is used: ") +
                          (loadPath.isEmpty() ? QStringLiteral("(none)") : loadPath);
  MessageDlg(message, TMsgDlgType::mtWarning);
  return loadPath;
}

void TJobReader::ReadBoardSection() {
  Top();
  cur_.clear();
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
      if (bad) {
        OutlineCount = 0;
        OutlineMinX = OutlineMinY = ID_EmptyMin;
        OutlineMaxX = OutlineMaxY = ID_EmptyMax;
      }
    }
  }

  // Defaults of a job.
  TJobFileOptions o;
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
  for (QString TJobFileOptions::*name : BoardFileNames)
    if (ok)
      ok = ReadBoardEditLine(o.*name);

  if (ok) {
    cur_ = ReadLine();
    QString line = cur_;
    const QString first = UpperCaseAscii(NextField(line));
    if (first.isEmpty()) {
      SetCurrentOptions(o);
      return;
    }
    if (first.startsWith(u'T')) {
      const QString xs = NextField(line);
      const QString ys = NextField(line);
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
    NextField(line);
    o.ForceCWTop = UpperCaseAscii(NextField(line)) == QStringLiteral("T");
    o.ForceCWBot = UpperCaseAscii(NextField(line)) == QStringLiteral("T");
    o.IgnoreStatusErrors = UpperCaseAscii(NextField(line)) == QStringLiteral("T") && IgnoreAbsentParts;

    for (QString *text :
         {&o.PartNumAttributes, &o.RS274D_Mode, &o.ValueAttributes, &o.DescAttributes})
      if (ok)
        ok = ReadBoardEditLine(*text);
    if (ok && (ok = ReadBoardEditLine(o.InputProc)))
      IPL_FileName = TakePlugin(o.InputProc, IPL_FileName);
    if (ok)
      ok = ReadBoardEditLine(o.AlignFileName);
    // The output-netlist command keeps the path of the settings.
    if (ok)
      ok = ReadBoardEditLine(o.ONL_Proc);
    QString columns;
    if (ok && (ok = ReadBoardTextLine(columns))) {
      if (!columns.startsWith(u'|'))
        columns = QStringLiteral("|") + QuoteStr(columns) + QStringLiteral("  \"\"");
      ParseCsvColumnsLine(columns);
    }
    if (ok && (ok = ReadBoardEditLine(o.XYRS_Proc)))
      XYRS_FileName = TakePlugin(o.XYRS_Proc, XYRS_FileName);
  }

  if (ok) {
    cur_ = ReadLine();
    if (cur_.size() > 11 && !cur_.startsWith(u'*')) {
      QString line = cur_;
      if (UpperCaseAscii(NextField(line)) == QStringLiteral("USERJOBNAME")) {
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

// True when the section gave the drawing new contents (it was started anew).
bool TJobReader::ReadLayerSection(const QString &header, TID_DrawFileFormat &drawing) {
  bool filled = false;
  bool inSection = false;
  bool failed = false;
  // The current line as a view; cur_ takes it back at the end.
  const QByteArray start = cur_.toUtf8();
  const QByteArray head = header.toUtf8();
  QByteArrayView cur = start;
  while (!failed) {
    if (!inSection) {
      if (cur.startsWith('*')) {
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
    if (cur.size() <= 5) {
      if (Eof())
        break;
      cur = ReadView();
      continue;
    }
    InitDrawFile(drawing);
    filled = true;
    drawing.XMin = ReadIntTokens(cur, failed);
    drawing.YMin = ReadIntTokens(cur, failed);
    drawing.XMax = ReadIntTokens(cur, failed);
    drawing.YMax = ReadIntTokens(cur, failed);
    cur = ReadView();
    drawing.Color = ReadIntTokens(cur, failed);
    const int32_t count = ReadIntTokens(cur, failed);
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
      drawing.Shapes.reserve(size_t(drawing.AllocatedCount));
      AdviseLargePages(drawing.Shapes.data(), drawing.Shapes.capacity() * sizeof(TID_DrawRecord));
      drawing.Shapes.resize(size_t(drawing.AllocatedCount));
    }
    int32_t kept = 0;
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
  cur_ = QString::fromUtf8(cur);
  CalcFileExtent(drawing);
  BuildClipArray(drawing);
  return filled;
}

// The layers are most of a large job file after its parts, and reading them
// needs nothing the parts, decals and board sections set. So they are read
// on a second thread into drawings of their own, from the line where the
// first layer's header first stands, while this thread fills the tables.
// When the sections before end past that line, the guess was wrong: it is
// dropped and the layers are read in order as before.
void TJobReader::StartLayersAhead() {
  if (!JobLayersReadAhead || version_ == QStringLiteral("0.0")) // such files end their layers at once
    return;
  const qsizetype header = lines_.FindLine(JobLayers()[0].Header.toUtf8(), lines_.Begin());
  if (header < 0)
    return;
  ahead_ = std::make_unique<TLayersAhead>();
  ahead_->AfterHeader = header;
  lines_.Next(ahead_->AfterHeader);
  aheadThread_ = std::jthread([this, header] {
    TLayersAhead &a = *ahead_;
    try {
      TJobReader reader(path_, lines_, table_, attached_, scope_);
      reader.version_ = version_;
      reader.pos_ = header;
      reader.cur_ = reader.ReadLine();
      for (size_t k = 0; k < a.Drawings.size(); ++k)
        a.Filled[k] = reader.ReadLayerSection(JobLayers()[k].Header, a.Drawings[k]);
      a.EndPos = reader.pos_;
      a.EndLine = reader.cur_;
    } catch (...) {
      a.Failed = true; // read again in order, which meets the same fault
    }
  });
}

// Takes the layers read ahead when they start where reading in order would
// find them; false leaves the layers to be read in order.
bool TJobReader::TakeLayersAhead() {
  if (!ahead_)
    return false;
  aheadThread_.join();
  const std::unique_ptr<TLayersAhead> a = std::move(ahead_);
  // The current line ends at pos_; the header's line must not lie before it.
  if (a->Failed || pos_ > a->AfterHeader)
    return false;
  for (size_t k = 0; k < a->Drawings.size(); ++k) {
    TID_DrawFileFormat &drawing = JobLayers()[k].Drawing;
    if (a->Filled[k]) {
      std::swap(drawing, a->Drawings[k]);
    } else {
      CalcFileExtent(drawing); // as a section without shapes leaves it
      BuildClipArray(drawing);
    }
  }
  pos_ = a->EndPos;
  cur_ = a->EndLine;
  return true;
}

void TJobReader::ReadAttachedFileSection() {
  QString header = cur_;
  NextField(header);
  // The name comes from the file: keep only a plain file name, so that no
  // job can make the program write or open outside the attachments folder.
  QString rest = header;
  const QString name = NextField(rest);
  const QString plain = PlainAttachmentName(name);
  if (plain != name)
    header = QuoteStr(plain) + QStringLiteral("  ") + QuoteStr(NextField(rest));
  const int n = int(attached_.size());
  attached_ << header;
  // The text goes to its file line by line as it is read: an attachment of
  // any size costs no more memory than the job file's mapping. A text of the
  // job read before is removed first: replacing a file in place makes the
  // file system write it out at once, and a job with thousands of
  // attachments must open in one pass. The text is a scratch copy of the job
  // (the job file is the lasting one), so it is not forced to the disk.
  // Without a scratch folder (the temporary folder is full or closed) the
  // text is held in memory as below.
  QString path, noFolder;
  try {
    path = AttachedFileTextPath(n);
  } catch (const EInOutError &e) {
    noFolder = QString::fromStdString(e.what());
  }
  if (!path.isEmpty())
    QFile::remove(path); // removal: attachment-texts
  TCheckedFile out(path, TWriteSync::Scratch);
  bool written = !path.isEmpty() && out.open(QIODevice::WriteOnly);
  const qsizetype start = pos_;
  qsizetype end = pos_;
  while (!Eof()) {
    const QByteArrayView line = ReadView();
    if (line.startsWith('*')) {
      cur_ = QString::fromUtf8(line);
      break;
    }
    end = pos_;
    if (written)
      written = out.write(line.data(), line.size()) == line.size() && out.write("\r\n", 2) == 2;
    if (Eof())
      cur_ = QString::fromUtf8(line);
  }
  if (written)
    written = out.Commit();
  if (written)
    NoteWorkingFile(path);
  if (AttachedFileKeptTexts.size() < size_t(n + 1))
    AttachedFileKeptTexts.resize(size_t(n + 1));
  AttachedFileKeptTexts[size_t(n)].reset();
  if (!written) {
    // The Data folder cannot take it (read-only): the text is held in
    // memory, where viewing and saving the job find it.
    QByteArray text;
    for (qsizetype at = start; at < end;) {
      text += lines_.Next(at);
      text += "\r\n";
    }
    AttachedFileKeptTexts[size_t(n)] = text;
    if (keptReason_.isEmpty())
      keptReason_ = path.isEmpty() ? noFolder : out.Reason();
    keptNames_ << AttachmentName(attached_, n);
  }
  if (AttachedFileTimes.size() < size_t(n + 1))
    AttachedFileTimes.resize(size_t(n + 1));
}

void TJobReader::ReadOriMarksSection() {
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
  while ((at = lines_.FindLine("*PARTTYPES*", at)) >= 0) {
    lines_.Next(at);
    while (!lines_.AtEnd(at)) {
      const QString whole = QString::fromUtf8(lines_.Next(at));
      if (whole.isEmpty() || whole.startsWith(u'*'))
        break;
      QString line = whole;
      const QString refStr = NextField(line);
      const QString partType = NextField(line);
      // Designators are stored upper-cased; a line written before that
      // (a netlist's "Rh1") still finds its part.
      if (!refStr.isEmpty() && !partType.isEmpty())
        partTypes_.insert(UpperCaseAscii(refStr), {partType, whole});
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
  if (!map.isEmpty() && JobFileHooks.ApplyRefDesMap)
    JobFileHooks.ApplyRefDesMap(map);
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
    if (cell.CellCode.size() == 2 && !cell.PartNum.isEmpty())
      TrayLabelList.push_back(cell);
  }
}

bool TJobReader::Read() {
  version_ = FindVersion(lines_, pos_);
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
  cutSection_ = CutJobSection(lines_, version_);
  LastJobRead.CutSection = cutSection_;
  TakePartTypes();
  if (scope_ == TJobReadScope::PartsOnly) {
    ReadBomSection();
    ShowCutNote();
    ShowLogFailure();
    return true;
  }
  JobFileName = path_; // job-state: read
  StartLayersAhead();
  ReadBomSection();
  ReadDecalsSection();
  ReadBoardSection();

  while (!(cur_.size() >= 3 && cur_.startsWith(u'*')) && !Eof())
    cur_ = ReadLine();
  if (!TakeLayersAhead())
    for (const TJobLayer &layer : JobLayers())
      ReadLayerSection(layer.Header, layer.Drawing);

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
  ShowCutNote();
  if (!keptNames_.isEmpty())
    ShowMessage(QStringLiteral("Attached Files Not Written to the Working Folder, Held in Memory: ") +
                keptReason_ + QStringLiteral("\n\r") + keptNames_.join(QStringLiteral(", ")));
  ShowLogFailure();
  return true;
}

} // namespace

bool JobLayersReadAhead = true;

QString ReadJobVersion(const QStringList &lines) {
  qsizetype pos = 0;
  return FindVersion(TLineSource(lines.join(u'\n').toUtf8()), pos);
}

TJobReadResult LastJobRead;
QString ReadLogFailureShown;

namespace {

// The file's bytes: where it lies in the page cache when it can be mapped
// (the mapping lasts as long as the file stays open), else copied.
QByteArray JobFileBytes(QFile &file) {
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError(("Cannot open " + file.fileName() + ": " + file.errorString()).toStdString());
  const qint64 size = file.size();
  const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
  return mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size))
                : file.readAll();
}

// A file of another kind is refused by its kind's name, whatever its lines
// look like; then a file that cannot be a job as "Bad or Empty".
bool RefuseBadJobText(const QString &path, const QByteArray &raw, const TLineSource &lines) {
  const TFileKind kind = SniffBytesKind(raw);
  const bool foreign = kind != TFileKind::JobFile && kind != TFileKind::Text;
  if (!foreign && !IsBadJobText(raw, lines))
    return false;
  LastJobRead.Refused = true;
  QApplication::beep();
  ShowMessage(foreign ? ForeignFileText(QDir::toNativeSeparators(path), kind,
                                        QStringLiteral("Job File"))
                      : QStringLiteral("Bad or Empty File Detected."));
  return true;
}

// A job with a line longer than any a job holds is refused before it is
// read, naming the line and its section.
bool RefuseLongJobLine(const QString &path, const QByteArray &raw) {
  const TLongLine found = FindLongLine(raw, TextLineLimit);
  if (found.Number == 0)
    return false;
  LastJobRead.Refused = true;
  QApplication::beep();
  ShowMessage(QStringLiteral("Line %1 Larger Than %2 MB, File Not Read: ")
                  .arg(found.Number)
                  .arg(TextLineLimit >> 20) +
              path +
              (found.Section.isEmpty() ? QString()
                                       : QStringLiteral("\n\rIn Section: ") + found.Section));
  return true;
}

} // namespace

bool RefuseBadJobFile(const QString &path) {
  LastJobRead = {};
  QFile file(path);
  const QByteArray raw = JobFileBytes(file);
  return RefuseLongJobLine(path, raw) || RefuseBadJobText(path, raw, TLineSource(raw));
}

bool ReadJobFile(const QString &path, TDataTable &table, QStringList &attachedList,
                 TJobReadScope scope) {
  LastJobRead = {};
  QFile file(path);
  const QByteArray raw = JobFileBytes(file);
  // A file that is no job leaves the table and the job as they are.
  if (RefuseLongJobLine(path, raw))
    return false;
  const TLineSource lines(raw);
  if (RefuseBadJobText(path, raw, lines))
    return false;
  const bool whole = scope == TJobReadScope::WholeJob;
  table.EmptyTable();
  if (whole && TW_Data && TW_Data->LocalDecals->Active())
    TW_Data->LocalDecals->EmptyTable();
  if (whole) {
    // What was kept of each entry belongs to the entries being replaced.
    attachedList.clear();
    AttachedFileKeptTexts.clear(); // job-state: read
    AttachedFileTimes.clear();     // job-state: read
    AttachedFileCopies.clear();    // job-state: read
  }
  TJobReader reader(path, lines, table, attachedList, scope);
  return reader.Read();
}
