#include "PV_DMod.h"

#include "BackupNames.h"
#include "Messages.h"
#include "OtherSqliteProgram.h"
#include "TestSupport.h"
#include "SharedFileLock.h"
#include "UtilFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs SQL on a database file outside the data layer, as another program would.
using TestSupport::ExecSql;

// Free pages for a compaction to remove.
const QString FreePages =
    "CREATE TABLE Scratch (x TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
    "SELECT i + 1 FROM n WHERE i < 200) INSERT INTO Scratch SELECT "
    "printf('%.1000c', 'x') FROM n; DROP TABLE Scratch;";

// A full disk for this process: no file grows past the limit (the write
// fails with EFBIG instead of the signal).
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
  }
  TFileSizeLimit(const TFileSizeLimit &) = delete;
  TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
  struct rlimit before_ {};
  void (*handler_)(int);
};

// A copy of a database that nobody may write: on a read-only file system
// when the tests run as root (whom file modes do not stop), else by its
// mode.
class TReadOnlyFile {
public:
  TReadOnlyFile(const QString &file, const QString &folder) {
    if (geteuid() != 0) {
      path_ = file;
      made_ = QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
      reason_ = QString::fromLocal8Bit(std::strerror(EACCES));
      return;
    }
    QDir().mkpath(folder);
    const QByteArray mountPoint = QFile::encodeName(folder);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=8m") != 0)
      return;
    mounted_ = mountPoint;
    path_ = folder + "/" + QFileInfo(file).fileName();
    made_ = QFile::copy(file, path_) &&
            ::mount("tmpfs", mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    reason_ = QString::fromLocal8Bit(std::strerror(EROFS));
  }
  ~TReadOnlyFile() {
    if (!mounted_.isEmpty())
      ::umount2(mounted_.constData(), MNT_DETACH);
    else
      QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  TReadOnlyFile(const TReadOnlyFile &) = delete;
  TReadOnlyFile &operator=(const TReadOnlyFile &) = delete;

  bool Made() const { return made_; }
  QString Path() const { return path_; }
  QString Reason() const { return reason_; } // the system's, as the message must give it

private:
  QString path_;
  QString reason_;
  QByteArray mounted_;
  bool made_ = false;
};

class PVDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    pv_ = home_.File("Data/Sample.db");
    pk_ = home_.File("Data/PackData.db");
    ASSERT_TRUE(TestSupport::BuildSampleDatabase(pv_));
    ExecSql(pk_, "VACUUM");
    data_.PV_FileNameSet(pv_);
    data_.PK_FileNameSet(pk_);
  }

  QVariant Value(TDataConnection &c, const QString &sql, const QVariantList &params = {}) {
    return c.QueryValue(sql, params);
  }
  int SchemaVersion(TDataConnection &c) { return Value(c, "PRAGMA schema_version").toInt(); }
  QStringList Columns(TDataConnection &c, const QString &table) { return c.ColumnNames(table); }
  QString ColumnType(TDataConnection &c, const QString &table, const QString &column) {
    return Value(c, "SELECT type FROM pragma_table_info(?) WHERE name = ?", {table, column}).toString();
  }
  QStringList LogLines() const {
    return QString::fromUtf8(TestSupport::ReadAll(home_.File("Data/Log_StartUp.txt")))
        .split("\r\n", Qt::SkipEmptyParts);
  }

  TestSupport::TempHome home_;
  QString pv_, pk_;
  TPVData data_;
};

TEST_F(PVDataTest, FileNamesAreTakenOnlyForExistingFiles) {
  EXPECT_EQ(data_.PV_FilePathName, pv_);
  EXPECT_EQ(data_.PV_FileNoExt, "Sample");
  EXPECT_EQ(data_.PK_FileNoExt, "PackData");
  data_.PV_FileNameSet(home_.File("Data/Missing.db"));
  data_.PK_FileNameSet(home_.File("Data"));
  EXPECT_EQ(data_.PV_FilePathName, pv_);
  EXPECT_EQ(data_.PK_FilePathName, pk_);
}

TEST_F(PVDataTest, NeverConnectedDatabaseGetsTheProgramsSchemaOnce) {
  data_.DoCompact = true;
  ASSERT_TRUE(data_.PV_Connect());
  EXPECT_FALSE(data_.DoCompact);
  TDataConnection &c = data_.PV6Connection;
  const QStringList tables = c.TableNames();
  for (const char *t : {"KitL", "KitI", "LI", "Decal", "Sync", "Pack"})
    EXPECT_TRUE(tables.contains(t)) << t;
  const struct {
    const char *table;
    QStringList indexes;
  } indexes[] = {
      {"KitL", {"PrimaryKey", "idxKLRevRel", "idxKLPNID", "idxKLBCode"}},
      {"KitI", {"PrimaryKey", "idxKIKitPart", "idxKIPNID", "idxKIBCode"}},
      {"LI", {"PrimaryKey", "idxLIBCode", "idxLICodeID"}},
      {"Decal", {"PrimaryKey", "idxDCPackName"}},
      {"Sync", {"PrimaryKey"}},
      {"Pack", {"PrimaryKey"}},
      {"LNK", {"PrimaryKey", "idxLNKPNID", "idxLNKVendorPN"}},
      {"PLL", {"PrimaryKey", "idxPLLParentListID"}},
  };
  for (const auto &t : indexes)
    for (const QString &name : t.indexes)
      EXPECT_NE(c.FindIndex(t.table, name), nullptr) << t.table << " " << name.toStdString();
  EXPECT_TRUE(Columns(c, "PL").contains("PLItemStatus"));
  EXPECT_EQ(ColumnType(c, "FIL", "FILNotes"), "VARCHAR(120)");
  EXPECT_EQ(Value(c, "SELECT FILNotes FROM FIL WHERE FILID = 1").toString(), "Rev 3 datasheet");
  EXPECT_NE(c.FindIndex("FIL", "idxFILPNID"), nullptr);

  // The tables are open on their primary keys (FIL on none).
  EXPECT_TRUE(data_.PNTable->Active());
  EXPECT_EQ(data_.PNTable->IndexName(), "PrimaryKey");
  EXPECT_EQ(data_.PNTable->RecordCount(), 39);
  EXPECT_TRUE(data_.FILTable->Active());
  EXPECT_EQ(data_.FILTable->IndexName(), "");
  EXPECT_FALSE(data_.HPREFTable->Active());
  data_.LITable->SetIndexName("idxLIBCode"); // created as idxLIBcode

  const int version = SchemaVersion(c);
  data_.Close();
  ASSERT_TRUE(data_.PV_Connect());
  EXPECT_EQ(SchemaVersion(data_.PV6Connection), version) << "a second connect changed the schema";
  data_.RequirePV();
}

