#pragma once
// The main tree's widget: a tree of part types, line items and parts that
// takes drops of its own line items, and the key preview that passes the
// main window's hot keys on from its controls.

#include "GlobalData.h"

#include <QObject>
#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <vector>

class QMenu;
class TLineItemEditor;

class TMainTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit TMainTree(QWidget *parent = nullptr);

  // Node data (-1 root, attached-file index, 0 type, line-item or part index).
  static int32_t NodeData(const QTreeWidgetItem *node);

  std::function<void(QTreeWidgetItem *target)> OnDrop; // MainTreeDragDrop
  std::function<void(int &key)> OnKeyDown;             // MainTreeKeyDown
  std::function<void()> OnKeyDone; // after the tree has handled a key

  // True while the tree handles a key: a node made current then must not be
  // moved again until the tree is done, or its highlight stays behind.
  bool HandlingKey() const { return handlingKey_; }

  // True while the tree takes the focus: a node made current then is Qt's
  // own choice (the first one, when none was current), not the user's.
  bool TakingFocus() const { return takingFocus_; }

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  // A row made current is shown: the branches above it open.
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
  bool takingFocus_ = false;
  bool handlingKey_ = false;
};

// Every input event of the program, in any window, told to the main window
// (TMainForm::NoteUserInput) before it is delivered.
class TMainForm;
class TUserInputWatch : public QObject {
  Q_OBJECT
public:
  explicit TUserInputWatch(TMainForm *form); // owned by the form

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};

// Sends the key presses of the watched controls to the main window first;
// a key it handles goes no further. A key a text field uses for its own
// editing (Ctrl+Z, Ctrl+E, ...) stays with the field.
class TMainKeyPreview : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  void Watch(QWidget *widget); // the widget and all its children

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};
