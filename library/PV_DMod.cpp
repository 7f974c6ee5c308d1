#include "PV_DMod.h"

#include "DatabaseCheck.h"
#include "Messages.h"
#include "OptionData.h"
#include "StartUpLog.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

TPVData *PVData = nullptr;

namespace {

// The program's own tables of the parts database, in SQLite form: each
// "PrimaryKey" is the table's primary key, the other index names are kept.
const QStringList KitLDDL{
    "CREATE TABLE KitL (KLID INTEGER PRIMARY KEY AUTOINCREMENT, KLPNID INTEGER, KLRev VARCHAR(10), "
    "KLRelease INTEGER, KLBCode VARCHAR(14) COLLATE NOCASE, KLBuildQty INTEGER, KLLocation VARCHAR(40), "
    "KLCreateDate DATETIME, KLCreatedBy VARCHAR(40))",
    "CREATE UNIQUE INDEX idxKLRevRel ON KitL (KLPNID, KLRev, KLRelease)",
    "CREATE INDEX idxKLPNID ON KitL (KLPNID)",
    "CREATE UNIQUE INDEX idxKLBCode ON KitL (KLBCode)"};

const QStringList KitIDDL{
    "CREATE TABLE KitI (KIID INTEGER PRIMARY KEY AUTOINCREMENT, KIKLID INTEGER, KIPNID INTEGER, "
    "KIPartRev VARCHAR(50), KITrayPos VARCHAR(40), KIRefDes TEXT, KIBCode VARCHAR(14) COLLATE NOCASE, "
    "KISortCode VARCHAR(40), KIQty INTEGER, KIExtraQty INTEGER, KIExtraManual BIT, KICreateDate DATETIME, "
    "KICreatedBy VARCHAR(40), KIVendName VARCHAR(40), KIVendPN VARCHAR(40), KIManfName VARCHAR(40), "
    "KIManfPN VARCHAR(40))",
    "CREATE UNIQUE INDEX idxKIKitPart ON KitI (KIKLID, KITrayPos, KIBCode)",
    "CREATE INDEX idxKIPNID ON KitI (KIPNID)",
    "CREATE UNIQUE INDEX idxKIBCode ON KitI (KIBCode)"};

const QStringList LIDDL{
    "CREATE TABLE LI (LIID INTEGER PRIMARY KEY AUTOINCREMENT, LIBCode VARCHAR(14) COLLATE NOCASE, "
    "LIStoreType INTEGER, LICodeID INTEGER, LIQuantity INTEGER, LICodeText VARCHAR(40), LIRemotePrnt BIT, "
    "LICreatedDate DATETIME)",
    "CREATE UNIQUE INDEX idxLIBcode ON LI (LIBCode)",
    "CREATE INDEX idxLICodeID ON LI (LICodeID)"};

const QStringList DecalDDL{
    "CREATE TABLE Decal (DCID INTEGER PRIMARY KEY AUTOINCREMENT, PackageName VARCHAR(80) COLLATE NOCASE, "
    "DecalName VARCHAR(80))",
    "CREATE UNIQUE INDEX idxDCPackName ON Decal (PackageName)"};

const QStringList SyncDDL{
    "CREATE TABLE Sync (SyncType INTEGER NOT NULL, MasterID INTEGER NOT NULL, Hash INTEGER, "
    "MasterDate DATETIME, PRIMARY KEY (SyncType, MasterID))"};

const QString PackColumns =
    "MaxX INTEGER, MinY INTEGER, MaxY INTEGER, PinCount INTEGER, PinPitch INTEGER, PitchType VARCHAR(14), "
    "Pin1X INTEGER, Pin1Y INTEGER, PackInfo BLOB, Description VARCHAR(132), UserName VARCHAR(24), "
    "CreateDate DATETIME, SMTPart BIT, Status INTEGER, PackPDF VARCHAR(80))";

// The copy of the package-library layout kept in the parts database.
const QStringList PackInPVDDL{
    "CREATE TABLE Pack (PackageName VARCHAR(80) COLLATE NOCASE PRIMARY KEY, MinX INTEGER, " + PackColumns};

// The package library's own table.
const QStringList PackLibraryDDL{
    "CREATE TABLE Pack (PackageName VARCHAR(80) NOT NULL COLLATE NOCASE PRIMARY KEY, MinX INTEGER NOT NULL, " +
    PackColumns};

const QStringList PVTables{"PN",  "LNK", "SU",  "MFR",  "MFRPN", "PL",   "FIL", "COST",  "LIN",
                           "UN",  "PLL", "KitL", "KitI", "LI",   "Decal", "Sync", "MF",  "HPREF", "Pack"};

bool IsAccessFile(const QString &path) {
  const QString ext = QFileInfo(path).suffix();
  return ext.compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0 ||
         ext.compare(QLatin1String("accdb"), Qt::CaseInsensitive) == 0;
}

// Schema work on one connection: existence tests as the program makes them
// and the statements that change the layout.
class TSchema {
public:
  explicit TSchema(TDataConnection &connection) : c_(connection) { Refresh(); }

