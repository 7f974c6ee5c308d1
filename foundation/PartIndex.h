#pragma once
// The part index: every row of the job's parts-database table under its part
// number, searchable by its description.

#include <QString>
#include <functional>

// What the part index needs of windows above the foundation; filled by them
// at start-up, an empty entry is skipped.
struct TPartIndexHooks {
  // The parts-database file setting of the system options (a path or a name).
  std::function<QString()> PartsDatabaseFile;
  // The parts-database import window's count label.
  std::function<void(const QString &text)> ShowCount;
};
extern TPartIndexHooks PartIndexHooks;

// The indexer the part index is built and searched with.
inline const QString PartIndexer = QStringLiteral("Sorlex");

// Base name of the part index for a parts-database file given as a path
// (either separator) or a bare name: its file name without extension.
QString PartIndexName(const QString &partsDatabaseFile);

// Base path of the part index: the base folder's Data folder and the parts
// database's file name without folder and extension, from the setting.
QString PartIndexBasePath();

// Inserts every row of TW_Data->MRPTable in one batch, so that items of
// parts no longer in the table leave the index. A call while a rebuild runs
// (from the message loop it lets run) returns at once.
void RebuildPartIndex();

// Makes the part index anew from the table in one batch: the old index stays
// whole until the new one is (a failed write keeps it, and says so).
void ResyncPartIndex();

// Tells the user that a search index could not take what was written into
// it (Index_LastError says which file and why) and what Search gets wrong
// until the index is written again.
void ShowIndexNotWritten(const QString &consequence);
// Says that a batch rewriting a search index failed and the index is kept
// as it was, naming the file and the reason (Index_LastError).
void ShowIndexKept();
