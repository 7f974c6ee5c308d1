#include "MainScrnImport.h"

#include "GlobalData.h"
#include "ImportParts.h"
#include "Messages.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "XYRSImport.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>

namespace {

TFileChoiceHook fileChoiceHook;

QString ChooseFile(QWidget *owner, const TFileChoice &c) {
  if (fileChoiceHook)
    return fileChoiceHook(c);
  const QString start = c.Folder.isEmpty() ? QString() : AddBackslash(c.Folder) + c.FileName;
  return c.Save ? QFileDialog::getSaveFileName(owner, c.Title, start, c.Filter)
                : QFileDialog::getOpenFileName(owner, c.Title, start, c.Filter);
}

QString Hook(const std::function<QString()> &f) { return f ? f() : QString(); }

void Call(const std::function<void()> &f) {
  if (f)
    f();
}

// The folder of the job file when that file exists.
QString JobFolder() {
  return !JobFileName.isEmpty() && QFileInfo(JobFileName).isFile() ? QFileInfo(JobFileName).absolutePath()
                                                                    : QString();
}

bool JobTablesReady() {
  if (TW_Data && TW_Data->BOMTable->Active())
    return true;
  ShowMessage(QStringLiteral("No job is open."));
  return false;
}

// Every command ends with the views rebuilt from the tables.
void RefreshAfterImport() {
  Call(ImportHooks.LoadLocalDecals);
  Call(ImportHooks.ClearLineItemPanel);
  Call(ImportHooks.RefreshTree);
  Call(ImportHooks.ComputeBoardExtents);
  Call(ImportHooks.RefreshBoardView);
}

TPartsListJob PartsListJob(TDataTable &table) {
  TPartsListJob job;
  job.Table = &table;
  job.UserDecalMap = TW_Data ? TW_Data->UDMTable : nullptr;
  job.PluginFileName = IPL_FileName;
  job.ColumnMap = IPLColumnMap;
  return job;
}

void TakeBack(const TPartsListJob &job, const TPartsListResult &r) {
  IPLColumnMap = job.ColumnMap;
  if (job.JobModified)
    JobModified = true;
  if (!r.FileStamp.isEmpty() && ImportHooks.SetIPLFileStamp)
    ImportHooks.SetIPLFileStamp(r.FileStamp);
}

} // namespace

TFileChoiceHook SetFileChoiceHook(TFileChoiceHook hook) {
  std::swap(hook, fileChoiceHook);
  return hook;
}