  void Refresh() { tables_ = c_.TableNames(); }

  // Exactly this name, in this case.
  bool Has(const QString &table) const { return tables_.contains(table); }

  // A table of the same name in another case: SQLite would take it for ours.
  QString OtherCase(const QString &table) const {
    for (const QString &t : tables_)
      if (t != table && t.compare(table, Qt::CaseInsensitive) == 0)
        return t;
    return QString();
  }

  bool HasColumn(const QString &table, const QString &column) {
    return Has(table) && c_.ColumnNames(table).contains(column, Qt::CaseInsensitive);
  }

  // Declared width of a text column; 0 when it has none (unlimited).
  int DeclaredWidth(const QString &table, const QString &column) {
    const QString type =
        c_.QueryValue("SELECT type FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE", {table, column})
            .toString();
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = width.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

  void Run(const QStringList &statements) {
    for (const QString &sql : statements)
      c_.Execute(sql);
    Refresh();
  }

  // Keeps a table of another layout, with its rows, under a free name. Its
  // named indexes go (SQLite index names are global) — they hold no data.
  // The names come from the user's file: every one is checked and quoted by
  // the data layer before it goes into a statement.
  void MoveAside(const QString &table) {
    QString aside = table + QStringLiteral("_Old");
    for (int n = 2; HasAnyCase(aside); ++n)
      aside = table + QStringLiteral("_Old") + QString::number(n);
    const QStringList indexes = Strings(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL", {table});
    for (const QString &index : indexes) {
      // A name that is no plain identifier can never be one of ours: it
      // stays with the table moved aside.
      if (IsValidDataIdentifier(index))
        c_.Execute(QStringLiteral("DROP INDEX ") + QuoteDataIdentifier(index));
    }
    c_.Execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                   .arg(QuoteDataIdentifier(table), QuoteDataIdentifier(aside)));
    StartUpLog(QStringLiteral("Table %1 of an older layout kept as %2").arg(table, aside));
    Refresh();
  }

  // SQLite cannot change a column's type in place: the table is rebuilt with
  // the new declaration, its rows copied and its indexes made again.
  void Widen(const QString &table, const QString &column, int width) {
    QString create = c_.QueryValue("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table})
                         .toString();
    const QRegularExpression decl(
        QStringLiteral("(\\b%1\\b[\"\\]`]?\\s+)[A-Za-z ]+\\(\\s*\\d+\\s*\\)").arg(column),
        QRegularExpression::CaseInsensitiveOption);
    if (!decl.match(create).hasMatch())
      throw EDataError(QStringLiteral("%1.%2: declaration not understood").arg(table, column));
    create.replace(decl, QStringLiteral("\\1VARCHAR(%1)").arg(width));
    const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"[^\"]+\"|\\[[^\\]]+\\]|`[^`]+`|\\S+?)(\\s*\\()"),
                                  QRegularExpression::CaseInsensitiveOption);
    const QString temp = table + QStringLiteral("_Widen");
    create.replace(head, QStringLiteral("CREATE TABLE %1\\2").arg(QuoteDataIdentifier(temp)));
    const QStringList indexes = Strings(
        "SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') AND sql IS NOT NULL",
        {table});
    const QString quotedTemp = QuoteDataIdentifier(temp);
    const QString quotedTable = QuoteDataIdentifier(table);
    c_.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + quotedTemp);
    c_.Execute(create);
    c_.Execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(quotedTemp, quotedTable));
    c_.Execute(QStringLiteral("DROP TABLE ") + quotedTable);
    c_.Execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedTemp, quotedTable));
    for (const QString &sql : indexes)
      c_.Execute(sql);
    Refresh();
  }

  // Lets the data layer find each table's primary key under the name
  // "PrimaryKey". A key on the row id needs nothing in the file; any other
  // key gets a named index once, found by name at later connections.
  void NamePrimaryKey(const QString &table) {
    if (!Has(table) || c_.FindIndex(table, QStringLiteral("PrimaryKey")))
      return;
    const QStringList columns = Strings("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", {table});
    if (columns.isEmpty())
      return;
    TDataIndexDef def;
    def.Name = QStringLiteral("PrimaryKey");
    def.Fields = columns.join(QLatin1Char(';'));
    def.Primary = true;
    def.Unique = true;
    c_.CreateIndex(table, def);
  }

