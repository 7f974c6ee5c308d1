#pragma once

// Direct statements on a memory table's own database, for the passes that
// read or write a whole table at once instead of walking its cursor.

#include "DataLayer.h"

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

#include <string>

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

} // namespace TableSql
