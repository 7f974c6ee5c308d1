// Rows written are reported to the row caches before each change, also
// those a REPLACE deletes or a whole-table delete empties (Debian builds
// SQLite with the hook).
#define SQLITE_ENABLE_PREUPDATE_HOOK
#include "DataLayer.h"

#include "CheckedFile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <deque>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <utility>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QDate DataTimeBase(1899, 12, 30);

QString Quoted(const QString &name) {
  return QuoteDataIdentifier(name);
}

// Physical index names are "<table>$<index>": valid once quoted, and never
// produced by the identifiers we accept, so they cannot collide.
QString PhysicalIndexName(const QString &table, const QString &index) {
  if (!IsValidDataIdentifier(table) || !IsValidDataIdentifier(index))
    throw EDataError(QStringLiteral("Invalid index name: '%1' on '%2'").arg(index, table));
  return table + QLatin1Char('$') + index;
}

QStringList SplitFields(const QString &fields) {
  QStringList result;
  for (const QString &part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString name = part.trimmed();
    if (!name.isEmpty())
      result << name;
  }
  return result;
}

// What SQLite says of the file itself rather than of a statement: without
// the file's name the user cannot tell which database is meant.
bool IsFileFailure(int code) {
  switch (code & 0xff) {
  case SQLITE_BUSY:
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
  case SQLITE_FULL:
  case SQLITE_IOERR:
  case SQLITE_READONLY:
  case SQLITE_CANTOPEN:
  case SQLITE_PERM:
  case SQLITE_PROTOCOL:
  case SQLITE_NOLFS:
    return true;
  default:
    return false;
  }
}

// SQLite's text for a file failure, with the system's reason where the
// system refused something.
QString FileFailureDetail(const SQLite::Exception &e, sqlite3 *db) {
  QString detail = QString::fromUtf8(e.what());
  const int primary = e.getErrorCode() & 0xff;
  if (db && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN))
    if (const int error = sqlite3_system_errno(db); error != 0)
      detail += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
  return detail;
}

// What a file failure means for the user, where the text alone does not say.
QString FileFailureAdvice(int code) {
  switch (code & 0xff) {
  case SQLITE_BUSY:
    return QStringLiteral(": another program is working on the file; try again when it has finished");
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
    return QStringLiteral(": the file is damaged");
  default:
    return QString();
  }
}

// SQLite's failure as the layer's error; file and db are the database's
// file (empty in memory) and handle (null before it is open).
EDataError Translate(const SQLite::Exception &e, const QString &file = QString(), sqlite3 *db = nullptr) {
  const int code = e.getExtendedErrorCode();
  if (!file.isEmpty() && IsFileFailure(code))
    return EDataError(file, FileFailureDetail(e, db), FileFailureAdvice(code), code);
  QString message = QString::fromUtf8(e.what());
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
    message = QStringLiteral("Key violation. ") + message;
  return EDataError(message, code);
}

// Runs a kept statement that writes. One that fails is reset at once: left
// in its failed run (a write refused as "database is locked") it counts as
// in progress, so the transaction around it could not end, and the file
// would stay locked for every other program.
void ExecWrite(SQLite::Statement &stmt) {
  try {
    stmt.exec();
  } catch (...) {
    stmt.tryReset();
    throw;
  }
}

// Runs f on the connection (null: none yet), turning SQLite's exceptions
// into ours (EDataError).
template <class F> auto TranslatingSqliteErrors(const TDataConnection *connection, F &&f) -> decltype(f()) {
  try {
    return f();
  } catch (const SQLite::Exception &e) {
    throw connection ? connection->Failure(e) : Translate(e);
  }
}

// The text as UTF-8 into out; plain ASCII is copied as it stands, without
// a converted copy in between.
void ToUtf8(const QString &text, std::string &out) {
  const qsizetype n = text.size();
  out.resize(size_t(n));
  const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
  for (qsizetype i = 0; i < n; ++i) {
    if (in[i] >= 0x80) {
      const QByteArray bytes = text.toUtf8();
      out.assign(bytes.constData(), size_t(bytes.size()));
      return;
    }
    out[size_t(i)] = char(in[i]);
  }
}

// Texts are copied by SQLite unless a keeper is given: then the UTF-8 text
// lives in the keeper, which must outlive every step of the statement.
void Bind(SQLite::Statement &stmt, int index, const QVariant &value,
          TBoundTexts *keeper = nullptr) {
  if (!value.isValid() || value.isNull()) {
    stmt.bind(index);
    return;
  }
  switch (value.typeId()) {
  case QMetaType::Bool:
    stmt.bind(index, int32_t(value.toBool() ? 1 : 0));
    break;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
    stmt.bind(index, int64_t(value.toLongLong()));
    break;
  case QMetaType::ULongLong:
  case QMetaType::ULong:
    stmt.bind(index, int64_t(value.toULongLong()));
    break;
  case QMetaType::Double:
  case QMetaType::Float:
    stmt.bind(index, value.toDouble());
    break;
  case QMetaType::QDateTime:
    stmt.bind(index, DateTimeToDataTime(value.toDateTime()));
    break;
  case QMetaType::QByteArray: {
    const QByteArray bytes = value.toByteArray();
    stmt.bind(index, bytes.constData(), int(bytes.size()));
    break;
  }
  default:
    if (keeper) {
      std::string &text = keeper->Next();
      if (value.typeId() == QMetaType::QString)
        ToUtf8(*static_cast<const QString *>(value.constData()), text);
      else
        ToUtf8(value.toString(), text);
      stmt.bindNoCopy(index, text);
    } else {
      stmt.bind(index, value.toString().toStdString());
    }
    break;
  }
}

QVariant Read(const SQLite::Statement &stmt, int index) {
  const SQLite::Column col = stmt.getColumn(index);
  switch (col.getType()) {
  case SQLITE_INTEGER:
    return QVariant::fromValue<qlonglong>(col.getInt64());
  case SQLITE_FLOAT:
    return col.getDouble();
  case SQLITE_TEXT:
    return QString::fromUtf8(col.getText(), col.getBytes());
  case SQLITE_BLOB:
    return QByteArray(static_cast<const char *>(col.getBlob()), col.getBytes());
  default:
    return QVariant();
  }
}

QString DeclaredType(const TDataFieldDef &field) {
  switch (field.DataType) {
  case TDataFieldType::String:
    return QStringLiteral("VARCHAR(%1)").arg(field.Size > 0 ? field.Size : DataDefaultStringSize);
  case TDataFieldType::Memo:
    return QStringLiteral("TEXT");
  case TDataFieldType::Integer:
    return QStringLiteral("INTEGER");
  case TDataFieldType::AutoInc:
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
  case TDataFieldType::Boolean:
    return QStringLiteral("BOOLEAN");
  case TDataFieldType::Float:
    return QStringLiteral("DOUBLE");
  case TDataFieldType::DateTime:
    return QStringLiteral("DATETIME");
  }
  return QStringLiteral("TEXT");
}

// Field type from a declared column type, for tables opened from a schema.
TDataColumn ColumnFromSchema(const QString &name, const QString &declared, bool rowIdAlias) {
  TDataColumn col;
  col.Name = name;
  const QString type = declared.toUpper();
  if (rowIdAlias) {
    col.DataType = TDataFieldType::AutoInc;
  } else if (type.contains(QLatin1String("CHAR"))) {
    col.DataType = TDataFieldType::String;
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = size.match(type);
    col.Size = m.hasMatch() ? m.captured(1).toInt() : 0;
  } else if (type.contains(QLatin1String("BOOL")) || type == QLatin1String("BIT")) {
    col.DataType = TDataFieldType::Boolean;
  } else if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("COUNTER")) ||
             type.contains(QLatin1String("IDENTITY"))) {
    col.DataType = TDataFieldType::Integer;
  } else if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME"))) {
    col.DataType = TDataFieldType::DateTime;
  } else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
             type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUMERIC")) ||
             type.contains(QLatin1String("CURRENCY"))) {
    col.DataType = TDataFieldType::Float;
  } else {
    col.DataType = TDataFieldType::Memo;
  }
  return col;
}

bool ParseBoolean(const QString &text, bool &ok) {
  const QString t = text.trimmed().toUpper();
  ok = true;
  if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("1") ||
      t == QLatin1String("Y") || t == QLatin1String("YES"))
    return true;
  if (t.isEmpty() || t == QLatin1String("FALSE") || t == QLatin1String("F") ||
      t == QLatin1String("0") || t == QLatin1String("N") || t == QLatin1String("NO"))
    return false;
  ok = false;
  return false;
}

bool IsTextValue(const QVariant &v) { return v.typeId() == QMetaType::QString; }

// Whether a text of that length goes into the column as it is: a text
// field wide enough for it (a String field is cut to its width otherwise).
bool TextFitsAsIs(const TDataColumn &col, qsizetype length) {
  return col.DataType == TDataFieldType::Memo ||
         (col.DataType == TDataFieldType::String && (col.Size <= 0 || length <= col.Size));
}

// A condition "column equals value" as the table layer compares: a missing
// value and an empty text are the same.
QString EqualsCondition(const QString &quotedColumn, const QVariant &value, bool noCase,
                        bool &bindValue) {
  const QString collate = noCase ? QStringLiteral(" COLLATE NOCASE") : QString();
  bindValue = true;
  if (!value.isValid() || value.isNull()) {
    bindValue = false;
    return quotedColumn + QStringLiteral(" IS NULL");
  }
  if (IsTextValue(value) && value.toString().isEmpty())
    return QStringLiteral("(%1 IS NULL OR %1 = ?)").arg(quotedColumn);
  return quotedColumn + QStringLiteral(" = ?") + collate;
}

} // namespace

