#pragma once
// What the walks on the installed layout do again and again: read a part's
// field, find a menu item, find a part's tree node and click it, read a list.
#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "TW_Data.h"

#include <QAction>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace WalkSupport {

// A field of the part's row in the open job, "<missing>" when there is none.
inline QString JobField(const QString &ref, const char *name) {
  if (!LocateRefStr(ref))
    return QStringLiteral("<missing>");
  return TW_Data->BOMTable->FieldByName(QString::fromLatin1(name)).AsString();
}

// The main window's menu item of that object name.
inline QAction *MenuItem(const char *name) {
  auto *a = MainForm->findChild<QAction *>(QLatin1String(name));
  EXPECT_TRUE(a) << name;
  return a;
}

// The tree node the part's row points to.
inline QTreeWidgetItem *PartNode(const QString &ref) {
  if (!LocateRefStr(ref))
    return nullptr;
  return MainForm->NodeOfHandle(TW_Data->BOMTable->FieldByName("NodePntr").AsInteger());
}

// Where the node shows in the tree's viewport, the tree opened and scrolled to it.
inline QPoint NodePoint(QTreeWidgetItem *node) {
  QTreeWidget *tree = MainForm->MainTree;
  tree->expandAll();
  tree->scrollToItem(node);
  return tree->visualItemRect(node).center();
}

// Selects the part's node in the tree with the mouse.
inline void ClickPart(const QString &ref) {
  QTreeWidgetItem *node = PartNode(ref);
  ASSERT_TRUE(node) << ref.toStdString();
  QTest::mouseClick(MainForm->MainTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    NodePoint(node));
}

inline QStringList ListLines(QListWidget *list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i)
    lines << list->item(i)->text();
  return lines;
}

} // namespace WalkSupport