private:
  bool HasAnyCase(const QString &table) const {
    return tables_.contains(table, Qt::CaseInsensitive);
  }

  QStringList Strings(const char *sql, const QVariantList &params) {
    return c_.Translating([&] {
      QStringList result;
      SQLite::Statement q(c_.Db(), sql);
      for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params.at(i).toString().toStdString());
      while (q.executeStep())
        result << QString::fromUtf8(q.getColumn(0).getText());
      return result;
    });
  }

  TDataConnection &c_;
  QStringList tables_;
};

// Opens the file and proves it is an SQLite database. A file in WAL mode
// stays so: that mode is its owner's setting, kept in the file, and SQLite
// makes the file whole again when its last connection closes. Any other mode
// is the connection's own: DELETE, so a closed file is complete by itself.
void OpenDatabase(TDataConnection &connection, const QString &path) {
  connection.Open(path);
  connection.QueryValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  const QString mode = connection.QueryValue(QStringLiteral("PRAGMA journal_mode")).toString();
  if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
    connection.QueryValue(QStringLiteral("PRAGMA journal_mode = DELETE"));
}

bool IsBusyCode(int code) {
  return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// Another program holds a lock that keeps this one out.
bool IsLockFailure(const std::exception &e) {
  return IsBusyCode(DataFailureCode(e));
}

QString SystemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Why the compaction cannot change the file, or empty: the file must open
// for writing and its folder take SQLite's journal.
QString ReadOnlyReason(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return errno == EROFS ? SystemReason(errno)
                          : QStringLiteral("the file is read-only (%1)").arg(SystemReason(errno));
  ::close(fd);
  const QString folder = QFileInfo(path).absolutePath();
  if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
    return errno == EROFS
               ? SystemReason(errno)
               : QStringLiteral("its folder %1 is read-only (%2)").arg(folder, SystemReason(errno));
  return QString();
}

// SQLite could not write the file: it opened it for reading only.
bool IsReadOnlyFailure(const std::exception &e) {
  return DataFailureCode(e) == SQLITE_READONLY;
}

void TakeExistingFile(const QString &fileName, QString &pathName, QString &noExt) {
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
    return;
  pathName = fileName;
  noExt = QFileInfo(fileName).completeBaseName();
}

} // namespace

TPVData::TPVData() {
  auto table = [this](TDataConnection *connection, const char *name) {
    tables_.push_back(std::make_unique<TDataTable>(connection, QString::fromLatin1(name)));
    return tables_.back().get();
  };
  PNTable = table(&PV6Connection, "PN");
  LNKTable = table(&PV6Connection, "LNK");
  SUTable = table(&PV6Connection, "SU");
  MFRTable = table(&PV6Connection, "MFR");
  MFRPNTable = table(&PV6Connection, "MFRPN");
  PLTable = table(&PV6Connection, "PL");
  FILTable = table(&PV6Connection, "FIL");
  COSTTable = table(&PV6Connection, "COST");
  LINTable = table(&PV6Connection, "LIN");
  UNTable = table(&PV6Connection, "UN");
  PLLTable = table(&PV6Connection, "PLL");
  KitLTable = table(&PV6Connection, "KitL");
  KitITable = table(&PV6Connection, "KitI");
  LITable = table(&PV6Connection, "LI");
  DecalTable = table(&PV6Connection, "Decal");
  SyncTable = table(&PV6Connection, "Sync");
  MFTable = table(&PV6Connection, "MF");
  HPREFTable = table(&PV6Connection, "HPREF");
  PackTable = table(&PKDataConnection, "Pack");
  for (TDataTable *t : {PNTable, LNKTable, SUTable, MFRTable, MFRPNTable, PLTable, COSTTable, LINTable,
                        UNTable, PLLTable, KitLTable, KitITable, LITable, DecalTable, SyncTable, MFTable,
                        HPREFTable, PackTable})
    t->SetIndexName(QStringLiteral("PrimaryKey"));
  BackUpDir.clear();
  pvError_ = QStringLiteral("not connected yet");
  pkError_ = pvError_;
}

