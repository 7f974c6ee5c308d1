// The package map commands: the Packages menu and the package-map items of
// the Edit menu (see MainScrnPackMap.h).

#include "MainScrnPackMap.h"

#include "AOT.h"
#include "CutDecals.h"
#include "DataLayer.h"
#include "FileKind.h"
#include "DecalMap.h"
#include "FormEvents.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "OptionData.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "PickAPackage.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <optional>

namespace {

const QString Unassigned = QStringLiteral("UNASSIGNED");

bool Assigned(const QString &name) {
  return !name.isEmpty() && name != Unassigned;
}

// The fields of a part that these commands read, by name once.
struct TPartFields {
  explicit TPartFields(TDataTable &t)
#define PM_FIELD(name) name(t.FieldByName(QStringLiteral(#name)))
      : PM_FIELD(RefStr), PM_FIELD(PCBDecal), PM_FIELD(Package), PM_FIELD(SMT_Part),
        PM_FIELD(Placed), PM_FIELD(Side), PM_FIELD(XLocation), PM_FIELD(YLocation),
        PM_FIELD(Rotation), PM_FIELD(InXLocation), PM_FIELD(InYLocation), PM_FIELD(InRotation),
        PM_FIELD(BOMPntr) {
  }
#undef PM_FIELD
  TDataField RefStr, PCBDecal, Package, SMT_Part, Placed, Side, XLocation, YLocation, Rotation,
      InXLocation, InYLocation, InRotation, BOMPntr;

  QString Key() const { return AlignmentKey(PCBDecal.AsString(), Package.AsString()); }
  // Decal or package assigned: the part has an alignment key of its own.
  bool HasKey() const { return Assigned(PCBDecal.AsString()) || Assigned(Package.AsString()); }
};

// Walks the table in designator order and puts its index back afterwards.
class TDesignatorWalk {
public:
  explicit TDesignatorWalk(TDataTable &t) : t_(t), previous_(t.IndexName()) {
    t_.SetIndexName(QStringLiteral("RefDesIndx"));
  }
  ~TDesignatorWalk() {
    try {
      if (t_.Active() && !previous_.isEmpty() && t_.IndexName() != previous_)
        t_.SetIndexName(previous_);
    } catch (...) {
      // The order of a table is no reason to fail a command that is done.
    }
  }
  TDesignatorWalk(const TDesignatorWalk &) = delete;
  TDesignatorWalk &operator=(const TDesignatorWalk &) = delete;

private:
  TDataTable &t_;
  QString previous_;
};

// The part's entry in the part array, when the last rebuild made one.
TBOM_Rec *ArrayEntry(const TPartFields &f) {
  const int32_t n = f.BOMPntr.AsInteger();
  if (f.BOMPntr.IsNull() || n < 0 || size_t(n) >= BOMArray.size())
    return nullptr;
  return &BOMArray[size_t(n)];
}

// Packages of the library by name, each looked up once.
class TLibraryPackages {
public:
  // The package's SMT flag; nothing when the library lacks the package.
  std::optional<bool> Find(const QString &name) {
    const auto known = found_.constFind(name);
    if (known != found_.constEnd())
      return *known;
    std::optional<bool> smt;
    if (PVData && PVData->PKDataConnection.Connected() && PVData->PackTable &&
        PVData->PackTable->Active()) {
      TPackageRec rec;
      PackFind(*PVData, name, rec);
      if (!rec.Package.isEmpty())
        smt = rec.SMTPart;
    }
    found_.insert(name, smt);
    return smt;
  }

private:
  QHash<QString, std::optional<bool>> found_;
};

TDataTable &ByPrimaryKey(TDataTable *t) {
  if (t->IndexName() != QLatin1String("Primary"))
    t->SetIndexName(QStringLiteral("Primary"));
  return *t;
}

// The placement code after an alignment was applied: its first "P", or
// else its first "U", becomes "T".
QString TranslatedCode(QString placed) {
  qsizetype at = placed.indexOf(u'P');
  if (at < 0)
    at = placed.indexOf(u'U');
  if (at >= 0)
    placed[at] = u'T';
  return placed;
}

// Where the AOT dialogs start: the job's alignment file when it exists,
// else the default one; a file without a folder starts in the default job
// folder.
TFileChoice AOTChoice(bool save, const QString &title) {
  const QString jobFile = JobAlignFileName();
  const QString start = IsExistingFile(jobFile) ? jobFile : MapStoredPath(DefaultAOT);
  const QFileInfo info(start);
  QString folder = start.contains(u'/') ? info.path() : QString();
  if (folder.isEmpty())
    folder = RemoveBackslash(MapStoredPath(SystemOptions.DefaultDir));
  TFileChoice choice{save, folder, info.fileName(), QStringLiteral("AOT Files (*.aot *.AOT)"), title};
  choice.Suffix = QStringLiteral("aot");
  // The save asks itself whether to empty an existing file or merge into it.
  choice.CommandAsks = true;
  return choice;
}

bool JobTablesOpen() {
  return TW_Data && TW_Data->BOMTable->Active();
}

} // namespace

