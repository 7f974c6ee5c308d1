#pragma once
// Data layer over SQLite: a connection (file or memory) and a cursor-style
// table object, the way the program works its tables: choose an index by
// name, find by key, locate by column values, walk in index order, edit and
// post, append, delete, read a field by name.
//
// Tables made by statements of the program's own code are read back from the
// schema: VARCHAR(n) is a text of width n, BIT or BOOLEAN a Boolean, INTEGER
// PRIMARY KEY an auto-increment key. Declare long texts as TEXT: SQLite would
// give a column declared MEMO numeric affinity and turn "0012" into 12.
//
// Values always travel as bound parameters. Identifiers (table, column and
// index names) come only from table definitions and the database schema, and
// are checked before they are put into a statement.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace SQLite {
class Database;
class Exception;
class Statement;
} // namespace SQLite

struct sqlite3;
class TDataTable;

// UTF-8 texts bound to statements without a copy, kept until the next
// statement is prepared for binding. The strings are reused from one row to
// the next, so a loop of posts allocates nothing for its texts.
class TBoundTexts {
public:
  // A string to fill and bind; valid until Reset.
  std::string &Next();
  void Reset() noexcept;

private:
  std::deque<std::string> texts_;
  size_t used_ = 0;
};

// Any failure of the data layer: SQLite errors, unknown fields or indexes,
// a key violation on post, a value that does not fit its field.
class EDataError : public std::runtime_error {
public:
  explicit EDataError(const QString &message, int code = 0)
      : std::runtime_error(message.toStdString()), Code(code) {}
  // A failure of a database file itself: the message names the file, says
  // what happened and, where there is some, what the user can do.
  EDataError(const QString &file, const QString &detail, const QString &advice, int code)
      : std::runtime_error((file + QStringLiteral(": ") + detail + advice).toStdString()), Code(code),
        File(file), Detail(detail) {}
  QString Message() const { return QString::fromUtf8(what()); }
  int Code; // SQLite extended result code, 0 for errors of the layer itself
  // For a failure of the file (locked by another program, damaged, full,
  // unreadable): the file, and what happened (SQLite's text, with the
  // system's reason where there is one); else empty.
  QString File;
  QString Detail;
  bool IsKeyViolation() const;
};

// SQLite's primary result code of a failure, SQLite's own or the layer's
// (SQLITE_BUSY, SQLITE_CORRUPT, ...); 0 for any other failure.
int DataFailureCode(const std::exception &e);

// A failure's message for a text that names the file already: without the
// file's name when the failure is one of that file.
QString DataFailureOn(const std::exception &e, const QString &file);

enum class TDataFieldType { String, Memo, Integer, AutoInc, Boolean, Float, DateTime };

struct TDataFieldDef {
  QString Name;
  TDataFieldType DataType = TDataFieldType::String;
  int Size = 0;          // characters, String only (0: the layer's default width)
  bool Required = false; // part of the definition; not enforced on post
};

struct TDataIndexDef {
  QString Name;
  QString Fields; // "A;B;C" (a trailing ";" is allowed)
  bool Primary = false;
  bool Unique = false;
  bool CaseInsensitive = false;
};

// Width of a String field defined without a size.
constexpr int DataDefaultStringSize = 20;

// A named index as the registry knows it. SQLite index names are global per
// database, so the physical name is the table's name, "$" and the index's
// name; an empty physical name stands for the row id (an auto-increment key).
struct TDataIndexInfo {
  QString Table;
  QString Name;
  QString Physical;
  QStringList Fields;
  bool Primary = false;
  bool Unique = false;
  bool CaseInsensitive = false;
};

// True for names made of ASCII letters, digits and "_", starting with a
// letter or "_" (the only identifiers the layer puts into statements).
bool IsValidDataIdentifier(const QString &name);

// The name quoted for a statement; raises EDataError for a name that is not
// a valid identifier. Schema code outside the layer quotes through it too.
QString QuoteDataIdentifier(const QString &name);

// Date-time values are stored as days since 1899-12-30 (local time) with the
// time of day as the fraction, the way the stored files count them.
double DateTimeToDataTime(const QDateTime &value);
QDateTime DataTimeToDateTime(double value);

