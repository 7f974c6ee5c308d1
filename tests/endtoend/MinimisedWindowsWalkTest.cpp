// A user minimises windows of the installed program and asks for them again
// from the menus: Board > Board Info and Edit > Find (Ctrl+F) bring them
// back; Print Tray Labels, which holds the other windows while it is open,
// cannot be minimised away. The main window left maximised comes back
// maximised at the next start, and the part search and the package picker
// stay above it.
#include "BuildInfo.h"
#include "Messages.h"
#include "PartSearch.h"
#include "PickAPackage.h"
#include "Settings.h"
#include "TrayLabels.h"
#include "WalkSupport.h"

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
      QTest::keyClick(MainForm, Qt::Key_F, Qt::ControlModifier);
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