TEST_F(PVDataTest, OlderLayoutsAreUpgradedAndKept) {
  const struct {
    const char *name;
    const char *setup;
    const char *table;
    QStringList columns; // of `table` afterwards; empty: not checked
    const char *keptAs;  // table moved aside with its row, or ""
  } cases[] = {
      {"item table with the misspelt vendor column",
       "CREATE TABLE KitI (KIID INTEGER PRIMARY KEY, KIKLID INTEGER, KIVendNane VARCHAR(40));"
       "INSERT INTO KitI VALUES (1, 7, 'x');",
       "KitI",
       {"KIID", "KIKLID", "KIVendName", "KIVendPN", "KIManfName", "KIManfPN", "KIExtraQty", "KIExtraManual"},
       ""},
      {"labelled items without their key",
       "CREATE TABLE LI (LIBCode VARCHAR(14)); INSERT INTO LI VALUES ('B1');"
       "CREATE TABLE KitL (KLID INTEGER PRIMARY KEY, KLPNID INTEGER); INSERT INTO KitL VALUES (1, 2);"
       "CREATE UNIQUE INDEX idxKLBCode ON KitL (KLPNID);",
       "LI",
       {"LIID", "LIBCode", "LIStoreType", "LICodeID", "LIQuantity", "LICodeText", "LIRemotePrnt", "LICreatedDate"},
       "LI_Old"},
      {"labelled items without quantity and remote print",
       "CREATE TABLE LI (LIID INTEGER PRIMARY KEY, LIBCode VARCHAR(14)); INSERT INTO LI VALUES (1, 'B1');",
       "LI",
       {"LIID", "LIBCode", "LIQuantity", "LIRemotePrnt"},
       ""},
      {"sync table of another layout",
       "CREATE TABLE Sync (SyncType INTEGER, MasterID INTEGER); INSERT INTO Sync VALUES (1, 2);",
       "Sync",
       {"SyncType", "MasterID", "Hash", "MasterDate"},
       "Sync_Old"},
      {"kit list table in another letter case",
       "CREATE TABLE kitl (KLID INTEGER PRIMARY KEY); INSERT INTO kitl VALUES (5);",
       "KitL",
       {},
       "kitl_Old"},
      {"package copy without status",
       "CREATE TABLE Pack (PackageName VARCHAR(80) PRIMARY KEY, MinX INTEGER);",
       "Pack",
       {"PackageName", "MinX", "Status"},
       ""},
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.name);
    TestSupport::TempHome home;
    const QString file = home.File("Data/Old.db");
    ExecSql(file, TestSupport::ReadAll(QStringLiteral(TARNWICK_SOURCE_DIR) + "/dist/Data/Sample.sql") + t.setup);
    TPVData data;
    data.PV_FileNameSet(file);
    ASSERT_TRUE(data.PV_Connect()) << LogLines().join('\n').toStdString();
    TDataConnection &c = data.PV6Connection;
    EXPECT_TRUE(c.TableNames().contains(t.table));
    if (!t.columns.isEmpty()) {
      EXPECT_EQ(Columns(c, t.table), t.columns);
    }
    if (*t.keptAs) {
      EXPECT_TRUE(c.TableNames().contains(t.keptAs));
      EXPECT_EQ(Value(c, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t.keptAs)).toInt(), 1);
    } else {
      EXPECT_EQ(Value(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE '%\\_Old%' "
                                        "ESCAPE '\\'")).toInt(),
                0);
    }
    const int version = SchemaVersion(c);
    data.Close();
    ASSERT_TRUE(data.PV_Connect());
    EXPECT_EQ(SchemaVersion(data.PV6Connection), version);
  }
}

