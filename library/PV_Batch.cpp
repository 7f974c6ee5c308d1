/*
 * Carries out the parts database's row writes and reads through bound SQLite statements, and keeps
 * the table cursors in step with those writes. PVInsert, PVUpdate and PVDelete build their SQL
 * from column names, bind values through Bind and run inside TranslatingErrors. Each then reports
 * the table to Touched. Touched records it in the innermost open TPVBatch, or refreshes the cursor
 * at once. Batches form a stack through InnermostBatch and each batch's outer_. A commit hands its
 * written tables to the outer batch, and only the outermost commit refreshes them. TPVQuery
 * prepares once and rebinds on every run, and a function-local TPVEnvironment lets tests replace
 * the clock, the user name and the draws.
 */
#include "PV_Batch.h"

#include "DataLayer.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "UtilFiles.h"

#include <QApplication>
#include <SQLiteCpp/SQLiteCpp.h>

#include <random>

namespace {

// The innermost open batch; batches nest on the one user-interface thread.
TPVBatch *InnermostBatch = nullptr;

// A function-local static, built on its first use, so it exists before any caller needs it.
TPVEnvironment &Environment() {
  static TPVEnvironment environment;
  return environment;
}

// Runs f on the parts database; SQLite's failures come out as the data
// layer's, naming the file when the file itself failed.
template <class F> auto TranslatingErrors(const TPVData &Data, F &&f) -> decltype(f()) {
  return Data.PV6Connection.Translating(std::forward<F>(f));
}

// Null or invalid binds SQL NULL, bool binds 0 or 1, every integer type binds as int64 and float
// types bind as double. Anything else binds as its toString text; a QDate, for example, binds as
// text.
void Bind(SQLite::Statement &stmt, int index, const QVariant &value) {
  if (!value.isValid() || value.isNull()) {
    stmt.bind(index);
    return;
  }
  switch (value.typeId()) {
  case QMetaType::Bool:
    stmt.bind(index, value.toBool() ? 1 : 0);
    break;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
    stmt.bind(index, static_cast<int64_t>(value.toLongLong()));
    break;
  case QMetaType::Double:
  case QMetaType::Float:
    stmt.bind(index, value.toDouble());
    break;
  default:
    stmt.bind(index, value.toString().toStdString());
    break;
  }
}

// Integers come back as qlonglong so RowInt reads them unchanged. NULL comes back as an invalid
// QVariant, as TPVRow's rule requires.
QVariant Read(SQLite::Statement &stmt, int column) {
  const SQLite::Column c = stmt.getColumn(column);
  if (c.isInteger())
    return QVariant::fromValue<qlonglong>(c.getInt64());
  if (c.isFloat())
    return c.getDouble();
  if (c.isNull())
    return QVariant();
  return QString::fromUtf8(c.getText());
}

// RequirePV raises before any statement is prepared on a connection that is closed or failed.
SQLite::Database &Db(TPVData &Data) {
  Data.RequirePV();
  return Data.PV6Connection.Db();
}

// SQLite parameters count from 1, so params.at(0) goes to position first.
void BindAll(SQLite::Statement &stmt, const QVariantList &params, int first = 1) {
  for (int i = 0; i < params.size(); ++i)
    Bind(stmt, first + i, params.at(i));
}

// Opens a closed table so its columns are known. An unknown column name raises EDataError.
const TDataColumn &ColumnOf(TDataTable *Table, const QString &name) {
  if (!Table->Active())
    Table->Open();
  const int i = Table->FieldIndex(name);
  if (i < 0)
    throw EDataError(QStringLiteral("%1: Field '%2' not found").arg(Table->TableName(), name));
  return Table->Column(i);
}

// Keys the program finds rows by: cutting one could make it another row's.
bool IsKeyColumn(const TDataTable *Table, const TDataColumn &column) {
  static const std::pair<const char *, const char *> keys[] = {
      {"PN", "PNPartNumber"}, {"KitL", "KLBCode"}, {"KitI", "KIBCode"},
      {"LI", "LIBCode"},      {"Decal", "PackageName"}};
  // A column the data layer marks unique counts as a key, whatever its name.
  if (column.UniqueKey)
    return true;
  for (const auto &[table, name] : keys)
    if (Table->TableName().compare(QLatin1String(table), Qt::CaseInsensitive) == 0 &&
        column.Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// The values as the column takes them: over-long texts cut, or refused in a
// key. Every value is checked before the statement runs.
QVariantList Fitted(TDataTable *Table, const TPVValues &Values) {
  // The result follows Values' order, which keeps it aligned with the column names the callers
  // build from that same Values. For a column of Size 10, a 14-character text is cut to its first
  // 10 characters, or raises through CheckKeyWidth in a key column. Non-text values pass through
  // unchanged.
  QVariantList result;
  for (const auto &[name, value] : Values) {
    const TDataColumn &column = ColumnOf(Table, name);
    QVariant v = value;
    if (column.DataType == TDataFieldType::String && column.Size > 0 &&
        v.typeId() == QMetaType::QString && v.toString().size() > column.Size) {
      if (IsKeyColumn(Table, column))
        CheckKeyWidth(Table, name, v.toString());
      v = v.toString().left(column.Size);
    }
    result << v;
  }
  return result;
}

QString Quoted(const QString &name) { return QuoteDataIdentifier(name); }

// A stored value and one to be written hold the same: numbers by value,
// texts exactly, no value only as no value.
bool SameValue(const QVariant &stored, const QVariant &value) {
  // For example, a stored 5 and a written 5.0 are the same. The text "5" and the number 5 differ,
  // and so do NULL and an empty text.
  const bool storedNull = !stored.isValid() || stored.isNull();
  const bool valueNull = !value.isValid() || value.isNull();
  if (storedNull || valueNull)
    return storedNull == valueNull;
  const bool storedText = stored.typeId() == QMetaType::QString;
  const bool valueText = value.typeId() == QMetaType::QString;
  if (storedText && valueText)
    return stored.toString() == value.toString();
  if (storedText || valueText)
    return false;
  return stored.toDouble() == value.toDouble();
}

// Re-reads a cursor after writes past it. When its row is gone, the next
// row (or else the one before) becomes current first, as a deletion through
// the cursor leaves it: re-reading a whole large table to find its first
// row would cost more than the writes.
void RefreshCursor(TDataTable *table) {
  if (!table->Active())
    return;
  if (table->State() == TDataState::Edit || table->State() == TDataState::Insert)
    table->Cancel();
  // A zero bookmark skips the repositioning and only refreshes.
  const int64_t at = table->Bookmark();
  if (at != 0 && !table->GotoBookmark(at)) {
    const QString name = Quoted(table->TableName());
    TDataConnection *c = table->Connection();
    // The row was deleted: the nearest higher rowid is taken, else the nearest lower one. In an
    // empty table neither query finds a row and the cursor is only refreshed.
    QVariant other = c->QueryValue(
        QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT 1").arg(name), {PVKey(at)});
    if (!other.isValid())
      other = c->QueryValue(QStringLiteral("SELECT rowid FROM %1 WHERE rowid < ? ORDER BY rowid DESC LIMIT 1").arg(name),
                            {PVKey(at)});
    if (other.isValid())
      table->GotoBookmark(other.toLongLong());
  }
  table->Refresh();
}

// The writes are done: a cursor that cannot be read again is closed, and the
// next operation opens it afresh.
void RefreshOrClose(TDataTable *table) noexcept {
  // noexcept, because batch commits, rollbacks and RefreshPVCursors call it and must not raise.
  try {
    RefreshCursor(table);
  } catch (...) {
    try {
      table->Close();
    } catch (...) {
    }
  }
}

// Tells the batch in progress that the table was written, or refreshes its
// cursor at once when none is.
void Touched(TDataTable *Table) {
  if (InnermostBatch)
    InnermostBatch->Touch(Table);
  else
    RefreshOrClose(Table);
}

} // namespace

// ---- Savepoints -----------------------------------------------------------------

TPVBatch::TPVBatch(TPVData &Data, TEnd End) : data_(Data), end_(End) {
  // Every level uses the same savepoint name: SQLite stacks savepoints, and RELEASE or ROLLBACK TO
  // acts on the most recent one of that name. open_ and the stack change only after the savepoint
  // exists, so a failed SAVEPOINT leaves no batch to close.
  TranslatingErrors(data_, [&] { Db(data_).exec("SAVEPOINT PVBatch"); });
  open_ = true;
  outer_ = InnermostBatch;
  InnermostBatch = this;
}

// A batch already committed or rolled back does nothing here.
TPVBatch::~TPVBatch() {
  if (!open_)
    return;
  if (end_ == CommitOnError) {
    try {
      Commit();
      return;
    } catch (...) {
    }
  }
  RollBack();
}

// A second Commit is a no-op. A failed RELEASE rolls back first, so the caller's error leaves the
// file and the cursors as they were before the batch.
void TPVBatch::Commit() {
  if (!open_)
    return;
  try {
    TranslatingErrors(data_, [&] { Db(data_).exec("RELEASE PVBatch"); });
  } catch (...) {
    RollBack();
    throw;
  }
  open_ = false;
  InnermostBatch = outer_;
  // A nested release is not yet final on disk, so the outer batch inherits the tables and
  // refreshes them when it ends.
  if (outer_) {
    outer_->touched_.insert(touched_.begin(), touched_.end());
    return;
  }
  for (TDataTable *table : touched_)
    RefreshOrClose(table);
}

// The stack is popped first, so a failure below still leaves InnermostBatch right.
void TPVBatch::RollBack() noexcept {
  open_ = false;
  InnermostBatch = outer_;
  try {
    SQLite::Database &db = data_.PV6Connection.Db();
    // ROLLBACK TO keeps the savepoint on the stack; the RELEASE after it removes it.
    db.exec("ROLLBACK TO PVBatch");
    db.exec("RELEASE PVBatch");
  } catch (...) {
  }
  // All cursors are refreshed, not only the touched ones, since any table written in the batch may
  // have lost rows.
  RefreshPVCursors(data_);
}

// PackTable is left out: it belongs to the package library's connection.
void RefreshPVCursors(TPVData &Data) noexcept {
  for (TDataTable *table :
       {Data.PNTable, Data.LNKTable, Data.SUTable, Data.MFRTable, Data.MFRPNTable, Data.PLTable,
        Data.FILTable, Data.COSTTable, Data.LINTable, Data.UNTable, Data.PLLTable, Data.KitLTable,
        Data.KitITable, Data.LITable, Data.DecalTable, Data.SyncTable, Data.MFTable, Data.HPREFTable})
    RefreshOrClose(table);
}

// ---- Bound statements -----------------------------------------------------------

struct TPVQuery::TImpl {
  const TPVData &Data;
  SQLite::Statement Stmt;
  int Columns;
  // The column count is read once at preparation and reused for each row.
  TImpl(TPVData &data, const QString &sql)
      : Data(data), Stmt(Db(data), sql.toStdString()), Columns(Stmt.getColumnCount()) {}
};

TPVQuery::TPVQuery(TPVData &Data, const QString &sql)
    : impl_(TranslatingErrors(Data, [&] { return std::make_unique<TImpl>(Data, sql); })) {}

TPVQuery::~TPVQuery() = default;

template <class F> auto TPVQuery::Run(const QVariantList &params, F &&f) -> decltype(f()) {
  return TranslatingErrors(impl_->Data, [&] {
    SQLite::Statement &stmt = impl_->Stmt;
    // reset and clearBindings keep the last run's position and values from leaking into this one.
    // Placeholders that params does not cover bind NULL.
    stmt.reset();
    stmt.clearBindings();
    BindAll(stmt, params);
    struct TReset {
      SQLite::Statement &stmt;
      ~TReset() { stmt.tryReset(); } // a statement left on a row blocks a rollback
    } reset{stmt};
    return f();
  });
}

std::vector<TPVRow> TPVQuery::Rows(const QVariantList &params) {
  return Run(params, [&] {
    std::vector<TPVRow> rows;
    while (impl_->Stmt.executeStep()) {
      TPVRow row;
      row.reserve(impl_->Columns);
      for (int i = 0; i < impl_->Columns; ++i)
        row << Read(impl_->Stmt, i);
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

// One row object is cleared and refilled at each step. When each returns false, stepping stops and
// TReset then resets the statement.
void TPVQuery::ForEach(const QVariantList &params, const std::function<bool(const TPVRow &)> &each) {
  Run(params, [&] {
    TPVRow row;
    while (impl_->Stmt.executeStep()) {
      row.clear();
      for (int i = 0; i < impl_->Columns; ++i)
        row << Read(impl_->Stmt, i);
      if (!each(row))
        break;
    }
  });
}

QVariant TPVQuery::Value(const QVariantList &params) {
  // Only the first column of the first row is read; later rows are never stepped.
  return Run(params, [&] { return impl_->Stmt.executeStep() ? Read(impl_->Stmt, 0) : QVariant(); });
}

bool TPVQuery::Exists(const QVariantList &params) {
  return Run(params, [&] { return impl_->Stmt.executeStep(); });
}

std::vector<TPVRow> PVRows(TPVData &Data, const QString &sql, const QVariantList &params) {
  // Prepares anew on each call; TPVQuery suits repeated runs.
  return TPVQuery(Data, sql).Rows(params);
}

QVariant PVValue(TPVData &Data, const QString &sql, const QVariantList &params) {
  return TPVQuery(Data, sql).Value(params);
}

bool PVExists(TPVData &Data, const QString &sql, const QVariantList &params) {
  return TPVQuery(Data, sql).Exists(params);
}

void CheckKeyWidth(TDataTable *Table, const QString &Column, const QString &Text) {
  const TDataColumn &column = ColumnOf(Table, Column);
  // Text columns with a declared Size of 0 are unlimited and never refused.
  if (column.DataType == TDataFieldType::String && column.Size > 0 && Text.size() > column.Size)
    throw EDataError(QStringLiteral("%1: '%2' is longer than the key field %3 holds (%4 characters)")
                         .arg(Table->TableName(), Text, column.Name)
                         .arg(column.Size));
}

int64_t PVInsert(TPVData &Data, TDataTable *Table, const TPVValues &Values) {
  // Values are fitted before any SQL runs, so a refused key writes nothing.
  const QVariantList values = Fitted(Table, Values);
  QStringList names, marks;
  for (const auto &value : Values) {
    names << Quoted(value.first);
    marks << QStringLiteral("?");
  }
  // With no values, the row takes every column's default.
  const QString sql =
      names.isEmpty()
          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(Table->TableName()))
          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(Quoted(Table->TableName()), names.join(QStringLiteral(", ")),
                     marks.join(QStringLiteral(", ")));
  const int64_t id = TranslatingErrors(Data, [&] {
    SQLite::Database &db = Db(Data);
    SQLite::Statement stmt(db, sql.toStdString());
    BindAll(stmt, values);
    stmt.exec();
    // Read inside the same lambda, right after exec, on the connection that inserted.
    return int64_t(db.getLastInsertRowid());
  });
  Touched(Table);
  return id;
}

void PVUpdate(TPVData &Data, TDataTable *Table, const QString &KeyColumn, const QVariant &Key,
              const TPVValues &Values) {
  // An empty update neither reads nor touches the table.
  if (Values.empty())
    return;
  QVariantList values = Fitted(Table, Values);
  QStringList names, sets;
  for (const auto &value : Values) {
    names << Quoted(value.first);
    sets << Quoted(value.first) + QStringLiteral(" = ?");
  }
  // A row that already holds the values is not written: a save that changes
  // nothing leaves the file as it is and costs no write to disk.
  const auto stored = PVRows(Data,
                             QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 2")
                                 .arg(names.join(QStringLiteral(", ")), Quoted(Table->TableName()), Quoted(KeyColumn)),
                             {Key});
  // LIMIT 2 lets exactly one match be told apart. With no match, or several, the UPDATE runs
  // anyway, and Touched follows even when no row changed.
  if (stored.size() == 1) {
    bool same = true;
    for (int i = 0; same && i < values.size(); ++i)
      same = SameValue(stored[0].at(i), values.at(i));
    if (same)
      return;
  }
  // The key is bound last, after the SET placeholders, matching the final "?" of the WHERE clause.
  values << Key;
  const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(Quoted(Table->TableName()), sets.join(QStringLiteral(", ")),
                               Quoted(KeyColumn));
  TranslatingErrors(Data, [&] {
    SQLite::Statement stmt(Db(Data), sql.toStdString());
    BindAll(stmt, values);
    stmt.exec();
  });
  Touched(Table);
}

int PVDelete(TPVData &Data, TDataTable *Table, const QString &Column, const QVariant &Value) {
  return PVDeleteWhere(Data, Table, Quoted(Column) + QStringLiteral(" = ?"), {Value});
}

int PVDeleteWhere(TPVData &Data, TDataTable *Table, const QString &Condition,
                  const QVariantList &Params) {
  // Condition is pasted into the SQL as given; only Params are bound.
  const QString sql =
      QStringLiteral("DELETE FROM %1 WHERE %2").arg(Quoted(Table->TableName()), Condition);
  const int changed = TranslatingErrors(Data, [&] {
    SQLite::Statement stmt(Db(Data), sql.toStdString());
    BindAll(stmt, Params);
    return stmt.exec();
  });
  // A delete that removed nothing leaves the cursors alone.
  if (changed > 0)
    Touched(Table);
  return changed;
}

// ---- Clock, user and draws ------------------------------------------------------

TPVEnvironment SetPVEnvironment(TPVEnvironment Env) {
  // The old environment is moved out before the new one goes in, so a test can pass the returned
  // value back to restore it.
  TPVEnvironment previous = std::move(Environment());
  Environment() = std::move(Env);
  return previous;
}

double PVNow() {
  const TPVEnvironment &env = Environment();
  return DateTimeToDataTime(env.Now ? env.Now() : QDateTime::currentDateTime());
}

QString PVUserName() {
  const TPVEnvironment &env = Environment();
  return env.UserName ? env.UserName() : GetWindowsUserName();
}

int64_t PVDraw(int64_t low, int64_t high) {
  const TPVEnvironment &env = Environment();
  if (env.Draw)
    return env.Draw(low, high);
  // Seeded once on first use and shared by every later call without an injected Draw.
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int64_t>(low, high)(generator);
}

void PVRefuse(const QString &message) {
  // The beep only happens when a QApplication exists; a bare QCoreApplication only gets the
  // message.
  if (qobject_cast<QApplication *>(QCoreApplication::instance()))
    QApplication::beep();
  ShowMessage(message);
}
