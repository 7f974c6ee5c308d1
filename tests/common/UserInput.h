#pragma once
// Input as a user gives it, through the events the window system delivers:
// a click on a tree node, a list row or a button, a double click, typing
// into a field, a menu item triggered. A window that is not shown, a control
// that is disabled or hidden takes none of it, as for a user.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace UserInput {

// Where the node shows in its tree's viewport, the tree opened and scrolled to it.
inline QPoint NodePoint(QTreeWidgetItem *node) {
  QTreeWidget *tree = node->treeWidget();
  tree->expandAll();
  tree->scrollToItem(node);
  return tree->visualItemRect(node).center();
}

// Selects the node in its tree with the mouse.
inline void ClickNode(QTreeWidgetItem *node, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  ASSERT_TRUE(node);
  QTreeWidget *tree = node->treeWidget();
  EXPECT_TRUE(tree->isVisible()) << "a click on a tree that is not shown";
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, NodePoint(node));
  QCoreApplication::processEvents();
}

// The events of a double click as the window system delivers them.
inline void DoubleClick(QWidget *widget, QPoint at) {
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

inline void DoubleClickNode(QTreeWidgetItem *node) {
  ASSERT_TRUE(node);
  DoubleClick(node->treeWidget()->viewport(), NodePoint(node));
  QCoreApplication::processEvents();
}

// Where a row shows in a list's or grid's viewport, scrolled to it.
inline QPoint RowPoint(QAbstractItemView *view, const QModelIndex &index) {
  view->scrollTo(index);
  return view->visualRect(index).center();
}

// Picks the row of a list with the mouse.
inline void ClickRow(QListWidget *list, int row,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  ASSERT_TRUE(row >= 0 && row < list->count()) << row;
  EXPECT_TRUE(list->isVisible()) << "a click on a list that is not shown";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                    RowPoint(list, list->model()->index(row, 0)));
  QCoreApplication::processEvents();
}

inline void DoubleClickRow(QListWidget *list, int row) {
  ASSERT_TRUE(row >= 0 && row < list->count()) << row;
  DoubleClick(list->viewport(), RowPoint(list, list->model()->index(row, 0)));
  QCoreApplication::processEvents();
}

// Presses a button with the mouse (nothing happens when it is disabled).
inline void Click(QAbstractButton *button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString() << " is not shown";
  QTest::mouseClick(button, Qt::LeftButton, modifiers);
  QCoreApplication::processEvents();
}

// Picks an entry of a drop-down list with the mouse: opens the list, then
// clicks the entry (after a double click's time, as the list ignores the
// release of the click that opened it).
inline void Pick(QComboBox *box, int index) {
  ASSERT_TRUE(box);
  ASSERT_TRUE(index >= 0 && index < box->count()) << index;
  EXPECT_TRUE(box->isVisible()) << box->objectName().toStdString() << " is not shown";
  QTest::mouseClick(box, Qt::LeftButton);
  QAbstractItemView *view = box->view();
  if (!view->isVisible())
    box->showPopup();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  const QPoint at = RowPoint(view, box->model()->index(index, box->modelColumn()));
  QTest::mouseMove(view->viewport(), at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
  EXPECT_FALSE(view->isVisible()) << "the list stayed open";
}

// A key pressed with the focus in the widget (put there as Tab puts it),
// as the window system delivers it: to the widget's window, Qt's
// ShortcutOverride first, which hands it on to the control with the focus.
// A key that works only when sent straight to a widget fails here.
inline void KeyIn(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  ASSERT_TRUE(widget);
  if (!widget->hasFocus())
    widget->setFocus(Qt::TabFocusReason);
  QWindow *window = widget->window()->windowHandle();
  ASSERT_TRUE(window && widget->isVisible()) << "a key to a window that is not shown";
  QTest::keyClick(window, key, modifiers);
  QCoreApplication::processEvents();
}

// Replaces a field's text by typing: the field takes the focus with a
// click, Ctrl+A selects what it holds, the keys type the new text.
inline void Type(QLineEdit *field, const QString &text) {
  ASSERT_TRUE(field);
  QTest::mouseClick(field, Qt::LeftButton);
  KeyIn(field, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    KeyIn(field, Qt::Key_Delete);
  else
    QTest::keyClicks(field, text);
  QCoreApplication::processEvents();
}

// The window's menu item of that object name, else of that caption (its
// '&' left out).
inline QAction *MenuItem(QWidget *window, const char *name) {
  auto *a = window->findChild<QAction *>(QLatin1String(name));
  if (!a)
    for (QAction *item : window->findChildren<QAction *>())
      if (item->text().remove(QLatin1Char('&')) == QLatin1String(name))
        return item;
  EXPECT_TRUE(a) << name;
  return a;
}

// Triggers the menu item of that object name or caption as the menu does
// when the user picks it (a disabled item does nothing); false when there
// is none.
inline bool Trigger(QWidget *window, const char *name) {
  QAction *a = window->findChild<QAction *>(QLatin1String(name));
  if (!a)
    for (QAction *item : window->findChildren<QAction *>())
      if (item->text().remove(QLatin1Char('&')) == QLatin1String(name))
        a = item;
  if (!a)
    return false;
  if (a->isEnabled())
    a->trigger();
  QCoreApplication::processEvents();
  return true;
}

// Picks the menu item with the mouse as the user does: the menu bar's menu,
// each submenu, then the item.
inline void PickMenuItem(QAction *item) {
  ASSERT_TRUE(item);
  QList<QAction *> path{item};
  QMenuBar *bar = nullptr;
  for (QAction *at = item; !bar;) {
    QMenu *menu = nullptr;
    for (QObject *owner : at->associatedObjects()) {
      if ((bar = qobject_cast<QMenuBar *>(owner)))
        break;
      if (!menu)
        menu = qobject_cast<QMenu *>(owner);
    }
    if (bar)
      break;
    ASSERT_TRUE(menu) << item->text().toStdString() << " is in no menu";
    at = menu->menuAction();
    path.prepend(at);
  }
  QWidget *shownIn = bar;
  for (QAction *step : path) {
    const QRect place = shownIn == bar ? bar->actionGeometry(step)
                                       : static_cast<QMenu *>(shownIn)->actionGeometry(step);
    QTest::mouseMove(shownIn, place.center());
    QTest::mouseClick(shownIn, Qt::LeftButton, Qt::NoModifier, place.center());
    QCoreApplication::processEvents();
    if (step->menu()) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(step->menu())) << "the menu did not open";
      shownIn = step->menu();
    }
  }
}

// The cell editor open in a grid; null when none is.
inline QLineEdit *CellEditor(QAbstractItemView *view) {
  for (QLineEdit *edit : view->viewport()->findChildren<QLineEdit *>())
    if (edit->isVisible())
      return edit;
  return nullptr;
}

// Types over the text of the cell editor open in the grid, without ending
// the edit (no Enter, no Tab).
inline void TypeInCell(QAbstractItemView *view, const QString &text) {
  QLineEdit *editor = CellEditor(view);
  ASSERT_TRUE(editor) << "no cell editor open";
  KeyIn(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
  QCoreApplication::processEvents();
}

// Double-clicks the cell, opening its editor, and types over its text.
inline void EditCell(QAbstractItemView *view, const QModelIndex &cell, const QString &text) {
  const QPoint at = RowPoint(view, cell);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
  TypeInCell(view, text);
}

} // namespace UserInput