class TDataIndexRegistry {
public:
  void Register(const TDataIndexInfo &info);
  const TDataIndexInfo *Find(const QString &table, const QString &name) const; // any case
  QList<TDataIndexInfo> IndexesOf(const QString &table) const;
  void RemoveTable(const QString &table);
  void Clear() { entries_.clear(); }

private:
  std::map<std::pair<QString, QString>, TDataIndexInfo> entries_; // keys upper-cased
};

class TDataConnection {
public:
  TDataConnection();
  ~TDataConnection();
  TDataConnection(const TDataConnection &) = delete;
  TDataConnection &operator=(const TDataConnection &) = delete;

  // A database file; with create set a missing file is created. The
  // connection holds a shared advisory lock on the file while it is open.
  void Open(const QString &fileName, bool create = false);
  // A private in-memory database.
  void OpenMemory();
  // Closes every table of the connection, then the database.
  void Close();
  bool Connected() const { return db_ != nullptr; }
  QString FileName() const { return fileName_; }

  // Statements written in the program's code (schema changes); values are
  // bound, never pasted in. Returns the number of rows changed.
  int Execute(const QString &sql, const QVariantList &params = {});
  // The first column of the first row, or an invalid variant.
  QVariant QueryValue(const QString &sql, const QVariantList &params = {});

  QStringList TableNames();                     // as stored, exact case
  QStringList ColumnNames(const QString &table); // declaration order
  QStringList IndexNames(const QString &table);  // registry names

  // Drops the table (when present) and creates it with these fields and
  // indexes, registering each index under its own name.
  void CreateTable(const QString &table, const QList<TDataFieldDef> &fields,
                   const QList<TDataIndexDef> &indexes);
  void DropTable(const QString &table);
  void CreateIndex(const QString &table, const TDataIndexDef &index);

  // The index of that name on that table (any case), from the registry or,
  // for an index made by other means, from the database schema.
  const TDataIndexInfo *FindIndex(const QString &table, const QString &name);

  SQLite::Database &Db();

  // SQLite's failure of a statement on this connection as the layer's
  // error. A failure of the file itself (another program holds it, it is
  // damaged, the disk is full, it cannot be read or written) names the file
  // and says what it means, wherever the message is shown.
  EDataError Failure(const SQLite::Exception &e) const;
  // Runs f, raising SQLite's failures as Failure makes them: for statements
  // run on Db() directly.
  template <class F> auto Translating(F &&f) const -> decltype(f()) {
    try {
      return f();
    } catch (...) {
      RaiseTranslated();
    }
  }

  // While some table of an in-memory database has its controls disabled (a
  // long loop), its changes run in one transaction, committed when the last
  // one is enabled again. Files are left to commit each change at once.
  // EndBulk raises when the commit fails (the changes are then rolled back)
  // or when an abandoned loop inside it has already rolled them back.
  void BeginBulk();
  void EndBulk();
  // Ends one loop without committing: the transaction is rolled back when
  // the last loop ends. Never raises.
  void AbandonBulk() noexcept;

private:
  friend class TDataTable;
  // Inside a catch block: a SQLite failure again as Failure, anything else
  // as it was.
  [[noreturn]] void RaiseTranslated() const;
  void Attach(TDataTable *table);
  void Detach(TDataTable *table);
  void DiscoverIndexes(const QString &table);
  void ReleaseLock();
  void RollBackBulk() noexcept;
  void EndBulkJournal() noexcept;
  // Bulk loads into an empty table of a memory database build the table's
  // secondary indexes once at the end instead of row by row: indexes that
  // check no key of their own are dropped for the load (the ones kept
  // still refuse every duplicate) and made again before the commit. A
  // rollback brings them back by itself.
  void DeferIndexesOf(const QString &table);
  void RebuildDeferredIndexes();
  void ForgetDeferred(const QString &table, const QString &physical = QString()) noexcept;
  bool IsDeferredUnique(const QString &table, const QString &column) const;
  // SQLite's report of one row about to be inserted, updated or deleted:
  // the tables' row caches forget that row (both row ids of an update that
  // moves the row).
  static void RowWritten(void *self, sqlite3 *db, int operation, const char *database, const char *table,
                         long long oldRowId, long long newRowId) noexcept;
  // The connection's count of rows changed less the rows reported: moves
  // only on what no report told of (and on a REPLACE's deletes, which are
  // reported but not counted).
  int64_t UnreportedChanges() const;
  void DropRowCaches() noexcept;

