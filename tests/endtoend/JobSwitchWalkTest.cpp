// A user on the installed layout goes from job to job with windows that
// remember things: the compare window with "Merge Input Data" ticked and
// closed, a netlist never saved in the recent files, a job whose options
// name its Gerber files, and Read Gerbers and XY Assignment left open over
// File > New. Nothing of one job is shown, listed or merged into the next.
#include "Compare.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "Messages.h"
#include "OptionData.h"
#include "OptionJob.h"
#include "ReadGerbers.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "UtilFiles.h"
#include "WalkSupport.h"
#include "XYProcess.h"

#include <QDir>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

const QByteArray NetA = "*PADS-PCB*\r\n*PART*\r\nR1 10K@0805\r\nR8 1K@0805\r\n*END*\r\n";
const QByteArray NetB = "*PADS-PCB*\r\n*PART*\r\nR1 10K@0805\r\nR8 1K@0805\r\nC3 1U@0603\r\n*END*\r\n";
// The input compared: R8 gone, R12 new.
const QByteArray NetX = "*PADS-PCB*\r\n*PART*\r\nR1 10K@0805\r\nR12 2K@0805\r\n*END*\r\n";

// File > Compare File; the user works in the modal window, then closes it
// with its X.
void InCompare(const std::function<void()> &work) {
  bool worked = false;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(CompareForm && CompareForm->isVisible());
    if (CompareForm) {
      work();
      worked = true;
      CompareForm->close();
    }
  });
  MenuItem("Compare1")->trigger();
  EXPECT_TRUE(worked);
}