QString AOTFileNameChosen(const QString &answer) {
  // Blanks typed around a name are no part of it: around the file's name
  // always, around a folder's where the folder as typed is not there.
  const qsizetype slash = answer.lastIndexOf(u'/');
  QString folder = slash >= 0 ? answer.left(slash + 1) : QString();
  if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    QStringList parts = folder.split(u'/');
    for (QString &part : parts)
      part = TrimBlanks(part);
    folder = parts.join(u'/');
  }
  const QString name = TrimBlanks(answer.mid(slash + 1));
  if (name.isEmpty())
    return QString();
  return folder + name;
}

QStringList SaveAOTLogHeader(const QString &logPath) {
  return {QStringLiteral("  Deltas Detected During Write to .AOT in File Name: ") +
              QDir::toNativeSeparators(logPath),
          QStringLiteral("                These were written to the AOT File"), QString()};
}

QStringList StorePackageMap(TDataTable &bom) {
  QStringList changes;
  TDesignatorWalk order(bom);
  TPartFields f(bom);
  TDataTable &udm = ByPrimaryKey(TW_Data->UDMTable);

  // A decal that came in cut to its field is no key: never mapped nor
  // aligned, and named once.
  QSet<QString> cutSaid;
  const auto isCut = [&cutSaid](const QString &decal) {
    const QString whole = WholeDecalName(decal);
    if (whole.isEmpty())
      return false;
    if (!cutSaid.contains(decal)) {
      cutSaid.insert(decal);
      ShowMessage(QStringLiteral("Decal Map Not Saved. Name Longer Than %1 Characters: ")
                      .arg(decal.size()) +
                  whole);
    }
    return true;
  };

  // The decal map: every part whose decal and package are both known.
  for (bom.First(); !bom.Eof(); bom.Next()) {
    const QString decal = f.PCBDecal.AsString();
    const QString package = f.Package.AsString();
    if (!Assigned(decal) || !Assigned(package) || isCut(decal))
      continue;
    const bool known = udm.FindKey({decal});
    if (known && udm.FieldByName(QStringLiteral("Package")).AsString() == package)
      continue;
    if (!SetUserDecalMap(decal, package))
      continue;
    changes << (known ? QStringLiteral("Replacing Decal Map For: ")
                      : QStringLiteral("Adding    Decal Map For: ")) +
                   AlignmentKey(decal, package);
  }

  // The alignments: every part with a key of its own.
  TDataTable &aligns = ByPrimaryKey(TW_Data->AlignTable);
  for (bom.First(); !bom.Eof(); bom.Next()) {
    if (!f.HasKey() || isCut(f.PCBDecal.AsString()))
      continue;
    const QString key = f.Key();
    const int32_t rot = f.Rotation.AsInteger();
    const int32_t dx = f.XLocation.AsInteger() - f.InXLocation.AsInteger();
    const int32_t dy = f.YLocation.AsInteger() - f.InYLocation.AsInteger();
    const int32_t dRot = rot - f.InRotation.AsInteger();
    const QString side = f.Side.AsString();
    const bool atImport = dx == 0 && dy == 0 && dRot == 0;
    if (ByPrimaryKey(TW_Data->AlignTable).FindKey({key})) {
      if (atImport) {
        aligns.Delete();
        AOTModified = true;
        changes << QStringLiteral("Deleting Alignment For: ") + key;
      } else if (!SameDecalAlignment(key, dx, dy, dRot, rot, side)) {
        changes << QStringLiteral("Changing Alignment For: ") + key + QStringLiteral(" : ") +
                       f.RefStr.AsString();
        SetDecalAlignment(key, dx, dy, rot, dRot, side);
      }
    } else if (!atImport) {
      changes << QStringLiteral("Adding   Alignment For: ") + key;
      SetDecalAlignment(key, dx, dy, rot, dRot, side);
    }
  }
  return changes;
}

