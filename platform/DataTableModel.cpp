/*
 * Presents a TDataTable to Qt views as a flat table model. The row count is read from the table
 * only when a view asks, and it is kept until Reload. The column count comes from the field count.
 * data() reads one whole row into a cache, so a view painting that row's cells reads the table
 * once. The table's DataChanged signal resets the model. RowChanged repaints one row, or resets
 * the model when that row cannot be placed. setData blocks the table's signals while it edits and
 * posts, then moves the view's persistent indexes by record id because posting can re-sort the
 * rows, and finally emits RowChanged itself.
 */
#include "DataTableModel.h"

#include <QSignalBlocker>
#include <vector>

TDataTableModel::TDataTableModel(TDataTable *table, QObject *parent)
    : QAbstractTableModel(parent), table_(table) {
  if (table_) {
    // A whole-table change makes the counts and the row cache stale, so it resets the model.
    connect(table_, &TDataTable::DataChanged, this, &TDataTableModel::Reload);
    connect(table_, &TDataTable::RowChanged, this, &TDataTableModel::RowUpdated);
  }
  // Sets columns_ and marks the row count unknown before any view asks.
  Reload();
}

// Both caches are dropped inside a model reset so attached views query everything again; columns
// are 0 when there is no table or it is not active.
void TDataTableModel::Reload() {
  beginResetModel();
  cachedRow_ = -1;
  cachedValues_.clear();
  rows_ = -1; // counted when a view asks
  columns_ = table_ && table_->Active() ? table_->FieldCount() : 0;
  endResetModel();
}

// The count is computed on first use after Reload and then kept; a count that fails with
// EDataError is taken as 0 rows and stays 0 until the next Reload.
int TDataTableModel::Rows() const {
  if (rows_ < 0) {
    rows_ = 0;
    if (table_ && table_->Active()) {
      try {
        rows_ = table_->RecordCount();
      } catch (const EDataError &) {
      }
    }
  }
  return rows_;
}

void TDataTableModel::RowUpdated(qint64 rowId) {
  // The cache is dropped first because the record's values changed even if its position did not.
  cachedRow_ = -1;
  int row = -1;
  try {
    row = table_ ? table_->RowOf(rowId) : -1;
  } catch (const EDataError &) {
  }
  // A record that cannot be placed falls back to a full reset: for example, a record whose row is
  // now 12 while Rows() holds 10 forces Reload, as does a failed lookup.
  if (row < 0 || row >= Rows() || columns_ == 0) {
    Reload();
    return;
  }
  emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

// A flat table: a valid parent has no children.
int TDataTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : Rows(); }

int TDataTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant TDataTableModel::data(const QModelIndex &index, int role) const {
  // Only the display and edit roles are served; anything else gives an empty QVariant.
  if (!index.isValid() || !table_ || !table_->Active() || (role != Qt::DisplayRole && role != Qt::EditRole))
    return QVariant();
  if (index.row() >= Rows() || index.column() >= columns_)
    return QVariant();
  try {
    // The cache is keyed by view row, so painting a row's cells left to right fetches it once
    // through RowIdAt and ReadRow; a read error returns empty and leaves the cache as it was.
    if (cachedRow_ != index.row()) {
      cachedValues_ = table_->ReadRow(table_->RowIdAt(index.row()));
      cachedRow_ = index.row();
    }
  } catch (const EDataError &) {
    return QVariant();
  }
  // A row may return fewer values than columns_; the missing cells show empty.
  if (index.column() >= cachedValues_.size())
    return QVariant();
  const QVariant value = cachedValues_.at(index.column());
  // Null values pass through unformatted, so an empty field stays empty instead of showing False
  // or a date.
  if (value.isNull())
    return value;
  switch (table_->Column(index.column()).DataType) {
  case TDataFieldType::Boolean:
    // Booleans are stored as numbers: any non-zero value shows True, 0 shows False.
    return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
  case TDataFieldType::DateTime:
    return DataTimeToDateTime(value.toDouble());
  default:
    return value;
  }
}