TPVData::~TPVData() {
  tables_.clear();
  PV6Connection.Close();
  PKDataConnection.Close();
}

void TPVData::PV_FileNameSet(const QString &InFileName) {
  TakeExistingFile(InFileName, PV_FilePathName, PV_FileNoExt);
}

void TPVData::PK_FileNameSet(const QString &InFileName) {
  TakeExistingFile(InFileName, PK_FilePathName, PK_FileNoExt);
}

bool TPVData::Failed(TDataConnection &connection, QString &error, const QString &what, const QString &path,
                     const QString &reason) {
  connection.Close();
  error = path + QStringLiteral(": ") + reason;
  if (&connection == &PV6Connection)
    pvReason_ = reason;
  StartUpLog(what + QStringLiteral(" not connected: ") + error);
  return false;
}

bool TPVData::Connect(TDataConnection &connection, const QString &path, const QString &what, QString &error,
                      bool &locked, const std::function<void()> &upgrade,
                      const std::function<void()> &open) {
  locked = false;
  connection.Close();
  DoCompact = false;
  NameStaleCompactCopy(path);
  if (!QFileInfo(path).isFile())
    return Failed(connection, error, what, path, QStringLiteral("file not found"));
  if (IsAccessFile(path))
    return Failed(connection, error, what, path,
                  QStringLiteral("Access files are not read; the database must be an SQLite file"));
  // SQLite takes a file of no bytes for a new database and would write one
  // into it. The parts database is the user's and holds nothing of ours
  // then; an empty package library, the program's own, is made anew.
  const bool partsDatabase = &connection == &PV6Connection;
  if (partsDatabase && QFileInfo(path).size() == 0)
    return Failed(connection, error, what, path, QStringLiteral("the file is empty, it holds no database"));
  try {
    OpenDatabase(connection, path);
    connection.Translating([&] {
      // The whole upgrade or nothing of it.
      SQLite::Transaction transaction(connection.Db());
      upgrade();
      transaction.commit();
    });
    open();
  } catch (const std::exception &e) {
    locked = IsLockFailure(e);
    // The file is named before the reason.
    const auto *data = dynamic_cast<const EDataError *>(&e);
    QString reason = data && data->File == path ? data->Detail : QString::fromUtf8(e.what());
    if (locked)
      reason = QStringLiteral("locked by another program (") + reason + QLatin1Char(')');
    else if (IsDamageFailure(e))
      reason = QStringLiteral("the file is damaged (") + reason + QStringLiteral("). ") +
               BackupsNote(path, BackUpDir);
    else if (const QString why = IsReadOnlyFailure(e) ? ReadOnlyReason(path) : QString(); !why.isEmpty())
      reason += QStringLiteral(" (") + why + QLatin1Char(')');
    return Failed(connection, error, what, path, reason);
  }
  // A file damaged where the opening did not read (an index page) opens:
  // it is used as it is, and the user is told.
  if (const QString damage = DatabaseDamage(path); !damage.isEmpty()) {
    damage_[path] = what + QStringLiteral(" damaged: ") + path + QStringLiteral("\n\r") + damage +
                    QStringLiteral("\n\r") + QStringLiteral("It is not backed up while it is damaged. ") +
                    BackupsNote(path, BackUpDir);
    StartUpLog(QString(damage_[path]).replace(QStringLiteral("\n\r"), QStringLiteral(" ")));
  } else {
    damage_.remove(path);
  }
  error.clear();
  if (partsDatabase)
    pvReason_.clear();
  return true;
}

bool TPVData::PV_Connect() {
  return Connect(PV6Connection, PV_FilePathName, QStringLiteral("Parts database"), pvError_, pvLocked_,
                 [this] { UpgradePVSchema(); }, [this] { InitAllTables(); });
}

