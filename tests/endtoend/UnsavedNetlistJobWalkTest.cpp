// A job started from a netlist, a part number typed into the editor by
// hand, then File > Open PADs Netlist again, on the installed program: the
// save question answered Yes with the save dialog cancelled, Yes with a
// save that fails, and Enter. Each time the edit stays, the other netlist
// is not read, and no file is written.
#include "GlobalData.h"
#include "HomeFiles.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "Messages.h"
#include "QuestionGestures.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>

#include <gtest/gtest.h>
#include <map>

namespace {

using namespace WalkSupport;

// Every file below the folder, with its bytes.
std::map<QString, QByteArray> FilesBelow(const QString &folder) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    files[f] = TestSupport::ReadAll(f);
  }
  return files;
}

// The part number of a part as the job holds it ("" when there is none).
QString PartNumberOf(const QString &ref) {
  TDataTable &t = *TW_Data->BOMTable;
  return t.Locate(QStringLiteral("RefStr"), {ref})
             ? t.FieldByName(QStringLiteral("PartNum")).AsString()
             : QString();
}

TEST(UnsavedNetlistJobWalk, AnEditSurvivesACancelledOrFailedSaveBeforeAnotherNetlist) {
  TMessageRecorder messages;
  TWalkSession session(TWalkSession::TOptions{.RunStartTimers = true}); // the reminder first
  ASSERT_NO_FATAL_FAILURE(
      StartWithNetlist(session, "board.net",
                       "*PADS-PCB*\r\n*PART*\r\nU1 74HC00@SO14\r\nR1 10K@0805\r\n*END*\r\n"));
  const QString boms = HomePath(THomeFile::BOMsDir);
  const QString other = boms + "other.net";
  TestSupport::WriteAll(other, "*PADS-PCB*\r\n*PART*\r\nQ9 BC547@SOT23\r\n*END*\r\n");
  ASSERT_FALSE(PartNumberOf("U1").isEmpty());

  // The part number typed by hand into the editor and taken with UpDate.
  MainForm->MainTree->expandAll();
  ClickPart("U1");
  UserInput::Type(MainForm->LineItemEditBox->Kelt_PNum, "HAND-1");
  QTest::mouseClick(MainForm->LineItemEditBox->UpDateButton, Qt::LeftButton);
  ASSERT_EQ(PartNumberOf("U1"), "HAND-1");
  ASSERT_TRUE(JobModified);
  const QString jobName = JobFileName;

  const struct {
    const char *Name;
    bool Yes;           // else Enter on the question
    QString SaveDialog; // the save dialog's answer ("" cancels it)
  } tries[] = {
      {"Yes, Esc in the save dialog", true, QString()},
      {"Yes, a save into a folder that is not there", true, boms + "gone/board.qzv"},
      {"Enter", false, QString()},
  };
  for (const auto &t : tries) {
    SCOPED_TRACE(t.Name);
    const auto before = FilesBelow(boms);
    messages.Clear();
    session.JobAnswers.clear();
    session.FileAnswers.clear();
    if (t.Yes) {
      messages.QueueAnswer(mrYes);
      session.JobAnswers << t.SaveDialog;
    } else {
      messages.SetAnswerer(QuestionGestures::Answering(QuestionGestures::TGesture::Enter));
    }
    session.FileAnswers << other; // another netlist, were it asked for
    ASSERT_TRUE(Trigger("LoadSch1"));
    messages.SetAnswerer(nullptr);
    EXPECT_EQ(messages.Texts().value(0), "BOM has changed. Do you want to SAVE?");
    EXPECT_EQ(PartNumberOf("U1"), "HAND-1");
    EXPECT_TRUE(PartNumberOf("Q9").isEmpty());
    EXPECT_TRUE(JobModified);
    EXPECT_EQ(JobFileName, jobName);
    EXPECT_EQ(session.FileAnswers, QStringList{other}) << "the netlist chooser was shown";
    EXPECT_EQ(FilesBelow(boms), before) << "a file was written";
  }
  messages.QueueAnswer(mrNo); // closing: the job is given up
  MainForm->close();
}

} // namespace