// Horizontal headers are field names; vertical headers count from 1, so section 0 shows 1.
QVariant TDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return QVariant();
  if (orientation == Qt::Horizontal && table_ && section >= 0 && section < columns_)
    return table_->Column(section).Name;
  if (orientation == Qt::Vertical)
    return section + 1;
  return QVariant();
}

Qt::ItemFlags TDataTableModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Cells become editable only when editing is switched on and the column is not AutoInc.
  if (index.isValid() && !readOnly_ && table_ &&
      table_->Column(index.column()).DataType != TDataFieldType::AutoInc)
    f |= Qt::ItemIsEditable;
  return f;
}

// The reason a text does not fit its field; empty when it does.
QString TDataTableModel::TooLong(int column, const QVariant &value) const {
  const TDataColumn &col = table_->Column(column);
  const QString text = value.toString();
  // Only String fields with a positive Size are checked: with Size 10, an 11-character text is
  // refused with 10 and 11 named; Size 0 never refuses.
  if (col.DataType != TDataFieldType::String || col.Size <= 0 || text.size() <= col.Size)
    return QString();
  return QStringLiteral("%1 holds at most %2 characters; this text has %3.")
      .arg(headerData(column, Qt::Horizontal, Qt::DisplayRole).toString())
      .arg(col.Size)
      .arg(text.size());
}

// The table's refusal said plainly: a value another row holds is named.
QString TDataTableModel::Refusal(int column, const QVariant &value, const EDataError &error) const {
  // A key violation names the column header and the value tried; any other error keeps the table's
  // own message.
  if (error.IsKeyViolation())
    return QStringLiteral("Another row already holds %1 \"%2\".")
        .arg(headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), value.toString());
  return error.Message();
}

bool TDataTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  lastRefusal_.clear(); // an earlier refusal's reason is not this value's
  // These refusals set no reason: editing off, a role other than EditRole, an invalid index or no
  // active table.
  if (readOnly_ || role != Qt::EditRole || !index.isValid() || !table_ || !table_->Active())
    return false;
  lastRefusal_ = TooLong(index.column(), value);
  if (!lastRefusal_.isEmpty())
    return false;
  // Posting a value of the sort key re-sorts the rows. The view is told so
  // as a layout change, so its current cell, highlight and open editors stay
  // on their records (a command then finds the record it showed) instead of
  // on row numbers that now hold others.
  const QModelIndexList before = persistentIndexList();
  std::vector<int64_t> records;
  int64_t edited = 0;
  QString refused;
  bool posted = false;
  {
    // With the table's signals blocked, its DataChanged and RowChanged cannot reach Reload or
    // RowUpdated mid-edit; a reset there would drop the persistent indexes being remapped.
    const QSignalBlocker quiet(table_.data());
    try {
      // Record ids are taken before posting, while row numbers still follow the old order.
      edited = table_->RowIdAt(index.row());
      records.reserve(size_t(before.size()));
      for (const QModelIndex &i : before)
        records.push_back(table_->RowIdAt(i.row()));
      table_->GotoRow(index.row());
      table_->Edit();
      table_->Field(index.column()).SetValue(value);
      table_->Post();
      posted = true;
    } catch (const EDataError &e) {
      // Cancel takes the table out of edit state; a failing Cancel is ignored so the first error
      // is the one reported.
      try {
        table_->Cancel();
      } catch (const EDataError &) {
      }
      refused = Refusal(index.column(), value, e);
    }
  }
  if (!posted) {
    // The row cache is dropped so the next paint reads the row from the table again.
    cachedRow_ = -1;
    lastRefusal_ = refused;
    return false;
  }
  emit layoutAboutToBeChanged();
  QModelIndexList after;
  after.reserve(before.size());
  // Each saved record is found in the new order: a record that moved from row 3 to row 7 carries
  // its indexes to row 7 in the same column; a record no longer found maps to an invalid index.
  for (qsizetype k = 0; k < before.size(); ++k) {
    int row = -1;
    try {
      row = table_->RowOf(records[size_t(k)]);
    } catch (const EDataError &) {
    }
    after << (row >= 0 ? this->index(row, before[k].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
  // What listens to the table hears of the change (the model repaints the record).
  emit table_->RowChanged(edited);
  return true;
}