void TPVData::UpgradePVSchema() {
  TSchema s(PV6Connection);

  // A table whose name differs only in case is not ours, but SQLite would
  // refuse ours beside it: keep it aside.
  for (const char *own : {"KitL", "KitI", "LI", "Pack", "Decal", "Sync"}) {
    const QString other = s.OtherCase(QString::fromLatin1(own));
    if (!other.isEmpty())
      s.MoveAside(other);
  }

  // Kit, item, labelled-item and decal tables of an older layout are all
  // replaced together; their rows stay in the tables moved aside.
  if ((s.Has("KitI") && !s.HasColumn("KitI", "KIID")) || (s.Has("LI") && !s.HasColumn("LI", "LIID")) ||
      (s.Has("Decal") && !s.HasColumn("Decal", "DCID"))) {
    for (const char *old : {"KitI", "KitL", "LI", "Decal"})
      if (s.Has(old))
        s.MoveAside(old);
  }

  if (s.Has("Sync")) {
    for (const char *column : {"SyncType", "MasterID", "Hash", "MasterDate"})
      if (!s.HasColumn("Sync", column)) {
        s.MoveAside("Sync");
        break;
      }
  }
  if (!s.Has("Sync"))
    s.Run(SyncDDL);

  if (!s.Has("Decal"))
    s.Run(DecalDDL);

  if (s.Has("Pack")) {
    if (!s.HasColumn("Pack", "Status"))
      s.Run({"ALTER TABLE Pack ADD Status INTEGER"});
  } else {
    s.Run(PackInPVDDL);
  }

  if (s.Has("LI")) {
    if (!s.HasColumn("LI", "LIQuantity"))
      s.Run({"ALTER TABLE LI ADD LIQuantity INTEGER"});
    if (!s.HasColumn("LI", "LIRemotePrnt"))
      s.Run({"ALTER TABLE LI ADD LIRemotePrnt BIT"});
  } else {
    s.Run(LIDDL);
  }

  if (s.Has("KitI")) {
    if (s.HasColumn("KitI", "KIVendNane"))
      s.Run({"ALTER TABLE KitI DROP KIVendNane"});
    const std::pair<const char *, const char *> added[] = {
        {"KIVendName", "VARCHAR(40)"}, {"KIVendPN", "VARCHAR(40)"}, {"KIManfName", "VARCHAR(40)"},
        {"KIManfPN", "VARCHAR(40)"},   {"KIExtraQty", "INTEGER"},   {"KIExtraManual", "BIT"}};
    for (const auto &[column, type] : added)
      if (!s.HasColumn("KitI", column))
        s.Run({QStringLiteral("ALTER TABLE KitI ADD %1 %2").arg(column, type)});
  } else {
    s.Run(KitIDDL);
  }

  if (!s.Has("KitL"))
    s.Run(KitLDDL);

  if (!PV6Connection.IndexNames("LNK").contains(QStringLiteral("idxLNKVendorPN"), Qt::CaseInsensitive))
    s.Run({"CREATE INDEX idxLNKVendorPN ON LNK (LNKVendorPN)"});
  // A link's price breaks are read and checked by their link.
  if (s.Has("COST") && !PV6Connection.IndexNames("COST").contains(QStringLiteral("idxCOSTLNKID"), Qt::CaseInsensitive))
    s.Run({"CREATE INDEX idxCOSTLNKID ON COST (COSTLNKID)"});

  if (!s.HasColumn("PL", "PLItemStatus"))
    s.Run({"ALTER TABLE PL ADD PLItemStatus INTEGER"});

  if (s.HasColumn("FIL", "FILNotes")) {
    const int width = s.DeclaredWidth("FIL", "FILNotes");
    if (width > 0 && width <= 118)
      s.Widen("FIL", "FILNotes", 120);
  }

  for (const QString &table : PVTables)
    s.NamePrimaryKey(table);
}

bool TPVData::PK_Connect() {
  return Connect(PKDataConnection, PK_FilePathName, QStringLiteral("Package library"), pkError_, pkLocked_,
                 [this] { UpgradePKSchema(); },
                 [this] {
                   PackTable->Open();
                   PackTable->First();
                 });
}

void TPVData::UpgradePKSchema() {
  TSchema s(PKDataConnection);
  const QString other = s.OtherCase("Pack");
  if (!other.isEmpty())
    s.MoveAside(other);
  if (!s.Has("Pack")) {
    s.Run(PackLibraryDDL);
  } else {
    if (!s.HasColumn("Pack", "Status"))
      s.Run({"ALTER TABLE Pack ADD Status INTEGER"});
    if (!s.HasColumn("Pack", "PackPDF"))
      s.Run({"ALTER TABLE Pack ADD PackPDF VARCHAR(80)"});
    const int width = s.DeclaredWidth("Pack", "PackPDF");
    if (width > 0 && width < 80)
      s.Widen("Pack", "PackPDF", 80);
  }
  s.NamePrimaryKey("Pack");
}