// Names read from the user's file go into statements only through the data
// layer's identifier check: an index name made to end the statement early
// cannot drop another index, and one that is no plain name stays as it is.
TEST_F(PVDataTest, NamesFromTheFileAreCheckedBeforeUse) {
  ExecSql(pv_, "CREATE INDEX idxPNOwn ON PN (PNTitle);"
               "CREATE TABLE kitl (KLID INTEGER PRIMARY KEY, KLX INTEGER); INSERT INTO kitl VALUES (5, 1);"
               "CREATE INDEX \"idxPNOwn\"\"--\" ON kitl (KLX);"
               "CREATE INDEX idxKitlX ON kitl (KLID, KLX);");
  ASSERT_TRUE(data_.PV_Connect()) << LogLines().join('\n').toStdString();
  TDataConnection &c = data_.PV6Connection;
  auto indexOf = [&](const QString &name) {
    return Value(c, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?", {name}).toString();
  };
  EXPECT_EQ(indexOf("idxPNOwn"), "PN");
  EXPECT_EQ(indexOf("idxPNOwn\"--"), "kitl_Old");
  EXPECT_EQ(indexOf("idxKitlX"), ""); // a plain name goes with the old table
  EXPECT_EQ(Value(c, "SELECT count(*) FROM kitl_Old").toInt(), 1);
  EXPECT_TRUE(c.TableNames().contains("KitL"));
}

TEST_F(PVDataTest, NotesColumnIsWidenedOnlyBelow119) {
  for (int width : {118, 119}) {
    TestSupport::TempHome home;
    const QString file = home.File("Data/Notes.db");
    QString sample = QString::fromUtf8(TestSupport::ReadAll(QStringLiteral(TARNWICK_SOURCE_DIR) + "/dist/Data/Sample.sql"));
    sample.replace("FILNotes VARCHAR(100)", QStringLiteral("FILNotes VARCHAR(%1)").arg(width));
    ExecSql(file, sample);
    TPVData data;
    data.PV_FileNameSet(file);
    ASSERT_TRUE(data.PV_Connect());
    EXPECT_EQ(ColumnType(data.PV6Connection, "FIL", "FILNotes"), width == 118 ? "VARCHAR(120)" : "VARCHAR(119)");
    EXPECT_EQ(Value(data.PV6Connection, "SELECT count(*) FROM FIL").toInt(), 2);
  }
}

TEST_F(PVDataTest, FailedConnectionsAreLoggedAndRaiseOneClearError) {
  const QString access = home_.File("Data/Parts.MDB");
  TestSupport::WriteAll(access, "Standard Jet DB");
  const QString junk = home_.File("Data/Junk.db");
  TestSupport::WriteAll(junk, QByteArray(4096, 'x'));
  const QString empty = home_.File("Data/Empty.db");
  ExecSql(empty, "VACUUM");
  // SQLite would take a file of no bytes for a new database and write one.
  const QString zero = home_.File("Data/Zero.db");
  TestSupport::WriteAll(zero, QByteArray());
  const struct {
    QString file;
    const char *logged;
  } cases[] = {
      {access, "Access files are not read; the database must be an SQLite file"},
      {junk, "not a database"},
      {empty, "no such table"},
      {zero, "the file is empty, it holds no database"},
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.file.toStdString());
    TPVData data;
    data.PV_FileNameSet(t.file);
    data.DoCompact = true;
    EXPECT_FALSE(data.PV_Connect());
    EXPECT_FALSE(data.DoCompact);
    EXPECT_FALSE(data.PNTable->Active());
    ASSERT_FALSE(LogLines().isEmpty());
    EXPECT_TRUE(LogLines().last().startsWith("Parts database not connected: " + t.file));
    EXPECT_TRUE(LogLines().last().contains(t.logged)) << LogLines().last().toStdString();
    EXPECT_TRUE(data.PV_Reason().contains(t.logged)) << data.PV_Reason().toStdString();
    try {
      data.RequirePV();
      ADD_FAILURE() << "no error";
    } catch (const EDataError &e) {
      EXPECT_TRUE(e.Message().startsWith("The parts database is not connected: " + t.file));
    }
  }
  EXPECT_EQ(TestSupport::ReadAll(zero), QByteArray());
}

TEST_F(PVDataTest, PackageLibraryIsCreatedOrUpgraded) {
  ASSERT_TRUE(data_.PK_Connect());
  TDataConnection &c = data_.PKDataConnection;
  EXPECT_EQ(Columns(c, "Pack"),
            QStringList({"PackageName", "MinX", "MaxX", "MinY", "MaxY", "PinCount", "PinPitch", "PitchType",
                         "Pin1X", "Pin1Y", "PackInfo", "Description", "UserName", "CreateDate", "SMTPart",
                         "Status", "PackPDF"}));
  EXPECT_EQ(Value(c, "SELECT \"notnull\" FROM pragma_table_info('Pack') WHERE name = 'MinX'").toInt(), 1);
  EXPECT_TRUE(data_.PackTable->Active());
  EXPECT_EQ(data_.PackTable->IndexName(), "PrimaryKey");
  const int version = SchemaVersion(c);
  data_.Close();
  ASSERT_TRUE(data_.PK_Connect());
  EXPECT_EQ(SchemaVersion(data_.PKDataConnection), version);
  data_.Close();

  // An older library: no status, a narrow datasheet column whose names survive.
  const QString old = home_.File("Data/OldPack.db");
  ExecSql(old, "CREATE TABLE Pack (PackageName VARCHAR(80) NOT NULL PRIMARY KEY, MinX INTEGER NOT NULL, "
           "PackPDF VARCHAR(40)); INSERT INTO Pack VALUES ('SOIC-8', 1, 'soic8.pdf');");
  data_.PK_FileNameSet(old);
  ASSERT_TRUE(data_.PK_Connect());
  EXPECT_EQ(Columns(data_.PKDataConnection, "Pack"), QStringList({"PackageName", "MinX", "PackPDF", "Status"}));
  EXPECT_EQ(ColumnType(data_.PKDataConnection, "Pack", "PackPDF"), "VARCHAR(80)");
  ASSERT_TRUE(data_.PackTable->FindKey({"SOIC-8"}));
  EXPECT_EQ(data_.PackTable->FieldByName("PackPDF").AsString(), "soic8.pdf");
}

