#pragma once
// Fuzzy text indexes of short texts under keys: the index library's calls,
// kept over one SQLite FTS5 database per index.
//
// An index is named by an indexer name and a base path (folder and base
// name); its data lives in base path + ".JFD". The library has one current
// index: Index_Open makes an index current, and Index_DeleteItem,
// Index_SyncStart, Index_SyncFinish and Index_SearchData act on it.
// Everything runs on the calling thread; a search returns when it is done.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One hit of a search: its weight (higher is better, always > 0), the item's
// key and its text.
struct TSrchResultRec {
  int32_t Weight = 0;
  QString PartNum;
  QString Desc;
};
using TSrchResultArray = std::vector<TSrchResultRec>;

// Version of the index layout this library writes. Master files and index
// databases of a lower version are rebuilt by their owners.
constexpr int IndexSchemaVersion = 2;

// Builds the indexer's master files: the ".MJF" file named, its ".MJL"
// sibling, and the configuration file (indexer name + "_CFG.txt") in the same
// folder when it is missing. True on success; otherwise *reason names the
// file and the system's reason, and the old files are whole.
bool Indexer_Create(const QString &indexerName, const QString &masterFile,
                    QString *reason = nullptr);

// Schema version recorded in a master file; 0 when it cannot be read.
int IndexerMasterVersion(const QString &masterFile);

// True when the index exists in the current layout; it is then current.
bool Index_Open(const QString &indexerName, const QString &basePath);

// Makes an empty index (replacing whatever was there) and makes it current.
bool Index_Create(const QString &indexerName, const QString &basePath);

// Makes the index current for a rebuild: its next batch starts it anew, and
// until that batch has written every item the old ones stay whole and
// searchable (a batch that fails leaves them). An index that cannot be
// opened (missing, damaged, of another layout) is made anew at once.
bool Index_Renew(const QString &indexerName, const QString &basePath);

// Puts the key into the named index with its text searchable; one item per
// key, so inserting a key again replaces its text. Inside a batch of that
// index the key is kept by the batch.
bool Index_Insert(const QString &indexerName, const QString &basePath,
                  const QString &key, const QString &text);

// Removes the key from the current index.
bool Index_DeleteItem(const QString &key);

// The index file and the reason of the last insert, removal, batch or
// creation that failed (an index another user made closed to this one), for
// the message the caller gives.
QString Index_LastError();

// A batch of inserts into the current index, written in one step.
// Index_SyncFinish removes every item that was not inserted during the
// batch, so an empty batch empties the index. When a write of the batch
// failed (a full disk, a read-only folder), or its end does, the batch
// changes nothing: Index_SyncFinish gives false and Index_LastError names
// the file and the reason.
void Index_SyncStart();
bool Index_SyncFinish();

// Searches the current index. `range` is the breadth of the match in percent
// (1 exact words only; 5 and 25 allow more typing errors per word). Replaces
// `results` with the hits, best first; equal weights stand together.
void Index_SearchData(const QString &text, int32_t range,
                      TSrchResultArray &results);

// The words the index keeps of a text (lower case), in order of appearance.
QStringList Index_MakeFrags(const QString &text);

// Searches run to completion on the calling thread, so there is nothing to
// abort; kept for callers written against the library.
void Index_SearchAbort();

// Closes every open index. True when all closed cleanly.
bool Index_Close();