// ---------------------------------------------------------------------------

std::string &TBoundTexts::Next() {
  if (used_ == texts_.size())
    texts_.emplace_back();
  return texts_[used_++];
}

void TBoundTexts::Reset() noexcept {
  used_ = 0;
  // A long text once bound does not keep its memory for good.
  for (std::string &text : texts_)
    if (text.capacity() > 4096)
      std::string().swap(text);
}

// ---------------------------------------------------------------------------

bool EDataError::IsKeyViolation() const {
  return Code == SQLITE_CONSTRAINT_UNIQUE || Code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

bool IsValidDataIdentifier(const QString &name) {
  if (name.isEmpty() || name.size() > 128)
    return false;
  for (int i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!(letter || (digit && i > 0)))
      return false;
  }
  return true;
}

QString QuoteDataIdentifier(const QString &name) {
  if (!IsValidDataIdentifier(name))
    throw EDataError(QStringLiteral("Invalid name: '%1'").arg(name));
  return QLatin1Char('"') + name + QLatin1Char('"');
}

double DateTimeToDataTime(const QDateTime &value) {
  if (!value.isValid())
    return 0;
  const double days = double(DataTimeBase.daysTo(value.date()));
  const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
  return days >= 0 ? days + fraction : days - fraction;
}

QDateTime DataTimeToDateTime(double value) {
  const double days = std::trunc(value);
  int64_t msecs = std::llround(std::fabs(value - days) * 86400000.0);
  QDate date = DataTimeBase.addDays(int64_t(days));
  if (msecs >= 86400000) {
    msecs -= 86400000;
    date = date.addDays(1);
  }
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// ---------------------------------------------------------------------------

void TDataIndexRegistry::Register(const TDataIndexInfo &info) {
  entries_[{info.Table.toUpper(), info.Name.toUpper()}] = info;
}

const TDataIndexInfo *TDataIndexRegistry::Find(const QString &table, const QString &name) const {
  const auto it = entries_.find({table.toUpper(), name.toUpper()});
  return it == entries_.end() ? nullptr : &it->second;
}

QList<TDataIndexInfo> TDataIndexRegistry::IndexesOf(const QString &table) const {
  QList<TDataIndexInfo> result;
  const QString key = table.toUpper();
  for (const auto &[k, info] : entries_)
    if (k.first == key)
      result << info;
  return result;
}

void TDataIndexRegistry::RemoveTable(const QString &table) {
  const QString key = table.toUpper();
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->first.first == key ? entries_.erase(it) : std::next(it);
}

// ---------------------------------------------------------------------------

TDataConnection::TDataConnection() = default;

TDataConnection::~TDataConnection() {
  try {
    Close();
  } catch (...) {
  }
  for (TDataTable *table : tables_)
    table->connection_ = nullptr;
}

void TDataConnection::Open(const QString &fileName, bool create) {
  Close();
  if (!create && !QFileInfo::exists(fileName))
    throw EDataError(QStringLiteral("Database file not found: %1").arg(fileName));
  // A new database is made here, not by SQLite (which gives 0644 whatever
  // the umask), so that every user of a shared base folder may write it.
  if (create) {
    const int made = CreateFileForFolder(fileName);
    if (made >= 0)
      ::close(made);
  }
  try {
    const int flags = SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0);
    db_ = std::make_unique<SQLite::Database>(fileName.toStdString(), flags);
  } catch (const SQLite::Exception &e) {
    throw Translate(e, fileName);
  }
  fileName_ = fileName;
  // Other programs see the file as in use while we hold it.
  lockFd_ = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
  if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_SH | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

void TDataConnection::OpenMemory() {
  Close();
  TranslatingSqliteErrors(this, [&] {
    // A memory database belongs to its connection, which the program uses
    // from one thread only: SQLite need not lock it at every call.
    db_ = std::make_unique<SQLite::Database>(
        ":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    // Nothing in memory outlives the program, and the layer changes one row
    // per statement, which SQLite checks against every constraint before it
    // writes; so the rollback journal only costs time (half of every insert).
    db_->exec("PRAGMA journal_mode = OFF");
    // Larger pages make the index trees of a big job a level shallower: each
    // insert and find visits fewer pages (set before the first table).
    db_->exec("PRAGMA page_size = 16384");
  });
  // The tables' row caches learn of every rollback, also SQLite's own, and
  // of every row a statement writes.
  sqlite3_rollback_hook(
      db_->getHandle(), [](void *self) { ++static_cast<TDataConnection *>(self)->rollbacks_; },
      this);
  reportedChanges_ = 0;
  sqlite3_preupdate_hook(db_->getHandle(), &TDataConnection::RowWritten, this);
  fileName_.clear();
}

void TDataConnection::RowWritten(void *self, sqlite3 *, int, const char *, const char *table,
                                 long long oldRowId, long long newRowId) noexcept {
  auto *connection = static_cast<TDataConnection *>(self);
  ++connection->reportedChanges_;
  for (TDataTable *t : connection->tables_)
    if (!t->rowCache_.empty() && qstricmp(t->cachedTable_.constData(), table) == 0) {
      t->rowCache_.erase(oldRowId);
      t->rowCache_.erase(newRowId);
    }
}

int64_t TDataConnection::UnreportedChanges() const {
  return sqlite3_total_changes64(db_->getHandle()) - reportedChanges_;
}

void TDataConnection::DropRowCaches() noexcept {
  for (TDataTable *t : tables_)
    t->DropRowCache();
}

namespace {

// Whether the row caches stay valid across the statement: it changes
// nothing but rows, each reported to them, or it only opens or ends a
// transaction (a rollback is counted by its hook). A schema change (a table
// dropped and made anew) or a ROLLBACK TO a savepoint is neither.
bool ReportsEveryRow(const QString &sql) {
  const QString trimmed = sql.trimmed();
  const QStringView head = QStringView(trimmed).left(trimmed.indexOf(QLatin1Char(' ')));
  for (const char *keyword : {"INSERT", "UPDATE", "DELETE", "BEGIN", "COMMIT", "END", "SAVEPOINT", "RELEASE"})
    if (head.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

} // namespace

void TDataConnection::ReleaseLock() {
  if (lockFd_ >= 0) {
    ::flock(lockFd_, LOCK_UN);
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

void TDataConnection::BeginBulk() {
  if (!db_ || !fileName_.isEmpty())
    return;
  if (bulkDepth_++ == 0 && sqlite3_get_autocommit(db_->getHandle())) {
    // A loop that fails is rolled back, which needs a journal. In memory it
    // costs little: pages a loop adds to a table are not journalled.
    TranslatingSqliteErrors(this, [&] { db_->exec("PRAGMA journal_mode = MEMORY"); });
    Execute(QStringLiteral("BEGIN"));
  }
}

void TDataConnection::EndBulkJournal() noexcept {
  try {
    db_->exec("PRAGMA journal_mode = OFF");
  } catch (...) {
    // The journal only costs time.
  }
}

void TDataConnection::EndBulk() {
  if (!db_ || !fileName_.isEmpty() || bulkDepth_ == 0)
    return;
  if (--bulkDepth_ > 0)
    return;
  bulkLoaded_.clear();
  const bool abandoned = std::exchange(bulkAbandoned_, false);
  const bool open = !sqlite3_get_autocommit(db_->getHandle());
  if (abandoned) {
    if (open)
      RollBackBulk();
    throw EDataError(QStringLiteral("Changes not kept: a loop inside this one failed and was rolled back"));
  }
  if (!open) {
    deferred_.clear(); // rolled back already, the indexes with it
    return;
  }
  try {
    RebuildDeferredIndexes();
    Execute(QStringLiteral("COMMIT"));
  } catch (...) {
    RollBackBulk();
    throw;
  }
  EndBulkJournal();
}

void TDataConnection::AbandonBulk() noexcept {
  if (!db_ || !fileName_.isEmpty() || bulkDepth_ == 0)
    return;
  bulkAbandoned_ = true;
  if (--bulkDepth_ > 0)
    return; // the outermost loop rolls back
  bulkAbandoned_ = false;
  bulkLoaded_.clear();
  deferred_.clear(); // the rollback below brings them back
  if (!sqlite3_get_autocommit(db_->getHandle()))
    RollBackBulk();
}

void TDataConnection::RollBackBulk() noexcept {
  deferred_.clear(); // dropped inside the transaction: back with the rollback
  bulkLoaded_.clear();
  try {
    Execute(QStringLiteral("ROLLBACK"));
  } catch (...) {
    // SQLite has already rolled back after the failure.
  }
  EndBulkJournal();
  for (TDataTable *table : tables_)
    table->RolledBack();
}

void TDataConnection::Close() {
  for (TDataTable *table : tables_)
    table->Close();
  bulkDepth_ = 0;
  bulkAbandoned_ = false;
  deferred_.clear();
  bulkLoaded_.clear();
  db_.reset();
  registry_.Clear();
  ReleaseLock();
  fileName_.clear();
}

int DataFailureCode(const std::exception &e) {
  if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e))
    return sqlite->getErrorCode() & 0xff;
  if (const auto *data = dynamic_cast<const EDataError *>(&e))
    return data->Code & 0xff;
  return 0;
}

QString DataFailureOn(const std::exception &e, const QString &file) {
  const QString message = QString::fromUtf8(e.what());
  const auto *data = dynamic_cast<const EDataError *>(&e);
  if (!data || data->File.isEmpty() || data->File != file)
    return message;
  return message.mid(file.size() + 2);
}

SQLite::Database &TDataConnection::Db() {
  if (!db_)
    throw EDataError(QStringLiteral("Database not connected"));
  return *db_;
}

EDataError TDataConnection::Failure(const SQLite::Exception &e) const {
  return Translate(e, fileName_, db_ ? db_->getHandle() : nullptr);
}

void TDataConnection::RaiseTranslated() const {
  try {
    throw;
  } catch (const SQLite::Exception &e) {
    throw Failure(e);
  }
}

int TDataConnection::Execute(const QString &sql, const QVariantList &params) {
  for (TDataTable *t : tables_)
    t->ResetStatements(); // schema changes wait for no statement of ours
  return TranslatingSqliteErrors(this, [&] {
    SQLite::Statement stmt(Db(), sql.toStdString());
    for (int i = 0; i < params.size(); ++i)
      Bind(stmt, i + 1, params.at(i));
    struct TDropUnlessReported { // also when the statement fails half-way
      TDataConnection *Connection;
      bool Reported;
      ~TDropUnlessReported() {
        if (!Reported)
          Connection->DropRowCaches();
      }
    } drop{this, ReportsEveryRow(sql)};
    return stmt.exec();
  });
}

QVariant TDataConnection::QueryValue(const QString &sql, const QVariantList &params) {
  return TranslatingSqliteErrors(this, [&] {
    SQLite::Statement stmt(Db(), sql.toStdString());
    for (int i = 0; i < params.size(); ++i)
      Bind(stmt, i + 1, params.at(i));
    return stmt.executeStep() ? Read(stmt, 0) : QVariant();
  });
}

QStringList TDataConnection::TableNames() {
  return TranslatingSqliteErrors(this, [&] {
    QStringList names;
    SQLite::Statement stmt(Db(), "SELECT name FROM sqlite_master WHERE type = 'table' "
                                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (stmt.executeStep())
      names << Read(stmt, 0).toString();
    return names;
  });
}

QStringList TDataConnection::ColumnNames(const QString &table) {
  return TranslatingSqliteErrors(this, [&] {
    QStringList names;
    SQLite::Statement stmt(Db(), "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    stmt.bind(1, table.toStdString());
    while (stmt.executeStep())
      names << Read(stmt, 0).toString();
    return names;
  });
}

QStringList TDataConnection::IndexNames(const QString &table) {
  DiscoverIndexes(table);
  QStringList names;
  for (const TDataIndexInfo &info : registry_.IndexesOf(table))
    names << info.Name;
  return names;
}

void TDataConnection::DropTable(const QString &table) {
  const QString quoted = Quoted(table);
  ForgetDeferred(table);
  for (TDataTable *t : tables_)
    if (t->TableName().compare(table, Qt::CaseInsensitive) == 0)
      t->Close();
  Execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted);
  registry_.RemoveTable(table);
}

void TDataConnection::CreateTable(const QString &table, const QList<TDataFieldDef> &fields,
                                  const QList<TDataIndexDef> &indexes) {
  if (fields.isEmpty())
    throw EDataError(QStringLiteral("Table '%1' has no fields").arg(table));
  QStringList columns;
  int autoIncs = 0;
  for (const TDataFieldDef &field : fields) {
    QString type = DeclaredType(field);
    if (field.DataType == TDataFieldType::AutoInc) {
      ++autoIncs;
      // A stored key may be referred to from elsewhere and is never handed
      // out twice. In memory a new key only has to be above every key
      // present, which the plain row id gives without a sequence table
      // written at every insert.
      if (fileName_.isEmpty())
        type = QStringLiteral("INTEGER PRIMARY KEY");
    }
    columns << Quoted(field.Name) + QLatin1Char(' ') + type;
  }
  if (autoIncs > 1)
    throw EDataError(QStringLiteral("Table '%1' has more than one auto-increment field").arg(table));
  const QString quoted = Quoted(table);
  DropTable(table);
  Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted, columns.join(QStringLiteral(", "))));
  for (const TDataIndexDef &index : indexes)
    CreateIndex(table, index);
}

void TDataConnection::CreateIndex(const QString &table, const TDataIndexDef &index) {
  TDataIndexInfo info;
  info.Table = table;
  info.Name = index.Name;
  info.Fields = SplitFields(index.Fields);
  info.Primary = index.Primary;
  info.Unique = index.Unique || index.Primary;
  info.CaseInsensitive = index.CaseInsensitive;
  if (info.Fields.isEmpty())
    throw EDataError(QStringLiteral("Index '%1' has no fields").arg(index.Name));
  const QString physical = PhysicalIndexName(table, index.Name);
  QStringList parts;
  for (const QString &field : info.Fields)
    parts << Quoted(field) + (info.CaseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString());

  // A primary index on the auto-increment key is the row id itself.
  bool rowIdKey = false;
  if (info.Primary && info.Fields.size() == 1) {
    const QVariant pk = QueryValue(
        QStringLiteral("SELECT pk FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE AND "
                       "upper(type) = 'INTEGER'"),
        {table, info.Fields.first()});
    const QVariant pkCount =
        QueryValue(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0"), {table});
    rowIdKey = pk.toInt() == 1 && pkCount.toInt() == 1;
  }
  if (!rowIdKey) {
    ForgetDeferred(table, physical);
    Execute(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(physical));
    Execute(QStringLiteral("CREATE %1INDEX \"%2\" ON %3 (%4)")
                .arg(info.Unique ? QStringLiteral("UNIQUE ") : QString(), physical, Quoted(table),
                     parts.join(QStringLiteral(", "))));
    info.Physical = physical;
  }
  registry_.Register(info);
}

void TDataConnection::DiscoverIndexes(const QString &table) {
  TranslatingSqliteErrors(this, [&] {
    const QString prefix = table + QLatin1Char('$');
    SQLite::Statement list(Db(), "SELECT name, \"unique\", origin FROM pragma_index_list(?)");
    list.bind(1, table.toStdString());
    while (list.executeStep()) {
      TDataIndexInfo info;
      info.Table = table;
      info.Physical = Read(list, 0).toString();
      info.Name = info.Physical.startsWith(prefix, Qt::CaseInsensitive)
                      ? info.Physical.mid(prefix.size())
                      : info.Physical;
      if (registry_.Find(table, info.Name))
        continue;
      info.Unique = Read(list, 1).toInt() != 0;
      info.Primary = Read(list, 2).toString() == QLatin1String("pk");
      SQLite::Statement cols(Db(), "SELECT name, coll FROM pragma_index_xinfo(?) "
                                   "WHERE key = 1 ORDER BY seqno");
      cols.bind(1, info.Physical.toStdString());
      while (cols.executeStep()) {
        info.Fields << Read(cols, 0).toString();
        if (Read(cols, 1).toString().compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
          info.CaseInsensitive = true;
      }
      // Expression indexes have no named columns; they cannot be walked.
      if (!info.Fields.isEmpty() && !info.Fields.contains(QString()))
        registry_.Register(info);
    }
  });
}

namespace {

// A unique index whose fields include all of a kept unique index's fields
// refuses no row that the kept one lets through: equal keys of the wider one
// mean equal keys of the narrower (and a missing value in either lets the
// row through both). A case-insensitive wider index needs a
// case-insensitive narrower one.
bool ImpliedBy(const TDataIndexInfo &wide, const TDataIndexInfo &narrow) {
  if (wide.CaseInsensitive && !narrow.CaseInsensitive)
    return false;
  for (const QString &field : narrow.Fields)
    if (!wide.Fields.contains(field, Qt::CaseInsensitive))
      return false;
  return true;
}

QString IndexStatement(const TDataIndexInfo &info) {
  QStringList parts;
  for (const QString &field : info.Fields)
    parts << Quoted(field) + (info.CaseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString());
  return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
      .arg(info.Unique ? QStringLiteral("UNIQUE ") : QString(),
           QLatin1Char('"') + info.Physical + QLatin1Char('"'),
           Quoted(info.Table), parts.join(QStringLiteral(", ")));
}

} // namespace

void TDataConnection::DeferIndexesOf(const QString &table) {
  if (bulkDepth_ == 0 || !db_ || !fileName_.isEmpty() || sqlite3_get_autocommit(db_->getHandle()))
    return;
  for (const QString &seen : bulkLoaded_)
    if (seen == table)
      return;
  bulkLoaded_.push_back(table);
  // Only a load into an empty table: rebuilding the index of a big table
  // for a few rows would cost more than it saves.
  if (QueryValue(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(Quoted(table))).isValid())
    return;
  QList<TDataIndexInfo> indexes;
  for (const TDataIndexInfo &info : registry_.IndexesOf(table))
    if (!info.Physical.isEmpty() && // made by this layer
        info.Physical.compare(table + QLatin1Char('$') + info.Name, Qt::CaseInsensitive) == 0)
      indexes << info;
  // The unique indexes with the fewest fields first: they check the keys.
  std::stable_sort(indexes.begin(), indexes.end(), [](const TDataIndexInfo &a, const TDataIndexInfo &b) {
    return a.Unique != b.Unique ? a.Unique : a.Fields.size() < b.Fields.size();
  });
  QList<TDataIndexInfo> kept, dropped;
  for (const TDataIndexInfo &info : indexes) {
    const bool implied = std::any_of(kept.begin(), kept.end(), [&](const TDataIndexInfo &k) {
      return ImpliedBy(info, k);
    });
    if (info.Unique && !implied)
      kept << info;
    else
      dropped << info;
  }
  for (const TDataIndexInfo &info : dropped) {
    Execute(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(info.Physical));
    deferred_.push_back(info);
  }
}

void TDataConnection::RebuildDeferredIndexes() {
  std::vector<TDataIndexInfo> pending;
  pending.swap(deferred_);
  for (const TDataIndexInfo &info : pending)
    if (QueryValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                   {info.Table})
            .isValid())
      Execute(IndexStatement(info));
}

void TDataConnection::ForgetDeferred(const QString &table, const QString &physical) noexcept {
  deferred_.erase(std::remove_if(deferred_.begin(), deferred_.end(),
                                 [&](const TDataIndexInfo &info) {
                                   return info.Table.compare(table, Qt::CaseInsensitive) == 0 &&
                                          (physical.isEmpty() || info.Physical == physical);
                                 }),
                  deferred_.end());
  bulkLoaded_.erase(std::remove_if(bulkLoaded_.begin(), bulkLoaded_.end(),
                                   [&](const QString &t) {
                                     return physical.isEmpty() &&
                                            t.compare(table, Qt::CaseInsensitive) == 0;
                                   }),
                    bulkLoaded_.end());
}

bool TDataConnection::IsDeferredUnique(const QString &table, const QString &column) const {
  for (const TDataIndexInfo &info : deferred_)
    if (info.Unique && info.Table.compare(table, Qt::CaseInsensitive) == 0 &&
        info.Fields.contains(column, Qt::CaseInsensitive))
      return true;
  return false;
}

const TDataIndexInfo *TDataConnection::FindIndex(const QString &table, const QString &name) {
  if (name.isEmpty())
    return nullptr;
  if (const TDataIndexInfo *info = registry_.Find(table, name))
    return info;
  DiscoverIndexes(table);
  return registry_.Find(table, name);
}

void TDataConnection::Attach(TDataTable *table) { tables_.push_back(table); }

void TDataConnection::Detach(TDataTable *table) {
  std::erase(tables_, table);
}

// ---------------------------------------------------------------------------

QString TDataField::FieldName() const { return table_->Column(column_).Name; }
TDataFieldType TDataField::DataType() const { return table_->Column(column_).DataType; }
int TDataField::Size() const { return table_->Column(column_).Size; }
QVariant TDataField::Value() const { return table_->FieldValue(column_); }
bool TDataField::IsNull() const { return Value().isNull(); }

QString TDataField::AsString() const {
  const QVariant v = Value();
  if (v.isNull())
    return QString();
  switch (DataType()) {
  case TDataFieldType::Boolean:
    return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
  case TDataFieldType::DateTime:
    return AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  case TDataFieldType::Float:
    return QString::number(v.toDouble(), 'g', 15);
  default:
    return v.toString();
  }
}

int64_t TDataField::AsLargeInt() const {
  const QVariant v = Value();
  if (v.isNull())
    return 0;
  if (v.typeId() == QMetaType::Double)
    return std::llround(v.toDouble());
  if (IsTextValue(v)) {
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
      return 0;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok)
      throw EDataError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
  }
  return v.toLongLong();
}

int32_t TDataField::AsInteger() const {
  const int64_t n = AsLargeInt();
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
    throw EDataError(QStringLiteral("Value of field '%1' out of range").arg(FieldName()));
  return int32_t(n);
}

bool TDataField::AsBoolean() const {
  const QVariant v = Value();
  if (v.isNull())
    return false;
  if (IsTextValue(v)) {
    bool ok = false;
    const bool b = ParseBoolean(v.toString(), ok);
    if (!ok)
      throw EDataError(QStringLiteral("'%1' is not a valid boolean value").arg(v.toString()));
    return b;
  }
  return v.toDouble() != 0;
}

double TDataField::AsFloat() const {
  const QVariant v = Value();
  if (v.isNull())
    return 0;
  if (IsTextValue(v)) {
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
      return 0;
    bool ok = false;
    const double d = text.toDouble(&ok); // always "." whatever the locale
    if (!ok)
      throw EDataError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return d;
  }
  return v.toDouble();
}

QDateTime TDataField::AsDateTime() const { return DataTimeToDateTime(AsFloat()); }

void TDataField::SetValue(const QVariant &value) { table_->SetFieldValue(column_, value); }

// ---------------------------------------------------------------------------

TDataTable::TDataTable(TDataConnection *connection, const QString &tableName, QObject *parent)
    : QObject(parent), connection_(connection), tableName_(tableName), cachedTable_(tableName.toUtf8()) {
  if (connection_)
    connection_->Attach(this);
}

TDataTable::~TDataTable() {
  try {
    Close();
    if (disableCount_ > 0 && connection_)
      connection_->EndBulk();
  } catch (...) {
  }
  if (connection_)
    connection_->Detach(this);
}

void TDataTable::CheckActive() const {
  if (state_ == TDataState::Inactive)
    throw EDataError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(tableName_));
}

static TDataConnection &ConnectionOf(TDataConnection *connection) {
  if (!connection || !connection->Connected())
    throw EDataError(QStringLiteral("Database not connected"));
  return *connection;
}

// Statements are kept under a short key and their text is built only the
// first time; the cache is dropped whenever the order or filter changes.
SQLite::Statement &TDataTable::Stmt(const std::string &key, const std::function<QString()> &sql) {
  auto it = statements_.find(key);
  if (it == statements_.end())
    it = statements_
             .emplace(key, std::make_unique<SQLite::Statement>(ConnectionOf(connection_).Db(),
                                                               sql().toStdString()))
             .first;
  // Every use binds all of its parameters, so old bindings need no clearing;
  // the texts bound for the statement used before are no longer read.
  SQLite::Statement &stmt = *it->second;
  // tryReset: a statement whose last run failed (a refused post) reports
  // that old error on reset; it must not fail the next, unrelated run.
  stmt.tryReset();
  boundTexts_.Reset();
  return stmt;
}

void TDataTable::ResetStatements() {
  for (auto &entry : statements_)
    entry.second->tryReset();
}

namespace {

// Rows read ahead of a walk in one statement, and the positions looked at
// for them: past rows already read the walk needs nothing ahead.
constexpr int RowsAhead = 64;
constexpr int AheadSearch = 4 * RowsAhead;
// Rows kept at least; a larger table keeps as many as it walks, so that a
// walk or a run of finds over all of it reads each row once.
constexpr size_t MinCachedRows = size_t(1) << 15;

size_t RowCacheLimit(size_t walkedRows) { return std::max(MinCachedRows, walkedRows); }

} // namespace

// Empties the row cache and gives its memory back. clear() would keep the
// bucket array and cost its whole length at every later clear, also of an
// empty cache: a loop of posts after a walk would pay it at every post.
static void ForgetRows(std::unordered_map<int64_t, QVariantList> &rows) noexcept {
  if (!rows.empty() || rows.bucket_count() > 1)
    std::unordered_map<int64_t, QVariantList>().swap(rows);
}

void TDataTable::DropRowCache() noexcept {
  ForgetRows(rowCache_);
  cacheChanges_ = -1;
  lastAheadPos_ = -1;
}

// The cached values of the row, or nullptr; drops the cache when the
// connection has rolled back or changed rows it did not report since the
// cache was filled. Only memory databases are cached: another connection
// can change a file.
const QVariantList *TDataTable::CachedRow(int64_t rowId) {
  if (!connection_ || !connection_->Connected() || !connection_->FileName().isEmpty())
    return nullptr;
  const int64_t changes = connection_->UnreportedChanges();
  if (changes != cacheChanges_ || connection_->rollbacks_ != cacheRollbacks_) {
    ForgetRows(rowCache_);
    cacheChanges_ = changes;
    cacheRollbacks_ = connection_->rollbacks_;
    lastAheadPos_ = -1;
  }
  const auto it = rowCache_.find(rowId);
  return it == rowCache_.end() ? nullptr : &it->second;
}

// Reads the uncached rows from position pos on in the walk's direction (the
// order of rows_) into the cache, in one statement.
void TDataTable::ReadAhead(int pos) {
  const int step = lastAheadPos_ >= 0 && pos < lastAheadPos_ ? -1 : 1;
  lastAheadPos_ = pos;
  std::vector<int64_t> ids;
  ids.reserve(RowsAhead);
  for (int i = pos, looked = 0; i >= 0 && size_t(i) < rows_.size() && int(ids.size()) < RowsAhead &&
                                looked < AheadSearch;
       i += step, ++looked)
    if (rows_[size_t(i)] != 0 && !rowCache_.contains(rows_[size_t(i)]))
      ids.push_back(rows_[size_t(i)]);
  if (ids.size() < 2)
    return; // one row is read as it is asked for
  if (rowCache_.size() + ids.size() > RowCacheLimit(rows_.size()))
    ForgetRows(rowCache_);
  TranslatingSqliteErrors(connection_, [&] {
    SQLite::Statement &stmt = Stmt("ahead", [&] {
      QStringList marks;
      for (int i = 0; i < RowsAhead; ++i)
        marks << QStringLiteral("?");
      return QStringLiteral("SELECT rowid, ") + ColumnList() + QStringLiteral(" FROM ") +
             Quoted(tableName_) + QStringLiteral(" WHERE rowid IN (") +
             marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    });
    for (int i = 0; i < RowsAhead; ++i) // a short batch repeats its last row
      stmt.bind(i + 1, ids[std::min(size_t(i), ids.size() - 1)]);
    while (stmt.executeStep()) {
      QVariantList values;
      values.reserve(qsizetype(columns_.size()));
      for (int i = 0; i < int(columns_.size()); ++i)
        values << Read(stmt, i + 1);
      rowCache_.insert_or_assign(stmt.getColumn(0).getInt64(), std::move(values));
    }
    stmt.tryReset();
  });
}

void TDataTable::CreateTable() {
  if (Active())
    throw EDataError(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(tableName_));
  statements_.clear();
  ConnectionOf(connection_).CreateTable(tableName_, FieldDefs, IndexDefs);
  indexName_.clear();
  index_.reset();
  filterColumns_.clear(); // they named columns of the old definition
  filterValues_.clear();
}

void TDataTable::LoadColumns() {
  TranslatingSqliteErrors(connection_, [&] {
    columns_.clear();
    fieldIndex_.clear();
    namedFields_.clear();
    namedNext_ = 0;
    rowIdColumn_ = -1;
    SQLite::Database &db = ConnectionOf(connection_).Db();
    SQLite::Statement pkCount(db, "SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0");
    pkCount.bind(1, tableName_.toStdString());
    pkCount.executeStep();
    const bool singleKey = pkCount.getColumn(0).getInt() == 1;
    SQLite::Statement info(db, "SELECT name, type, pk, \"notnull\" FROM pragma_table_info(?) ORDER BY cid");
    info.bind(1, tableName_.toStdString());
    while (info.executeStep()) {
      const QString name = Read(info, 0).toString();
      const QString type = Read(info, 1).toString();
      const bool alias = singleKey && Read(info, 2).toInt() == 1 &&
                         type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
      TDataColumn col = ColumnFromSchema(name, type, alias);
      col.Required = Read(info, 3).toInt() != 0;
      for (const TDataFieldDef &def : FieldDefs)
        if (def.Name.compare(name, Qt::CaseInsensitive) == 0)
          col.Required = def.Required;
      if (alias)
        rowIdColumn_ = int(columns_.size());
      fieldIndex_.insert(name, int(columns_.size()));
      Quoted(name); // refuse a schema with names we cannot handle
      columns_.push_back(col);
    }
    SQLite::Statement keys(db, "SELECT DISTINCT ii.name FROM pragma_index_list(?1) AS il, "
                               "pragma_index_info(il.name) AS ii WHERE il.\"unique\" = 1");
    keys.bind(1, tableName_.toStdString());
    while (keys.executeStep()) {
      const QString name = Read(keys, 0).toString();
      for (TDataColumn &col : columns_)
        if (col.Name.compare(name, Qt::CaseInsensitive) == 0)
          col.UniqueKey = true;
    }
    // A unique index left out for a bulk load still makes its fields keys.
    for (TDataColumn &col : columns_)
      if (connection_->IsDeferredUnique(tableName_, col.Name))
        col.UniqueKey = true;
  });
  if (columns_.empty())
    throw EDataError(QStringLiteral("Table '%1' not found").arg(tableName_));
}

void TDataTable::Open() {
  if (Active())
    return;
  Quoted(tableName_);
  LoadColumns();
  index_.reset();
  if (!indexName_.isEmpty()) {
    const TDataIndexInfo *info = ConnectionOf(connection_).FindIndex(tableName_, indexName_);
    if (!info)
      throw EDataError(QStringLiteral("%1: Index '%2' not found").arg(tableName_, indexName_));
    index_ = *info;
  }
  state_ = TDataState::Browse;
  rowsFresh_ = false;
  current_ = 0;
  First();
  Changed();
}

void TDataTable::Close() {
  if (!Active())
    return;
  state_ = TDataState::Inactive;
  statements_.clear();
  rows_.clear();
  rowPos_.clear();
  rowsFresh_ = false;
  deletedRows_ = 0;
  pos_ = -1;
  current_ = 0;
  buffer_.clear();
  bufferStale_ = false;
  modified_.clear();
  eof_ = bof_ = true;
  index_.reset();
  DropRowCache();
  Changed();
}

void TDataTable::EmptyTable() {
  if (Active() && (state_ == TDataState::Edit || state_ == TDataState::Insert))
    Cancel();
  ConnectionOf(connection_).Execute(QStringLiteral("DELETE FROM ") + Quoted(tableName_));
  if (Active()) {
    rows_.clear();
    rowPos_.clear();
    rowsFresh_ = true;
    deletedRows_ = 0;
    SetNoRecord();
    Changed();
  }
}

void TDataTable::SetIndexName(const QString &name) {
  if (!Active()) {
    indexName_ = name;
    return;
  }
  CheckBrowseMode();
  std::optional<TDataIndexInfo> found;
  if (!name.isEmpty()) {
    const TDataIndexInfo *info = ConnectionOf(connection_).FindIndex(tableName_, name);
    if (!info)
      throw EDataError(QStringLiteral("%1: Index '%2' not found").arg(tableName_, name));
    found = *info;
  }
  indexName_ = name;
  index_ = found;
  statements_.clear();
  rowsFresh_ = false;
  pos_ = -1;
  Changed();
}

QString TDataTable::IndexName() const { return index_ ? index_->Name : indexName_; }

QStringList TDataTable::IndexFieldNames() const { return index_ ? index_->Fields : QStringList(); }

void TDataTable::SetFilter(const QStringList &fields, const QVariantList &values) {
  if (fields.size() != values.size())
    throw EDataError(QStringLiteral("%1: filter fields and values do not match").arg(tableName_));
  CheckActive();
  CheckBrowseMode();
  std::vector<int> columns;
  for (const QString &field : fields) {
    const int col = FieldIndex(field);
    if (col < 0)
      throw EDataError(QStringLiteral("%1: Field '%2' not found").arg(tableName_, field));
    columns.push_back(col);
  }
  filterColumns_ = columns;
  filterValues_ = values;
  statements_.clear();
  rowsFresh_ = false;
  First();
  Changed();
}

void TDataTable::ClearFilter() {
  if (filterColumns_.empty())
    return;
  filterColumns_.clear();
  filterValues_.clear();
  statements_.clear();
  if (Active()) {
    CheckBrowseMode();
    rowsFresh_ = false;
    pos_ = -1;
    Changed();
  }
}

QString TDataTable::OrderClause() const {
  if (!index_ || index_->Physical.isEmpty())
    return QStringLiteral(" ORDER BY rowid");
  QStringList parts;
  for (const QString &field : index_->Fields)
    parts << Quoted(field) + (index_->CaseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString());
  return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", ")) + QStringLiteral(", rowid");
}