TEST_F(PVDataTest, BackupAndCompactionKeepCompleteFiles) {
  // Leave free pages behind for the compaction to remove.
  ExecSql(pv_, "CREATE TABLE Scratch (x TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
           "WHERE i < 200) INSERT INTO Scratch SELECT printf('%.1000c', 'x') FROM n; DROP TABLE Scratch;");
  ASSERT_TRUE(data_.PV_Connect());
  ASSERT_TRUE(data_.PK_Connect());
  data_.Close();
  const qint64 before = QFileInfo(pv_).size();

  EXPECT_FALSE(data_.BackCompactRepair()); // not asked for
  EXPECT_FALSE(QFileInfo::exists(home_.File("Data/Backup")));

  TMessageRecorder messages;
  data_.DoCompact = true;
  data_.BackUpDir = home_.File("Data/");
  EXPECT_TRUE(data_.BackCompactRepair());
  EXPECT_FALSE(data_.DoCompact);
  EXPECT_TRUE(messages.Texts().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(home_.File("Data/Backup/Sample-001.db")));
  EXPECT_TRUE(QFileInfo::exists(home_.File("Data/Backup/PackData-001.db")));
  EXPECT_FALSE(QFileInfo::exists(home_.File("Data/SampleTempX.db")));
  EXPECT_LT(QFileInfo(pv_).size(), before);
  for (const QString &file : {pv_, pk_}) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "delete");
  }
  ASSERT_TRUE(data_.PV_Connect());
  EXPECT_EQ(data_.PNTable->RecordCount(), 39);
}

