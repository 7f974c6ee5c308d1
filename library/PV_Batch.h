#pragma once
// What the operations on the parts database share: writes of several rows
// in one savepoint, bound statements on the parts database, and the clock,
// user name and random draws they stamp and number rows with.
//
// The operations read and write through bound statements where walking a
// cursor would read the whole table; the cursors of the tables written are
// refreshed when the writes are done, so a walk afterwards sees them.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TPVData;
class TDataTable;

// ---- Savepoints -----------------------------------------------------------------

// One savepoint on the parts database; batches nest. Without Commit the
// destructor rolls the batch's writes back and refreshes every cursor, or,
// made with CommitOnError, keeps what was written.
class TPVBatch {
public:
  enum TEnd { RollBackOnError, CommitOnError };
  explicit TPVBatch(TPVData &Data, TEnd End = RollBackOnError);
  ~TPVBatch();
  TPVBatch(const TPVBatch &) = delete;
  TPVBatch &operator=(const TPVBatch &) = delete;

  // Releases the savepoint; the outermost batch then refreshes the cursors
  // of the tables written. A failed release rolls back and raises.
  void Commit();

  // A table written through the statements below.
  void Touch(TDataTable *Table) { touched_.insert(Table); }

private:
  void RollBack() noexcept;

  TPVData &data_;
  TEnd end_;
  bool open_ = false;
  TPVBatch *outer_ = nullptr;
  std::set<TDataTable *> touched_;
};

// Runs work in one batch: on an error the writes are rolled back, rec gets
// its value from before the call back and the error passes on.
template <class TRec, class F> void PVWriting(TPVData &Data, TRec &rec, F &&work) {
  const TRec saved = rec;
  try {
    TPVBatch batch(Data);
    work();
    batch.Commit();
  } catch (...) {
    rec = saved;
    throw;
  }
}

template <class F> void PVWriting(TPVData &Data, F &&work) {
  TPVBatch batch(Data);
  work();
  batch.Commit();
}

// Cancels pending edits and re-reads every open cursor of the parts database.
void RefreshPVCursors(TPVData &Data) noexcept;

// ---- Bound statements -----------------------------------------------------------

using TPVRow = QVariantList;            // a missing value is an invalid QVariant
using TPVValues = std::vector<std::pair<QString, QVariant>>; // column, value

// A query of the program's own code prepared once for many runs.
class TPVQuery {
public:
  TPVQuery(TPVData &Data, const QString &sql);
  ~TPVQuery();
  TPVQuery(const TPVQuery &) = delete;
  TPVQuery &operator=(const TPVQuery &) = delete;

  std::vector<TPVRow> Rows(const QVariantList &params = {});
  QVariant Value(const QVariantList &params = {}); // invalid without a row
  bool Exists(const QVariantList &params = {});
  // Steps through the rows while each returns true.
  void ForEach(const QVariantList &params, const std::function<bool(const TPVRow &)> &each);

private:
  template <class F> auto Run(const QVariantList &params, F &&f) -> decltype(f());
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Every row of a query on the parts database (values bound, never pasted).
std::vector<TPVRow> PVRows(TPVData &Data, const QString &sql, const QVariantList &params = {});
// The first column of the first row; an invalid QVariant without a row.
QVariant PVValue(TPVData &Data, const QString &sql, const QVariantList &params = {});
bool PVExists(TPVData &Data, const QString &sql, const QVariantList &params = {});

// Inserts a row; returns its row id (the auto-increment key). Texts longer
// than a column's width are cut to it, as the cursors cut them, except in a
// key column, where the text is refused with EDataError before anything is
// written: a cut key could merge two keys.
int64_t PVInsert(TPVData &Data, TDataTable *Table, const TPVValues &Values);
// Updates the columns of the rows whose KeyColumn equals Key.
void PVUpdate(TPVData &Data, TDataTable *Table, const QString &KeyColumn, const QVariant &Key,
              const TPVValues &Values);
// Deletes the rows whose column equals the value; returns how many.
int PVDelete(TPVData &Data, TDataTable *Table, const QString &Column, const QVariant &Value);
// Deletes the rows of a condition of the program's own code.
int PVDeleteWhere(TPVData &Data, TDataTable *Table, const QString &Condition,
                  const QVariantList &Params = {});

// Raises EDataError when the text is longer than the key column holds.
void CheckKeyWidth(TDataTable *Table, const QString &Column, const QString &Text);

// A key value as the statements bind it.
inline QVariant PVKey(int64_t value) { return QVariant::fromValue<qlonglong>(value); }
// A text, or no value when it is empty.
inline QVariant TextOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// Value helpers for rows read above: a missing value reads as empty or 0.
inline QString RowText(const TPVRow &row, int column) { return row.at(column).toString(); }
inline int64_t RowInt(const TPVRow &row, int column) { return row.at(column).toLongLong(); }
inline double RowFloat(const TPVRow &row, int column) { return row.at(column).toDouble(); }

// ---- Clock, user and draws ------------------------------------------------------

// What the operations take from outside; tests set them. An empty member
// takes the real one: the local time, the login name, and a std::mt19937
// seeded once per run.
struct TPVEnvironment {
  std::function<QDateTime()> Now;
  std::function<QString()> UserName;
  // A whole number drawn uniformly from low to high, both included.
  std::function<int64_t(int64_t low, int64_t high)> Draw;
};
// Returns the environment in use before.
TPVEnvironment SetPVEnvironment(TPVEnvironment Environment);

double PVNow(); // days since 1899-12-30
QString PVUserName();
int64_t PVDraw(int64_t low, int64_t high);

// A beep and a message box, for a writer that refuses a record.
void PVRefuse(const QString &message);
