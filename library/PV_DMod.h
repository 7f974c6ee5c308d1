#pragma once
// The parts database and the package library: their connections, the schema
// the program adds or upgrades in them, closing, and the backup and
// compaction of both files at exit.
//
// Both are SQLite files. The parts database belongs to the user; the program
// adds its own tables, columns and indexes at every connection. The package
// library holds the single table Pack.

#include "DataLayer.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TPVData {
public:
  TPVData();
  ~TPVData();
  TPVData(const TPVData &) = delete;
  TPVData &operator=(const TPVData &) = delete;

  QString PartNumberFormat; // format of generated part numbers
  QString DataSheetDir;     // datasheet folder with a trailing "/"
  bool PackDataChanged = false;
  QString PV_FilePathName;
  QString PK_FilePathName;
  QString PV_FileNoExt;
  QString PK_FileNoExt;
  bool DoCompact = false; // back up and compact both files at the next BackCompactRepair
  QString BackUpDir;      // the backups lie in "Backup/" below it

  TDataConnection PV6Connection;
  TDataConnection PKDataConnection;

  // Tables of the parts database.
  TDataTable *PNTable, *LNKTable, *SUTable, *MFRTable, *MFRPNTable, *PLTable, *FILTable,
      *COSTTable, *LINTable, *UNTable, *PLLTable, *KitLTable, *KitITable, *LITable, *DecalTable,
      *SyncTable, *MFTable, *HPREFTable;
  // The package library's one table.
  TDataTable *PackTable;

  // Take the file when it exists; otherwise nothing changes.
  void PV_FileNameSet(const QString &InFileName);
  void PK_FileNameSet(const QString &InFileName);

  // Connect, bring the program's schema up to date and open the tables.
  // False on failure, which is logged in Data/Log_StartUp.txt and remembered:
  // from then on RequirePV / RequirePK raise one clear error.
  bool PV_Connect();
  bool PK_Connect();

  // The last connection attempt failed because another program holds the
  // file locked (the file is there; it is not missing).
  bool PV_Locked() const { return pvLocked_; }
  // Why the last connection attempt failed, in words for the user ("file
  // is not a database"); empty when it connected.
  QString PV_Reason() const { return pvReason_; }

  // Why the start cannot use a database as it should, for a message: the
  // package library not connected (its path and the reason), or a
  // connected file that did not pass SQLite's check (its path, what is
  // damaged and where its backups are). Empty when all is well.
  QStringList StartProblems() const;

  // Raise EDataError naming the database and why it is not connected.
  void RequirePV() const;
  void RequirePK() const;

  void InitAllTables();
  void Close();

  // With DoCompact set: back up and compact both files, each only when it
  // connected (an Access file or a file that is no database is left alone)
  // and only after a fresh backup, whatever the file's time: a backup newer
  // than the file (an older copy put back) is kept aside and logged. A file
  // another program is inside a transaction on is left alone with the "in
  // use" message; one kept open by an idle program is compacted in place,
  // under SQLite's own locks.
  // True when at least one file was backed up and compacted. A backup or a
  // compaction that fails is logged and raises EInOutError naming the file,
  // after the other file has had its turn; that file stays as it was.
  bool BackCompactRepair();

  // Folder, name without extension, "TempX" and extension.
  static QString MakeTempXName(const QString &fileName);

  // Moves datasheet links into DataSheetDir where the file is found there and
  // logs every link out of place or missing (Log_DSClean.txt).
  void CleanDS_FileNames();

private:
  bool Connect(TDataConnection &connection, const QString &path, const QString &what, QString &error,
               bool &locked, const std::function<void()> &upgrade, const std::function<void()> &open);
  void UpgradePVSchema();
  void UpgradePKSchema();
  struct TCompaction {
    enum { Done, InUse, ReadOnly, Damaged, NotDone } Outcome;
    QString Reason; // why a read-only file cannot be changed, or what is damaged
  };
  // Backs up and compacts one file unless another program is inside a
  // transaction on it (retry: test again after 2 seconds) or it cannot be
  // written. NotDone: no fresh backup, not compacted (logged). A failure
  // raises; backedUp tells the caller whether the backup was made first.
  TCompaction CompactFile(const QString &path, bool retry, bool &backedUp);
  static void NameStaleCompactCopy(const QString &path);
  bool Failed(TDataConnection &connection, QString &error, const QString &what, const QString &path,
              const QString &reason);

  QString pvError_;
  QString pkError_;
  // What is damaged in a connected file, by path, as the message says it.
  QMap<QString, QString> damage_;
  QString pvReason_ = QStringLiteral("not connected yet");
  bool pvLocked_ = false;
  bool pkLocked_ = false;
  // Owns the tables above; emptied before the connections close.
  std::vector<std::unique_ptr<TDataTable>> tables_;
};

// The one instance, created at start-up.
extern TPVData *PVData;

// The parts database set in Edit > System Options, as a path here ("" when
// none is set).
QString PartsDatabaseSetting();
// That setting when its file exists, else "": no index is made for a parts
// database that is not there.
QString ExistingPartsDatabaseSetting();