// One page of a database overwritten, as a failing disk leaves it: the root
// page of the named table or index.
void DamagePage(const QString &file, const QString &name) {
  int pageSize = 0, page = 0;
  {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    pageSize = db.execAndGet("PRAGMA page_size").getInt();
    SQLite::Statement root(db, "SELECT rootpage FROM sqlite_master WHERE name = ?");
    root.bind(1, name.toStdString());
    ASSERT_TRUE(root.executeStep()) << name.toStdString();
    page = root.getColumn(0).getInt();
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
  ASSERT_EQ(f.write(QByteArray(pageSize, '\xA5')), pageSize);
}

// A database with a damaged page (the package library in its table, the
// parts database only in an index, which the opening never reads) is never
// copied over its backup, the only good copy; the exit names the file and
// where its backups are, and the other database is still backed up. The
// start names it too.
TEST_F(PVDataTest, ADamagedDatabaseNeverReplacesItsBackup) {
  ASSERT_TRUE(data_.PK_Connect());
  data_.Close();
  ExecSql(pk_, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
               "INSERT INTO Pack (PackageName, MinX, Description) "
               "SELECT printf('PACK%03d', i), i, printf('%.200c', 'd') FROM n;");
  const struct {
    const char *what;
    QString file, sound, page;
    const char *told;
  } cases[] = {
      // The package library may not open at all (its table's key is read).
      {"package library", pk_, pv_, "sqlite_autoindex_Pack_1", "Package library"},
      {"parts database", pv_, pk_, "idxLNKVendorPN", "Parts database"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QDir(home_.File("Data/Backup")).removeRecursively();
    ASSERT_TRUE(data_.PV_Connect());
    ASSERT_TRUE(data_.PK_Connect());
    data_.Close();
    // Yesterday's backup: the exit would copy the file over it.
    const QString backup = BackupGenerationPath(c.file, home_.File("Data/Backup/"), 1);
    QDir().mkpath(home_.File("Data/Backup"));
    ASSERT_TRUE(QFile::copy(c.file, backup));
    const QByteArray good = TestSupport::ReadAll(backup);
    QFile stamp(backup);
    ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
    stamp.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    stamp.close();
    DamagePage(c.file, c.page);
    const QByteArray damaged = TestSupport::ReadAll(c.file);

    data_.BackUpDir = home_.File("Data/");
    const bool pvConnected = data_.PV_Connect();
    data_.PK_Connect();
    // Damaged only in an index, the parts database opens: the old exit
    // copied it over its backup.
    if (c.file == pv_) {
      EXPECT_TRUE(pvConnected);
    }
    const QString started = data_.StartProblems().join(" | ");
    EXPECT_TRUE(started.contains(c.file)) << started.toStdString();
    EXPECT_TRUE(started.contains(c.told)) << started.toStdString();
    EXPECT_TRUE(started.contains("Its backups are in " + home_.File("Data/Backup/"))) << started.toStdString();
    data_.Close();

    TMessageRecorder messages;
    data_.DoCompact = true;
    data_.BackCompactRepair();
    EXPECT_EQ(TestSupport::ReadAll(backup), good);
    EXPECT_EQ(TestSupport::ReadAll(c.file), damaged);
    const QString said = messages.Texts().join(" | ");
    if (said.contains(c.file)) { // connected: the exit says why it made no backup
      EXPECT_TRUE(said.contains("File damaged, no backup made: " + c.file)) << said.toStdString();
      EXPECT_TRUE(said.contains(QFileInfo(backup).fileName())) << said.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(BackupGenerationPath(c.sound, home_.File("Data/Backup/"), 1)));
    // Put back for the next case.
    TestSupport::WriteAll(c.file, good);
  }
}

TEST_F(PVDataTest, FilesInUseAreNeitherBackedUpNorCompacted) {
  ASSERT_TRUE(data_.PV_Connect());
  ASSERT_TRUE(data_.PK_Connect());
  data_.Close();
  TMessageRecorder messages;
  {
    TSharedFileLock pvLock(pv_), pkLock(pk_);
    data_.DoCompact = true;
    data_.BackUpDir = home_.File("Data/");
    EXPECT_FALSE(data_.BackCompactRepair());
  }
  EXPECT_EQ(messages.Texts(), QStringList({"PV File in use, no backup made: \n\r" + pv_,
                                           "PK File in use, no backup made: \n\r" + pk_}));
  EXPECT_FALSE(QFileInfo::exists(home_.File("Data/Backup")));

  // Only the library held: the parts database is still backed up.
  messages.Clear();
  TSharedFileLock pkLock(pk_);
  data_.DoCompact = true;
  EXPECT_TRUE(data_.BackCompactRepair());
  EXPECT_EQ(messages.Texts(), QStringList({"PK File in use, no backup made: \n\r" + pk_}));
  EXPECT_TRUE(QFileInfo::exists(home_.File("Data/Backup/Sample-001.db")));
  EXPECT_FALSE(QFileInfo::exists(home_.File("Data/Backup/PackData-001.db")));
}

// Without a fresh backup nothing is compacted: a copy that fails is reported
// with the file's name, and the other file still has its turn.
TEST_F(PVDataTest, AFailedBackupStopsTheCompaction) {
  ExecSql(pv_, "CREATE TABLE Scratch (x TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
               "WHERE i < 200) INSERT INTO Scratch SELECT printf('%.1000c', 'x') FROM n; DROP TABLE Scratch;");
  ASSERT_TRUE(data_.PV_Connect());
  ASSERT_TRUE(data_.PK_Connect());
  data_.Close();
  const QByteArray before = TestSupport::ReadAll(pv_);
  // Generations 1 and 2 are folders: the copy cannot take generation 1's place.
  QDir().mkpath(home_.File("Data/Backup/Sample-001.db"));
  QDir().mkpath(home_.File("Data/Backup/Sample-002.db"));
  QFile touch(pv_);
  ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
  touch.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
  touch.close();

  TMessageRecorder messages;
  data_.DoCompact = true;
  data_.BackUpDir = home_.File("Data/");
  try {
    data_.BackCompactRepair();
    ADD_FAILURE() << "a failed backup was not reported";
  } catch (const EInOutError &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("No backup made, not compacted: " + pv_)) << e.what();
  }
  EXPECT_FALSE(data_.DoCompact);
  EXPECT_EQ(TestSupport::ReadAll(pv_), before); // not compacted
  EXPECT_TRUE(QFileInfo::exists(home_.File("Data/Backup/PackData-001.db")));
  EXPECT_TRUE(messages.Texts().isEmpty());
}

// A file that did not connect (an Access file an older ini still names, or
// one that is no database) is neither backed up nor compacted; the other is.
TEST_F(PVDataTest, OnlyConnectedFilesAreBackedUp) {
  const QString access = home_.File("Data/Parts.MDB");
  TestSupport::WriteAll(access, "Standard Jet DB");
  const QString junk = home_.File("Data/Junk.db");
  TestSupport::WriteAll(junk, QByteArray(4096, 'x'));
  for (const QString &file : {access, junk}) {
    SCOPED_TRACE(file.toStdString());
    TPVData data;
    data.PV_FileNameSet(file);
    data.PK_FileNameSet(pk_);
    EXPECT_FALSE(data.PV_Connect());
    ASSERT_TRUE(data.PK_Connect());
    data.Close();
    QDir(home_.File("Data/Backup")).removeRecursively();
    TMessageRecorder messages;
    data.DoCompact = true;
    data.BackUpDir = home_.File("Data/");
    EXPECT_TRUE(data.BackCompactRepair());
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(home_.File("Data/Backup/PackData-001.db")));
    EXPECT_EQ(QDir(home_.File("Data/Backup")).entryList(QDir::Files), QStringList{"PackData-001.db"});
  }
  EXPECT_EQ(TestSupport::ReadAll(access), "Standard Jet DB");

  // Nothing connected: nothing to do.
  TPVData none;
  none.PV_FileNameSet(pv_);
  none.PK_FileNameSet(pk_);
  none.DoCompact = true;
  none.BackUpDir = home_.File("Data/");
  QDir(home_.File("Data/Backup")).removeRecursively();
  EXPECT_FALSE(none.BackCompactRepair());
  EXPECT_FALSE(QFileInfo::exists(home_.File("Data/Backup")));
}