QStringList TPVData::StartProblems() const {
  QStringList problems;
  // The picker would only show an empty list.
  if (!PK_FilePathName.isEmpty() && pkError_.startsWith(PK_FilePathName + QStringLiteral(": ")))
    problems << QStringLiteral("Package library could not be opened: ") + PK_FilePathName +
                    QStringLiteral("\n\r") + pkError_.mid(PK_FilePathName.size() + 2);
  for (const QString &path : {PV_FilePathName, PK_FilePathName})
    if (damage_.contains(path))
      problems << damage_.value(path);
  return problems;
}

void TPVData::RequirePV() const {
  if (!PV6Connection.Connected() || !pvError_.isEmpty())
    throw EDataError(QStringLiteral("The parts database is not connected: ") + pvError_);
}

void TPVData::RequirePK() const {
  if (!PKDataConnection.Connected() || !pkError_.isEmpty())
    throw EDataError(QStringLiteral("The package library is not connected: ") + pkError_);
}

void TPVData::InitAllTables() {
  for (TDataTable *t : {PNTable, LNKTable, SUTable, MFRTable, MFRPNTable, PLTable, UNTable, COSTTable, PLLTable,
                        KitLTable, KitITable, LITable, SyncTable, DecalTable, LINTable, FILTable, MFTable}) {
    t->Open();
    t->First();
  }
}

void TPVData::Close() {
  for (TDataTable *t : {PNTable, LNKTable, SUTable, MFRTable, MFRPNTable, PLTable, PLLTable, PackTable,
                        DecalTable, LINTable, MFTable})
    t->Close();
  PV6Connection.Close();
  PKDataConnection.Close();
}