// Conditions of the filter, joined by AND ("" without a filter); paramNo
// counts the parameters used.
QString TDataTable::FilterClause(int &paramNo) const {
  QStringList parts;
  for (size_t i = 0; i < filterColumns_.size(); ++i) {
    bool bind = false;
    parts << EqualsCondition(Quoted(columns_[filterColumns_[i]].Name), filterValues_.at(int(i)), false, bind);
    if (bind)
      ++paramNo;
  }
  return parts.join(QStringLiteral(" AND "));
}

void TDataTable::BindFilter(SQLite::Statement &stmt, int &paramNo) const {
  for (int i = 0; i < filterValues_.size(); ++i) {
    const QVariant &v = filterValues_.at(i);
    if (v.isValid() && !v.isNull())
      Bind(stmt, ++paramNo, v);
  }
}

QString TDataTable::ColumnList() const {
  QStringList names;
  for (const TDataColumn &col : columns_)
    names << Quoted(col.Name);
  return names.join(QStringLiteral(", "));
}

void TDataTable::EnsureRows() {
  if (rowsFresh_)
    return;
  TranslatingSqliteErrors(connection_, [&] {
    SQLite::Statement &stmt = Stmt("rows", [&] {
      int params = 0;
      const QString where = FilterClause(params);
      return QStringLiteral("SELECT rowid FROM ") + Quoted(tableName_) +
             (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + OrderClause();
    });
    int bound = 0;
    BindFilter(stmt, bound);
    rows_.clear();
    rowPos_.clear();
    while (stmt.executeStep())
      rows_.push_back(stmt.getColumn(0).getInt64());
  });
  IndexRows();
  rowsFresh_ = true;
}

void TDataTable::CompactRows() {
  EnsureRows();
  if (deletedRows_ == 0)
    return;
  std::erase(rows_, int64_t(0));
  IndexRows();
}

// Positions of the rows of rows_ (which holds no deleted row) and the current
// record's among them.
void TDataTable::IndexRows() {
  rowPos_.clear();
  rowPos_.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i)
    rowPos_.emplace(rows_[i], int(i));
  deletedRows_ = 0;
  const auto it = rowPos_.find(current_);
  pos_ = current_ != 0 && it != rowPos_.end() ? it->second : -1;
}