int ApplyUserDecalMap(TDataTable &bom) {
  TDesignatorWalk order(bom);
  TPartFields f(bom);
  TDataTable &udm = ByPrimaryKey(TW_Data->UDMTable);
  TLibraryPackages library;
  int changed = 0;
  TControlsHold hold(bom);
  for (bom.First(); !bom.Eof(); bom.Next()) {
    const QString decal = f.PCBDecal.AsString();
    if (!Assigned(decal) || !udm.FindKey({decal}))
      continue;
    const QString mapped = udm.FieldByName(QStringLiteral("Package")).AsString();
    if (mapped == f.Package.AsString())
      continue;
    // Only a part still waiting for a package takes one from the map: a
    // chosen package, a part placed by hand and an SMT part keep theirs.
    if (f.Placed.AsString().startsWith(u'H') || f.SMT_Part.AsBoolean() ||
        f.Package.AsString() != Unassigned)
      continue;
    const std::optional<bool> smt = library.Find(mapped);
    if (!smt)
      continue;
    bom.Edit();
    f.Package.SetAsString(mapped);
    f.SMT_Part.SetAsBoolean(*smt);
    bom.Post();
    ++changed;
  }
  hold.Commit();
  return changed;
}

void ApplyAlignmentsToParts(TDataTable &bom) {
  TDesignatorWalk order(bom);
  TPartFields f(bom);
  TControlsHold hold(bom);
  for (bom.First(); !bom.Eof(); bom.Next()) {
    if (!f.HasKey())
      continue;
    int32_t x = f.InXLocation.AsInteger();
    int32_t y = f.InYLocation.AsInteger();
    int32_t rot = f.InRotation.AsInteger();
    ApplyDecalAlignment(f.Key(), x, y, rot, f.Side.AsString());
    bom.Edit();
    f.XLocation.SetAsInteger(x);
    f.YLocation.SetAsInteger(y);
    f.Rotation.SetAsInteger(rot);
    f.Placed.SetAsString(TranslatedCode(f.Placed.AsString()));
    bom.Post();
  }
  hold.Commit();
}

