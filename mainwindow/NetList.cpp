#include "NetList.h"

#include "AOT.h"
#include "DataLayer.h"
#include "FileKind.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "ImportParts.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "MenuActions.h"
#include "Messages.h"
#include "OptionData.h"
#include "ReadGerbers.h"
#include "ReNumber.h"
#include "TW_Data.h"
#include "UnsavedJob.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QAction>
#include <QFileInfo>
#include <QSet>

TNetListHooks NetListHooks;
QString LastNetlistFileName;

namespace {

constexpr int MaxSchValue = 34;
constexpr int MaxDecal = 24;

void SetStr(TDataTable &t, const char *field, const QString &value) {
  t.FieldByName(QString::fromLatin1(field)).SetAsString(value);
}
void SetInt(TDataTable &t, const char *field, int64_t value) {
  t.FieldByName(QString::fromLatin1(field)).SetAsInteger(value);
}
void SetBool(TDataTable &t, const char *field, bool value) {
  t.FieldByName(QString::fromLatin1(field)).SetAsBoolean(value);
}

// At most n characters, trimmed.
QString CutTrim(const QString &text, int n) {
  return TrimBlanks(text.length() > n ? text.left(n) : text);
}

// The parts database's package for a part number, "" when it has none.
QString MRPPackage(const QString &partNum) {
  TDataTable *mrp = TW_Data ? TW_Data->MRPTable : nullptr;
  if (!mrp || !mrp->Active() || !mrp->Locate(QStringLiteral("PartNum"), {partNum}))
    return QString();
  return mrp->FieldByName(QStringLiteral("Package")).AsString();
}

// One part line of the *PART* section.
struct TNetPart {
  QString RefDes, Prefix, Rest, PartType, Decal, PartNum, Desc, Package;
};

TNetPart TakePartLine(QString line) {
  TNetPart p;
  p.RefDes = NextField(line);
  p.Prefix = RefDesPrefix(p.RefDes);
  p.Rest = TrimBlanks(line);

  const int bar = p.Rest.indexOf(QLatin1Char('|'));
  const QString partText = bar < 0 ? p.Rest : p.Rest.left(bar);
  const QString attributes = bar < 0 ? QString() : p.Rest.mid(bar);
  const int at = partText.lastIndexOf(QLatin1Char('@'));
  p.PartType = TrimBlanks(at < 0 ? partText : partText.left(at));
  p.Decal = at < 0 ? QString() : partText.mid(at + 1);
  if (TrimBlanks(p.Decal).isEmpty())
    p.Decal = Unassigned;

  p.Desc = at < 0 ? p.PartType : p.PartType + QLatin1Char(' ') + p.Decal;
  p.Desc = SanitizeText(p.Desc, QLatin1Char(' '));
  PutPartTypeFirst(p.Prefix, p.Desc);
  if (!attributes.isEmpty())
    for (const char *key : {"VN", "MP", "MN"})
      GetAttributeValue(attributes, QString::fromLatin1(key), p.Desc);

  if (!GetAttributeValue(attributes, QStringLiteral("PN"), p.PartNum))
    GetAttributeValue(attributes, QStringLiteral("VP"), p.PartNum);
  if (p.PartNum.isEmpty())
    p.PartNum = Unassigned;

  // Trimmed first, so leading blanks never take the place of characters.
  p.Decal = CutTrim(TrimBlanks(p.Decal), MaxDecal);
  if (p.Decal.isEmpty())
    p.Decal = Unassigned;
  const QString mrpPackage = MRPPackage(p.PartNum);
  if (!mrpPackage.isEmpty())
    p.Decal = mrpPackage;

  p.Package = AOTEnabled && TW_Data ? UserDecalPackage(TW_Data->UDMTable, p.Decal) : Unassigned;
  return p;
}

void InsertPart(TDataTable &t, const TNetPart &p) {
  // The value alone: the decal is the part's decal and the attributes give
  // its part number and description, so a job started from the netlist and
  // one read from the same design's parts list hold the same value.
  QString schValue = CutTrim(p.PartType, MaxSchValue);
  if (schValue.isEmpty())
    schValue = QStringLiteral("NONE");
  t.Append();
  SetStr(t, "RefStr", p.RefDes);
  SetInt(t, "SortNum", RefDesSequence(UpperCaseAscii(p.RefDes)));
  SetStr(t, "RefType", p.Prefix);
  SetStr(t, "PartNum", p.PartNum);
  SetStr(t, "SCH_Value", schValue);
  SetStr(t, "BOM_Value", p.PartType);
  SetBool(t, "BOM_Part", false);
  SetBool(t, "SCH_Part", false);
  SetBool(t, "SMT_Part", PackageSMT(p.Package, false));
  SetStr(t, "Package", p.Package);
  SetStr(t, "PCBDecal", p.Decal);
  SetStr(t, "Desc", p.Desc);
  SetBool(t, "Stuffed", true);
  SetNewPartDefaults(t);
  t.Post();
}

// Why a part line cannot be taken, "" when it can.
QString RejectReason(const TNetPart &p, int refWidth, int partNumWidth,
                     const QSet<QString> &taken) {
  if (const QString fault = RefDesFault(p.RefDes); !fault.isEmpty())
    return QStringLiteral("Bad Reference Designator (") + fault + QLatin1Char(')');
  // A longer name would be cut to the field and could take another part's name.
  if (refWidth > 0 && p.RefDes.length() > refWidth)
    return QStringLiteral("Reference Designator Too Long");
  // The part number is a key field too: it is never cut.
  if (partNumWidth > 0 && p.PartNum.length() > partNumWidth)
    return LongerThanText(PartNumField, partNumWidth);
  if (taken.contains(UpperCaseAscii(p.RefDes)))
    return QStringLiteral("Repeated Reference Designator");
  return QString();
}

// The index of the "*PART*" line, or the line count when there is none.
int PartSectionStart(const QStringList &lines) {
  int i = 0;
  while (i < lines.size() && !lines[i].startsWith(QLatin1String("*PART*")))
    ++i;
  return i;
}

QString NetlistStartFolder() {
  QString folder;
  if (IsExistingFile(JobFileName)) {
    const QString input = JobOptions.InputNetlistFileName;
    folder = QFileInfo(IsExistingFile(input) ? input : JobFileName).absolutePath();
  } else {
    folder = DefaultFolder(&TSystemOptions::DefInNetListDir);
  }
  if (folder.isEmpty())
    folder = DefaultFolder(&TSystemOptions::DefaultDir);
  return RemoveBackslash(folder);
}

} // namespace