QString TPVData::MakeTempXName(const QString &fileName) {
  const QFileInfo info(fileName);
  const QString folder = info.path() == QLatin1String(".") && !fileName.startsWith(QLatin1String("./"))
                             ? QString()
                             : AddBackslash(info.path());
  const QString ext = info.suffix();
  return folder + info.completeBaseName() + QStringLiteral("TempX") +
         (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

namespace {

// SQLite's lock bytes on unix: a connection inside a transaction holds a
// POSIX lock in the shared range, a writer about to change the file a write
// lock on all of it.
constexpr off_t SqlitePendingByte = 0x40000000;
constexpr off_t SqliteSharedFirst = SqlitePendingByte + 2;
constexpr off_t SqliteSharedSize = 510;

// SQLite's lock byte in a WAL file's shared-memory index ("-shm") that
// every connection holding the file open keeps a read lock on.
constexpr off_t SqliteShmDeadManSwitch = 128;

// True when another connection holds the file open in WAL mode, seen in its
// "-shm" without touching either file. The probe's descriptor drops this
// process's own locks on the index as it closes: none may be open here.
bool WalOpenElsewhere(const QString &path) {
  const int fd = ::open(QFile::encodeName(path + QStringLiteral("-shm")).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = SqliteShmDeadManSwitch;
  lock.l_len = 1;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// True when another program is inside a transaction on the file, seen the
// way SQLite sees it: an exclusive transaction that must begin at once. A
// file another program keeps open in WAL mode counts as in use too: its
// latest pages are not in the file. Nothing in the file changes, its
// journal mode neither.
bool InTransactionElsewhere(const QString &path) {
  if (WalOpenElsewhere(path))
    return true;
  try {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA busy_timeout = 0");
    db.exec("BEGIN EXCLUSIVE");
    db.exec("ROLLBACK");
  } catch (const SQLite::Exception &e) {
    if (IsBusyCode(e.getErrorCode()))
      return true;
    throw;
  }
  return false;
}

// Keeps every other program from changing the file while it is copied: a
// read lock on SQLite's shared range, which a writer must lock whole. An
// open-file-description lock, because the copy opens and closes the file
// itself, which would drop a lock of the process.
class TNoWriterHold {
public:
  explicit TNoWriterHold(const QString &path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      return;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = SqliteSharedFirst;
    lock.l_len = SqliteSharedSize;
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0)
      return;
    // A kernel or file system without these locks: the transaction test
    // just passed is all there is.
    held_ = errno == EINVAL;
    ::close(fd_);
    fd_ = -1;
  }
  ~TNoWriterHold() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  TNoWriterHold(const TNoWriterHold &) = delete;
  TNoWriterHold &operator=(const TNoWriterHold &) = delete;
  bool Held() const { return fd_ >= 0 || held_; }

private:
  int fd_ = -1;
  bool held_ = false;
};

} // namespace

TPVData::TCompaction TPVData::CompactFile(const QString &path, bool retry, bool &backedUp) {
  backedUp = false;
  // A file we cannot change is no file in use: say why.
  if (const QString reason = ReadOnlyReason(path); !reason.isEmpty())
    return {TCompaction::ReadOnly, reason};
  auto inUse = [&] { return IsFileInUse(path) || InTransactionElsewhere(path); };
  bool busy = inUse();
  if (busy && retry) {
    QThread::msleep(2000);
    busy = inUse();
  }
  if (busy)
    return {TCompaction::InUse, QString()};
  {
    // Nothing is compacted without a fresh backup; a failed copy raises.
    const TNoWriterHold hold(path);
    if (!hold.Held())
      return {TCompaction::InUse, QString()};
    // A damaged file is never copied over a backup, which may be the only
    // good copy left; nor is it compacted.
    if (const QString damage = DatabaseDamage(path); !damage.isEmpty())
      return {TCompaction::Damaged, damage};
    QString kept;
    if (!MakeBackup(path, BackUpDir, &kept)) {
      // Only a missing backup folder, which MakeBackup has reported.
      StartUpLog(QStringLiteral("No backup made, not compacted: ") + path);
      return {TCompaction::NotDone, QString()};
    }
    if (!kept.isEmpty())
      StartUpLog(QStringLiteral("Backup newer than ") + path + QStringLiteral(" kept as ") + kept);
  }
  backedUp = true;
  // In place: SQLite coordinates the compaction with every other
  // connection, so a program that keeps the file open goes on working, and
  // a failure (a full disk) rolls back to the file as it was.
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
  try {
    db.setBusyTimeout(2000);
    db.exec("VACUUM");
  } catch (const SQLite::Exception &e) {
    // SQLite's text, and the system's reason ("No space left on device").
    QString reason = QString::fromUtf8(e.what());
    if (const int error = sqlite3_system_errno(db.getHandle()); error != 0)
      reason += QStringLiteral(" (") + SystemReason(error) + QLatin1Char(')');
    throw EDataError(reason, e.getExtendedErrorCode());
  }
  return {TCompaction::Done, QString()};
}

// A compaction of an earlier version killed midway left its copy under this
// name; this version never makes it, and a user's file may have the name:
// it stays, named once a run in the start-up log for the user to judge.
void TPVData::NameStaleCompactCopy(const QString &path) {
  static QSet<QString> named;
  const QString temp = MakeTempXName(path);
  for (const QString &file : {temp, temp + QStringLiteral("-journal")})
    if (QFileInfo(file).isFile() && !named.contains(file)) {
      named.insert(file);
      StartUpLog(QStringLiteral("Maybe left by an unfinished compaction of an earlier version, "
                                "not removed: ") +
                 file);
    }
}

bool TPVData::BackCompactRepair() {
  if (!DoCompact)
    return false;
  DoCompact = false;
  bool done = false;
  QStringList failures;
  // Each file on its own: a failure with one still backs up the other.
  auto backUp = [&](const QString &path, const QString &tag, bool retry) {
    if (!QFileInfo(path).isFile())
      return;
    bool backedUp = false;
    try {
      const TCompaction result = CompactFile(path, retry, backedUp);
      switch (result.Outcome) {
      case TCompaction::Done:
        done = true;
        break;
      case TCompaction::InUse:
        StartUpLog(tag + QStringLiteral(" File in use, no backup made: ") + path);
        ShowMessage(tag + QStringLiteral(" File in use, no backup made: \n\r") + path);
        break;
      case TCompaction::ReadOnly:
        StartUpLog(tag + QStringLiteral(" File read-only, no backup made: ") + path + QStringLiteral(" ") +
                   result.Reason);
        ShowOwnFileFailure(path,
                           tag + QStringLiteral(" File read-only, no backup made: \n\r") + path +
                               QStringLiteral("\n\r") + result.Reason,
                           TMsgDlgType::mtCustom);
        break;
      case TCompaction::Damaged: {
        const QString said = tag + QStringLiteral(" File damaged, no backup made: ") + path +
                             QStringLiteral("\n\r") + result.Reason + QStringLiteral("\n\r") +
                             BackupsNote(path, BackUpDir);
        StartUpLog(QString(said).replace(QStringLiteral("\n\r"), QStringLiteral(" ")));
        ShowMessage(said);
        break;
      }
      case TCompaction::NotDone:
        break;
      }
    } catch (const std::exception &e) {
      const QString failure = (backedUp ? QStringLiteral("Backup made, not compacted: ")
                                        : QStringLiteral("No backup made, not compacted: ")) +
                              path + QStringLiteral("\n") + DataFailureOn(e, path);
      StartUpLog(QString(failure).replace(QLatin1Char('\n'), QLatin1Char(' ')));
      failures << failure;
    }
  };

  // Only a file that connected is known to be a database of ours: an Access
  // file or anything else named by the settings is left as it is.
  if (pvError_.isEmpty())
    backUp(PV_FilePathName, QStringLiteral("PV"), false);
  // Another program gets 2 seconds to let go of the package library.
  if (pkError_.isEmpty())
    backUp(PK_FilePathName, QStringLiteral("PK"), true);

  if (!failures.isEmpty())
    throw EInOutError(failures.join(QStringLiteral("\n\n")).toStdString());
  return done;
}

void TPVData::CleanDS_FileNames() {
  if (DataSheetDir.isEmpty() || !QFileInfo(DataSheetDir).isDir())
    return;
  RequirePV();
  const QString dir = AddBackslash(DataSheetDir);
  const QString log = dir + QStringLiteral("Log_DSClean.txt");
  QFile::remove(log); // removal: datasheet-clean-log
  auto Log = [&](const QString &line) { AppendToLog(log, line, false); };

  if (PNTable->Active() && !PNTable->IndexName().isEmpty())
    PNTable->Close();
  PNTable->SetIndexName(QString());
  PNTable->Open();
  PNTable->First();
  if (!FILTable->Active())
    FILTable->Open();
  FILTable->SetIndexName(QStringLiteral("idxFILPNID"));

  const QString dirUpper = dir.toUpper();
  for (; !PNTable->Eof(); PNTable->Next()) {
    QString partNum = PNTable->FieldByName(QStringLiteral("PNPartNumber")).AsString();
    partNum = partNum.left(40).leftJustified(40, QLatin1Char(' '));
    const int64_t id = PNTable->FieldByName(QStringLiteral("PNID")).AsLargeInt();
    if (!FILTable->FindKey({QVariant::fromValue<qlonglong>(id)}))
      continue;
    for (; !FILTable->Eof() && FILTable->FieldByName(QStringLiteral("FILPNID")).AsLargeInt() == id;
         FILTable->Next()) {
      const QString stored = FILTable->FieldByName(QStringLiteral("FILFileName")).AsString();
      const QString file = MapStoredPath(stored);
      const QFileInfo info(file);
      const QString folder = AddBackslash(info.path()).toUpper();
      if (!folder.contains(dirUpper)) {
        const QString moved = dir + info.fileName();
        if (QFileInfo(moved).isFile()) {
          FILTable->Edit();
          FILTable->FieldByName(QStringLiteral("FILFileName")).SetAsString(moved);
          FILTable->Post();
          Log(QStringLiteral("Changed Path of : ") + partNum + moved);
        } else if (!info.isFile()) {
          Log(QStringLiteral("File Missing      : ") + partNum + QStringLiteral("  ") + stored);
        } else {
          Log(QStringLiteral("Not in Proper Dir : ") + partNum + QStringLiteral("  ") + stored);
        }
      } else if (!info.isFile()) {
        Log(QStringLiteral("File Not Found    : ") + partNum + QStringLiteral("  ") + stored);
      }
    }
  }
}

QString PartsDatabaseSetting() {
  return SystemOptions.PVFile.isEmpty() ? QString() : MapStoredPath(SystemOptions.PVFile);
}

QString ExistingPartsDatabaseSetting() {
  return QFileInfo(PartsDatabaseSetting()).isFile() ? SystemOptions.PVFile : QString();
}