// A compaction that fails after its backup (here a disk that takes no
// file larger than half the database: SQLite's journal cannot be written)
// says so with the system's reason, logs it, and leaves the database as it
// was with nothing beside it.
TEST_F(PVDataTest, ACompactionFailingAfterItsBackupSaysTheBackupWasMade) {
  ExecSql(pv_, FreePages);
  ASSERT_TRUE(data_.PV_Connect());
  ASSERT_TRUE(data_.PK_Connect());
  data_.Close();
  const QByteArray before = TestSupport::ReadAll(pv_);
  // A current backup: the copy writes nothing, the compaction has the disk.
  const QString backup = home_.File("Data/Backup/Sample-001.db");
  QDir().mkpath(home_.File("Data/Backup"));
  TestSupport::WriteAll(backup, before);
  QFile stamp(backup);
  ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
  stamp.setFileTime(QFileInfo(pv_).lastModified().addSecs(60), QFileDevice::FileModificationTime);
  stamp.close();

  TMessageRecorder messages;
  data_.DoCompact = true;
  data_.BackUpDir = home_.File("Data/");
  QString failure;
  {
    const TFileSizeLimit full(before.size() / 2);
    try {
      data_.BackCompactRepair();
    } catch (const EInOutError &e) {
      failure = QString::fromUtf8(e.what());
    }
  }
  const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
  EXPECT_TRUE(failure.startsWith("Backup made, not compacted: " + pv_)) << failure.toStdString();
  EXPECT_TRUE(failure.contains(reason)) << failure.toStdString();
  EXPECT_FALSE(failure.contains("No backup made")) << failure.toStdString();
  EXPECT_TRUE(messages.Texts().isEmpty());
  EXPECT_EQ(TestSupport::ReadAll(backup), before);
  EXPECT_EQ(TestSupport::ReadAll(pv_), before);
  for (const QString &left : {pv_ + "-journal", home_.File("Data/SampleTempX.db"),
                              home_.File("Data/SampleTempX.db-journal")})
    EXPECT_FALSE(QFileInfo::exists(left)) << left.toStdString();
  const QStringList logged = LogLines().filter("Backup made, not compacted: " + pv_);
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains(reason)) << logged[0].toStdString();
  // The package library still had its turn.
  EXPECT_TRUE(QFileInfo::exists(home_.File("Data/Backup/PackData-001.db")));
}

// Another program with the parts database open. Inside a transaction (a
// reader's or a writer's) the file is neither backed up nor compacted, and
// the program finishes its transaction; idle, the file is backed up and
// compacted in place, and the program goes on reading and writing it.
TEST_F(PVDataTest, AnotherProgramKeepsWorkingWithTheDatabase) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  const struct {
    const char *Name;
    QString Begin; // what the program does before the exit
    QString Answer;
    bool Compacted;
  } cases[] = {
      {"reading", "BEGIN; SELECT count(*) FROM PN;", "39", false},
      {"writing", "BEGIN IMMEDIATE; INSERT INTO UN (UNName) VALUES ('held');", "", false},
      {"idle", "SELECT count(*) FROM PN;", "39", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    ExecSql(pv_, FreePages);
    ASSERT_TRUE(data_.PV_Connect());
    ASSERT_TRUE(data_.PK_Connect());
    data_.Close();
    QDir(home_.File("Data/Backup")).removeRecursively();
    const QByteArray before = TestSupport::ReadAll(pv_);

    TOtherSqliteProgram other(pv_);
    ASSERT_TRUE(other.Running());
    EXPECT_EQ(other.Run(c.Begin), c.Answer);

    TMessageRecorder messages;
    data_.DoCompact = true;
    data_.BackUpDir = home_.File("Data/");
    EXPECT_TRUE(data_.BackCompactRepair()); // the package library is compacted either way
    EXPECT_EQ(messages.Texts(), c.Compacted
                                    ? QStringList()
                                    : QStringList({"PV File in use, no backup made: \n\r" + pv_}));
    EXPECT_EQ(QFileInfo::exists(home_.File("Data/Backup/Sample-001.db")), c.Compacted);
    if (c.Compacted) {
      EXPECT_LT(QFileInfo(pv_).size(), before.size());
    } else {
      EXPECT_EQ(TestSupport::ReadAll(pv_), before);
      // The other program carries on: it ends its transaction.
      EXPECT_EQ(other.Run("COMMIT;"), "");
    }
    // And writes.
    EXPECT_EQ(other.Run("INSERT INTO UN (UNName) VALUES ('after'); "
                        "SELECT count(*) FROM UN WHERE UNName IN ('held', 'after');"),
              c.Begin.contains("held") ? "2" : "1");
    EXPECT_EQ(other.Run("PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(other.Run("DELETE FROM UN WHERE UNName IN ('held', 'after');"), "");
  }
}

// WAL mode is the owner's setting: the file is connected as it is and stays
// in that mode, whether another program holds it open or not. Held open, it
// gets no backup (its latest pages are not in the file), and the log says so
// as the screen does; the other program goes on working.
TEST_F(PVDataTest, AWalDatabaseIsUsedAsItIs) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  ExecSql(pv_, "PRAGMA journal_mode = WAL");
  // The file's header: read and write versions 2 in WAL mode.
  const auto isWal = [this] {
    const QByteArray head = TestSupport::ReadAll(pv_).left(20);
    return head.size() == 20 && head[18] == 2 && head[19] == 2;
  };
  ASSERT_TRUE(isWal());
  data_.BackUpDir = home_.File("Data/");
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held by another program" : "held by nobody");
    std::optional<TOtherSqliteProgram> other;
    if (held) {
      other.emplace(pv_);
      ASSERT_TRUE(other->Running());
      EXPECT_EQ(other->Run("SELECT count(*) FROM PN;"), "39");
    }
    ASSERT_TRUE(data_.PV_Connect()) << LogLines().join('\n').toStdString();
    EXPECT_FALSE(data_.PV_Locked());
    ASSERT_TRUE(data_.PK_Connect());
    data_.Close();
    EXPECT_TRUE(isWal());

    TMessageRecorder messages;
    data_.DoCompact = true;
    EXPECT_TRUE(data_.BackCompactRepair()); // the package library either way
    EXPECT_TRUE(isWal());
    if (held) {
      EXPECT_EQ(messages.Texts(), QStringList({"PV File in use, no backup made: \n\r" + pv_}));
      EXPECT_TRUE(LogLines().filter("PV File in use, no backup made: " + pv_).size() == 1)
          << LogLines().join('\n').toStdString();
      EXPECT_FALSE(QFileInfo::exists(home_.File("Data/Backup/Sample-001.db")));
      EXPECT_EQ(other->Run("INSERT INTO UN (UNName) VALUES ('after'); "
                           "SELECT count(*) FROM UN WHERE UNName = 'after';"),
                "1");
      EXPECT_EQ(other->Run("PRAGMA journal_mode;"), "wal");
    } else {
      EXPECT_EQ(messages.Texts(), QStringList());
      EXPECT_TRUE(QFileInfo::exists(home_.File("Data/Backup/Sample-001.db")));
    }
  }
  // What the other program wrote is in the file it left.
  ASSERT_TRUE(data_.PV_Connect());
  EXPECT_EQ(data_.PV6Connection.QueryValue("SELECT count(*) FROM UN WHERE UNName = 'after'").toInt(), 1);
}

