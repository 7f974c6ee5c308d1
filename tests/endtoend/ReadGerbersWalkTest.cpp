// A new user reads Gerber layers on the installed layout: a netlist and its
// top copper, a pad picked, the image mirrored and turned, the pad as shown
// made the top component reference, Save, and the copper under the parts in
// the assembly view; then, in a new job, an
// RS-274-D layer whose aperture list no delivered plug-in converts.
#include "BoardView.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "OptionData.h"
#include "OptionJob.h"
#include "ReadGerbers.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "XYProcess.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

int CountOf(const QImage &image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += image.pixel(x, y) == color;
  return n;
}

// The user picks a layer in the drop-down list.
void PickLayer(int index) {
  Read274Form->AssignLayer->setCurrentIndex(index);
  emit Read274Form->AssignLayer->activated(index);
  QCoreApplication::processEvents();
}

// The first pixel of the picture in that colour (a pad of the copper).
QPoint FirstOf(const QImage &image, QRgb color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == color)
        return {x, y};
  return {-1, -1};
}

TEST(ReadGerbersWalk, CopperUnderThePartsAndAnRS274DLayerWithItsDefaults) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  SKIP_WITHOUT_SHARED("gerber");
  SKIP_WITHOUT_SHARED("gerber-d");
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();

  TMessageRecorder messages;
  const TJobFileDialogHook previousDialog =
      SetJobFileDialogHook([](const TJobFileDialog &) { return QString(); });
  QStringList answers, asked;
  const TFileChoiceHook previousChoice = SetFileChoiceHook([&](const TFileChoice &c) {
    asked << c.Title;
    return answers.isEmpty() ? QString() : answers.takeFirst();
  });
  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  ASSERT_TRUE(FreshInstall);
  auto run = std::make_unique<TStartUpWindows>();
  run->Create();
  run->PrepareRun();
  MainForm->show();
  ASSERT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes and goes

  // The netlist of the board, as from File > Open.
  MainFormHooks.LoadJob(QDir(TestSupport::SharedTestData("pads-netlist"))
                            .filePath("freepcb_Driver-01_cds.fpc.net"));
  ASSERT_GT(TW_Data->BOMTable->RecordCount(), 5);

  // Board > Read Gerbers: the window and the XY window come up.
  MainForm->LoadGerbers->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(Read274Form->isVisible());
  EXPECT_TRUE(XYEditForm->isVisible());
  EXPECT_EQ(Read274Form->HelpComment->text(), "Help Comment: Select a layer to Start");

  // Top Copper: no file yet, so the dialog opens at once.
  const QString top = QDir(TestSupport::SharedTestData("gerber")).filePath("freepcb_Driver-01.TOP.gbr");
  answers << top;
  PickLayer(0);
  EXPECT_EQ(asked, QStringList{"Read Gerber File"});
  ASSERT_GT(GerberImage.ShapeCount, 0);
  EXPECT_EQ(Read274Form->GerberFileName->text(), top);
  EXPECT_EQ(JobOptions.TopCopperFileName, QString()); // the job's once saved

  // A pad picked on the image becomes the top component reference.
  const QImage image = Read274Form->RS274Image->Picture.copy();
  const QPoint pad = FirstOf(image, qRgb(192, 192, 192));
  ASSERT_NE(pad.x(), -1);
  QTest::mouseClick(Read274Form->RS274Image, Qt::LeftButton, Qt::NoModifier, pad);
  ASSERT_GE(GerberSelection.ShapeID, 0);
  const int32_t picked = GerberSelection.ShapeID;
  // Mirrored and turned, the pick stays on its pad as the image shows it.
  QTest::mouseClick(Read274Form->GerberMirror, Qt::LeftButton);
  QTest::mouseClick(Read274Form->GerberRotate, Qt::LeftButton);
  ASSERT_EQ(GerberSelection.ShapeID, picked);
  const TID_DrawRecord &shown = GerberImage.Shapes[size_t(picked)];
  int32_t px = 0, py = 0;
  ASSERT_TRUE(GerberPickPoint(px, py));
  if (GerberSelection.FindType == TID_FindItemType::None) {
    EXPECT_EQ(px, shown.X);
    EXPECT_EQ(py, shown.Y);
  }
  EXPECT_TRUE(shown.X + shown.XMin <= px && px <= shown.X + shown.XMax &&
              shown.Y + shown.YMin <= py && py <= shown.Y + shown.YMax);
  const QString x = XYEditForm->SelectedX->text(), y = XYEditForm->SelectedY->text();
  EXPECT_EQ(x, QString::number(px));
  EXPECT_EQ(y, QString::number(py));
  XYEditForm->TopCompRefCB->setChecked(true);
  QTest::mouseClick(XYEditForm->ExecuteBut, Qt::LeftButton);
  EXPECT_TRUE(TopCompRefSet);
  EXPECT_EQ(QString::number(TopCompRef.X), x);
  EXPECT_EQ(QString::number(TopCompRef.Y), y);
  EXPECT_EQ(XYEditForm->TCRXLoc->text(), x);

  QTest::mouseClick(Read274Form->SaveLayerBtn, Qt::LeftButton);
  EXPECT_GT(TopCopperLayer.ShapeCount, 0);
  EXPECT_EQ(JobOptions.TopCopperFileName, top);
  EXPECT_TRUE(JobModified);

  // Board > Assembly View: the copper shows with the parts over it.
  MainForm->ShowBoard->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(BoardForm->isVisible());
  RefreshBoardView();
  const QImage board = BoardForm->BoardImage->Picture.copy();
  EXPECT_GT(CountOf(board, qRgb(192, 192, 192)), 100);
  Read274Form->close();
  EXPECT_FALSE(XYEditForm->isVisible());

  // A new job, its Gerber format set in the job options.
  messages.QueueAnswer(mrNo); // do not save the first one
  MainForm->New1->trigger();
  EXPECT_EQ(TopCopperLayer.ShapeCount, 0);
  JobOptionForm->show();
  JobOptionForm->RS274D_Mode->setText("%FSLAX23Y23*MOIN*%");
  JobOptionForm->close();
  QCoreApplication::processEvents();
  ASSERT_EQ(JobOptions.RS274D_Mode, "%FSLAX23Y23*MOIN*%");

  MainForm->LoadGerbers->trigger();
  QCoreApplication::processEvents();
  messages.Clear();
  asked.clear();
  const QDir d(TestSupport::SharedTestData("gerber-d"));
  answers << d.filePath("ekf_l1.off") << d.filePath("ekf.gap");
  PickLayer(0);
  EXPECT_EQ(asked, (QStringList{"Read Gerber File", "Read Aperture File"}));
  EXPECT_EQ(messages.Texts(), QStringList{"Aperture File is Unknown. Aborting."});
  ASSERT_GT(GerberImage.ShapeCount, 0);
  EXPECT_TRUE(Read274Form->HelpComment->text().contains("Default 40-mil apertures used for D12"))
      << Read274Form->HelpComment->text().toStdString();
  QTest::mouseClick(Read274Form->SaveLayerBtn, Qt::LeftButton);
  EXPECT_GT(TopCopperLayer.ShapeCount, 0);
  RefreshBoardView();
  EXPECT_GT(CountOf(BoardForm->BoardImage->Picture, qRgb(192, 192, 192)), 100);
  Read274Form->close();

  messages.QueueAnswer(mrNo);
  MainForm->close();
  SetFileChoiceHook(previousChoice);
  SetJobFileDialogHook(previousDialog);
  run.reset();
}

} // namespace