QVariantList TDataTable::ReadRow(int64_t rowId) {
  CheckActive();
  const QVariantList *cached = CachedRow(rowId);
  if (cached)
    return *cached;
  const bool caching = connection_ && connection_->FileName().isEmpty();
  return TranslatingSqliteErrors(connection_, [&] {
    QVariantList values;
    SQLite::Statement &stmt = Stmt("row", [&] {
      return QStringLiteral("SELECT ") + ColumnList() + QStringLiteral(" FROM ") + Quoted(tableName_) +
             QStringLiteral(" WHERE rowid = ?");
    });
    stmt.bind(1, rowId);
    if (stmt.executeStep()) {
      values.reserve(qsizetype(columns_.size()));
      for (int i = 0; i < int(columns_.size()); ++i)
        values << Read(stmt, i);
    }
    stmt.tryReset(); // a statement left on a row blocks schema changes
    if (caching && !values.isEmpty()) {
      if (rowCache_.size() >= RowCacheLimit(rows_.size()))
        ForgetRows(rowCache_);
      rowCache_.insert_or_assign(rowId, values);
    }
    return values;
  });
}

void TDataTable::MoveTo(int64_t rowId) {
  // A walk reads ahead of itself.
  if (rowsFresh_ && !CachedRow(rowId) && connection_ && connection_->Connected() &&
      connection_->FileName().isEmpty())
    if (const auto it = rowPos_.find(rowId); it != rowPos_.end())
      ReadAhead(it->second);
  QVariantList values = ReadRow(rowId);
  if (values.isEmpty()) {
    SetNoRecord();
    return;
  }
  current_ = rowId;
  buffer_ = values;
  bufferStale_ = false;
  modified_.assign(columns_.size(), false);
  eof_ = bof_ = false;
  if (rowsFresh_) {
    const auto it = rowPos_.find(rowId);
    pos_ = it == rowPos_.end() ? -1 : it->second;
  } else {
    pos_ = -1;
  }
}

