#include "AOT.h"

#include "Checked.h"
#include "GlobalData.h"
#include "Messages.h"
#include "OptionData.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilGeometry.h"
#include "UtilText.h"

#include <QDir>
#include <QFileInfo>

TAOTHooks AOTHooks;

namespace {

const QString Unassigned = QStringLiteral("UNASSIGNED");

// A table searched by its primary key, the decal name.
TDataTable &ByDecalName(TDataTable *table) {
  if (table->IndexName() != QLatin1String("Primary"))
    table->SetIndexName(QStringLiteral("Primary"));
  return *table;
}

TDataTable &Aligns() {
  return ByDecalName(TW_Data->AlignTable);
}
TDataTable &DecalMap() {
  return ByDecalName(TW_Data->UDMTable);
}

// True when the key fits the table's DecalName field whole. A cut key would
// never be found again, so a longer one is refused with a message instead.
bool KeyFits(TDataTable &t, const QString &key, const QString &what) {
  const int width = t.FieldByName(QStringLiteral("DecalName")).Size();
  if (width <= 0 || key.size() <= width)
    return true;
  ShowMessage(QStringLiteral("%1 Not Saved. Name Longer Than %2 Characters: ").arg(what).arg(width) + key);
  return false;
}

// Puts the table into editing the row of the key, appending it when new.
void EditOrAppend(TDataTable &t, const QString &key) {
  if (t.FindKey({key}))
    t.Edit();
  else {
    t.Append();
    t.FieldByName(QStringLiteral("DecalName")).SetAsString(key);
  }
}

// The first field of a line, upper-cased, and whether it is the only one.
QString FirstField(const QString &line, bool *only = nullptr) {
  QString rest = line;
  const QString first = UpperCaseAscii(NextField(rest));
  if (only)
    *only = TrimBlanks(rest).isEmpty();
  return first;
}

// The lines between a line that holds only the marker and the next "*END*".
QStringList SectionLines(const QStringList &lines, const QString &marker) {
  QStringList result;
  bool inside = false;
  for (const QString &line : lines) {
    bool only = false;
    const QString first = FirstField(line, &only);
    if (!inside) {
      inside = only && first == marker;
      continue;
    }
    if (first == QLatin1String("*END*"))
      break;
    result << line;
  }
  return result;
}

// A key as one field: quoted when it holds a blank or a quote, is empty, or
// starts with a comma (which reading passes over as a separator).
QString KeyField(const QString &key) {
  if (key.isEmpty() || key.contains(u' ') || key.contains(u'"') || key.startsWith(u','))
    return QuoteStr(key);
  return key;
}

// (x, y) turned about the origin by whole degrees.
void Turn(int32_t degrees, int32_t x, int32_t y, int32_t &rx, int32_t &ry) {
  RotateAbout(CheckedMul(degrees, 1000), 0, 0, x, y, rx, ry);
}

// Steps 2 and 3 of storing an alignment: the move taken into the part's frame.
void PartFrameOffset(int32_t DX, int32_t DY, int32_t Rot, int32_t DRot, const QString &Side,
                     int32_t &ox, int32_t &oy) {
  if (Side.startsWith(u'B'))
    DX = CheckedSub(0, DX);
  Turn(CheckedSub(0, CheckedSub(Rot, DRot)), DX, DY, ox, oy);
}

// Reads the job's alignment file when none is loaded. False ends the
// operation: the file is missing and the user has just been told so.
bool GetAOTFile() {
  if (!AOTEnabled)
    return true;
  if (!AOTLoaded)
    LoadAOTFile(JobAlignFileName());
  if (AOTLoaded)
    return true;
  if (AOTMissingShown)
    return true;
  ShowMessage(QStringLiteral("Error: .AOT File : ") + JobAlignFileName() +
              QStringLiteral(" Not Found"));
  AOTMissingShown = true;
  return false;
}

// A name in the AOT folder (the folder of DefaultAOT) with the extension ".AOT".
QString AOTFolderPath(const QString &name) {
  const QString fileName = QFileInfo(name).fileName();
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString folder = QFileInfo(DefaultAOT).path();
  return AddBackslash(folder) + (dot >= 0 ? fileName.left(dot) : fileName) + QStringLiteral(".AOT");
}

// The file SaveAOTFile writes; derived tells that the program made the name
// up, so the user should hear about it.
QString SaveTarget(bool &derived) {
  derived = false;
  QString target = AOTLoaded ? AOTFileName : JobAlignFileName();
  if (!AOTLoaded && !(IsExistingFile(target) && IsAlignmentFile(target))) {
    if (QFileInfo(target).fileName().isEmpty())
      return DefaultAOT;
    derived = true;
    return AOTFolderPath(target);
  }
  const QString written = AOTFileWritten(target);
  derived = written != target;
  return written;
}

// Lines of an alignment file: empty, or holding one of its sections.
bool AlignmentContent(const QStringList &lines) {
  bool empty = true;
  for (const QString &line : lines) {
    bool only = false;
    const QString first = FirstField(line, &only);
    if (only && (first == QLatin1String("*ALIGN*") || first == QLatin1String("*UDM*")))
      return true;
    empty = empty && first.isEmpty();
  }
  return empty;
}

QStringList AOTLines() {
  QStringList lines{QStringLiteral("VERSION  1.0"), QStringLiteral("*ALIGN*")};
  TDataTable &a = Aligns();
  for (a.First(); !a.Eof(); a.Next()) {
    QString line = KeyField(a.FieldByName(QStringLiteral("DecalName")).AsString());
    line = line.leftJustified(40) + u' ';
    for (const char *f : {"XOffset", "YOffset", "Rotation"})
      line +=
          QString::number(a.FieldByName(QLatin1String(f)).AsInteger()).rightJustified(10) + u' ';
    lines << line;
  }
  lines << QStringLiteral("*END*") << QStringLiteral("*UDM*");
  TDataTable &u = DecalMap();
  for (u.First(); !u.Eof(); u.Next())
    lines << QuoteStr(u.FieldByName(QStringLiteral("DecalName")).AsString()) +
                 QStringLiteral("   ") +
                 QuoteStr(u.FieldByName(QStringLiteral("Package")).AsString());
  lines << QStringLiteral("*END*");
  return lines;
}

void ForgetAOTFile() {
  AOTModified = false;
  AOTFileName.clear();
  AOTLoaded = false;
  AOTMissingShown = false;
}

// SaveAOTFile; false when the file could not be written or the user kept
// the file there (the state is kept). mergeFile reads the target's rows in
// first (rows held win); replaceAsked: the caller asked about the file.
bool WriteAOT(bool announce, bool mergeFile = true, bool replaceAsked = false) {
  if (AOTModified) {
    bool derived = false;
    const QString target = SaveTarget(derived);
    if (derived && announce && !AutoAOT)
      ShowMessage(QStringLiteral("Saving AOT to: ") + target);
    // Silent saves too: a file of the user's under the made-up name stays
    // unless the user gives it up.
    if (!replaceAsked && HoldsOtherThanAlignments(target) && !AskReplaceOtherFile(target))
      return false;
    try {
      // A file put in place of the loaded one (another kind of file is never
      // overwritten) still keeps its own rows.
      if (IsExistingFile(target) && (mergeFile || derived))
        LoadAOTFile(target);
      QDir().mkpath(QFileInfo(target).path());
      WriteTextLines(target, AOTLines());
    } catch (const std::exception &e) {
      ShowException(e);
      return false;
    }
  }
  ForgetAOTFile();
  return true;
}

} // namespace

