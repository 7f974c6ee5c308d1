/*
 * Sets a job aside so that a command can read another job into the shown globals and swap back if
 * the read fails. SwapJobState first exchanges the rows of the job's memory tables through
 * THeldJobTables, then swaps each global job piece with its TJobState member. The held rows live
 * in database tables named with a prefix of their own and are created empty on the first swap.
 * DropHeldAttachmentTexts deletes the text files of a job that was given up.
 */
#include "JobState.h"

#include "DataLayer.h"
#include "RunScratch.h"
#include "TW_Data.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFile>

#include <utility>

QString AttachedTextFolder;

QString AttachedTextFileName(size_t n) {
  // For n = 0 this gives "AttFile_0.txt"; n is an attachment's index in AttachedFileTimes.
  return QStringLiteral("AttFile_%1.txt").arg(n);
}

namespace {

// The job's memory tables whose rows belong to the job.
std::vector<TDataTable *> JobTables() {
  // Without the data module or a connection there are no tables, so a swap does nothing and the
  // destructor drops nothing.
  if (!TW_Data || !TW_Data->Connection.Connected())
    return {};
  std::vector<TDataTable *> tables;
  for (TDataTable *t : {TW_Data->BOMTable, TW_Data->LocalDecals, TW_Data->AlignTable,
                        TW_Data->UDMTable})
    if (t && t->Active())
      tables.push_back(t);
  return tables;
}

// Each THeldJobTables takes the next number, so the held copy of a table BOM is "HeldJob1_BOM",
// then "HeldJob2_BOM" for the next one.
int heldJobs = 0;

} // namespace

THeldJobTables::THeldJobTables() : prefix_(QStringLiteral("HeldJob%1_").arg(++heldJobs)) {}

THeldJobTables::~THeldJobTables() {
  // Nothing was created in the database until a swap succeeded.
  if (!made_)
    return;
  // Errors are caught so that none leaves the destructor.
  try {
    for (TDataTable *t : JobTables())
      t->Connection()->Execute(QStringLiteral("DROP TABLE IF EXISTS ") +
                               QuoteDataIdentifier(prefix_ + t->TableName()));
  } catch (...) {
    // The job database is gone with the tables in it.
  }
}

void THeldJobTables::SwapWithLive() {
  const std::vector<TDataTable *> tables = JobTables();
  if (tables.empty())
    return;
  // All tables or none: a failure half-way rolls every table back.
  TDataConnection &db = *tables.front()->Connection();
  // A savepoint nests inside any open transaction, and RELEASE folds the work into it.
  db.Execute(QStringLiteral("SAVEPOINT JobSwap"));
  try {
    for (TDataTable *t : tables) {
      const QString live = QuoteDataIdentifier(t->TableName());
      const QString held = QuoteDataIdentifier(prefix_ + t->TableName());
      const QString swap = QuoteDataIdentifier(prefix_ + QStringLiteral("Swap"));
      // A job made anew holds no rows: its tables start empty.
      if (!made_)
        db.Execute(QStringLiteral("CREATE TABLE ") + held + QStringLiteral(" AS SELECT * FROM ") +
                   live + QStringLiteral(" WHERE 0"));
      // The shared swap table is dropped first in case an earlier pass left it behind.
      db.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + swap);
      db.Execute(QStringLiteral("CREATE TABLE ") + swap + QStringLiteral(" AS SELECT * FROM ") +
                 live);
      // The live table is emptied through its TDataTable before the held rows are copied in.
      t->EmptyTable();
      db.Execute(QStringLiteral("INSERT INTO ") + live + QStringLiteral(" SELECT * FROM ") + held);
      db.Execute(QStringLiteral("DROP TABLE ") + held);
      // After these steps the held table has the old live rows and the live table has the old held
      // rows.
      db.Execute(QStringLiteral("ALTER TABLE ") + swap + QStringLiteral(" RENAME TO ") + held);
    }
    db.Execute(QStringLiteral("RELEASE JobSwap"));
  } catch (...) {
    try {
      // The rollback restores every table. Refresh then reloads the views from those rows, and the
      // error is passed on. made_ keeps its old value.
      db.Execute(QStringLiteral("ROLLBACK TO JobSwap"));
      db.Execute(QStringLiteral("RELEASE JobSwap"));
    } catch (...) {
    }
    for (TDataTable *t : tables)
      t->Refresh();
    throw;
  }
  // This is set only after a full success, so a failed first swap creates the held tables again on
  // the next try.
  made_ = true;
  for (TDataTable *t : tables) {
    t->Refresh();
    t->DataChanged();
    t->First();
  }
}

// The copies of the current options, part-type map and plug-in names are what a job read into this
// state starts from.
TJobState::TJobState()
    : JobOptions(::JobOptions), RefDesMap(SystemOptions.RefDesMap),
      IPL_FileName(::IPL_FileName), XYRS_FileName(::XYRS_FileName),
      ONL_FileName(::ONL_FileName) {
  // The counter lasts for the run, so each TJobState made gives a different "JobN/" name.
  static int folders = 0;
  AttachedTextFolder = QStringLiteral("Job%1/").arg(++folders);
}

