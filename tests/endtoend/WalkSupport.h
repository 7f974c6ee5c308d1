#pragma once
// What the walks on the installed layout do again and again: start the
// program as it starts, read a part's field, find and trigger a menu item,
// find a part's tree node and click it, read a list, double-click as the
// window system delivers it.
#include "FileChoice.h"
#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QTimer>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace WalkSupport {

// A start as the program makes it on the base folder already installed:
// first-start shuffle, windows, settings, databases, and the main window
// shown with its one-shot timers run out.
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

// Triggers the main window's menu item of that object name; false when
// there is none.
inline bool Trigger(const char *name) {
  auto *a = MainForm->findChild<QAction *>(QLatin1String(name));
  if (!a)
    return false;
  a->trigger();
  QCoreApplication::processEvents();
  return true;
}

// Where the node shows in the tree's viewport, the tree opened and scrolled to it.
inline QPoint NodePoint(QTreeWidgetItem *node) {
  QTreeWidget *tree = MainForm->MainTree;
  tree->expandAll();
  tree->scrollToItem(node);
  return tree->visualItemRect(node).center();
}

// Selects the node in the tree with the mouse.
inline void ClickNode(QTreeWidgetItem *node) {
  QTest::mouseClick(MainForm->MainTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    NodePoint(node));
}

// Selects the part's node in the tree with the mouse.
inline void ClickPart(const QString &ref) {
  QTreeWidgetItem *node = PartNode(ref);
  ASSERT_TRUE(node) << ref.toStdString();
  ClickNode(node);
}

// The events of a double click as the window system delivers them.
inline void DoubleClick(QWidget *widget, QPoint at) {
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

inline QStringList ListLines(QListWidget *list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i)
    lines << list->item(i)->text();
  return lines;
}

// The program installed into a fresh base folder and started as the first
// start after an installation, its main window shown. The file dialogs take
// their answers from the lists (an empty list answers Cancel); documents
// handed to the desktop are recorded.
class TWalkSession {
public:
  // False, with the reason in *why, when the installation or the start failed.
  bool Start(QString *why) {
    if (!TestSupport::InstallIntoHome(home_.Path(), why))
      return false;
    HomeDir = BaseFolder();
    previousChoice_ = SetFileChoiceHook([this](const TFileChoice &) {
      return FileAnswers.isEmpty() ? QString() : FileAnswers.takeFirst();
    });
    previousDialog_ = SetJobFileDialogHook([this](const TJobFileDialog &) {
      return JobAnswers.isEmpty() ? QString() : JobAnswers.takeFirst();
    });
    previousShell_ =
        SetShellOpenHook([this](const QString &, const QString &doc) { Opened << doc; });
    hooked_ = true;
    FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
    if (!FreshInstall) {
      *why = QStringLiteral("not started as a first start after an installation");
      return false;
    }
    run_ = std::make_unique<TStartUpWindows>();
    run_->Create();
    run_->PrepareRun();
    MainForm->show();
    QCoreApplication::processEvents();
    return true;
  }
  ~TWalkSession() {
    if (hooked_) {
      SetShellOpenHook(previousShell_);
      SetJobFileDialogHook(previousDialog_);
      SetFileChoiceHook(previousChoice_);
    }
    run_.reset();
  }

  QStringList FileAnswers, JobAnswers, Opened;

private:
  TestSupport::TempHome home_;
  std::unique_ptr<TStartUpWindows> run_;
  TFileChoiceHook previousChoice_;
  TJobFileDialogHook previousDialog_;
  TShellOpenHook previousShell_;
  bool hooked_ = false;
};

} // namespace WalkSupport
