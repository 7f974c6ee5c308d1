// A new user edits a gull-wing package by hand on the installed layout: a
// pin moved one grid step, a pin inserted, two pins re-numbered A1 and A2,
// a polyline and an arc drawn, an origin and a grid typed in the command
// window, and a wider pad saved in the pin and pad window. The next
// regeneration keeps every edit.
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "Messages.h"
#include "PackModeless.h"
#include "PackageEditor.h"
#include "PackageEditorWalkSupport.h"
#include "PinPad.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

TPackageEditForm &F() {
  return *PackageEditForm;
}

QPoint Pixel(int32_t x, int32_t y) {
  return QPoint(ViewPortX(F().PackageViewPort, x), ViewPortY(F().PackageViewPort, y));
}

void MoveTo(int32_t x, int32_t y) {
  const QPoint p = Pixel(x, y);
  QMouseEvent move(QEvent::MouseMove, p, F().PackageImage->mapToGlobal(p), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(F().PackageImage, &move);
}

void ClickAt(int32_t x, int32_t y, Qt::KeyboardModifiers mods = {}) {
  MoveTo(x, y);
  QTest::mouseClick(F().PackageImage, Qt::LeftButton, mods, Pixel(x, y));
}

// Types the letter in the editor and the rest of the line in the command window.
void Command(const QString &line) {
  PackWalk::Command(line);
  EXPECT_FALSE(PackModelessForm->isVisible()) << line.toStdString();
}

void PopUp(QAction *item) {
  ASSERT_TRUE(F().PackagePopUp->actions().contains(item));
  item->trigger();
}

void Tab(QWidget *page) {
  QTabBar *bar = F().EditorTabCtrl->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(F().EditorTabCtrl->indexOf(page)).center());
  ASSERT_EQ(F().EditorTabCtrl->currentWidget(), page);
}

struct TKept {
  int32_t Step = 0;   // pin 3 against pin 2
  size_t Leads = 0;
  QString Name4, Name5;
  int Figures = 0;
  int32_t Toe = 0;
  int32_t GridX = 0;
};

TKept Kept() {
  const TID_Package &p = F().Ed.CurPackage;
  return {p.Leads[2].XPosition - p.Leads[1].XPosition, p.Leads.size(), p.Leads[4].Name,
          p.Leads[5].Name, p.Outline.UsedShapes(), p.Leads[7].ToeSize, p.UserGridX};
}

