#include "PartIndex.h"

#include "GlobalData.h"
#include "HomeFiles.h"
#include "LoopEvents.h"
#include "Messages.h"
#include "TW_Data.h"
#include "TextIndex.h"
#include "UtilFiles.h"

#include <QCoreApplication>
#include <QTimer>

TPartIndexHooks PartIndexHooks;

namespace {

bool Rebuilding = false;

void OpenPartIndex(const QString &base) {
  // A new file setting names an index that may not exist yet.
  if (!Index_Open(PartIndexer, base))
    Index_Create(PartIndexer, base);
}

class TRebuildGuard {
public:
  TRebuildGuard() { Rebuilding = true; }
  ~TRebuildGuard() { Rebuilding = false; }
};

} // namespace

QString PartIndexName(const QString &partsDatabaseFile) {
  return RevisionBaseName(ExtractFileName(partsDatabaseFile));
}

QString PartIndexBasePath() {
  const QString setting = PartIndexHooks.PartsDatabaseFile ? PartIndexHooks.PartsDatabaseFile() : QString();
  return HomePath(THomeFile::DataDir) + PartIndexName(setting);
}

void RebuildPartIndex() {
  if (Rebuilding || !TW_Data)
    return;
  TRebuildGuard guard;
  TDataTable &table = *TW_Data->MRPTable;
  // The setting cannot change inside one batch: one base path for all rows.
  const QString base = PartIndexBasePath();
  OpenPartIndex(base);
  Index_SyncStart();

  const int remembered = table.RecNo();
  TW_Data->UpdateTimer->setInterval(300);
  TW_Data->UpdateTimer->start();
  TControlsHold hold(table);
  int notWritten = 0;
  try {
    const int count = table.RecordCount();
    const QString ofCount = QStringLiteral(" of ") + QString::number(count);
    table.First();
    for (int done = 1; !table.Eof(); ++done) {
      // Repaint only: user input waits until the index is complete.
      ProcessEventsDroppingInput();
      const QString desc = table.FieldByName(QStringLiteral("Desc")).AsString();
      const QString partNum = table.FieldByName(QStringLiteral("PartNum")).AsString();
      if (!Index_Insert(PartIndexer, base, partNum, desc))
        ++notWritten;
      table.Next();
      if (UpdateTick) {
        UpdateTick = false;
        table.EnableControls();
        table.DisableControls();
      }
      if (PartIndexHooks.ShowCount)
        PartIndexHooks.ShowCount(QString::number(done) + ofCount);
    }
  } catch (...) {
    // Closing keeps what was inserted and, unlike finishing the batch,
    // removes nothing that was not reached.
    Index_Close();
    throw;
  }
  hold.Commit();
  Index_Open(PartIndexer, base);
  if (!Index_SyncFinish() || notWritten > 0)
    ShowIndexKept();
  if (remembered > 0)
    table.GotoRow(remembered - 1);
}

void ResyncPartIndex() {
  if (Rebuilding)
    return;
  // Made anew by the rebuild's batch, the old index kept until it is whole.
  Index_Renew(PartIndexer, PartIndexBasePath());
  RebuildPartIndex();
}

void ShowIndexKept() {
  ShowMessage(QStringLiteral("The search index could not be written (%1). It is kept as it was "
                             "before; use Rebuild Srch Engines once it can be written.")
                  .arg(Index_LastError()));
}

void ShowIndexNotWritten(const QString &consequence) {
  ShowMessage(QStringLiteral("The search index could not be written (%1). %2 until the index "
                             "can be written and is rebuilt (Rebuild Srch Engines).")
                  .arg(Index_LastError(), consequence));
}