  std::unique_ptr<SQLite::Database> db_;
  QString fileName_;
  int lockFd_ = -1;
  TDataIndexRegistry registry_;
  std::vector<TDataTable *> tables_;
  int bulkDepth_ = 0;
  uint64_t rollbacks_ = 0; // rollbacks seen, explicit or automatic
  int64_t reportedChanges_ = 0; // rows RowWritten was told of
  bool bulkAbandoned_ = false;
  std::vector<TDataIndexInfo> deferred_; // indexes to make again at the commit
  std::vector<QString> bulkLoaded_;      // tables looked at for deferral in this bulk
};

enum class TDataState { Inactive, Browse, Edit, Insert };

// One field of the current record of a table, by column; a thin handle that
// reads and writes through the table.
class TDataField {
public:
  TDataField(TDataTable *table, int column) : table_(table), column_(column) {}

  QString FieldName() const;
  TDataFieldType DataType() const;
  int Size() const;

  QVariant Value() const; // invalid when the field holds no value
  bool IsNull() const;
  // A missing value reads as empty, 0 or false.
  QString AsString() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  bool AsBoolean() const;
  double AsFloat() const;
  QDateTime AsDateTime() const;

  // Writing needs the table in Edit or Insert state. A text longer than a
  // String field's width is cut to the width, except in a field of a unique
  // index: a cut key would not be found again by its whole text, so there
  // the text raises EDataError and the caller decides.
  void SetValue(const QVariant &value);
  void SetAsString(const QString &value) { SetValue(value); }
  void SetAsInteger(int64_t value) { SetValue(QVariant::fromValue<qlonglong>(value)); }
  void SetAsBoolean(bool value) { SetValue(value); }
  void SetAsFloat(double value) { SetValue(value); }
  void SetAsDateTime(const QDateTime &value) { SetValue(DateTimeToDataTime(value)); }
  void Clear() { SetValue(QVariant()); }

private:
  TDataTable *table_;
  int column_;
};

struct TDataColumn {
  QString Name;
  TDataFieldType DataType = TDataFieldType::String;
  int Size = 0;
  bool Required = false;
  bool UniqueKey = false; // part of a unique index (or the primary key)
};

// A cursor over one table of a connection. Rows are walked in the order of
// the selected index (natural order with no index), ties in insertion order.
// Moving off a record that is being edited or inserted posts it first.
//
// A Post that is refused (a key violation, a failed write) leaves the record
// in Edit or Insert state, so the caller may correct a field and post again
// or Cancel. The refused record is not posted again by itself: the next walk,
// find, Append or other move cancels it instead of raising the same error,
// so one refused row never blocks the table. Changing a field of it makes it
// an ordinary pending record again.
class TDataTable : public QObject {
  Q_OBJECT
public:
  TDataTable(TDataConnection *connection, const QString &tableName, QObject *parent = nullptr);
  ~TDataTable() override;

  // Definitions used by CreateTable (fields and indexes of the table).
  QList<TDataFieldDef> FieldDefs;
  QList<TDataIndexDef> IndexDefs;

  QString TableName() const { return tableName_; }
  TDataConnection *Connection() const { return connection_; }

  // Drops and recreates the table empty from FieldDefs and IndexDefs; the
  // table must be closed.
  void CreateTable();
  // Removes every row.
  void EmptyTable();
  void Open(); // and go to the first record
  void Close();
  bool Active() const { return state_ != TDataState::Inactive; }
  TDataState State() const { return state_; }

  // Index to walk and find by; "" selects none. Unknown names raise an error.
  void SetIndexName(const QString &name);
  QString IndexName() const;
  QStringList IndexFieldNames() const;

