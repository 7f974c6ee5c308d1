#pragma once
// A Qt item model over a data-layer table, for grids (QTableView): one row
// per record in the table's index order, one column per field. Read-only
// unless a window that edits the table switches editing on.

#include "DataLayer.h"

#include <QAbstractTableModel>
#include <QPointer>

class TDataTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TDataTableModel(TDataTable *table, QObject *parent = nullptr);

  TDataTable *Table() const { return table_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool ReadOnly() const { return readOnly_; }

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // Moves the table to the row, edits the field and posts; a refused value
  // leaves the row unchanged and its reason in LastRefusal. A text longer
  // than its field holds is refused, not cut.
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  // Why the last refused value was refused, in the user's words.
  QString LastRefusal() const { return lastRefusal_; }

private:
  void Reload();
  void RowUpdated(qint64 rowId);

  QPointer<TDataTable> table_;
  bool readOnly_ = true;
  QString lastRefusal_;
  int Rows() const;
  QString TooLong(int column, const QVariant &value) const;
  QString Refusal(int column, const QVariant &value, const EDataError &error) const;

  mutable int rows_ = -1;
  int columns_ = 0;
  // The row last read, so that painting one row reads it once.
  mutable int cachedRow_ = -1;
  mutable QVariantList cachedValues_;
};
