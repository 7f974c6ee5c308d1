#include "CellEdit.h"

#include "Messages.h"

#include <QAbstractItemView>
#include <QMetaProperty>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

// The standard delegate, which also remembers the editor it opened last and
// its cell, until the view lets the editor go.
class TCellEditTracker : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override {
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    editor_ = editor;
    index_ = index;
    return editor;
  }
  void destroyEditor(QWidget *editor, const QModelIndex &index) const override {
    if (editor == editor_)
      editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  // The open editor and its cell; null when none is open.
  QWidget *Editor() const { return editor_ && index_.isValid() ? editor_.data() : nullptr; }
  QModelIndex Index() const { return index_; }
  void Close(QWidget *editor) {
    // Taken off first: the focus leaving it would store its text again.
    editor->removeEventFilter(this);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (editor == editor_)
      editor_ = nullptr;
  }

private:
  mutable QPointer<QWidget> editor_;
  mutable QPersistentModelIndex index_;
};

TCellEditTracker *Tracker(QAbstractItemView &view) {
  return dynamic_cast<TCellEditTracker *>(view.itemDelegate());
}

QByteArray ValueProperty(const QWidget &editor) {
  return editor.metaObject()->userProperty().name();
}

} // namespace

void TrackCellEdits(QAbstractItemView &view) {
  if (!Tracker(view))
    view.setItemDelegate(new TCellEditTracker(&view));
}

bool EndCellEdit(QAbstractItemView &view) {
  TCellEditTracker *tracker = Tracker(view);
  QWidget *editor = tracker ? tracker->Editor() : nullptr;
  QAbstractItemModel *model = view.model();
  if (!editor || !model)
    return true;
  const QPersistentModelIndex cell = tracker->Index();
  const QByteArray property = ValueProperty(*editor);
  const QVariant typed = editor->property(property.constData());
  // Off the editor before the table sees the text: a message box the
  // table shows takes the focus, which would store it a second time.
  editor->removeEventFilter(tracker);
  const bool stored = model->setData(cell, typed, Qt::EditRole);
  tracker->Close(editor);
  if (stored)
    return true;
  if (MessageDlg(QStringLiteral("The text typed in the cell was not stored: %1\nDrop it and go on?")
                     .arg(typed.toString()),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes)
    return true;
  // Kept: the editor opens again on the cell with the text as typed.
  if (cell.isValid()) {
    view.setCurrentIndex(cell);
    view.edit(cell);
    if (QWidget *again = tracker->Editor())
      again->setProperty(property.constData(), typed);
  }
  return false;
}

void DropCellEdit(QAbstractItemView &view) {
  TCellEditTracker *tracker = Tracker(view);
  if (QWidget *editor = tracker ? tracker->Editor() : nullptr)
    tracker->Close(editor);
}