void TDataTable::ClearBuffer() {
  bufferStale_ = false;
  if (buffer_.size() == int(columns_.size()) && buffer_.isDetached()) {
    for (QVariant &v : buffer_)
      if (v.isValid())
        v = QVariant();
  } else if (buffer_.size() == int(columns_.size())) {
    buffer_ = QVariantList(buffer_.size()); // the row read is shared with the cache
  } else {
    buffer_.clear();
    for (size_t i = 0; i < columns_.size(); ++i)
      buffer_ << QVariant();
  }
  modified_.assign(columns_.size(), false);
}

void TDataTable::SetNoRecord() {
  current_ = 0;
  pos_ = -1;
  ClearBuffer();
  eof_ = bof_ = true;
}

void TDataTable::Changed() {
  if (disableCount_ > 0)
    changePending_ = true;
  else
    emit DataChanged();
}

void TDataTable::ChangedRow(int64_t rowId) {
  if (disableCount_ > 0)
    changePending_ = true;
  else
    emit RowChanged(rowId);
}

int TDataTable::RowOf(int64_t rowId) {
  CheckActive();
  CompactRows();
  const auto it = rowPos_.find(rowId);
  return it == rowPos_.end() ? -1 : it->second;
}

void TDataTable::CheckBrowseMode() {
  CheckActive();
  if (state_ != TDataState::Edit && state_ != TDataState::Insert)
    return;
  // A record already refused was reported then; raising the same error at
  // every later move would leave the table unusable.
  if (postRefused_)
    Cancel();
  else
    Post();
}

