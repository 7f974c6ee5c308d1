// A new user on the installed layout works with files from other tools: a
// netlist with a two-dot name opened as a job, a comma-separated bill read
// through the installed parts-list plug-in, and a later netlist typed into
// the compare window and merged into the placed job. Everything through the
// menus and the windows.
#include "Compare.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "Messages.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

TEST(ImportRefusalsWalk, CommaBillsAddNothingAndANetlistMergeKeepsPlacements) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString boms = HomePath(THomeFile::BOMsDir);

  // File > Open PADs Netlist: the job is the netlist's name with ".QZV".
  const QString netlist = boms + "x.fpc.net";
  TestSupport::WriteAll(netlist, "*PADS-PCB*\r\n*PART*\r\nR12 10K@0805\r\nC1 100NF@0603\r\n*END*\r\n");
  session.FileAnswers << netlist;
  MenuItem("LoadSch1")->trigger();
  ASSERT_NE(JobField("R12", "PCBDecal"), "<missing>");
  EXPECT_EQ(JobFileName, boms + "x.fpc.QZV");
  EXPECT_TRUE(MainForm->windowTitle().endsWith(boms + "x.fpc.QZV"))
      << MainForm->windowTitle().toStdString();
  EXPECT_EQ(MainForm->RecentFiles().value(0), boms + "x.fpc.QZV");
  // The back-annotation export suggests the netlist's name with "upd".
  session.FileAnswers << QString();
  MenuItem("OrCadUPD1")->trigger();
  ASSERT_FALSE(session.FileChoices.empty());
  EXPECT_EQ(session.FileChoices.back().FileName, "x.fpc.upd");

  // File > Import > Parts List of a comma-separated bill: nothing is taken.
  const QString bill = boms + "bill.csv";
  TestSupport::WriteAll(bill, "2450AT18D01,1,ANT1,Johanson,2.45GHz chip antenna\r\n"
                              "OPA356ADBVR,2,U1 U2,Texas Instruments,Op amp\r\n");
  messages.Clear();
  session.FileAnswers << bill;
  MenuItem("PartsList1")->trigger();
  EXPECT_EQ(messages.Texts(), QStringList{"No Part Read: no line of the file is in the "
                                          "fixed-column layout. Review Log File."});
  EXPECT_EQ(JobField("ANT1", "RefStr"), "<missing>");
  EXPECT_EQ(JobField("2450AT18D01", "RefStr"), "<missing>");
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 2);
  EXPECT_EQ(JobField("R12", "SCH_Value"), "10K@0805");

  // R12 is placed on the bottom (as the assembly view leaves it).
  ASSERT_TRUE(LocateRefStr("R12"));
  TDataTable &bom = *TW_Data->BOMTable;
  bom.Edit();
  bom.FieldByName("XLocation").SetAsInteger(1250);
  bom.FieldByName("YLocation").SetAsInteger(-300);
  bom.FieldByName("Rotation").SetAsInteger(90);
  bom.FieldByName("Side").SetAsString("B");
  bom.FieldByName("Placed").SetAsString("P");
  bom.Post();

  // A later netlist, its name typed into the compare window, merged.
  const QString rev2 = boms + "rev2.net";
  TestSupport::WriteAll(rev2, "*PADS-PCB*\r\n*PART*\r\nR12 22K@0805\r\nC1 100NF@0603\r\n*END*\r\n");
  bool compared = false;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(CompareForm && CompareForm->isVisible());
    if (!CompareForm)
      return;
    EXPECT_TRUE(QTest::qWaitForWindowActive(CompareForm));
    // Merge left checked from an earlier input, then a new name typed.
    QTest::mouseClick(CompareForm->Merge, Qt::LeftButton);
    QTest::mouseClick(CompareForm->CompareNowFile, Qt::LeftButton);
    QTest::keyClicks(CompareForm->CompareNowFile, rev2);
    QTest::keyClick(CompareForm->CompareNowFile, Qt::Key_Tab);
    EXPECT_TRUE(CompareForm->ReadASCBtn->isChecked());
    EXPECT_TRUE(CompareForm->IgnoreXYRS->isChecked());
    EXPECT_FALSE(CompareForm->Merge->isChecked());
    // The user unchecks Ignore XYRS, checks Merge and compares.
    QTest::mouseClick(CompareForm->IgnoreXYRS, Qt::LeftButton);
    QTest::mouseClick(CompareForm->Merge, Qt::LeftButton);
    EXPECT_TRUE(CompareForm->Merge->isChecked());
    QTest::mouseClick(CompareForm->CompareButton, Qt::LeftButton);
    compared = true;
    CompareForm->accept();
  });
  messages.Clear();
  MenuItem("Compare1")->trigger();
  ASSERT_TRUE(compared);
  EXPECT_EQ(JobField("R12", "SCH_Value"), "22K@0805");
  EXPECT_EQ(JobField("R12", "XLocation"), "1250");
  EXPECT_EQ(JobField("R12", "YLocation"), "-300");
  EXPECT_EQ(JobField("R12", "Rotation"), "90");
  EXPECT_EQ(JobField("R12", "Side"), "B");
  EXPECT_EQ(JobField("R12", "Placed"), "P");
  EXPECT_TRUE(JobModified);
}

} // namespace