  // Only rows whose columns equal these values (exact, as stored) are seen.
  void SetFilter(const QStringList &fields, const QVariantList &values);
  void ClearFilter();
  bool Filtered() const { return !filterColumns_.empty(); }

  // Reads the rows anew after changes made past the cursor (statements of
  // the connection); stays on the current record while it exists.
  void Refresh();

  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty();
  int RecordCount();
  int RecNo(); // 1-based position in index order, 0 without a record

  // The current record, to come back to after a walk (0: none).
  int64_t Bookmark() const { return current_; }
  // False when that record is gone; the cursor then stays.
  bool GotoBookmark(int64_t bookmark);

  // On the selected index: the first row whose leading index fields equal the
  // values (compared as the index compares). False leaves the cursor.
  bool FindKey(const QVariantList &values);
  // The first row in index order whose columns ("A;B") equal the values.
  bool Locate(const QString &fields, const QVariantList &values, bool caseInsensitive = false);

  void Append();
  void Insert() { Append(); }
  void Edit();
  void Post();
  void Cancel();
  void Delete();

  QStringList FieldNames() const;
  int FieldCount() const { return int(columns_.size()); }
  const TDataColumn &Column(int index) const { return columns_.at(index); }
  int FieldIndex(const QString &name) const; // -1 when absent (any case)
  TDataField FieldByName(const QString &name);
  // The same for a name written in the code: the text is looked at once per
  // place that asks, not turned into a string at every call.
  TDataField FieldByName(const char *name);
  TDataField Field(int index);
  QVariant Value(const QString &name) { return FieldByName(name).Value(); }

  // Bound views stop following changes while controls are disabled (nested);
  // the last EnableControls tells them once.
  void DisableControls();
  void EnableControls();
  // Ends a DisableControls whose loop failed: its changes are rolled back
  // (see TDataConnection::AbandonBulk). Never raises.
  void AbandonControls() noexcept;
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Row access for views, by position in index order (no cursor move).
  int64_t RowIdAt(int row);
  QVariantList ReadRow(int64_t rowId);
  // Moves the cursor to the row at that position (0-based).
  void GotoRow(int row);

  // Position (0-based) of the row in index order, -1 when it is not walked.
  int RowOf(int64_t rowId);

signals:
  // Rows were added, removed or reordered.
  void DataChanged();
  // Values of one row changed where it stands.
  void RowChanged(qint64 rowId);

private:
  friend class TDataField;
  friend class TDataConnection;
  friend class TDataRowAppender;
  QVariant FieldValue(int column);
  void SetFieldValue(int column, const QVariant &value);
  // The value as the column stores it (texts cut to the width, numbers
  // from texts); raises for a value the column cannot hold.
  QVariant StoredValue(int column, const QVariant &value) const;
  // Inserts a record whose present columns are marked '1' in key (after
  // "insert:"), bind(stmt, paramNo, column) binding each; the row id.
  template <class BindValue> int64_t InsertRecord(const std::string &key, BindValue &&bind);
  void AfterInsert(int64_t rowId);
  // The current record's values, read when the record was added without
  // them (TDataRowAppender).
  void EnsureBuffer();

  void CheckActive() const;
  void CheckBrowseMode();
  void LoadColumns();
  void EnsureRows();
  void CompactRows();
  void IndexRows();
  int LiveRow(int from, int step) const;
  void MoveTo(int64_t rowId);
  const QVariantList *CachedRow(int64_t rowId);
  void ReadAhead(int pos);
  void DropRowCache() noexcept;
  void ClearBuffer();
  void SetNoRecord();
  void RolledBack() noexcept;
  void Changed();
  void ChangedRow(int64_t rowId);
  void ResetStatements();
  SQLite::Statement &Stmt(const std::string &key, const std::function<QString()> &sql);
  bool LocateRow(std::string key, const QStringList &names, const QVariantList &values, bool caseInsensitive);
  QString OrderClause() const;
  QString FilterClause(int &paramNo) const;
  void BindFilter(SQLite::Statement &stmt, int &paramNo) const;
  QString ColumnList() const;

