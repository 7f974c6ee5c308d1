/*
 * Runs the plug-in imports and the netlist export for the open job. Each command checks that a job
 * is open and a plug-in is chosen, asks for a file, and fills a job struct from global state: the
 * table, user decal map, plug-in file and column map. It then runs the import and copies the
 * column map, modified mark and file stamp back before the views are rebuilt. IPL_Load builds the
 * same job for another table but leaves the job unmarked. BindImportsToLibrary installs the hooks
 * the importers call for a package's SMT flag and for local decals.
 */
#include "MainScrnImport.h"

#include "GlobalData.h"
#include "ImportParts.h"
#include "LineItems.h"
#include "MenuActions.h"
#include "NetList.h"
#include "Messages.h"
#include "OptionData.h"
#include "PluginHost.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "XYRSImport.h"

#include <QAction>
#include <QWidget>
#include <QFileInfo>

namespace {

// Every command ends with the views rebuilt from the tables; the rebuild
// loads the highlighted row into the line-item editor as the import left it.
void RefreshAfterImport() {
  CallHook(ImportHooks.LoadLocalDecals);
  CallHook(FoundationHooks.RefreshTree);
  CallHook(ImportHooks.ComputeBoardExtents);
  CallHook(FoundationHooks.RefreshBoardView);
}

// The user decal map is null when TW_Data is absent. The column map goes in as a copy, so the
// import may change it and TakeBack stores the result.
TPartsListJob PartsListJob(TDataTable &table) {
  TPartsListJob job;
  job.Table = &table;
  job.UserDecalMap = TW_Data ? TW_Data->UDMTable : nullptr;
  job.PluginFileName = IPL_FileName;
  job.ColumnMap = IPLColumnMap;
  return job;
}

// The column map is always copied back. JobModified is only ever raised here, never cleared, and
// an empty stamp keeps the stored IPL stamp.
void TakeBack(const TPartsListJob &job, const TPartsListResult &r) {
  IPLColumnMap = job.ColumnMap;
  if (job.JobModified)
    JobModified = true;
  if (!r.FileStamp.isEmpty())
    EditJobOptions([&r](TJobOptions &o) { o.IPL_FileStamp = r.FileStamp; });
}

} // namespace

QString DefaultFolder(QString TSystemOptions::*field) {
  return SystemOptions.*field;
}

// An empty name, or a path that is not an existing file (a folder or a missing file), gives "".
QString JobFolder() {
  return !JobFileName.isEmpty() && QFileInfo(JobFileName).isFile()
             ? QFileInfo(JobFileName).absolutePath()
             : QString();
}

bool JobTablesReady() {
  if (TW_Data && TW_Data->BOMTable->Active())
    return true;
  ShowMessage(QStringLiteral("No job is open."));
  return false;
}

void PartsList1Click(QWidget *owner) {
  // Declared outside the try so the catch still sees JobModified set by an import that failed
  // partway.
  TPartsListJob job;
  try {
    if (!JobTablesReady() || !RequirePlugin(PartsListPlugin, IPL_FileName))
      return;
    QString folder = JobFolder();
    if (folder.isEmpty())
      folder = DefaultFolder(&TSystemOptions::DefaultDir);
    const QString fileName = ChooseFile(
        owner,
        {false, RemoveBackslash(folder), QStringLiteral("*.*"), QStringLiteral("All Files (*)"),
         QStringLiteral("Parts List Read: ") + QFileInfo(MapStoredPath(IPL_FileName)).fileName()});
    if (fileName.isEmpty())
      return;
    // The back-annotation export is named after the last file chosen here.
    LastNetlistFileName = fileName;
    // The job is built only after a file was chosen, so a cancel leaves the column map and stamp
    // untouched.
    job = PartsListJob(*TW_Data->BOMTable);
    const TPartsListResult r = ImportPartsList(fileName, job);
    TakeBack(job, r);
    // The views are rebuilt only when the import reports it bound rows.
    if (r.Bound)
      RefreshAfterImport();
  } catch (const std::exception &e) {
    // Rows written before the failure stay, and so must the mark to save them.
    if (job.JobModified)
      JobModified = true;
    ShowException(e);
  }
}

TPartsListLoad IPL_Load(const QString &infileName, TDataTable &myTable) {
  TPartsListJob job = PartsListJob(myTable);
  const TPartsListResult r = LoadPartsList(infileName, job);
  // Parts named on refused lines the plug-in did not report would be taken
  // for parts the file lacks: nothing is compared.
  if (r.RefusalsIncomplete)
    ShowMessage(QStringLiteral("No Part Compared with ") + infileName +
                QStringLiteral(": The Input List Processor did not Report Every Line it Refused."));
  job.JobModified = false; // reading another table leaves the job as it is
  TakeBack(job, r);
  // Refused covers both a whole refusal and an incomplete refusal report. For example,
  // RefusedWhole false with RefusalsIncomplete true still gives Refused true, so the caller
  // compares nothing.
  return {r.RefusedWhole || r.RefusalsIncomplete, r.Failed, r.NamedNotRead};
}