void PartsList1Click(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return;
    QString folder = JobFolder();
    if (folder.isEmpty())
      folder = Hook(ImportHooks.DefaultDir);
    const QString fileName = ChooseFile(
        owner, {false, RemoveBackslash(folder), QStringLiteral("*.*"), QStringLiteral("All Files (*)"),
                QStringLiteral("Parts List Read: ") + QFileInfo(MapStoredPath(IPL_FileName)).fileName()});
    if (fileName.isEmpty())
      return;
    TPartsListJob job = PartsListJob(*TW_Data->BOMTable);
    const TPartsListResult r = ImportPartsList(fileName, job);
    TakeBack(job, r);
    if (r.Bound)
      RefreshAfterImport();
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void IPL_Load(const QString &infileName, TDataTable &myTable) {
  TPartsListJob job = PartsListJob(myTable);
  const TPartsListResult r = LoadPartsList(infileName, job);
  job.JobModified = false; // reading another table leaves the job as it is
  TakeBack(job, r);
}

void XYRotSide1Click(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return;
    const QString fileName = ChooseFile(
        owner, {false, RemoveBackslash(Hook(ImportHooks.DefOutNetListDir)), QStringLiteral("*.*"),
                QStringLiteral("All Files (*)"),
                QStringLiteral("XYRS List Read: ") + QFileInfo(MapStoredPath(XYRS_FileName)).fileName()});
    if (fileName.isEmpty())
      return;
    TXYRSJob job;
    job.Table = TW_Data->BOMTable;
    job.UserDecalMap = TW_Data->UDMTable;
    job.PluginFileName = XYRS_FileName;
    job.ColumnMap = XYRSColumnMap;
    job.ForceCWTop = ImportHooks.ForceCW && ImportHooks.ForceCW(true);
    job.ForceCWBot = ImportHooks.ForceCW && ImportHooks.ForceCW(false);
    job.AlignmentOn = AOTEnabled;
    const TXYRSResult r = ImportXYRS(fileName, job);
    if (ImportHooks.SetForceCW) {
      ImportHooks.SetForceCW(true, job.ForceCWTop);
      ImportHooks.SetForceCW(false, job.ForceCWBot);
    }
    if (!r.Bound)
      return;
    XYRSColumnMap = job.ColumnMap;
    if (job.JobModified)
      JobModified = true;
    if (!r.FileStamp.isEmpty() && ImportHooks.SetXYRSFileStamp)
      ImportHooks.SetXYRSFileStamp(r.FileStamp);
    Call(ImportHooks.ComputeBoardExtents);
    Call(ImportHooks.RefreshBoardView);
    RefreshAfterImport();
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void DrivePCBClick(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return;
    QString input = Hook(ImportHooks.InputNetlistFileName);
    if (input.isEmpty() || !QFileInfo(input).isFile()) {
      QString folder = JobFolder();
      if (folder.isEmpty())
        folder = Hook(ImportHooks.DefInNetListDir);
      input = ChooseFile(owner, {false, RemoveBackslash(folder), QStringLiteral("*.net;*.asc"),
                                 QStringLiteral("Netlist Files (*.net *.asc)"),
                                 QStringLiteral("Open Net List File for Input")});
      if (input.isEmpty())
        return;
      JobModified = true;
    }
    QString output = Hook(ImportHooks.OutputNetlistFileName);
    if (output.isEmpty() || !QFileInfo(output).isFile()) {
      output = ChooseFile(owner, {true, RemoveBackslash(Hook(ImportHooks.DefOutNetListDir)),
                                  QStringLiteral("*.asc"), QStringLiteral("Netlist Files (*.asc)"),
                                  QStringLiteral("Select Netlist File (*.asc) for Output")});
      if (output.isEmpty())
        return;
      if (ImportHooks.SetOutputNetlistFileName)
        ImportHooks.SetOutputNetlistFileName(output);
      JobModified = true;
    }
    WriteOutputNetlist(ONL_FileName, input, output, *TW_Data->BOMTable, TW_Data->DecalMapTable);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void MRPImportClick() { ShowMessage(QStringLiteral("We Don't Do MRP Import Right Now!")); }

QList<QAction *> CreateImportActions(QWidget *owner) {
  struct TItem {
    const char *name, *caption, *hint;
    std::function<void()> command;
  };
  const TItem items[] = {
      {"PartsList1", "Parts List", "Read Input Parts List using current IPL  .DLL", [owner] { PartsList1Click(owner); }},
      {"XYRotSide1", "X/Y Rot Side", "Read X,Y Rotation and Side using current XYRS  .DLL",
       [owner] { XYRotSide1Click(owner); }},
      {"MRPImport", "MRP Data", "", [] { MRPImportClick(); }},
      {"DrivePCB", "Netlist to PCB Design", "Merge PCB Decals with PADs Netlist and Write",
       [owner] { DrivePCBClick(owner); }},
  };
  QList<QAction *> actions;
  for (const TItem &item : items) {
    auto *action = new QAction(QString::fromLatin1(item.caption), owner);
    action->setObjectName(QString::fromLatin1(item.name));
    action->setStatusTip(QString::fromLatin1(item.hint));
    action->setToolTip(QString::fromLatin1(item.hint));
    QObject::connect(action, &QAction::triggered, owner, item.command);
    actions << action;
  }
  return actions;
}
