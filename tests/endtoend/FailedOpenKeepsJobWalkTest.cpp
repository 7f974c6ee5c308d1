// A new user on the installed layout has saved a job with an attached file
// and then opens, one after another, files that are no job or stop halfway:
// a netlist with a NUL byte at its end, a job of a newer version, a Gerber
// layer handed over by a second start. The job shown stays whole each time
// (its parts, caption, name and attachment in the tree), the message says
// so, and Save writes that same job. A netlist opened then starts a job
// without the attachment of the job before it.
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "Messages.h"
#include "RunOnce.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "WalkSupport.h"

#include <QDir>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

const QByteArray NetA = "*PADS-PCB*\r\n*PART*\r\nR1 10K@0805\r\nR8 1K@0805\r\n*END*\r\n";
const QByteArray NetB = "*PADS-PCB*\r\n*PART*\r\nU4 74HC00@SO14\r\n*END*\r\n";

// The attached files the tree shows at its root.
QStringList AttachmentNodes() {
  QStringList nodes;
  for (int i = 0; i < MainForm->MainTree->topLevelItemCount(); ++i) {
    const QString text = MainForm->MainTree->topLevelItem(i)->text(0);
    if (text.contains(".txt"))
      nodes << text.simplified();
  }
  return nodes;
}

TEST(FailedOpenKeepsJobWalk, AFailedOpenKeepsTheJobWholeAndANetlistStartsWithoutItsAttachment) {
  TMessageRecorder messages; // questions take their default button unless queued
  TWalkSession session;
  ASSERT_NO_FATAL_FAILURE(StartWithNetlist(session, "a.net", NetA));
  const QString boms = HomePath(THomeFile::BOMsDir);
  const QString notes = boms + "notes.txt";
  TestSupport::WriteAll(notes, "customer Alpha");
  DropFiles({notes});
  ASSERT_EQ(MainForm->AttachedList.size(), 1);
  const QString jobA = boms + "jobA.qzv";
  session.JobAnswers << jobA;
  MainForm->SaveAsBtn->trigger();
  ASSERT_EQ(JobFileName, jobA);
  ASSERT_FALSE(JobModified);
  const QByteArray saved = TestSupport::ReadAll(jobA);
  ASSERT_TRUE(saved.contains(QByteArray("customer Alpha").toBase64()));
  const QString title = MainForm->windowTitle();
  const QStringList nodes = AttachmentNodes();
  ASSERT_EQ(nodes.size(), 1);

  const QString nul = boms + "nul.net";
  TestSupport::WriteAll(nul, NetB + QByteArray(1, '\0'));
  const QString newer = boms + "newer.qzv";
  TestSupport::WriteAll(newer, "*VERSION=0.9\r\n*BOM\r\n\"X1\"\r\n");
  const QString layer = boms + "layer.net";
  TestSupport::WriteAll(layer, TestSupport::ReadAll(TestSupport::DataPath("gerber/layer_274x.gbr")) +
                                   "*PART*\r\nR1 10K@0805\r\n");
  const struct {
    const char *What;
    std::function<void()> Do;
    const char *Says;
  } steps[] = {
      {"Open PADs Netlist, a NUL byte at the end",
       [&] {
         session.FileAnswers << nul;
         Trigger("LoadSch1");
       },
       "is No Text File, No PADS Netlist"},
      {"Open QZV, a newer version",
       [&] {
         session.JobAnswers << newer;
         MainForm->OpenBOM->trigger();
       },
       "Tarnwick Update Required."},
      {"a Gerber layer handed over",
       [&] {
         MainForm->WMCopyData({layer});
         MainForm->MsgTimerTimer(); // as the timer the hand-over starts runs it
       },
       "is a Gerber Layer, No PADS Netlist"},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.What);
    messages.Clear();
    step.Do();
    const QString said = messages.Texts().join(" / ");
    EXPECT_TRUE(said.contains(step.Says)) << said.toStdString();
    EXPECT_TRUE(said.contains("Nothing was")) << said.toStdString();
    EXPECT_EQ(JobFileName, jobA);
    EXPECT_EQ(MainForm->windowTitle(), title);
    EXPECT_EQ(AttachmentNodes(), nodes);
    EXPECT_EQ(JobField("R8", "RefStr"), "R8");
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(TestSupport::ReadAll(jobA), saved);
  }
  messages.Clear();
  MainForm->SaveBtn->trigger();
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  EXPECT_TRUE(TestSupport::ReadAll(jobA).contains(QByteArray("customer Alpha").toBase64()));
  EXPECT_TRUE(TestSupport::ReadAll(jobA).contains("R8"));

  // A netlist that reads: a new job, with nothing of job A's attachment.
  ASSERT_TRUE(OpenNetlist(session, boms + "b.net", NetB));
  EXPECT_EQ(JobFileName, boms + "b.QZV");
  EXPECT_TRUE(MainForm->AttachedList.isEmpty()) << MainForm->AttachedList.join('|').toStdString();
  EXPECT_TRUE(AttachmentNodes().isEmpty());
  EXPECT_EQ(JobField("U4", "RefStr"), "U4");
  EXPECT_EQ(JobField("R8", "RefStr"), "<missing>");

  // "/CSV" on the same files, as a batch run beside this copy: no job is
  // opened, no bill written, and the run says why.
  const QString base = QDir(session.Home()).absolutePath();
  const QString layerJob = boms + "layer.qzv";
  ASSERT_TRUE(QFile::copy(layer, layerJob));
  QFile::remove(InstanceLockPath(base));
  for (const QString &file : {newer, layerJob}) {
    SCOPED_TRACE(file.toStdString());
    const TBatchRun run = RunProgram(base, {file, "/CSV"});
    EXPECT_EQ(run.ExitCode, 1) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains(file == newer ? "Tarnwick Update Required."
                                                  : "is a Gerber Layer, No Job File"))
        << run.Errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(boms + QFileInfo(file).completeBaseName() + ".csv"));
  }
}

} // namespace