int UpdatePackageFlags(TDataTable &bom) {
  TDesignatorWalk order(bom);
  TPartFields f(bom);
  TLibraryPackages library;
  std::optional<bool> change; // the answer, once asked
  int changed = 0;
  TControlsHold hold(bom);
  for (bom.First(); !bom.Eof(); bom.Next()) {
    const std::optional<bool> smt = library.Find(f.Package.AsString());
    if (!smt || *smt == f.SMT_Part.AsBoolean())
      continue;
    if (!change)
      change = MessageDlg(QStringLiteral("SMT Parts have been marked as THT. Change to SMT?"),
                          TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
    if (!*change)
      break;
    bom.Edit();
    f.SMT_Part.SetAsBoolean(*smt);
    bom.Post();
    ++changed;
  }
  hold.Commit();
  return changed;
}

void ResetPartPositions(TDataTable &bom) {
  TDesignatorWalk order(bom);
  TPartFields f(bom);
  TControlsHold hold(bom);
  for (bom.First(); !bom.Eof(); bom.Next()) {
    const int32_t x = f.InXLocation.AsInteger();
    const int32_t y = f.InYLocation.AsInteger();
    const int32_t rot = f.InRotation.AsInteger();
    bom.Edit();
    f.XLocation.SetAsInteger(x);
    f.YLocation.SetAsInteger(y);
    f.Rotation.SetAsInteger(rot);
    bom.Post();
    if (TBOM_Rec *entry = ArrayEntry(f)) {
      entry->XLocation = x;
      entry->YLocation = y;
      entry->Rotation = rot;
    }
  }
  hold.Commit();
}

void ResetPartDecals(TDataTable &bom) {
  TDesignatorWalk order(bom);
  TPartFields f(bom);
  TControlsHold hold(bom);
  for (bom.First(); !bom.Eof(); bom.Next()) {
    bom.Edit();
    f.PCBDecal.SetAsString(Unassigned);
    f.Package.SetAsString(Unassigned);
    bom.Post();
    if (TBOM_Rec *entry = ArrayEntry(f)) {
      entry->PCBDecal = Unassigned;
      entry->Package = Unassigned;
    }
  }
  hold.Commit();
}

// ---- The main window's commands --------------------------------------------

void TMainForm::CreatePackageMapCommands() {
  auto item = [this](QAction *&action, const char *name, const QString &caption,
                     const QString &hint, void (TMainForm::*handler)()) {
    action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setStatusTip(hint);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this,
            [this, handler] { ShowingErrors([&] { (this->*handler)(); }); });
    return action;
  };
  QMenuBar *bar = menuBar();
  QMenu *edit = nullptr;
  QAction *board = nullptr;
  for (QAction *a : bar->actions()) {
    const QString title = QString(a->text()).remove(u'&');
    if (a->menu() && title == QLatin1String("Edit"))
      edit = a->menu();
    else if (a->menu() && title == QLatin1String("Board"))
      board = a;
  }
  if (!edit)
    edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->addSeparator();
  edit->addAction(item(ResetXYAOTData1, "ResetXYAOTData1", QStringLiteral("Reset XY && AOT Data"),
                       QString(), &TMainForm::ResetXYAOTData1Click));
  edit->addAction(item(ResetDecals, "ResetDecals", QStringLiteral("Reset Decals && Packages"),
                       QString(), &TMainForm::ResetDecalsClick));
  edit->addAction(item(DecalMap1, "DecalMap1", QStringLiteral("DecalMap"),
                       QStringLiteral("Edit Decal Mapping Table"), &TMainForm::DecalMap1Click));

  auto *packages = new QMenu(QStringLiteral("&Packages"), bar);
  packages->setObjectName(QStringLiteral("PackagesMenu"));
  if (board)
    bar->insertMenu(board, packages);
  else
    bar->addMenu(packages);
  packages->addAction(item(UpdateCache1, "UpdateCache1", QStringLiteral("Update Cache"),
                           QStringLiteral("Update BOM with Package Data from Library"),
                           &TMainForm::UpdateCache1Click));
  packages->addAction(item(EditPackages1, "EditPackages1", QStringLiteral("Edit Packages"),
                           QStringLiteral("Edit Package Library"),
                           &TMainForm::EditPackages1Click));
  packages->addAction(item(ReportPackages1, "ReportPackages1", QStringLiteral("Report Packages"),
                           QString(), &TMainForm::ReportPackages1Click));
  packages->addSeparator();
  packages->addAction(item(UpdateAOT, "UpdateAOT", QStringLiteral("Save Package Map to AOT"),
                           QStringLiteral("Save All Package Mappings to .AOT File"),
                           &TMainForm::UpdateAOTClick));
  packages->addAction(item(ApplyAOT, "ApplyAOT", QStringLiteral("Apply AOT File to QZV"),
                           QStringLiteral("Read .AOT Mapping File to Current BOM"),
                           &TMainForm::ApplyAOTClick));
}

void TMainForm::UpdateAOTClick() {
  if (!JobTablesOpen())
    return;
  const QString answer = ChooseFile(this, AOTChoice(true, QStringLiteral("Save Package Map to AOT")));
  if (answer.isEmpty())
    return;
  const QString named = AOTFileNameChosen(answer);
  if (named.isEmpty())
    return;
  // A folder is made by the user, not by a slip of the keyboard.
  const QString folder = QFileInfo(named).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    ShowMessage(QStringLiteral("Folder Not Found: ") + QDir::toNativeSeparators(folder) +
                QStringLiteral(". Package Map Not Saved."));
    return;
  }
  // A file of another kind under the chosen name is never written over: the
  // map goes into the AOT folder, and the user hears so before the write.
  const QString fileName = AOTFileWritten(named);
  if (fileName != named)
    ShowMessage(named + QStringLiteral(" is No AOT File. Package Map Will be Saved to: ") + fileName);
  bool merge = false;
  if (HoldsOtherThanAlignments(fileName)) {
    if (!AskReplaceOtherFile(fileName))
      return;
  } else if (IsExistingFile(fileName)) {
    // Enter merges: emptying the file drops every other job's rows.
    const TModalResult r =
        MessageDlg(QStringLiteral("Delete Current Contents of : ") + fileName +
                       QStringLiteral("  (No Will Merge)"),
                   TMsgDlgType::mtConfirmation, mbYesNoCancel, mbNo);
    if (r != mrYes && r != mrNo)
      return;
    merge = r == mrNo;
  }

  // The file itself changes only when the whole map is written: emptied or
  // made first, a failed write would leave it empty.
  ClearAOT();
  CallHook(FoundationHooks.SetAlignFileName, fileName);
  if (merge)
    LoadAOTFile(fileName);
  else
    StartAOTFile(fileName);
  const QString logPath = HomePath(THomeFile::SaveAOTLog);
  const QStringList changes = StorePackageMap(*TW_Data->BOMTable);
  // The file's rows are in the tables already: written as they stand, so an
  // alignment deleted above stays deleted. The log says what was written,
  // so it follows the write, and a viewer that cannot start never holds the
  // write up.
  if (!WriteAOTFileAsHeld())
    return;
  if (changes.isEmpty()) {
    QFile::remove(logPath); // removal: save-aot-log
  } else {
    WriteTextLines(logPath, SaveAOTLogHeader(logPath) + changes);
    ShellOpen(this, QString(), logPath);
  }
}