TEST(JobSwitchWalk, NothingOfOneJobIsShownListedOrMergedIntoTheNext) {
  TMessageRecorder messages; // questions take their default button unless queued
  TWalkSession session;
  // Two netlists: the first saved as job B, the second left unsaved.
  ASSERT_NO_FATAL_FAILURE(StartWithNetlist(session, "b.net", NetB));
  const QString boms = HomePath(THomeFile::BOMsDir);
  EXPECT_FALSE(MainForm->RecentFiles().contains(boms + "b.QZV"))
      << "a job never saved is no file to open again";
  const QString jobB = boms + "jobB.qzv";
  session.JobAnswers << jobB;
  MainForm->SaveBtn->trigger();
  ASSERT_EQ(JobFileName, jobB);
  EXPECT_EQ(MainForm->RecentFiles().value(0), jobB);
  ASSERT_TRUE(OpenNetlist(session, boms + "a.net", NetA));
  EXPECT_EQ(MainForm->RecentFiles().value(0), jobB);
  EXPECT_FALSE(MainForm->RecentFiles().contains(boms + "a.QZV"));
  const QString jobA = boms + "jobA.qzv";
  session.JobAnswers << jobA;
  MainForm->SaveBtn->trigger();
  ASSERT_EQ(JobFileName, jobA);

  // Compare File: X.net chosen with "...", Merge ticked, the window closed
  // without a compare.
  const QString x = boms + "X.net";
  TestSupport::WriteAll(x, NetX);
  InCompare([&] {
    session.FileAnswers << x;
    UserInput::Click(CompareForm->CompareNowFileBtn);
    UserInput::Click(CompareForm->Merge);
    EXPECT_TRUE(CompareForm->Merge->isChecked());
  });

  // Job B opened; Compare File again, the same path typed, Compare.
  session.JobAnswers << jobB;
  MainForm->OpenBOM->trigger();
  ASSERT_EQ(JobFileName, jobB);
  QStringList errors;
  InCompare([&] {
    EXPECT_FALSE(CompareForm->Merge->isChecked());
    EXPECT_EQ(CompareForm->CompareWasFile->text(), QDir::toNativeSeparators(jobB));
    UserInput::Type(CompareForm->CompareNowFile, x);
    UserInput::Click(CompareForm->CompareButton);
    EXPECT_FALSE(CompareForm->Merge->isChecked());
    EXPECT_EQ(CompareForm->CompareWasFile->text(), QDir::toNativeSeparators(jobB));
    errors = ListLines(CompareForm->ErrorList);
  });
  EXPECT_EQ(errors.size(), 5) << errors.join("|").toStdString(); // R12 new, R8 and C3 gone
  EXPECT_NE(JobField("R8", "RefStr"), "<missing>");
  EXPECT_EQ(JobField("R12", "RefStr"), "<missing>");
  EXPECT_FALSE(JobModified);

  // Job B's options name a file for every layer; the layers are not read.
  const QString layer = boms + "layer.gbr";
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("gerber/layer_274x.gbr"), layer));
  JobOptionForm->show();
  for (QLineEdit *field :
       {JobOptionForm->TopCopperFileName, JobOptionForm->TopSolderPasteFileName,
        JobOptionForm->TopSilkScreenFileName, JobOptionForm->BotCopperFileName,
        JobOptionForm->BotSolderpasteFileName, JobOptionForm->BotSilkscreenFileName})
    field->setText(layer);
  JobOptionForm->close();
  QCoreApplication::processEvents();
  ASSERT_EQ(JobOptions.BotSilkscreenFileName, layer);
  MainForm->SaveBtn->trigger();
  ASSERT_FALSE(JobModified);
  MainForm->New1->trigger();
  MainFormHooks.LoadJob(jobB); // as "tarnwick jobB.qzv" or a second start hands it over
  ASSERT_EQ(JobOptions.TopCopperFileName, layer);

  // Board > Read Gerbers, Top Copper picked: its file shows, no dialog.
  MainForm->LoadGerbers->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(Read274Form->isVisible());
  session.FileChoices.clear();
  UserInput::Pick(Read274Form->AssignLayer, 0);
  EXPECT_EQ(Read274Form->GerberFileName->text(), layer);
  EXPECT_TRUE(session.FileChoices.empty()) << "no file dialog for a layer whose file is named";

  // Browse/Read offers that file; the image read, a pad made the top
  // component reference.
  session.FileAnswers << layer;
  UserInput::Click(Read274Form->BrowseGerberBtn);
  ASSERT_EQ(session.FileChoices.size(), 1u);
  EXPECT_EQ(session.FileChoices[0].FileName, "layer.gbr");
  ASSERT_GT(GerberImage.ShapeCount, 0);
  QTest::mouseClick(Read274Form->RS274Image, Qt::LeftButton, Qt::NoModifier,
                    Read274Form->RS274Image->rect().center());
  UserInput::Click(XYEditForm->TopCompRefCB);
  UserInput::Click(XYEditForm->ExecuteBut);
  ASSERT_TRUE(TopCompRefSet);
  UserInput::Click(XYEditForm->TopFid1CB); // ticked, not yet executed
  EXPECT_TRUE(XYEditForm->TCRLValid->isChecked());
  EXPECT_TRUE(Read274Form->SaveLayerBtn->isEnabled());

  const QString refX = XYEditForm->TCRXLoc->text();
  MainForm->SaveBtn->trigger();
  ASSERT_FALSE(JobModified);

  // File > New with both windows open: nothing of job B stays in them.
  MainForm->New1->trigger();
  ASSERT_TRUE(Read274Form->isVisible());
  EXPECT_EQ(Read274Form->LayerIndex(), -1);
  EXPECT_EQ(Read274Form->GerberFileName->text(), "");
  EXPECT_EQ(GerberImage.ShapeCount, 0);
  EXPECT_FALSE(Read274Form->SaveLayerBtn->isEnabled());
  EXPECT_EQ(Read274Form->HelpComment->text(), "Help Comment: Select a layer to Start");
  EXPECT_EQ(XYEditForm->TCRXLoc->text(), "0");
  EXPECT_EQ(XYEditForm->TCRYLoc->text(), "0");
  EXPECT_FALSE(XYEditForm->TCRLValid->isChecked());
  EXPECT_FALSE(XYEditForm->TopFid1CB->isChecked());
  EXPECT_EQ(XYEditForm->SelectedX->text(), "0");
  // A layer picked now is the new job's: empty, and nothing to save.
  session.FileAnswers.clear();
  UserInput::Pick(Read274Form->AssignLayer, 0);
  EXPECT_EQ(GerberImage.ShapeCount, 0);
  EXPECT_FALSE(Read274Form->SaveLayerBtn->isEnabled());
  Read274Form->close();

  // Job B opened again: the XY window shows the reference point it keeps.
  session.JobAnswers << jobB;
  MainForm->OpenBOM->trigger();
  ASSERT_EQ(JobFileName, jobB);
  EXPECT_TRUE(XYEditForm->TCRLValid->isChecked());
  EXPECT_EQ(XYEditForm->TCRXLoc->text(), refX);
  MainForm->close();
}

} // namespace