// A database another program keeps locked is there, not missing: the failed
// connection says it is locked, and the next attempt after it lets go connects.
TEST_F(PVDataTest, ADatabaseHeldLockedIsNamedLocked) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  TOtherSqliteProgram other(pv_);
  ASSERT_TRUE(other.Running());
  EXPECT_EQ(other.Run("BEGIN EXCLUSIVE; SELECT count(*) FROM PN;"), "39");
  EXPECT_FALSE(data_.PV_Connect());
  EXPECT_TRUE(data_.PV_Locked());
  EXPECT_EQ(LogLines().filter("Parts database not connected: " + pv_ + ": locked by another program").size(), 1)
      << LogLines().join('\n').toStdString();
  EXPECT_EQ(other.Run("COMMIT;"), "");
  EXPECT_TRUE(data_.PV_Connect());
  EXPECT_FALSE(data_.PV_Locked());
}

// A parts database that cannot be written is no file in use: the message
// gives the reason, and the file is left alone.
TEST_F(PVDataTest, AReadOnlyDatabaseAtExitSaysSo) {
  ASSERT_TRUE(data_.PV_Connect());
  data_.Close();
  TReadOnlyFile readOnly(pv_, home_.File("ReadOnly"));
  if (!readOnly.Made())
    GTEST_SKIP() << "no way to make a read-only file here";
  data_.PV_FileNameSet(readOnly.Path());
  ASSERT_TRUE(data_.PV_Connect()) << "a read-only database connects at start";
  data_.Close();
  const QByteArray before = TestSupport::ReadAll(readOnly.Path());
  TMessageRecorder messages;
  data_.DoCompact = true;
  data_.BackUpDir = home_.File("Data/");
  EXPECT_FALSE(data_.BackCompactRepair());
  ASSERT_EQ(messages.Texts().size(), 1);
  const QString text = messages.Texts()[0];
  EXPECT_TRUE(text.startsWith("PV File read-only, no backup made: \n\r" + readOnly.Path()))
      << text.toStdString();
  EXPECT_TRUE(text.contains(readOnly.Reason())) << text.toStdString();
  EXPECT_EQ(TestSupport::ReadAll(readOnly.Path()), before);
  EXPECT_FALSE(QFileInfo::exists(home_.File("Data/Backup/Sample-001.db")));
}

// A read-only database the program must add its tables to cannot connect:
// the reason names SQLite's refusal and the system's word for it.
TEST_F(PVDataTest, AReadOnlyDatabaseThatNeedsItsTablesSaysWhy) {
  TReadOnlyFile readOnly(pv_, home_.File("ReadOnly"));
  if (!readOnly.Made())
    GTEST_SKIP() << "no way to make a read-only file here";
  const QByteArray before = TestSupport::ReadAll(readOnly.Path());
  data_.PV_FileNameSet(readOnly.Path());
  EXPECT_FALSE(data_.PV_Connect());
  EXPECT_FALSE(data_.PV_Locked());
  EXPECT_TRUE(data_.PV_Reason().startsWith("attempt to write a readonly database"))
      << data_.PV_Reason().toStdString();
  EXPECT_TRUE(data_.PV_Reason().contains(readOnly.Reason())) << data_.PV_Reason().toStdString();
  EXPECT_EQ(TestSupport::ReadAll(readOnly.Path()), before);
}