void BindNetListToMainForm(TMainForm *form, THookBinder &hooks) {
  hooks.Bind(MainFileHooks.ReadNetlist,
             [](const QString &fileName) { return ReadNetlist(fileName, *TW_Data->BOMTable).Read; });
  hooks.Bind(MainFileHooks.JudgeNetlist, JudgeNetlistFile);
  hooks.Bind(NetListHooks.LoadJob, [form](const QString &fileName) {
    // Chosen as a netlist, whatever its extension.
    if (!form->LoadJob(fileName, true))
      return false;
    form->OpenBOMDialog.FileName.clear();
    return true;
  });
  hooks.Bind(NetListHooks.SaveJob, [form] { form->SaveBtnClick(); });
  hooks.Bind(NetListHooks.OpenAttachments, [form] { return form->GetAttachedFileNames(); });
  hooks.Bind(NetListHooks.TakeBackEdits, [form] { form->UserFileUpdate(); });
}

bool GetAttributeValue(const QString &attributes, const QString &key, QString &value) {
  const QString wanted = UpperCaseAscii(key);
  const QStringList entries = attributes.split(QLatin1Char('|'));
  // The text before the first "|" is no entry.
  for (int i = 1; i < entries.size(); ++i) {
    QString entry = TrimBlanks(entries[i]);
    const int blank = entry.indexOf(QLatin1Char(' '));
    const QString entryKey = blank < 0 ? entry : entry.left(blank);
    if (UpperCaseAscii(entryKey) != wanted)
      continue;
    const QString found = blank < 0 ? QString() : TrimBlanks(entry.mid(blank));
    if (found.isEmpty())
      return false;
    if (!value.isEmpty())
      value += QLatin1Char(' ');
    value += found;
    return true;
  }
  return false;
}