// First position from "from" on, stepping by step, that holds a live row;
// -1 when there is none.
int TDataTable::LiveRow(int from, int step) const {
  for (int i = from; i >= 0 && size_t(i) < rows_.size(); i += step)
    if (rows_[size_t(i)] != 0)
      return i;
  return -1;
}

void TDataTable::First() {
  CheckBrowseMode();
  EnsureRows();
  const int at = LiveRow(0, 1);
  if (at < 0) {
    SetNoRecord();
    return;
  }
  MoveTo(rows_[size_t(at)]);
  bof_ = true;
}

void TDataTable::Last() {
  CheckBrowseMode();
  EnsureRows();
  const int at = LiveRow(int(rows_.size()) - 1, -1);
  if (at < 0) {
    SetNoRecord();
    return;
  }
  MoveTo(rows_[size_t(at)]);
  eof_ = true;
}

void TDataTable::Next() {
  CheckBrowseMode();
  EnsureRows();
  if (current_ == 0) {
    eof_ = true;
    return;
  }
  if (pos_ < 0) { // the current row is not in the walk (filtered out)
    First();
    return;
  }
  const int at = LiveRow(pos_ + 1, 1);
  if (at < 0)
    eof_ = true;
  else
    MoveTo(rows_[size_t(at)]);
}

void TDataTable::Prior() {
  CheckBrowseMode();
  EnsureRows();
  if (current_ == 0) {
    bof_ = true;
    return;
  }
  if (pos_ < 0) {
    Last();
    return;
  }
  const int at = LiveRow(pos_ - 1, -1);
  if (at < 0)
    bof_ = true;
  else
    MoveTo(rows_[size_t(at)]);
}

void TDataTable::Refresh() {
  CheckBrowseMode();
  rowsFresh_ = false; // rows written since are gone from the cache already
  const int64_t current = current_;
  if (current != 0)
    MoveTo(current);
  if (current_ == 0)
    First();
  Changed();
}

bool TDataTable::IsEmpty() { return RecordCount() == 0; }

int TDataTable::RecordCount() {
  CheckActive();
  if (rowsFresh_)
    return int(rows_.size()) - deletedRows_;
  return TranslatingSqliteErrors(connection_, [&] {
    SQLite::Statement &stmt = Stmt("count", [&] {
      int params = 0;
      const QString where = FilterClause(params);
      return QStringLiteral("SELECT count(*) FROM ") + Quoted(tableName_) +
             (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    });
    int bound = 0;
    BindFilter(stmt, bound);
    stmt.executeStep();
    const int count = stmt.getColumn(0).getInt();
    stmt.tryReset();
    return count;
  });
}

int TDataTable::RecNo() {
  CheckActive();
  if (state_ == TDataState::Insert)
    return 0;
  CompactRows();
  return pos_ < 0 ? 0 : pos_ + 1;
}

bool TDataTable::GotoBookmark(int64_t bookmark) {
  CheckBrowseMode();
  if (bookmark == 0 || ReadRow(bookmark).isEmpty())
    return false;
  MoveTo(bookmark);
  return true;
}

bool TDataTable::FindKey(const QVariantList &values) {
  CheckBrowseMode();
  if (!index_)
    throw EDataError(QStringLiteral("%1: No index selected").arg(tableName_));
  if (values.isEmpty() || values.size() > index_->Fields.size())
    throw EDataError(QStringLiteral("%1: Wrong number of key values for index '%2'")
                         .arg(tableName_, index_->Name));
  return LocateRow("key", index_->Fields.mid(0, values.size()), values, index_->CaseInsensitive);
}

bool TDataTable::Locate(const QString &fields, const QVariantList &values, bool caseInsensitive) {
  CheckBrowseMode();
  const QStringList names = SplitFields(fields);
  if (names.isEmpty() || names.size() != values.size())
    throw EDataError(QStringLiteral("%1: Locate fields and values do not match").arg(tableName_));
  return LocateRow("loc:" + names.join(QLatin1Char(';')).toUpper().toStdString(), names, values,
                   caseInsensitive);
}

// The first row, in the current order, whose columns equal the values. The
// statement depends on which values are missing or empty, so that goes into
// its key.
bool TDataTable::LocateRow(std::string key, const QStringList &names, const QVariantList &values,
                           bool caseInsensitive) {
  key += caseInsensitive ? ":i:" : ":c:";
  for (const QVariant &v : values)
    key += (!v.isValid() || v.isNull()) ? 'n' : (IsTextValue(v) && v.toString().isEmpty()) ? 'e' : 'v';
  const int64_t found = TranslatingSqliteErrors(connection_, [&] {
    SQLite::Statement &stmt = Stmt(key, [&] {
      QStringList conditions;
      for (int i = 0; i < names.size(); ++i) {
        if (FieldIndex(names.at(i)) < 0)
          throw EDataError(QStringLiteral("%1: Field '%2' not found").arg(tableName_, names.at(i)));
        bool bind = false;
        conditions << EqualsCondition(Quoted(names.at(i)), values.at(i), caseInsensitive, bind);
      }
      int params = 0;
      const QString filter = FilterClause(params);
      if (!filter.isEmpty())
        conditions << filter;
      return QStringLiteral("SELECT rowid FROM ") + Quoted(tableName_) + QStringLiteral(" WHERE ") +
             conditions.join(QStringLiteral(" AND ")) + OrderClause() + QStringLiteral(" LIMIT 1");
    });
    int paramNo = 0;
    for (const QVariant &v : values)
      if (v.isValid() && !v.isNull())
        Bind(stmt, ++paramNo, v, &boundTexts_);
    BindFilter(stmt, paramNo);
    const int64_t rowId = stmt.executeStep() ? int64_t(stmt.getColumn(0).getInt64()) : int64_t(0);
    stmt.tryReset();
    return rowId;
  });
  if (found == 0)
    return false;
  MoveTo(found);
  return true;
}

void TDataTable::Append() {
  CheckBrowseMode();
  beforeInsert_ = current_;
  ClearBuffer();
  postRefused_ = false;
  state_ = TDataState::Insert;
  eof_ = bof_ = false;
}

void TDataTable::Edit() {
  CheckActive();
  if (state_ == TDataState::Edit || state_ == TDataState::Insert)
    return;
  if (current_ == 0)
    throw EDataError(QStringLiteral("%1: Cannot edit without a current record").arg(tableName_));
  EnsureBuffer();
  modified_.assign(columns_.size(), false);
  postRefused_ = false;
  state_ = TDataState::Edit;
}

void TDataTable::Post() {
  CheckActive();
  if (state_ == TDataState::Browse)
    return;
  postRefused_ = true; // until the write below has gone through
  if (state_ == TDataState::Insert) {
    // The statement names the columns that hold a value.
    // Fields not set since Append are empty.
    keyText_.assign("insert:");
    for (size_t i = 0; i < columns_.size(); ++i)
      keyText_ += modified_[i] && !buffer_.at(qsizetype(i)).isNull() ? '1' : '0';
    const int64_t rowId = InsertRecord(keyText_, [this](SQLite::Statement &stmt, int n, size_t i) {
      Bind(stmt, n, buffer_.at(int(i)), &boundTexts_);
    });
    if (rowIdColumn_ >= 0)
      buffer_[rowIdColumn_] = QVariant::fromValue<qlonglong>(rowId);
    AfterInsert(rowId);
    return;
  }
  // Edit: write back the changed fields only.
  std::string key = "update:";
  bool reorders = false;
  int changed = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    key += modified_[i] ? '1' : '0';
    if (!modified_[i])
      continue;
    ++changed;
    if ((index_ && index_->Fields.contains(columns_[i].Name, Qt::CaseInsensitive)) ||
        std::find(filterColumns_.begin(), filterColumns_.end(), int(i)) != filterColumns_.end())
      reorders = true;
  }
  if (changed > 0) {
    TranslatingSqliteErrors(connection_, [&] {
      SQLite::Statement &stmt = Stmt(key, [&] {
        QStringList sets;
        for (size_t i = 0; i < columns_.size(); ++i)
          if (modified_[i])
            sets << Quoted(columns_[i].Name) + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Quoted(tableName_), sets.join(QStringLiteral(", ")));
      });
      int n = 0;
      for (size_t i = 0; i < columns_.size(); ++i)
        if (modified_[i])
          Bind(stmt, ++n, buffer_.at(int(i)), &boundTexts_);
      stmt.bind(n + 1, current_);
      ExecWrite(stmt);
    });
  }
  state_ = TDataState::Browse;
  postRefused_ = false;
  modified_.assign(columns_.size(), false);
  if (reorders) {
    rowsFresh_ = false;
    pos_ = -1;
  }
  if (changed > 0 && reorders)
    Changed();
  else if (changed > 0)
    ChangedRow(current_);
}