void Walk() {
  TPackageEditForm &f = F();
  ASSERT_TRUE(f.isVisible());
  ASSERT_EQ(f.Ed.CurPackage.Leads.size(), 16u);
  const TID_Package &p = f.Ed.CurPackage;
  const int32_t pitch = p.Leads[2].XPosition - p.Leads[1].XPosition;

  // Grid 0.635 by 0.254 mm: the pins lie on it.
  Command(QStringLiteral("g 0.635 0.254"));
  EXPECT_EQ(p.UserGridX, 635);
  EXPECT_EQ(p.UserGridY, 254);

  // Pin 3 one grid step to the right.
  const TLeadRec pin3 = p.Leads[2];
  ClickAt(pin3.XPosition, pin3.YPosition);
  ASSERT_TRUE(f.PickActive);
  PackWalk::EditorKey(Qt::Key_Right);
  PackWalk::EditorKey(Qt::Key_Space);
  EXPECT_FALSE(f.PickActive);
  EXPECT_EQ(p.Leads[2].XPosition, pin3.XPosition + 635);
  EXPECT_EQ(p.Leads[2].YPosition, pin3.YPosition);

  // A copy of pin 1 inserted below the package.
  ClickAt(p.Leads[0].XPosition, p.Leads[0].YPosition);
  MoveTo(0, -8890);
  PackWalk::EditorKey(Qt::Key_Insert);
  ASSERT_EQ(p.Leads.size(), 17u);
  EXPECT_EQ(p.Leads.back().Name, QStringLiteral("17"));

  // Pins 5 and 6 re-numbered A1 and A2.
  PopUp(f.RenamePin);
  PackWalk::EditorType(QStringLiteral("a1"));
  ClickAt(p.Leads[4].XPosition, p.Leads[4].YPosition);
  ClickAt(p.Leads[5].XPosition, p.Leads[5].YPosition);
  PackWalk::EditorKey(Qt::Key_Escape);
  EXPECT_EQ(p.Leads[4].Name, QStringLiteral("A1"));
  EXPECT_EQ(p.Leads[5].Name, QStringLiteral("A2"));

  // A polyline and an arc on the outline tab.
  Tab(f.OutLinePage);
  const int figures = p.Outline.UsedShapes();
  PopUp(f.InsertPolyLinePU);
  ClickAt(-6350, 6096);
  MoveTo(6350, 6096);
  f.RefreshTimerTimer();
  ClickAt(6350, 6096);
  MoveTo(6350, 7112);
  f.RefreshTimerTimer();
  QTest::mouseDClick(f.PackageImage, Qt::LeftButton, {}, Pixel(6350, 7112));
  PackWalk::EditorKey(Qt::Key_Escape);
  PopUp(f.InsertArcPU);
  ClickAt(-2540, -6096);
  MoveTo(2540, -6096);
  f.RefreshTimerTimer();
  ClickAt(2540, -6096);
  ClickAt(0, -7620);
  EXPECT_EQ(p.Outline.UsedShapes(), figures + 2);
  EXPECT_TRUE(p.OutlineLock);

  // The origin to pin 1, then a finer grid.
  Tab(f.PinsPage);
  Command(QStringLiteral("o p 1"));
  EXPECT_EQ(p.Leads[0].XPosition, 0);
  EXPECT_EQ(p.Leads[0].YPosition, 0);
  Command(QStringLiteral("g 0.5"));
  EXPECT_EQ(p.UserGridX, 500);

  // Ctrl+click pin 8 with the details on, and a wider pad saved.
  if (!f.PinShapeDetails->isChecked())
    QTest::mouseClick(f.PinShapeDetails, Qt::LeftButton, {}, QPoint(5, f.PinShapeDetails->height() / 2));
  ASSERT_TRUE(f.PinShapeDetails->isChecked());
  ClickAt(p.Leads[7].XPosition, p.Leads[7].YPosition, Qt::ControlModifier);
  EXPECT_FALSE(f.PickActive);
  EXPECT_EQ(PinPadForm->CurPinEdit->text(), QStringLiteral("P:8"));
  const int32_t toe = p.Leads[7].ToeSize;
  PinPadForm->ToeSizeEdit->setText(QString::number((toe + 500) / 1000.0, 'f', 3) + QStringLiteral(" mm"));
  ASSERT_TRUE(PinPadForm->SaveBtn->isEnabled());
  QTest::mouseClick(PinPadForm->SaveBtn, Qt::LeftButton);
  EXPECT_EQ(p.Leads[7].ToeSize, toe + 500);
  EXPECT_TRUE(p.Leads[7].LockedPAD);

  // The next regeneration keeps every edit.
  const TKept before = Kept();
  EXPECT_EQ(before.Step, pitch + 635);
  f.ReGenPackage();
  const TKept after = Kept();
  EXPECT_EQ(after.Step, before.Step);
  EXPECT_EQ(after.Leads, 17u);
  EXPECT_EQ(after.Name4, QStringLiteral("A1"));
  EXPECT_EQ(after.Name5, QStringLiteral("A2"));
  EXPECT_EQ(after.Figures, before.Figures);
  EXPECT_EQ(after.Toe, toe + 500);
  EXPECT_EQ(after.GridX, 500);
}

TEST(PackageEditInteractionWalk, NewUserEditsPinsOutlineAndPadsByHand) {
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  TMessageRecorder messages;
  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  auto run = std::make_unique<TStartUpWindows>();
  run->Create();
  run->PrepareRun();
  MainForm->show();
  ASSERT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes first
  QCoreApplication::processEvents();
  ASSERT_TRUE(PackageEditForm && PinPadForm && PackModelessForm);

  bool walked = false;
  QTimer::singleShot(0, PackageEditForm, [&] {
    Walk();
    walked = true;
    QTest::mouseClick(PackageEditForm->CancelBtn, Qt::LeftButton);
  });
  QTimer stop; // a walk that fails halfway still ends
  stop.setSingleShot(true);
  QObject::connect(&stop, &QTimer::timeout, PackageEditForm, [] {
    if (PackModelessForm->isVisible())
      PackModelessForm->close();
    PackageEditForm->close();
  });
  stop.start(120000);
  PackageEditForm->ShowModal();
  EXPECT_TRUE(walked);
  EXPECT_FALSE(PinPadForm->isVisible());

  MainForm->close();
  run.reset();
}

} // namespace