QString JobAlignFileName() {
  const QString name = AOTHooks.AlignFileName ? AOTHooks.AlignFileName() : JobOptions.AlignFileName;
  return MapStoredPath(TrimBlanks(name));
}

QString AlignmentKey(const QString &decal, const QString &package) {
  return (decal.isEmpty() ? Unassigned : decal) + u'@' + (package.isEmpty() ? Unassigned : package);
}

int32_t NormalizeDegrees(int32_t degrees) {
  const int32_t r = degrees % 360;
  return r < 0 ? r + 360 : r;
}

bool IsAlignmentFile(const QString &fileName) {
  if (QFileInfo(fileName).suffix().compare(QLatin1String("aot"), Qt::CaseInsensitive) == 0)
    return true;
  QStringList lines;
  try {
    lines = ReadTextLines(fileName);
  } catch (const std::exception &) {
    return false;
  }
  return AlignmentContent(lines);
}

bool HoldsOtherThanAlignments(const QString &fileName) {
  if (!IsExistingFile(fileName))
    return false;
  try {
    return !AlignmentContent(ReadTextLines(fileName));
  } catch (const std::exception &) {
    return true; // no text: certainly the user's
  }
}

QString AOTFileWritten(const QString &named) {
  // Another kind of file under that name is never overwritten.
  if (IsExistingFile(named) && !IsAlignmentFile(named))
    return AOTFolderPath(named);
  return named;
}