  TDataConnection *connection_;
  QString tableName_;
  TDataState state_ = TDataState::Inactive;
  std::vector<TDataColumn> columns_;
  QHash<QString, int> fieldIndex_; // exact names; other cases are searched
  int rowIdColumn_ = -1; // the auto-increment column that aliases the row id

  std::optional<TDataIndexInfo> index_; // selected index, or none
  QString indexName_;                   // as asked for, resolved at Open
  std::vector<int> filterColumns_;
  QVariantList filterValues_;

  int64_t current_ = 0; // row id of the current record, 0: none
  int64_t beforeInsert_ = 0;
  bool postRefused_ = false; // the pending record's last Post failed
  QVariantList buffer_;
  bool bufferStale_ = false; // buffer_ not yet read for current_
  std::vector<bool> modified_;
  bool eof_ = true;
  bool bof_ = true;

  std::vector<int64_t> rows_; // row ids in order; 0 marks a deleted row
  std::unordered_map<int64_t, int> rowPos_;
  bool rowsFresh_ = false;
  int deletedRows_ = 0;
  int pos_ = -1;

  int disableCount_ = 0;
  bool changePending_ = false;
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
  TBoundTexts boundTexts_; // texts bound without copy, see Stmt()
  std::string keyText_;    // statement key of a post, reused
  // Field names asked for by pointer, with the text they had then.
  struct TNamedField {
    const char *Name;
    std::string Text;
    int Column;
  };
  std::vector<TNamedField> namedFields_;
  size_t namedNext_ = 0; // where the next name is looked for first

  // Rows read lately, by row id, for tables of memory databases: a walk
  // reads the rows ahead of it in one statement, and a row read again comes
  // from here. A row written by any statement of the connection is dropped
  // as SQLite reports it; the whole cache goes when the connection rolls
  // back or changes rows it does not report.
  std::unordered_map<int64_t, QVariantList> rowCache_;
  QByteArray cachedTable_; // tableName_ as SQLite reports it (UTF-8)
  int64_t cacheChanges_ = -1; // unreported changes when the cache was valid
  uint64_t cacheRollbacks_ = 0;
  int lastAheadPos_ = -1;
};

// Adds records to a table with values of known types, bound straight into
// the table's insert statement: no variant per field and no row read back,
// for loads of many rows. Each Post does exactly what Append, SetValue of
// the same values and Post do: the same stored values (texts cut to their
// field's width, a key text too long refused with the same error), the
// same key violations, the same current record afterwards. The record is
// held here until Post; the table's fields show it only once posted, or,
// when Post is refused, in Insert state as a refused Post leaves it.
class TDataRowAppender {
public:
  explicit TDataRowAppender(TDataTable &table);
  // The column of the field; raises when the table has no such field.
  int Column(const char *name) const;
  // Starts a record with every field empty.
  void Clear();
  void SetText(int column, const QString &text);
  void SetInteger(int column, int64_t value);
  void SetBoolean(int column, bool value);
  void SetValue(int column, const QVariant &value);
  void Post();

private:
  enum class TKind : uint8_t { Empty, Integer, Text, Variant };
  struct TSlot {
    TKind Kind = TKind::Empty;
    int64_t Integer = 0;
    QString Text;
    QVariant Variant;
  };
  void CheckColumn(int column) const;
  QVariant SlotValue(const TSlot &slot) const;

  TDataTable &table_;
  std::vector<TSlot> slots_;
  std::string key_;
};

// Keeps a table's bound controls disabled while a long loop fills a memory
// table in one transaction. The loop ends with Commit, which may raise; a
// hold left without Commit (the loop failed) rolls the loop's changes back.
class TControlsHold {
public:
  explicit TControlsHold(TDataTable &table) : table_(&table) { table.DisableControls(); }
  ~TControlsHold() {
    if (table_)
      table_->AbandonControls();
  }
  TControlsHold(const TControlsHold &) = delete;
  TControlsHold &operator=(const TControlsHold &) = delete;

  void Commit() {
    TDataTable *table = table_;
    table_ = nullptr;
    if (table)
      table->EnableControls();
  }

private:
  TDataTable *table_;
};