TJobState::~TJobState() = default;

void SwapJobState(TJobState &o) {
  using std::swap;
  // The tables first: the one step that can fail leaves the rest untouched.
  o.Tables.SwapWithLive();
  swap(JobFileName, o.JobFileName);
  swap(JobModified, o.JobModified);
  swap(OutlineCount, o.OutlineCount);
  swap(OutlineX, o.OutlineX);
  swap(OutlineY, o.OutlineY);
  swap(OutlineMinX, o.OutlineMinX);
  swap(OutlineMinY, o.OutlineMinY);
  swap(OutlineMaxX, o.OutlineMaxX);
  swap(OutlineMaxY, o.OutlineMaxY);
  swap(TopCopperLayer, o.TopCopperLayer);
  swap(TopPasteLayer, o.TopPasteLayer);
  swap(TopSilkLayer, o.TopSilkLayer);
  swap(BotCopperLayer, o.BotCopperLayer);
  swap(BotPasteLayer, o.BotPasteLayer);
  swap(BotSilkLayer, o.BotSilkLayer);
  swap(TopCompRef, o.TopCompRef);
  swap(BotCompRef, o.BotCompRef);
  swap(TopFid1, o.TopFid1);
  swap(TopFid2, o.TopFid2);
  swap(BotFid1, o.BotFid1);
  swap(BotFid2, o.BotFid2);
  swap(TopBadMark, o.TopBadMark);
  swap(BotBadMark, o.BotBadMark);
  swap(TopCompRefSet, o.TopCompRefSet);
  swap(BotCompRefSet, o.BotCompRefSet);
  swap(TopFid1Set, o.TopFid1Set);
  swap(TopFid2Set, o.TopFid2Set);
  swap(BotFid1Set, o.BotFid1Set);
  swap(BotFid2Set, o.BotFid2Set);
  swap(TopBadMarkSet, o.TopBadMarkSet);
  swap(BotBadMarkSet, o.BotBadMarkSet);
  swap(AOTLoaded, o.AOTLoaded);
  swap(AOTFileName, o.AOTFileName);
  swap(AOTMissingShown, o.AOTMissingShown);
  swap(AOTModified, o.AOTModified);
  swap(LastClickedNode, o.LastClickedNode);
  swap(SelectedNode, o.SelectedNode);
  swap(SelectedRefDes, o.SelectedRefDes);
  swap(SelectedLevel, o.SelectedLevel);
  swap(IPLColumnMap, o.IPLColumnMap);
  swap(XYRSColumnMap, o.XYRSColumnMap);
  swap(AutoZoom, o.AutoZoom);
  swap(AutoZoomToggled, o.AutoZoomToggled);
  swap(LIErrorsIgnored, o.LIErrorsIgnored);
  swap(AbsentPartsFound, o.AbsentPartsFound);
  swap(AttachedFileTimes, o.AttachedFileTimes);
  swap(AttachedFileCopies, o.AttachedFileCopies);
  swap(AttachedFileKeptTexts, o.AttachedFileKeptTexts);
  swap(AttachedTextFolder, o.AttachedTextFolder);
  swap(OriMarks, o.OriMarks);
  swap(BOMArray, o.BOMArray);
  swap(LineItems, o.LineItems);
  swap(TopMaskHoles, o.TopMaskHoles);
  swap(BotMaskHoles, o.BotMaskHoles);
  swap(TrayLabelList, o.TrayLabelList);
  swap(IPL_FileName, o.IPL_FileName);
  swap(XYRS_FileName, o.XYRS_FileName);
  swap(ONL_FileName, o.ONL_FileName);
  // The held state takes the current map, and the settings take the held map.
  TRefDesMapRows map = std::exchange(o.RefDesMap, SystemOptions.RefDesMap);
  const bool mapChanged = map != SystemOptions.RefDesMap;
  SystemOptions.RefDesMap = std::move(map);
  // Windows are notified only when the map really differs.
  if (mapChanged)
    SystemOptionsChanged();
  const TJobOptions options = std::exchange(o.JobOptions, JobOptions);
  // The options are set through EditJobOptions so the windows bound to them are told. The held
  // state keeps the old options.
  EditJobOptions([&options](TJobOptions &shown) { shown = options; });
}

void DropHeldAttachmentTexts(const TJobState &held) {
  QString folder;
  try {
    // RunScratchFolder throws when there is no scratch folder.
    folder = RunScratchFolder() + held.AttachedTextFolder;
  } catch (const EInOutError &) {
    return; // no scratch folder: no text was written
  }
  // Names 0 to count-1 follow the number of attachments; a file that is already gone fails
  // quietly.
  for (size_t n = 0; n < held.AttachedFileTimes.size(); ++n)
    QFile::remove(folder + AttachedTextFileName(n)); // removal: attachment-texts
  // An empty name is the scratch folder itself, which is kept. rmdir removes only an empty folder.
  if (!held.AttachedTextFolder.isEmpty())
    QDir().rmdir(folder); // removal: attachment-texts
}