template <class BindValue>
int64_t TDataTable::InsertRecord(const std::string &key, BindValue &&bind) {
  return TranslatingSqliteErrors(connection_, [&] {
    const char *present = key.c_str() + 7;
    ConnectionOf(connection_).DeferIndexesOf(tableName_);
    SQLite::Statement &stmt = Stmt(key, [&] {
      QStringList names, marks;
      for (size_t i = 0; i < columns_.size(); ++i)
        if (present[i] == '1') {
          names << Quoted(columns_[i].Name);
          marks << QStringLiteral("?");
        }
      return names.isEmpty()
                 ? QStringLiteral("INSERT INTO ") + Quoted(tableName_) + QStringLiteral(" DEFAULT VALUES")
                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(Quoted(tableName_), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    });
    int n = 0;
    for (size_t i = 0; i < columns_.size(); ++i)
      if (present[i] == '1')
        bind(stmt, ++n, i);
    ExecWrite(stmt);
    return ConnectionOf(connection_).Db().getLastInsertRowid();
  });
}

// The record just inserted becomes the current one.
void TDataTable::AfterInsert(int64_t rowId) {
  state_ = TDataState::Browse;
  postRefused_ = false;
  current_ = rowId;
  modified_.assign(columns_.size(), false);
  rowsFresh_ = false;
  pos_ = -1;
  eof_ = bof_ = false;
  Changed();
}

void TDataTable::Cancel() {
  CheckActive();
  postRefused_ = false;
  if (state_ == TDataState::Insert) {
    state_ = TDataState::Browse;
    if (beforeInsert_ != 0)
      MoveTo(beforeInsert_);
    else
      SetNoRecord();
  } else if (state_ == TDataState::Edit) {
    state_ = TDataState::Browse;
    MoveTo(current_);
  }
}

void TDataTable::Delete() {
  CheckActive();
  if (state_ == TDataState::Insert) {
    Cancel();
    return;
  }
  if (state_ == TDataState::Edit)
    Cancel();
  if (current_ == 0)
    throw EDataError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(tableName_));
  EnsureRows();
  TranslatingSqliteErrors(connection_, [&] {
    SQLite::Statement &stmt = Stmt("delete", [&] {
      return QStringLiteral("DELETE FROM ") + Quoted(tableName_) + QStringLiteral(" WHERE rowid = ?");
    });
    stmt.bind(1, current_);
    ExecWrite(stmt);
  });
  const int at = pos_;
  rowPos_.erase(current_);
  if (at >= 0) {
    rows_[size_t(at)] = 0;
    ++deletedRows_;
  }
  Changed();
  if (at < 0) {
    First();
    return;
  }
  // The following record becomes current; after the last one the previous.
  if (const int next = LiveRow(at + 1, 1); next >= 0) {
    MoveTo(rows_[size_t(next)]);
  } else if (const int prior = LiveRow(at - 1, -1); prior >= 0) {
    MoveTo(rows_[size_t(prior)]);
    eof_ = true;
  } else {
    SetNoRecord();
  }
}

QStringList TDataTable::FieldNames() const {
  QStringList names;
  for (const TDataColumn &col : columns_)
    names << col.Name;
  return names;
}

int TDataTable::FieldIndex(const QString &name) const {
  if (const auto it = fieldIndex_.constFind(name); it != fieldIndex_.cend())
    return it.value();
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

TDataField TDataTable::FieldByName(const QString &name) {
  CheckActive();
  const int col = FieldIndex(name);
  if (col < 0)
    throw EDataError(QStringLiteral("%1: Field '%2' not found").arg(tableName_, name));
  return TDataField(this, col);
}

TDataField TDataTable::FieldByName(const char *name) {
  CheckActive();
  if (!name)
    throw EDataError(QStringLiteral("%1: Field '' not found").arg(tableName_));
  // A loop asks for its fields in the same order at every row: the entry
  // after the last one found is looked at first.
  const size_t count = namedFields_.size();
  for (size_t k = 0, i = namedNext_; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
    const TNamedField &f = namedFields_[i];
    if (f.Name == name && f.Text == name) {
      namedNext_ = i + 1 == count ? 0 : i + 1;
      return TDataField(this, f.Column);
    }
  }
  const int col = FieldIndex(QString::fromUtf8(name));
  if (col < 0)
    throw EDataError(QStringLiteral("%1: Field '%2' not found").arg(tableName_, QString::fromUtf8(name)));
  // A pointer seen again with other text (a buffer reused) takes the new
  // entry; the list stays as short as the names the code asks for.
  const auto same = std::find_if(namedFields_.begin(), namedFields_.end(),
                                 [name](const TNamedField &f) { return f.Name == name; });
  if (same != namedFields_.end())
    *same = {name, name, col};
  else if (namedFields_.size() < 256)
    namedFields_.push_back({name, name, col});
  return TDataField(this, col);
}

TDataField TDataTable::Field(int index) {
  CheckActive();
  if (index < 0 || index >= FieldCount())
    throw EDataError(QStringLiteral("%1: Field index %2 out of range").arg(tableName_).arg(index));
  return TDataField(this, index);
}

QVariant TDataTable::FieldValue(int column) {
  EnsureBuffer();
  if (column < 0 || column >= buffer_.size())
    return QVariant();
  return buffer_.at(column);
}

void TDataTable::SetFieldValue(int column, const QVariant &value) {
  if (state_ != TDataState::Edit && state_ != TDataState::Insert)
    throw EDataError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(tableName_));
  // A text that fits its text field and a whole number for a number field
  // are stored as they come, without a copy.
  const TDataColumn &col = columns_.at(size_t(column));
  const int type = value.typeId();
  if ((type == QMetaType::QString &&
       TextFitsAsIs(col, static_cast<const QString *>(value.constData())->size())) ||
      (type == QMetaType::LongLong && col.DataType == TDataFieldType::Integer))
    buffer_[column] = value;
  else
    buffer_[column] = StoredValue(column, value);
  modified_[size_t(column)] = true;
  postRefused_ = false; // a corrected record is posted again
}

