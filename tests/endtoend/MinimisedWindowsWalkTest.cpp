// A user minimises windows of the installed program and asks for them again
// from the menus: Board > Board Info and Edit > Find (Ctrl+F) bring them
// back; Print Tray Labels, which holds the other windows while it is open,
// cannot be minimised away. The main window left maximised comes back
// maximised at the next start, and the part search and the package picker
// stay above it.
#include "AVL_View.h"
#include "BuildInfo.h"
#include "LineItemEditor.h"
#include "Messages.h"
#include "PartSearch.h"
#include "PickAPackage.h"
#include "Settings.h"
#include "TrayLabels.h"
#include "WalkSupport.h"

#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

void Minimise(QWidget *window) {
  window->setWindowState(window->windowState() | Qt::WindowMinimized);
  QCoreApplication::processEvents();
  ASSERT_TRUE(window->isMinimized());
}

TEST(MinimisedWindowsWalk, MenuCommandsBringWindowsBackAndAModalOneStays) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  MainForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));

  // Board > Board Info, twice with the window minimised in between.
  ASSERT_TRUE(BuildInfoForm);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(WalkSupport::Trigger("PartStatus1"));
    EXPECT_TRUE(BuildInfoForm->isVisible());
    EXPECT_FALSE(BuildInfoForm->isMinimized());
    Minimise(BuildInfoForm);
  }
  BuildInfoForm->hide();

  // Edit > Find by its key, then from the menu with the window minimised.
  ASSERT_TRUE(PartSearchForm);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 0) {
      MainForm->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
      QTest::keyClick(MainForm->windowHandle(), Qt::Key_F, Qt::ControlModifier);
      QCoreApplication::processEvents();
    } else {
      ASSERT_TRUE(WalkSupport::Trigger("Search1"));
    }
    EXPECT_TRUE(PartSearchForm->isVisible());
    EXPECT_FALSE(PartSearchForm->isMinimized());
    // Kept above the main window, also a maximised one.
    ASSERT_TRUE(PartSearchForm->windowHandle());
    EXPECT_EQ(PartSearchForm->windowHandle()->transientParent(), MainForm->windowHandle());
    Minimise(PartSearchForm);
  }
  PartSearchForm->hide();

  // Print Tray Labels, open and modal, minimised: it comes back at once.
  ASSERT_TRUE(TrayLabelForm);
  bool minimisedAway = true, wasModal = false;
  QTimer::singleShot(0, [&] {
    wasModal = TrayLabelForm->isModal();
    TrayLabelForm->setWindowState(TrayLabelForm->windowState() | Qt::WindowMinimized);
    QTimer::singleShot(100, [&] {
      minimisedAway = TrayLabelForm->isMinimized();
      TrayLabelForm->reject();
    });
  });
  TrayLabelForm->exec();
  EXPECT_TRUE(wasModal);
  EXPECT_FALSE(minimisedAway);
  EXPECT_FALSE(TrayLabelForm->isMinimized());

  // The package picker stays above the main window too.
  ASSERT_TRUE(PickPackageForm);
  PickPackageForm->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(PickPackageForm->windowHandle());
  EXPECT_EQ(PickPackageForm->windowHandle()->transientParent(), MainForm->windowHandle());
  PickPackageForm->hide();
}

// The commands that open the package picker and Part Lookup bring them back
// when they were minimised: F4, Packages > Edit Packages and Alt+click on
// Package the picker, Alt+click on Description and a double-click on a part
// Part Lookup.
TEST(MinimisedWindowsWalk, CommandsBringTheMinimisedPickerAndLookupBack) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  session.FileAnswers << TestSupport::DataPath("netlist/parts.net");
  ASSERT_TRUE(WalkSupport::Trigger("LoadSch1"));
  ASSERT_GT(TW_Data->BOMTable->RecordCount(), 0);
  TW_Data->BOMTable->First();
  const QString part = TW_Data->BOMTable->FieldByName("RefStr").AsString();
  TLineItemEditor *ed = MainForm->LineItemEditBox;
  ASSERT_TRUE(ed && PickPackageForm && SearchForm);

  const auto minimise = [](QWidget *w) {
    ASSERT_TRUE(w->isVisible());
    Minimise(w);
  };
  const auto expectBack = [](QWidget *w, const char *what) {
    EXPECT_TRUE(w->isVisible()) << what;
    EXPECT_FALSE(w->isMinimized()) << what;
  };
  const std::pair<const char *, std::function<void()>> pickerCommands[] = {
      {"F4", [&] {
         WalkSupport::ClickPart(part);
         UserInput::KeyIn(MainForm->MainTree, Qt::Key_F4);
       }},
      {"Packages > Edit Packages", [] { ASSERT_TRUE(WalkSupport::Trigger("EditPackages1")); }},
      {"Alt+click on Package",
       [&] { QTest::mouseClick(ed->Package, Qt::LeftButton, Qt::AltModifier); }},
  };
  // Each brings it back as a new opening: without the package picked before.
  QListWidget *rows = PickPackageForm->PackDescList;
  for (const auto &[what, command] : pickerCommands) {
    SCOPED_TRACE(what);
    command();
    QCoreApplication::processEvents();
    QTest::mouseClick(PickPackageForm->ShowAllBtn, Qt::LeftButton);
    ASSERT_GT(rows->count(), 0);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rows->visualItemRect(rows->item(0)).center());
    ASSERT_NE(PickPackageForm->TargetPack->text(), UnassignedPackage);
    ASSERT_NO_FATAL_FAILURE(minimise(PickPackageForm));
    command();
    QCoreApplication::processEvents();
    expectBack(PickPackageForm, what);
    EXPECT_EQ(PickPackageForm->TargetPack->text(), UnassignedPackage);
    EXPECT_EQ(PickPackageForm->PickedPackName, UnassignedPackage);
  }
  PickPackageForm->hide();

  const std::pair<const char *, std::function<void()>> lookupCommands[] = {
      {"Alt+click on Description",
       [&] { QTest::mouseClick(ed->Description, Qt::LeftButton, Qt::AltModifier); }},
      {"double-click on a part",
       [&] { UserInput::DoubleClickNode(WalkSupport::PartNode(part)); }},
  };
  for (const auto &[what, command] : lookupCommands) {
    SCOPED_TRACE(what);
    WalkSupport::ClickPart(part);
    command();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(minimise(SearchForm));
    command();
    QCoreApplication::processEvents();
    expectBack(SearchForm, what);
  }
  SearchForm->hide();
  messages.QueueAnswer(mrNo);
}

// The main window maximised at the end of a session comes back maximised at
// the next start, and returns to its size from before when restored.
TEST(MinimisedWindowsWalk, AMaximisedMainWindowStaysMaximisedAcrossRestarts) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  MainForm->showNormal();
  MainForm->resize(700, 520);
  QCoreApplication::processEvents();
  const QSize normal = MainForm->size();
  MainForm->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(MainForm->isMaximized());
  ASSERT_TRUE(SaveSettings());
  session.Stop();
  for (int restart = 0; restart < 3; ++restart) {
    SCOPED_TRACE(restart);
    auto run = WalkSupport::Start();
    ASSERT_TRUE(MainForm);
    EXPECT_TRUE(MainForm->isMaximized());
    if (restart == 2) {
      MainForm->showNormal();
      QCoreApplication::processEvents();
      EXPECT_EQ(MainForm->size(), normal);
    }
    ASSERT_TRUE(SaveSettings());
    messages.QueueAnswer(mrNo);
    MainForm->close();
    run.reset();
  }
}

} // namespace
