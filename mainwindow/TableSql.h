#pragma once

// Direct statements on a memory table's own database, for the passes that
// read or write a whole table at once instead of walking its cursor.

#include "DataLayer.h"

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <vector>

namespace TableSql {

// The statement text with "$T" replaced by the table's quoted name; a name
// that is not a plain identifier never reaches SQL.
inline std::string Sql(const TDataTable *t, const QString &text) {
  if (!IsValidDataIdentifier(t->TableName()))
    throw EDataError(QStringLiteral("Invalid name: '%1'").arg(t->TableName()));
  return QString(text)
      .replace(QLatin1String("$T"), QLatin1Char('"') + t->TableName() + QLatin1Char('"'))
      .toStdString();
}

inline QString Text(const SQLite::Column &c) {
  return QString::fromUtf8(c.getText());
}

// Booleans are stored as "True"/"False" texts by the cursors, as numbers by
// statements; both read the same.
inline bool Flag(const SQLite::Column &c) {
  if (c.isText()) {
    const QString v = Text(c);
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
  }
  return c.getInt() != 0;
}

// What a whole-table read left: the rows read, and which places of the walk
// got one.
struct TWalkRead {
  size_t Read = 0;
  size_t Placed = 0;
  std::vector<char> Present; // by place in the walk
};

// Reads every row of the table in one statement, the rowid as column 0 and
// then `columns`, and hands each row to row(q, pos): pos is the row's place
// in the order the table walks its rows, -1 for a row the walk leaves out
// or a place already filled. Far faster than walking the cursor.
template <typename F>
TWalkRead ReadRowsInWalkOrder(TDataTable *t, SQLite::Database &db, const QString &columns,
                              F &&row) {
  TWalkRead w;
  const int count = t->RecordCount();
  w.Present.assign(size_t(count > 0 ? count : 0), 0);
  SQLite::Statement q(db, Sql(t, QStringLiteral("SELECT rowid, ") + columns +
                                     QStringLiteral(" FROM $T")));
  while (q.executeStep()) {
    ++w.Read;
    int pos = t->RowOf(q.getColumn(0).getInt64());
    if (pos < 0 || pos >= count || w.Present[size_t(pos)])
      pos = -1;
    else {
      w.Present[size_t(pos)] = 1;
      ++w.Placed;
    }
    row(q, pos);
  }
  return w;
}

} // namespace TableSql