QVariant TDataTable::StoredValue(int column, const QVariant &value) const {
  const TDataColumn &col = columns_.at(size_t(column));
  if (col.DataType == TDataFieldType::AutoInc)
    throw EDataError(QStringLiteral("%1: Field '%2' cannot be modified").arg(tableName_, col.Name));
  // The common cases without a converted copy: a text that fits its text
  // field, a whole number for a number field, a flag for a Boolean.
  const int type = value.typeId();
  const bool textField = col.DataType == TDataFieldType::String || col.DataType == TDataFieldType::Memo;
  const bool fits = type == QMetaType::QString &&
                    TextFitsAsIs(col, static_cast<const QString *>(value.constData())->size());
  const bool whole = col.DataType == TDataFieldType::Integer &&
                     (type == QMetaType::LongLong || type == QMetaType::Int);
  if (fits || whole || (col.DataType == TDataFieldType::Boolean && type == QMetaType::Bool)) {
    if (fits || type == QMetaType::LongLong)
      return value;
    if (whole)
      return QVariant::fromValue<qlonglong>(value.toLongLong());
    return QVariant::fromValue<qlonglong>(value.toBool() ? 1 : 0);
  }
  QVariant stored;
  const bool text = IsTextValue(value);
  // A text for a number, trimmed once; blank, it is no number. Text fields
  // keep their texts as they are and skip the copy.
  const QString numberText = text && !textField ? value.toString().trimmed() : QString();
  const bool empty = !value.isValid() || value.isNull() || (text && !textField && numberText.isEmpty());
  switch (col.DataType) {
  case TDataFieldType::String:
  case TDataFieldType::Memo:
    if (value.isValid() && !value.isNull()) {
      QString s = value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("True")
                                                                       : QStringLiteral("False"))
                                                     : value.toString();
      if (col.DataType == TDataFieldType::String && col.Size > 0 && s.size() > col.Size) {
        if (col.UniqueKey)
          throw EDataError(QStringLiteral("%1: '%2' is longer than the key field %3 holds (%4 characters)")
                               .arg(tableName_, s, col.Name)
                               .arg(col.Size));
        // The field's width, as a fixed-width field holds it, cut between
        // characters: half a surrogate pair would be stored as "?".
        s.truncate(s.at(col.Size - 1).isHighSurrogate() ? col.Size - 1 : col.Size);
      }
      stored = s;
    }
    break;
  case TDataFieldType::Integer:
  case TDataFieldType::AutoInc:
    if (!empty) {
      qlonglong n = 0;
      if (text) {
        bool ok = false;
        n = numberText.toLongLong(&ok);
        if (!ok)
          throw EDataError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
      } else if (value.typeId() == QMetaType::Double) {
        n = std::llround(value.toDouble());
      } else {
        n = value.toLongLong();
      }
      stored = QVariant::fromValue(n);
    }
    break;
  case TDataFieldType::Boolean:
    if (!empty) {
      bool b = false;
      if (text) {
        bool ok = false;
        b = ParseBoolean(numberText, ok);
        if (!ok)
          throw EDataError(QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
      } else {
        b = value.toDouble() != 0 || value.toBool();
      }
      stored = QVariant::fromValue<qlonglong>(b ? 1 : 0);
    }
    break;
  case TDataFieldType::Float:
  case TDataFieldType::DateTime:
    if (!empty) {
      double d = 0;
      if (value.typeId() == QMetaType::QDateTime) {
        d = DateTimeToDataTime(value.toDateTime());
      } else if (text) {
        bool ok = false;
        d = numberText.toDouble(&ok);
        if (!ok)
          throw EDataError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
      } else {
        d = value.toDouble();
      }
      stored = d;
    }
    break;
  }
  return stored;
}

void TDataTable::DisableControls() {
  if (disableCount_++ == 0 && connection_)
    connection_->BeginBulk();
}

void TDataTable::EnableControls() {
  if (disableCount_ == 0 || --disableCount_ > 0)
    return;
  try {
    if (connection_)
      connection_->EndBulk();
  } catch (...) {
    changePending_ = false;
    emit DataChanged();
    throw;
  }
  if (changePending_) {
    changePending_ = false;
    emit DataChanged();
  }
}

void TDataTable::AbandonControls() noexcept {
  if (disableCount_ == 0)
    return;
  // Even inside an outer hold of this table the loop's changes cannot be
  // kept: the outermost end rolls back.
  if (connection_ && connection_->bulkDepth_ > 0)
    connection_->bulkAbandoned_ = true;
  if (--disableCount_ > 0)
    return;
  if (connection_)
    connection_->AbandonBulk();
  if (changePending_) {
    changePending_ = false;
    try {
      emit DataChanged();
    } catch (...) {
    }
  }
}

void TDataTable::RolledBack() noexcept {
  if (!Active())
    return;
  // Rows added in the transaction are gone, rows changed are as before.
  state_ = TDataState::Browse;
  postRefused_ = false;
  rowsFresh_ = false;
  pos_ = -1;
  try {
    if (current_ != 0)
      MoveTo(current_);
  } catch (...) {
    SetNoRecord();
  }
  changePending_ = true;
  if (disableCount_ == 0) {
    changePending_ = false;
    try {
      emit DataChanged();
    } catch (...) {
    }
  }
}

int64_t TDataTable::RowIdAt(int row) {
  CheckActive();
  CompactRows();
  return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)] : 0;
}

void TDataTable::GotoRow(int row) {
  CheckBrowseMode();
  const int64_t rowId = RowIdAt(row);
  if (rowId == 0)
    throw EDataError(QStringLiteral("%1: Row %2 out of range").arg(tableName_).arg(row));
  MoveTo(rowId);
}

void TDataTable::EnsureBuffer() {
  if (!bufferStale_)
    return;
  bufferStale_ = false;
  const QVariantList values = current_ != 0 ? ReadRow(current_) : QVariantList();
  if (values.size() == qsizetype(columns_.size()))
    buffer_ = values;
  else
    ClearBuffer();
}

// ---------------------------------------------------------------------------

TDataRowAppender::TDataRowAppender(TDataTable &table) : table_(table) {
  table_.CheckActive();
  slots_.resize(table_.columns_.size());
}

int TDataRowAppender::Column(const char *name) const {
  const int column = table_.FieldIndex(QString::fromUtf8(name));
  if (column < 0)
    throw EDataError(QStringLiteral("%1: Field '%2' not found").arg(table_.tableName_, QString::fromUtf8(name)));
  return column;
}

void TDataRowAppender::CheckColumn(int column) const {
  if (column < 0 || size_t(column) >= slots_.size())
    throw EDataError(QStringLiteral("%1: Field index %2 out of range").arg(table_.tableName_).arg(column));
}

void TDataRowAppender::Clear() {
  for (TSlot &slot : slots_)
    slot.Kind = TKind::Empty;
}

void TDataRowAppender::SetText(int column, const QString &text) {
  CheckColumn(column);
  const TDataColumn &col = table_.columns_[size_t(column)];
  if (!TextFitsAsIs(col, text.size())) {
    SetValue(column, text); // cut to the width, or refused, as the table does
    return;
  }
  TSlot &slot = slots_[size_t(column)];
  slot.Kind = TKind::Text;
  slot.Text = text;
}

void TDataRowAppender::SetInteger(int column, int64_t value) {
  CheckColumn(column);
  if (table_.columns_[size_t(column)].DataType != TDataFieldType::Integer) {
    SetValue(column, QVariant::fromValue<qlonglong>(value));
    return;
  }
  TSlot &slot = slots_[size_t(column)];
  slot.Kind = TKind::Integer;
  slot.Integer = value;
}

void TDataRowAppender::SetBoolean(int column, bool value) {
  CheckColumn(column);
  if (table_.columns_[size_t(column)].DataType != TDataFieldType::Boolean) {
    SetValue(column, value);
    return;
  }
  TSlot &slot = slots_[size_t(column)];
  slot.Kind = TKind::Integer; // stored as 1 or 0
  slot.Integer = value ? 1 : 0;
}

void TDataRowAppender::SetValue(int column, const QVariant &value) {
  CheckColumn(column);
  TSlot &slot = slots_[size_t(column)];
  QVariant stored = table_.StoredValue(column, value);
  if (stored.isNull()) {
    slot.Kind = TKind::Empty;
  } else if (stored.typeId() == QMetaType::QString) {
    slot.Kind = TKind::Text;
    slot.Text = stored.toString();
  } else if (stored.typeId() == QMetaType::LongLong) {
    slot.Kind = TKind::Integer;
    slot.Integer = stored.toLongLong();
  } else {
    slot.Kind = TKind::Variant;
    slot.Variant = std::move(stored);
  }
}

QVariant TDataRowAppender::SlotValue(const TSlot &slot) const {
  switch (slot.Kind) {
  case TKind::Integer:
    return QVariant::fromValue<qlonglong>(slot.Integer);
  case TKind::Text:
    return slot.Text;
  case TKind::Variant:
    return slot.Variant;
  case TKind::Empty:
    break;
  }
  return QVariant();
}

void TDataRowAppender::Post() {
  TDataTable &t = table_;
  // As Append: a record being edited is posted first.
  t.CheckBrowseMode();
  const int64_t before = t.current_;
  key_.assign("insert:");
  for (const TSlot &slot : slots_)
    key_ += slot.Kind == TKind::Empty ? '0' : '1';
  int64_t rowId = 0;
  try {
    rowId = t.InsertRecord(key_, [&](SQLite::Statement &stmt, int n, size_t i) {
      const TSlot &slot = slots_[i];
      switch (slot.Kind) {
      case TKind::Integer:
        stmt.bind(n, slot.Integer);
        break;
      case TKind::Text: {
        std::string &text = t.boundTexts_.Next();
        ToUtf8(slot.Text, text);
        stmt.bindNoCopy(n, text);
        break;
      }
      case TKind::Variant:
        Bind(stmt, n, slot.Variant, &t.boundTexts_);
        break;
      case TKind::Empty:
        stmt.bind(n);
        break;
      }
    });
  } catch (...) {
    // Refused: the table holds the record as a refused Post leaves it.
    t.beforeInsert_ = before;
    t.ClearBuffer();
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].Kind != TKind::Empty) {
        t.buffer_[qsizetype(i)] = SlotValue(slots_[i]);
        t.modified_[i] = true;
      }
    t.state_ = TDataState::Insert;
    t.eof_ = t.bof_ = false;
    t.postRefused_ = true;
    throw;
  }
  t.AfterInsert(rowId);
  t.bufferStale_ = true; // read when asked for
}