void XYRotSide1Click(QWidget *owner) {
  // Declared outside the try for the same reason as in PartsList1Click: the catch must keep the
  // modified mark.
  TXYRSJob job;
  try {
    if (!JobTablesReady() || !RequirePlugin(XYRSPlugin, XYRS_FileName))
      return;
    const QString fileName =
        ChooseFile(owner, {false, RemoveBackslash(DefaultFolder(&TSystemOptions::DefOutNetListDir)),
                           QStringLiteral("*.*"), QStringLiteral("All Files (*)"),
                           QStringLiteral("XYRS List Read: ") +
                               QFileInfo(MapStoredPath(XYRS_FileName)).fileName()});
    if (fileName.isEmpty())
      return;
    LastNetlistFileName = fileName;
    job.Table = TW_Data->BOMTable;
    job.UserDecalMap = TW_Data->UDMTable;
    job.PluginFileName = XYRS_FileName;
    job.ColumnMap = XYRSColumnMap;
    job.ForceCWTop = JobOptions.ForceCWTop;
    job.ForceCWBot = JobOptions.ForceCWBot;
    job.AlignmentOn = AOTEnabled;
    const TXYRSResult r = ImportXYRS(fileName, job);
    // The rotation switches are stored before the Bound check, so they change even when no rows
    // were bound.
    EditJobOptions([&job](TJobOptions &o) {
      // A plug-in's rotation sense sets the switches; no spin question here.
      o.ForceCWTop = job.ForceCWTop;
      o.ForceCWBot = job.ForceCWBot;
    });
    // The column map, modified mark and stamp are taken, and the views rebuilt, only when rows
    // were bound.
    if (!r.Bound)
      return;
    XYRSColumnMap = job.ColumnMap;
    if (job.JobModified)
      JobModified = true;
    if (!r.FileStamp.isEmpty())
      EditJobOptions([&r](TJobOptions &o) { o.XYRS_FileStamp = r.FileStamp; });
    RefreshAfterImport();
  } catch (const std::exception &e) {
    if (job.JobModified)
      JobModified = true;
    ShowException(e);
  }
}

void DrivePCBClick(QWidget *owner) {
  try {
    if (!JobTablesReady() || !RequirePlugin(NetlistPlugin, ONL_FileName))
      return;
    QString input = JobOptions.InputNetlistFileName;
    // The input is asked for only when the stored name is empty or not an existing file. The
    // chosen input serves this write only and is not put into the job options.
    if (input.isEmpty() || !QFileInfo(input).isFile()) {
      QString folder = JobFolder();
      if (folder.isEmpty())
        folder = DefaultFolder(&TSystemOptions::DefInNetListDir);
      input = ChooseFile(owner, {false, RemoveBackslash(folder), QStringLiteral("*.net;*.asc"),
                                 QStringLiteral("Netlist Files (*.net *.asc)"),
                                 QStringLiteral("Open Net List File for Input")});
      if (input.isEmpty())
        return;
      JobModified = true;
    }
    QString output = JobOptions.OutputNetlistFileName;
    // The output name is stored in the job options, so later runs skip this dialog while that file
    // exists.
    if (output.isEmpty() || !QFileInfo(output).isFile()) {
      TFileChoice choice{true, RemoveBackslash(DefaultFolder(&TSystemOptions::DefOutNetListDir)),
                         QStringLiteral("*.asc"), QStringLiteral("Netlist Files (*.asc)"),
                         QStringLiteral("Select Netlist File (*.asc) for Output")};
      choice.Suffix = QStringLiteral("asc");
      output = ChooseFile(owner, choice);
      if (output.isEmpty())
        return;
      EditJobOptions([&output](TJobOptions &o) { o.OutputNetlistFileName = output; });
      JobModified = true;
    }
    WriteOutputNetlist(ONL_FileName, input, output, *TW_Data->BOMTable, TW_Data->DecalMapTable);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void MRPImportClick() {
  ShowMessage(QStringLiteral("We Don't Do MRP Import Right Now!"));
}

// The items appear in the order given, each with its object name, caption, hint and handler.
QList<QAction *> CreateImportActions(QWidget *owner) {
  return MakeMenuActions(owner, {
      {"PartsList1", "Parts List", "Read Input Parts List using the chosen parts-list plug-in",
       [owner] { PartsList1Click(owner); }},
      {"XYRotSide1", "X/Y Rot Side", "Read X,Y Rotation and Side using the chosen XYRS plug-in",
       [owner] { XYRotSide1Click(owner); }},
      {"MRPImport", "MRP Data", "", [] { MRPImportClick(); }},
      {"DrivePCB", "Netlist to PCB Design", "Merge PCB Decals with PADs Netlist and Write",
       [owner] { DrivePCBClick(owner); }},
  });
}

void BindImportsToLibrary() {
  // Returns false when there is no package library, the package is not found, or the lookup
  // throws. smtPart is written only on true, so the caller's flag stands otherwise.
  ImportHooks.FindPackageSMT = [](const QString &package, bool &smtPart) {
    if (!PVData || !PVData->PackTable)
      return false;
    try {
      TPackageRec rec;
      PackFind(*PVData, package, rec);
      if (rec.Package.isEmpty())
        return false;
      smtPart = rec.SMTPart;
      return true;
    } catch (const std::exception &) {
      return false; // no package library: the part keeps its own flag
    }
  };
  ImportHooks.LoadLocalDecals = [] { LoadLocalDecals(); };
}