int NetlistPartCount(const QStringList &lines) {
  int i = PartSectionStart(lines);
  int count = 0;
  for (++i; i < lines.size(); ++i) {
    const QString line = TrimBlanks(CtrlToSpace(lines[i]));
    if (line.startsWith(QLatin1Char('*')))
      break;
    if (line.length() > 3)
      ++count;
  }
  return count;
}

bool NetlistHasParts(const QString &fileName) {
  if (NetlistPartCount(ReadTextLines(fileName)) > 0)
    return true;
  ShowMessage(NoNetlistPartsMessage(fileName));
  return false;
}

QString NoNetlistPartsMessage(const QString &fileName) {
  return QStringLiteral("No Parts Found (no *PART* entries) in Netlist: ") + fileName;
}

bool JudgeNetlistFile(const QString &fileName) {
  if (const TFileKind kind = ForeignKind(fileName, TFileKind::PadsNetlist);
      kind != TFileKind::Text) {
    ShowMessage(ForeignFileText(fileName, kind, QStringLiteral("PADS Netlist")));
    return false;
  }
  return NetlistHasParts(fileName);
}

TNetlistRead ReadNetlist(const QString &fileName, TDataTable &table) {
  if (AOTEnabled)
    LoadAOTFile(JobAlignFileName());
  TNetlistRead read;
  // A file of another format (a Gerber layer may hold "*PART*" nowhere, but
  // a KiCad or binary file is no netlist either): the table keeps its rows.
  if (const TFileKind kind = ForeignKind(fileName, TFileKind::PadsNetlist);
      kind != TFileKind::Text) {
    ShowMessage(ForeignFileText(fileName, kind, QStringLiteral("PADS Netlist")));
    return read;
  }
  const QStringList lines = ReadTextLines(fileName);
  // A netlist without parts: the table keeps its rows.
  if (NetlistPartCount(lines) == 0) {
    ShowMessage(NoNetlistPartsMessage(fileName));
    return read;
  }

  // Every line judged before the table is touched.
  int i = PartSectionStart(lines);
  const int refWidth = table.FieldByName(QStringLiteral("RefStr")).Size();
  const int partNumWidth = table.FieldByName(QStringLiteral("PartNum")).Size();
  QSet<QString> taken;
  QStringList errors;
  std::vector<TNetPart> parts;
  // The part section ends at the next section's head ("*NET*", "*END*"); a
  // file that ends before one was cut, and may lack parts.
  read.Cut = true;
  for (++i; i < lines.size(); ++i) {
    const QString line = TrimBlanks(CtrlToSpace(lines[i]));
    if (line.startsWith(QLatin1Char('*'))) {
      read.Cut = false;
      break; // the part section ends; nothing after it is taken
    }
    if (line.length() <= 3)
      continue;
    TNetPart part = TakePartLine(line);
    const QString reason = RejectReason(part, refWidth, partNumWidth, taken);
    if (!reason.isEmpty()) {
      errors << QStringLiteral("Line %1: %2: %3").arg(i + 1).arg(reason, line);
      // The netlist names the part all the same: a comparison keeps it.
      const QString named = RefusedLinePart(part.RefDes);
      if (!named.isEmpty() && !taken.contains(named) && !read.NamedNotRead.contains(named))
        read.NamedNotRead << named;
      continue;
    }
    taken.insert(UpperCaseAscii(part.RefDes));
    parts.push_back(std::move(part));
  }

  const QString log = HomePath(THomeFile::NetInLog);
  if (parts.empty()) {
    // Every part line refused: no part of a job, and the table keeps its rows.
    read.NamedNotRead.clear();
    WriteTextLines(log, QStringList{fileName} + errors);
    ShowMessage(NoReadablePartText(fileName, int(errors.size())));
    ShellOpen(nullptr, QString(), log);
    return read;
  }
  table.EmptyTable();
  {
    TControlsHold hold(table);
    for (const TNetPart &part : parts)
      InsertPart(table, part);
    hold.Commit();
  }
  read.Read = true;

  if (!errors.isEmpty()) {
    WriteTextLines(log, QStringList{fileName} + errors);
    ShowMessage(QString::number(errors.size()) + QStringLiteral("  Errors Detected."));
    ShellOpen(nullptr, QString(), log);
  }
  if (read.Cut)
    ShowMessage(NetlistCutText(fileName));
  CallHook(FoundationHooks.RefreshTree);
  // A designator read on a later line is in the table.
  read.NamedNotRead.removeIf([&taken](const QString &name) { return taken.contains(name); });
  return read;
}

