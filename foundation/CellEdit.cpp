#include "CellEdit.h"

#include "DataTableModel.h"
#include "Messages.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

QByteArray ValueProperty(const QWidget &editor) {
  return editor.metaObject()->userProperty().name();
}

// Why the model (or the model under its proxies) refused the last text.
QString RefusalOf(const QAbstractItemModel *model) {
  while (model) {
    if (const auto *table = qobject_cast<const TDataTableModel *>(model))
      return table->LastRefusal();
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model);
    model = proxy ? proxy->sourceModel() : nullptr;
  }
  return QString();
}

class TCellEditTracker;

// While a mouse press is ending an edit: watches the program's mouse events
// so that the press, and the rest of its gesture, land where the user aimed.
class TPressRouter : public QObject {
public:
  explicit TPressRouter(TCellEditTracker &tracker) : tracker_(tracker) {}
  // The editor lost the focus to a press: the press ends the edit.
  void ExpectPress();
  // The gesture's events to that widget go by that much further, from this
  // press on.
  void Shift(QWidget *target, QPoint by, const QMouseEvent &press);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Watch(bool on);
  bool Resend(QWidget *target, const QMouseEvent &event);

  TCellEditTracker &tracker_;
  bool watching_ = false;
  bool pressExpected_ = false;
  bool resending_ = false;
  QPointer<QWidget> target_; // the widget whose gesture is shifted
  QPoint shift_;
  bool released_ = false; // the press released: a double click may follow
};

// The standard delegate, which also remembers the editor it opened last and
// its cell, until the view lets the editor go, and ends every edit itself.
class TCellEditTracker : public QStyledItemDelegate {
public:
  explicit TCellEditTracker(QAbstractItemView &view)
      : QStyledItemDelegate(&view), view_(view), router_(*this) {}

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

  // The open editor; null when none is open.
  QWidget *Editor() const { return editor_ && index_.isValid() ? editor_.data() : nullptr; }
  void SetCheck(TCellCheck check) { check_ = std::move(check); }

  // Stores the text of the open editor and closes it with the hint; a
  // refused text is asked about, and No keeps it in its editor (false).
  bool End(QAbstractItemDelegate::EndEditHint hint);

  // A press that took the focus from the editor: the edit ends first, then
  // the press goes to the record that showed under the pointer. True when
  // the press was dealt with here.
  bool Press(QWidget *receiver, const QMouseEvent &press);

  void Close(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    // Taken off first: the focus leaving it would store its text again.
    editor->removeEventFilter(this);
    emit closeEditor(editor, hint);
    if (editor == editor_)
      editor_ = nullptr;
  }

protected:
  bool eventFilter(QObject *object, QEvent *event) override;
  // The view's own commits (its current cell moved while editing) pass here.
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
  QString Store(QAbstractItemModel &model, const QModelIndex &cell, const QVariant &typed) const;

  QAbstractItemView &view_;
  TPressRouter router_;
  TCellCheck check_;
  mutable QPointer<QWidget> editor_;
  mutable QPersistentModelIndex index_;
};

TCellEditTracker *Tracker(QAbstractItemView &view) {
  return dynamic_cast<TCellEditTracker *>(view.itemDelegate());
}

// ---- The press router ------------------------------------------------------

void TPressRouter::Watch(bool on) {
  if (on == watching_)
    return;
  watching_ = on;
  if (on)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

void TPressRouter::ExpectPress() {
  pressExpected_ = true;
  target_ = nullptr;
  Watch(true);
}

void TPressRouter::Shift(QWidget *target, QPoint by, const QMouseEvent &press) {
  target_ = target;
  shift_ = by;
  released_ = false;
  Watch(true);
  Resend(target, press);
}

bool TPressRouter::Resend(QWidget *target, const QMouseEvent &event) {
  const QPointF by(shift_);
  QMouseEvent moved(event.type(), event.position() + by, event.scenePosition() + by,
                    event.globalPosition() + by, event.button(), event.buttons(), event.modifiers(),
                    event.pointingDevice());
  resending_ = true;
  QCoreApplication::sendEvent(target, &moved);
  resending_ = false;
  return true;
}

bool TPressRouter::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (resending_ || !watched->isWidgetType() ||
      !(press || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease))
    return false;
  auto *widget = static_cast<QWidget *>(watched);
  const auto &mouse = *static_cast<QMouseEvent *>(event);
  if (press && pressExpected_) {
    pressExpected_ = false;
    const bool handled = tracker_.Press(widget, mouse);
    if (!target_)
      Watch(false);
    return handled;
  }
  // The rest of a shifted gesture: its moves, its release and the double
  // click that may follow. Any other press starts a gesture of its own.
  if (widget != target_) {
    if (press) {
      target_ = nullptr;
      Watch(false);
    }
    return false;
  }
  if (type == QEvent::MouseButtonPress || (press && !released_)) {
    target_ = nullptr;
    Watch(false);
    return false;
  }
  if (type == QEvent::MouseButtonRelease)
    released_ = true;
  if (type == QEvent::MouseMove && mouse.buttons() == Qt::NoButton)
    return false;
  if (type == QEvent::MouseButtonDblClick)
    released_ = false;
  return Resend(widget, mouse);
}

// ---- The tracker -----------------------------------------------------------

