// A user's own parts-list plug-in fails on the installed layout: one that
// writes through a null pointer in GetStr, one that never answers, and one
// that lacks GetStr. The program keeps running with the unsaved job as it
// was, names the plug-in and how it failed, and reads on with a sound
// plug-in afterwards. Everything through File > Import > Parts List.
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "Messages.h"
#include "PluginProcess.h"
#include "Sanitizers.h"
#include "TestSupport.h"
#include "TW_Data.h"
#include "WalkSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

// Puts a test plug-in built beside the program into IntfTools/.
bool InstallTestPlugin(const QString &file) {
  const QString target = HomePath(THomeFile::IntfToolsDir) + file;
  QFile::remove(target);
  return QFile::copy(QStringLiteral(TARNWICK_BUILD_DIR "/TestPlugins/") + file, target);
}

TEST(PluginFaultWalk, ACrashingOrHangingPluginLeavesTheProgramAndTheJob) {
  TMessageRecorder messages;
  TWalkSession session;
  // An unsaved job from a netlist.
  ASSERT_NO_FATAL_FAILURE(StartWithNetlist(
      session, "board.net", "*PADS-PCB*\r\n*PART*\r\nR1 10K@0805\r\nC1 100NF@0603\r\n*END*\r\n"));
  const QString boms = HomePath(THomeFile::BOMsDir);
  ASSERT_EQ(JobField("R1", "SCH_Value"), "10K");
  JobModified = true;
  ASSERT_TRUE(InstallTestPlugin("IPL_Test.so"));
  ASSERT_TRUE(InstallTestPlugin("IPL_NoGetStr.so"));
  IPL_FileName = QStringLiteral("IPL_Test");
  SetPluginAnswerTimeoutMs(3000);
  const TestSupport::TCrashesReachTheSystem crashes;

  const struct {
    const char *What;
    QByteArray Lines;
    QString Told;
  } faults[] = {
      {"a null write", "R1 22K\r\nC1 1UF\r\n#CRASH\r\n",
       "The plug-in IPL_Test.so crashed (Segmentation fault) in GetStr."},
      {"no answer", "R1 22K\r\n#HANG\r\n",
       "The plug-in IPL_Test.so did not answer GetStr within 3 seconds and was stopped."},
  };
  for (const auto &f : faults) {
    SCOPED_TRACE(f.What);
    const QString bill = boms + "bill.txt";
    TestSupport::WriteAll(bill, f.Lines);
    messages.Clear();
    session.FileAnswers << bill;
    MenuItem("PartsList1")->trigger();
    EXPECT_EQ(messages.Texts(),
              QStringList{f.Told + " Nothing of the File was Taken: No Part was Added, Changed "
                                   "or Deleted."});
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 2);
    EXPECT_EQ(JobField("R1", "SCH_Value"), "10K");
    EXPECT_EQ(JobField("C1", "SCH_Value"), "100NF");
    EXPECT_TRUE(JobModified);
  }
  SetPluginAnswerTimeoutMs(0);

  // A plug-in without GetStr: the function is named, and no file is said
  // to be empty that was never read.
  IPL_FileName = QStringLiteral("IPL_NoGetStr");
  const QString list = boms + "list.txt";
  TestSupport::WriteAll(list, "R1 47K\r\n");
  messages.Clear();
  session.FileAnswers << list;
  MenuItem("PartsList1")->trigger();
  EXPECT_EQ(messages.Texts(),
            QStringList{"Wrong plug-in - function not found: GetStr in IPL_NoGetStr"});
  EXPECT_EQ(JobField("R1", "SCH_Value"), "10K");

  // The sound plug-in reads on in the same run.
  IPL_FileName = QStringLiteral("IPL_Test");
  messages.Clear();
  session.FileAnswers << list;
  MenuItem("PartsList1")->trigger();
  EXPECT_EQ(JobField("R1", "SCH_Value"), "47K");
}

} // namespace