bool AskReplaceOtherFile(const QString &fileName) {
  return MessageDlg(QStringLiteral("Replace ") + fileName +
                        QStringLiteral("? It is No AOT File (it holds no *ALIGN* or *UDM* "
                                       "section): its contents would be lost."),
                    TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
}

bool HoldsAlignmentSection(const QString &fileName) {
  QStringList lines;
  try {
    lines = ReadTextLines(fileName);
  } catch (const std::exception &) {
    return false;
  }
  for (const QString &line : lines) {
    bool only = false;
    const QString first = FirstField(line, &only);
    if (only && (first == QLatin1String("*ALIGN*") || first == QLatin1String("*UDM*")))
      return true;
  }
  return false;
}

bool LoadAOTFile(const QString &fileName) {
  if (!IsExistingFile(fileName))
    return AOTLoaded;
  const QStringList lines = ReadTextLines(fileName);
  AOTLoaded = true;

  TDataTable &a = Aligns();
  for (const QString &line : SectionLines(lines, QStringLiteral("*ALIGN*"))) {
    QString rest = line;
    const QString key = NextField(rest);
    int32_t values[3] = {0, 0, 0};
    bool error = false;
    for (int32_t &v : values)
      NextIntField(rest, v, error);
    // A key longer than the field (written by other means) cannot be held
    // whole: it is skipped like any other line that cannot be read.
    const int keyWidth = a.FieldByName(QStringLiteral("DecalName")).Size();
    if (key.isEmpty() || error || (keyWidth > 0 && key.size() > keyWidth) || a.FindKey({key}))
      continue;
    a.Append();
    a.FieldByName(QStringLiteral("DecalName")).SetAsString(key);
    a.FieldByName(QStringLiteral("XOffset")).SetAsInteger(values[0]);
    a.FieldByName(QStringLiteral("YOffset")).SetAsInteger(values[1]);
    a.FieldByName(QStringLiteral("Rotation")).SetAsInteger(values[2]);
    a.Post();
  }

  TDataTable &u = DecalMap();
  for (const QString &line : SectionLines(lines, QStringLiteral("*UDM*"))) {
    QString rest = line;
    const QString decal = NextField(rest);
    const bool hasPackage = !TrimBlanks(rest).isEmpty(); // "" too: saved so
    const QString package = NextField(rest);
    const int decalWidth = u.FieldByName(QStringLiteral("DecalName")).Size();
    if (decal.isEmpty() || !hasPackage || (decalWidth > 0 && decal.size() > decalWidth) ||
        u.FindKey({decal}))
      continue;
    u.Append();
    u.FieldByName(QStringLiteral("DecalName")).SetAsString(decal);
    u.FieldByName(QStringLiteral("Package")).SetAsString(package);
    u.Post();
  }
  AOTFileName = fileName;
  return AOTLoaded;
}

void StartAOTFile(const QString &fileName) {
  AOTLoaded = true;
  AOTFileName = fileName;
}

bool SaveAOTFile() {
  return WriteAOT(true);
}

bool GiveUpUnsavedAlignments(const QString &question) {
  const QString file = AOTLoaded ? AOTFileName : JobAlignFileName();
  if (MessageDlg(QStringLiteral("New Part Alignments Not Saved to AOT File: ") +
                     QDir::toNativeSeparators(file) + QStringLiteral("\n\r") + question,
                 TMsgDlgType::mtWarning, mbYesNo, mbNo) != mrYes)
    return false;
  ForgetAOTFile();
  return true;
}

bool WriteAOTFileAsHeld() {
  AOTModified = true;
  return WriteAOT(false, false, true);
}

void ClearAOT() {
  if (TW_Data)
    for (TDataTable *t : {TW_Data->AlignTable, TW_Data->UDMTable})
      if (t->Active())
        t->EmptyTable();
  ForgetAOTFile();
}

bool SaveChangedAlignments(bool askAlways) {
  if (!AOTModified)
    return true;
  if ((askAlways || !AOTLoaded) && !AutoAOT) {
    bool derived = false;
    const QString target = SaveTarget(derived);
    if (MessageDlg(QStringLiteral("Save New Part Alignments to AOT File: ") + target,
                   TMsgDlgType::mtWarning, mbYesNo, mbYes) != mrYes)
      return true;
  }
  return WriteAOT(false);
}

void FlushAOT() {
  if (!AOTEnabled)
    return;
  if ((AOTLoaded || AOTModified) && !SaveChangedAlignments())
    return; // not written: keep them rather than drop them
  ClearAOT();
}

void SetDecalAlignment(const QString &key, int32_t DX, int32_t DY, int32_t Rot, int32_t DRot,
                       const QString &Side) {
  if (!GetAOTFile())
    return;
  int32_t ox = 0, oy = 0;
  PartFrameOffset(DX, DY, Rot, DRot, Side, ox, oy);
  TDataTable &a = Aligns();
  if (!KeyFits(a, key, QStringLiteral("Alignment")))
    return;
  EditOrAppend(a, key);
  a.FieldByName(QStringLiteral("XOffset")).SetAsInteger(ox);
  a.FieldByName(QStringLiteral("YOffset")).SetAsInteger(oy);
  a.FieldByName(QStringLiteral("Rotation")).SetAsInteger(NormalizeDegrees(DRot));
  a.Post();
  AOTModified = true;
}

bool SameDecalAlignment(const QString &key, int32_t DX, int32_t DY, int32_t DRot, int32_t Rot,
                        const QString &Side) {
  if (!GetAOTFile())
    return false;
  TDataTable &a = Aligns();
  if (!a.FindKey({key}))
    return false;
  int32_t ox = 0, oy = 0;
  PartFrameOffset(DX, DY, Rot, DRot, Side.isEmpty() ? QStringLiteral("T") : Side, ox, oy);
  return a.FieldByName(QStringLiteral("Rotation")).AsInteger() == NormalizeDegrees(DRot) &&
         a.FieldByName(QStringLiteral("XOffset")).AsInteger() == ox &&
         a.FieldByName(QStringLiteral("YOffset")).AsInteger() == oy;
}

void ApplyDecalAlignment(const QString &key, int32_t &X, int32_t &Y, int32_t &Rot,
                         const QString &Side) {
  if (!GetAOTFile())
    return;
  TDataTable &a = Aligns();
  if (!a.FindKey({key}))
    return;
  const int32_t before = NormalizeDegrees(Rot);
  const int32_t newRot =
      NormalizeDegrees(CheckedAdd(Rot, a.FieldByName(QStringLiteral("Rotation")).AsInteger()));
  int32_t ox = 0, oy = 0;
  Turn(before, a.FieldByName(QStringLiteral("XOffset")).AsInteger(),
       a.FieldByName(QStringLiteral("YOffset")).AsInteger(), ox, oy);
  if (Side.startsWith(u'B'))
    ox = CheckedSub(0, ox);
  X = CheckedAdd(X, ox);
  Y = CheckedAdd(Y, oy);
  Rot = newRot;
}

bool SetUserDecalMap(const QString &decal, const QString &package) {
  if (!AOTLoaded)
    LoadAOTFile(JobAlignFileName());
  if (!AOTLoaded) {
    ShowMessage(QStringLiteral("Error on Open of AOT File : ") + JobAlignFileName() +
                QStringLiteral("  Aborting."));
    return false;
  }
  TDataTable &u = DecalMap();
  if (!KeyFits(u, decal, QStringLiteral("Decal Map")))
    return false;
  EditOrAppend(u, decal);
  u.FieldByName(QStringLiteral("Package")).SetAsString(package);
  u.Post();
  AOTModified = true;
  return true;
}