QString NoReadablePartText(const QString &fileName, int refused) {
  return QStringLiteral("No Readable Part in Netlist (%1 Part Line(s) Refused), Nothing was Read: ")
             .arg(refused) +
         fileName;
}

QString NetlistCutText(const QString &fileName) {
  return QStringLiteral("Netlist Ends Early: No *NET* or *END* Line after its Parts, the Parts "
                        "Read May Not Be All: ") +
         fileName;
}

bool IsNetlistFileName(const QString &fileName) {
  const QString ext = QFileInfo(fileName).suffix().toUpper();
  return ext == QLatin1String("NET") || ext == QLatin1String("ASC");
}

QString NetlistJobFileName(const QString &fileName) {
  const QFileInfo info(fileName);
  const QString stem = info.suffix().isEmpty()
                           ? fileName
                           : fileName.left(fileName.length() - info.suffix().length() - 1);
  return stem + QStringLiteral(".QZV");
}

QString BackAnnotationDefaultName(const QString &netlistFileName) {
  const QString name = QFileInfo(netlistFileName).fileName();
  if (name.length() < 5)
    return QStringLiteral("*.upd");
  // "upd" in place of the extension, whatever its length; a name without
  // one gets ".upd", so the netlist itself is never written over.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == name.length() - 1)
    return name + QStringLiteral(".upd");
  const QString result = name.left(dot + 1) + QStringLiteral("upd");
  return result.compare(name, Qt::CaseInsensitive) == 0 ? name + QStringLiteral(".upd") : result;
}

void PADSNetlist1Click(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return;
    // The job is replaced only once it was saved or the user gave it up.
    const TUnsavedJobSteps steps{NetListHooks.OpenAttachments, NetListHooks.TakeBackEdits,
                                 NetListHooks.SaveJob};
    if (!MayDropJob(QStringLiteral("BOM has changed. Do you want to SAVE?"),
                    TMsgDlgType::mtConfirmation, steps))
      return;
    const QString fileName =
        ChooseFile(owner, {false, NetlistStartFolder(), QStringLiteral("*.net;*.asc"),
                           QStringLiteral("Netlist Files (*.net *.asc);;All Files (*)"),
                           QStringLiteral("Open Netlist/ASCII File")});
    if (fileName.isEmpty())
      return;
    // Judged before the job is touched: a file of another kind or without
    // parts changes nothing, and the message names its kind.
    if (!JudgeNetlistFile(fileName))
      return;
    // The read names the back-annotation after the netlist.
    if (!NetListHooks.LoadJob || !NetListHooks.LoadJob(fileName))
      return;
    const QString stamp = ImportFileStamp(fileName);
    EditJobOptions([&stamp](TJobOptions &o) { o.IPL_FileStamp = stamp; });
    CallHook(ImportHooks.LoadLocalDecals);
    CallHook(FoundationHooks.RefreshTree);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

QList<QAction *> CreateNetListActions(QWidget *owner) {
  return MakeMenuActions(owner, {
      {"LoadSch1", "Open PADs Netlist", "Open Netlist", [owner] { PADSNetlist1Click(owner); }},
      {"ReNumber1", "ReNumber", "ReNumber Reference Designators",
       [owner] { ReNumber1Click(owner); }},
  });
}