void TMainForm::ApplyAOTClick() {
  if (!JobTablesOpen())
    return;
  const QString fileName =
      ChooseFile(this, AOTChoice(false, QStringLiteral("Apply AOT File to QZV")));
  if (fileName.isEmpty())
    return;
  if (!IsExistingFile(fileName)) {
    ShowMessage(QStringLiteral("AOT File : ") + fileName + QStringLiteral("Not Found. Aborting."));
    return;
  }
  // Judged before anything is asked or changed: a file of another kind
  // (a picture, a layer, a list) never becomes the job's alignment file.
  if (const TFileKind kind = ForeignKind(fileName, TFileKind::AotFile); kind != TFileKind::Text) {
    ShowMessage(ForeignFileText(fileName, kind, QStringLiteral("AOT File")));
    return;
  }
  if (!HoldsAlignmentSection(fileName)) {
    ShowMessage(fileName + QStringLiteral(" is No AOT File (it holds no *ALIGN* or *UDM* "
                                          "section): Nothing was Read or Changed."));
    return;
  }
  CallHook(FoundationHooks.SetAlignFileName, fileName);
  TDataTable &bom = *TW_Data->BOMTable;
  if (MessageDlg(QStringLiteral("Apply Decal/Package Map from:  ") + fileName + QStringLiteral(" ?"),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes) {
    LoadAOTFile(fileName);
    ApplyUserDecalMap(bom);
  }
  if (MessageDlg(QStringLiteral("Apply X/Y Rotations from:  ") + fileName + QStringLiteral(" ?"),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes) {
    // Read here too: with alignment switched off nothing else reads it, and
    // the parts would lose their places to bare imported positions.
    LoadAOTFile(fileName);
    ApplyAlignmentsToParts(bom);
  }
  JobModified = true;
  RefreshTree();
  CallHook(MainTreeHooks.ComputeBoardExtents);
  CallHook(MainTreeHooks.RefreshBoardView);
}

void TMainForm::UpdateCache1Click() {
  if (!JobTablesOpen())
    return;
  UpdatePackageFlags(*TW_Data->BOMTable);
  if (TW_Data->LocalDecals->Active())
    TW_Data->LocalDecals->EmptyTable();
  LoadLocalDecals();
  JobModified = true;
  RefreshTree();
  CallHook(FoundationHooks.ResetBoardView);
  CallHook(MainTreeHooks.RefreshBoardView);
}

void TMainForm::ResetXYAOTData1Click() {
  if (!JobTablesOpen())
    return;
  ResetPartPositions(*TW_Data->BOMTable);
  for (TDataTable *t : {TW_Data->AlignTable, TW_Data->UDMTable})
    if (t->Active())
      t->EmptyTable();
  RefreshTree();
  CallHook(FoundationHooks.ResetBoardView);
  CallHook(MainTreeHooks.ComputeBoardExtents);
  CallHook(MainTreeHooks.RefreshBoardView);
  JobModified = true;
}

void TMainForm::ResetDecalsClick() {
  if (!JobTablesOpen())
    return;
  ResetPartDecals(*TW_Data->BOMTable);
  RefreshTree();
  CallHook(FoundationHooks.ResetBoardView);
  CallHook(MainTreeHooks.ComputeBoardExtents);
  CallHook(MainTreeHooks.RefreshBoardView);
  JobModified = true;
}

void TMainForm::EditPackages1Click() {
  CallHook(MainTreeHooks.SetPackTargetEdit, LineItemEditBox ? LineItemEditBox->Package : nullptr);
  if (!PickPackageForm)
    return;
  // Opened as F4 opens it: anew, without the last package, minimised or not.
  PickPackageForm->ShowPicker();
}

void TMainForm::DecalMap1Click() {
  if (!DecalMapForm)
    return;
  ShowRestored(DecalMapForm);
}

void TMainForm::ReportPackages1Click() {
  if (!PVData)
    return;
  ReportPackagesByDate(*PVData, HomePath(THomeFile::PackReport));
}