// A file named as an earlier version's compaction named its copy, and its
// journal, may be the user's own database: it stays through every
// connection, named once in the start-up log.
TEST_F(PVDataTest, AFileNamedLikeAnOldCompactedCopyStaysAndIsNamedOnce) {
  const QString temp = home_.File("Data/SampleTempX.db");
  TestSupport::ExecSql(temp, "CREATE TABLE Mine (x TEXT); INSERT INTO Mine VALUES ('kept')");
  TestSupport::WriteAll(temp + "-journal", QByteArray(5000, 'j'));
  const QByteArray copy = TestSupport::ReadAll(temp);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(data_.PV_Connect());
    data_.Close();
  }
  EXPECT_EQ(TestSupport::ReadAll(temp), copy);
  EXPECT_EQ(TestSupport::ReadAll(temp + "-journal"), QByteArray(5000, 'j'));
  for (const QString &file : {temp, temp + "-journal"})
    EXPECT_EQ(LogLines().count("Maybe left by an unfinished compaction of an earlier version, not "
                               "removed: " +
                               file),
              1)
        << file.toStdString();
}

// A kill between the backup copy and its time stamp leaves a backup newer
// than the database but holding its bytes: the compaction still runs. A
// newer backup of other bytes (an older database put back) is kept aside
// under the next revision name, logged, and the database is backed up and
// compacted all the same.
TEST_F(PVDataTest, ABackupNewerThanTheDatabaseIsComparedByItsBytes) {
  const char *freePages = "CREATE TABLE Scratch (x TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                          "SELECT i + 1 FROM n WHERE i < 200) INSERT INTO Scratch SELECT "
                          "printf('%.1000c', 'x') FROM n; DROP TABLE Scratch;";
  ExecSql(pv_, freePages);
  ASSERT_TRUE(data_.PV_Connect());
  ASSERT_TRUE(data_.PK_Connect());
  data_.Close();
  const QString backup = home_.File("Data/Backup/Sample-001.db");
  for (const bool sameBytes : {true, false}) {
    SCOPED_TRACE(sameBytes);
    ExecSql(pv_, freePages); // something for the compaction to change
    const QByteArray database = TestSupport::ReadAll(pv_);
    const QByteArray held = sameBytes ? database : QByteArray("an older copy");
    QDir(home_.File("Data/Backup")).removeRecursively();
    QDir().mkpath(home_.File("Data/Backup"));
    TestSupport::WriteAll(backup, held);
    QFile stamp(backup);
    ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
    stamp.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
    stamp.close();
    TMessageRecorder messages;
    data_.DoCompact = true;
    data_.BackUpDir = home_.File("Data/");
    EXPECT_TRUE(data_.BackCompactRepair()); // the package library is compacted either way
    EXPECT_EQ(TestSupport::ReadAll(backup), database);
    const QString kept = home_.File("Data/Backup/Sample_002.db");
    EXPECT_EQ(TestSupport::ReadAll(kept), sameBytes ? QByteArray() : held);
    EXPECT_NE(TestSupport::ReadAll(pv_), database) << "compacted after its backup";
    EXPECT_FALSE(LogLines().contains("No backup made, not compacted: " + pv_));
    EXPECT_EQ(LogLines().contains("Backup newer than " + pv_ + " kept as " + kept), !sameBytes)
        << LogLines().join('\n').toStdString();
    EXPECT_TRUE(messages.Texts().isEmpty());
    SQLite::Database db(pv_.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
  }
}

TEST(PVDataNames, MakeTempXName) {
  EXPECT_EQ(TPVData::MakeTempXName("/data/Parts.mdb"), "/data/PartsTempX.mdb");
  EXPECT_EQ(TPVData::MakeTempXName("/data/My.Parts.db"), "/data/My.PartsTempX.db");
  EXPECT_EQ(TPVData::MakeTempXName("/data/Parts"), "/data/PartsTempX");
  EXPECT_EQ(TPVData::MakeTempXName("Parts.db"), "PartsTempX.db");
}

} // namespace

namespace {

TEST_F(PVDataTest, DatasheetLinksAreMovedIntoTheFolderOrLogged) {
  const QString sheets = home_.File("Sheets/");
  TestSupport::WriteAll(sheets + "KSM32F048.pdf", "%PDF");
  TestSupport::WriteAll(home_.File("Other/KS1117.pdf"), "%PDF");
  ExecSql(pv_, QStringLiteral("UPDATE FIL SET FILFileName = '/elsewhere/KSM32F048.pdf' WHERE FILID = 1;"
                          "UPDATE FIL SET FILFileName = '%1' WHERE FILID = 2;"
                          "INSERT INTO FIL VALUES (3, 1, '%2', NULL);"
                          "INSERT INTO FIL VALUES (4, 2, '%3', NULL);")
                   .arg(home_.File("Other/KS1117.pdf"), home_.File("Gone/X.pdf"), sheets + "Y.pdf"));
  ASSERT_TRUE(data_.PV_Connect());
  data_.DataSheetDir = sheets;
  data_.CleanDS_FileNames();
  const auto pad = [](const QString &pn) { return pn.leftJustified(40); };
  EXPECT_EQ(QString::fromUtf8(TestSupport::ReadAll(sheets + "Log_DSClean.txt")).split("\r\n", Qt::SkipEmptyParts),
            QStringList({"File Missing      : " + pad("100-0001") + "  " + home_.File("Gone/X.pdf"),
                         "File Not Found    : " + pad("100-0002") + "  " + sheets + "Y.pdf",
                         "Not in Proper Dir : " + pad("140-0001") + "  " + home_.File("Other/KS1117.pdf"),
                         "Changed Path of : " + pad("140-0003") + sheets + "KSM32F048.pdf"}));
  EXPECT_EQ(data_.PV6Connection.QueryValue("SELECT FILFileName FROM FIL WHERE FILID = 1").toString(),
            sheets + "KSM32F048.pdf");
}

} // namespace
