#pragma once
// What the walks on the installed layout do again and again: start the
// program as it starts, read a part's field, click a tree node or a list
// row as the window system delivers the click.
#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "StartUp.h"
#include "TW_Data.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace Walk {

// A start as the program makes it: first-start shuffle, windows, settings,
// databases, and the main window shown with its one-shot timers run out.
inline std::unique_ptr<TStartUpWindows> Start() {
  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  auto windows = std::make_unique<TStartUpWindows>();
  windows->Create();
  windows->PrepareRun();
  MainForm->show();
  QDeadlineTimer deadline(3000);
  while (MainForm->TestTimer->isActive() && !deadline.hasExpired())
    QTest::qWait(20);
  QCoreApplication::processEvents();
  return windows;
}

inline QString Field(const QString &ref, const char *name) {
  if (!LocateRefStr(ref))
    return QStringLiteral("<missing>");
  return TW_Data->BOMTable->FieldByName(QString::fromLatin1(name)).AsString();
}

inline QTreeWidgetItem *NodeOf(const QString &ref) {
  if (!LocateRefStr(ref))
    return nullptr;
  return MainForm->NodeOfHandle(TW_Data->BOMTable->FieldByName("NodePntr").AsInteger());
}

inline void ClickNode(QTreeWidgetItem *node) {
  QTreeWidget *tree = MainForm->MainTree;
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    tree->visualItemRect(node).center());
}

// The main window's menu command of that object name; false when missing.
inline bool Trigger(const char *action) {
  auto *a = MainForm->findChild<QAction *>(QLatin1String(action));
  if (!a)
    return false;
  a->trigger();
  QCoreApplication::processEvents();
  return true;
}

// The events of a double click as the window system delivers them.
inline void DoubleClick(QWidget *widget, QPoint at) {
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace Walk