// The text stored, or why not.
QString TCellEditTracker::Store(QAbstractItemModel &model, const QModelIndex &cell,
                                const QVariant &typed) const {
  const QString refused = check_ ? check_(cell, typed) : QString();
  if (!refused.isEmpty())
    return refused;
  if (model.setData(cell, typed, Qt::EditRole))
    return QString();
  const QString reason = RefusalOf(&model);
  return reason.isEmpty() ? QStringLiteral("The grid does not take it.") : reason;
}

bool TCellEditTracker::End(QAbstractItemDelegate::EndEditHint hint) {
  QWidget *editor = Editor();
  QAbstractItemModel *model = view_.model();
  if (!editor || !model)
    return true;
  const QPersistentModelIndex cell = index_;
  const QByteArray property = ValueProperty(*editor);
  const QVariant typed = editor->property(property.constData());
  // Off the editor before the table sees the text: a message box the
  // table shows takes the focus, which would store it a second time.
  editor->removeEventFilter(this);
  const QString refused = Store(*model, cell, typed);
  Close(editor, refused.isEmpty() ? hint : QAbstractItemDelegate::NoHint);
  if (refused.isEmpty())
    return true;
  if (MessageDlg(QStringLiteral("The text typed in the cell was not stored: %1\n%2\nDrop it and go on?")
                     .arg(typed.toString(), refused),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes)
    return true;
  // Kept: the editor opens again on the cell with the text as typed.
  if (cell.isValid()) {
    view_.setCurrentIndex(cell);
    view_.edit(cell);
    if (QWidget *again = Editor())
      again->setProperty(property.constData(), typed);
  }
  return false;
}

bool TCellEditTracker::Press(QWidget *receiver, const QMouseEvent &press) {
  const QPoint at = press.position().toPoint();
  // The record under the pointer and where it showed, before the text is
  // stored and the rows re-sort.
  QHeaderView *rowHeader = nullptr;
  if (auto *table = qobject_cast<QTableView *>(&view_))
    if (receiver == table->verticalHeader()->viewport())
      rowHeader = table->verticalHeader();
  QPersistentModelIndex under;
  QPoint was;
  if (receiver == view_.viewport()) {
    under = view_.indexAt(at);
    was = view_.visualRect(under).topLeft();
  } else if (rowHeader) {
    const int row = rowHeader->logicalIndexAt(at.y());
    under = view_.model() ? view_.model()->index(row, 0) : QModelIndex();
    was = QPoint(0, rowHeader->sectionViewportPosition(row));
  }
  const bool aimed = under.isValid();
  if (!End(QAbstractItemDelegate::NoHint))
    return true; // the user keeps typing: the press does nothing
  if (!aimed)
    return false;
  if (!under.isValid())
    return true; // the record is gone: the press acts on no other
  view_.scrollTo(under);
  const QPoint now = rowHeader ? QPoint(0, rowHeader->sectionViewportPosition(under.row()))
                               : view_.visualRect(under).topLeft();
  if (now == was)
    return false;
  router_.Shift(receiver, now - was, press);
  return true;
}

bool TCellEditTracker::eventFilter(QObject *object, QEvent *event) {
  if (object != Editor())
    return QStyledItemDelegate::eventFilter(object, event);
  if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      switch (key->key()) {
      case Qt::Key_Tab:
        End(QAbstractItemDelegate::EditNextItem);
        return true;
      case Qt::Key_Backtab:
        End(QAbstractItemDelegate::EditPreviousItem);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        End(QAbstractItemDelegate::SubmitModelCache);
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // A text field passes these on: the grid moves on once the edit
        // has ended; kept, it stays. (A spin box steps with them.)
        if (qobject_cast<QLineEdit *>(object))
          return !End(QAbstractItemDelegate::NoHint);
        break;
      default:
        break;
      }
    }
  }
  if (event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason) {
    // A press took the focus: the press itself ends the edit, before it
    // acts on anything.
    const QWidget *to = QApplication::focusWidget();
    if (to && to != object && !static_cast<QWidget *>(object)->isAncestorOf(to)) {
      router_.ExpectPress();
      return false;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

void TCellEditTracker::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const {
  if (!model)
    return;
  const QString refused = Store(*model, index, editor->property(ValueProperty(*editor).constData()));
  if (!refused.isEmpty())
    ShowMessage(QStringLiteral("The text typed in the cell was not stored: ") + refused);
}

// Closing the window first ends the edit; a refused text kept keeps the window.
class TCloseGuard : public QObject {
public:
  TCloseGuard(QAbstractItemView &view, QWidget &window) : QObject(&view), view_(view) {
    window.installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Close && !EndCellEdit(view_)) {
      event->ignore();
      return true;
    }
    return false;
  }

private:
  QAbstractItemView &view_;
};

} // namespace

void TrackCellEdits(QAbstractItemView &view) {
  if (Tracker(view))
    return;
  view.setItemDelegate(new TCellEditTracker(view));
  new TCloseGuard(view, *view.window());
}

void SetCellCheck(QAbstractItemView &view, TCellCheck check) {
  TrackCellEdits(view);
  Tracker(view)->SetCheck(std::move(check));
}

bool EndCellEdit(QAbstractItemView &view) {
  TCellEditTracker *tracker = Tracker(view);
  return !tracker || tracker->End(QAbstractItemDelegate::NoHint);
}

void DropCellEdit(QAbstractItemView &view) {
  TCellEditTracker *tracker = Tracker(view);
  if (QWidget *editor = tracker ? tracker->Editor() : nullptr)
    tracker->Close(editor, QAbstractItemDelegate::NoHint);
}
