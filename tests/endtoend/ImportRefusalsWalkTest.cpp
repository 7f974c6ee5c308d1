// A new user on the installed layout works with files from other tools: a
// netlist with a two-dot name opened as a job, a comma-separated bill read
// through the installed parts-list plug-in, and a later netlist typed into
// the compare window and merged into the placed job; hand-made parts lists
// through File > Import > Parts List, each line judged on its own.
// Everything through the menus and the windows.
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

#include <QFile>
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
  ASSERT_TRUE(OpenNetlist(session, netlist,
                          "*PADS-PCB*\r\n*PART*\r\nR12 10K@0805\r\nC1 100NF@0603\r\n*END*\r\n"));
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

// Hand-made parts lists through File > Import > Parts List of the installed
// program: each line in the fixed columns is read, every other line is
// refused and logged by its number, a marked UTF-16 or UTF-8 file is read
// or refused whole saying why, and a file of which no line was read changes
// no part and asks nothing.
TEST(ImportRefusalsWalk, HandMadePartsListsAreJudgedLineByLine) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString boms = HomePath(THomeFile::BOMsDir);
  const QString netlist = boms + "board.net";
  ASSERT_TRUE(OpenNetlist(session, netlist,
                          "*PADS-PCB*\r\n*PART*\r\nR1 1K@0805\r\nC1 1UF@0603\r\n"
                          "U1 LM358@SO8\r\n*END*\r\n"));
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 3);

  const auto utf16 = [](const QString &text, bool mark) {
    QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QChar c : text) {
      bytes.append(char(c.unicode() & 0xFF));
      bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
  };
  const QString r1 = "R1         10K              0805\r\n";
  const QString c1 = "C1         100n             0603\r\n";
  const QString noLine =
      "No Part Read: no line of the file is in the fixed-column layout. Review Log File.";
  const QString warnings = "Warnings or Errors Detected. Review Log File.";
  const QString deleteU1 = "No data for 1 Parts.  Delete all 1 Parts?";
  const QString notRead = "Plug-in Read Error, Input Stopped: File Not Read, ";
  const QString file = boms + "list.txt";
  const struct {
    const char *What;
    QByteArray Bytes;
    QStringList Told; // "%1" stands for the file
    QString R1, C1;   // values afterwards
    QStringList Logged;
  } rows[] = {
      {"tab-separated", "R1\t10K\t0805\r\nC1\t100n\t0603\r\n", {noLine}, "1K", "1UF",
       {"Line 1 Refused, Tab-Separated, Not in the Fixed-Column Layout: R1 10K 0805",
        "Line 2 Refused, Tab-Separated, Not in the Fixed-Column Layout: C1 100n 0603"}},
      {"UTF-16 with its mark", utf16(r1 + c1, true), {deleteU1}, "10K", "100n", {}},
      {"title with commas", ("PARTS LIST, MAIN BOARD, TOP SIDE\r\n" + r1 + c1).toUtf8(),
       {warnings, deleteU1}, "10K", "100n",
       {"Line 1 Refused, Not in the Fixed-Column Layout: PARTS LIST, MAIN BOARD, TOP SIDE"}},
      {"footer with commas", (r1 + c1 + "END OF LIST, CHECKED, APPROVED\r\n").toUtf8(),
       {warnings, deleteU1}, "10K", "100n",
       {"Line 3 Refused, Not in the Fixed-Column Layout: END OF LIST, CHECKED, APPROVED"}},
      {"comma header", ("Designator,Value,Footprint\r\nR1,22K,0805\r\n" + r1 + c1).toUtf8(),
       {warnings, deleteU1}, "10K", "100n",
       {"Line 1 Refused, Not in the Fixed-Column Layout: Designator,Value,Footprint",
        "Line 2 Refused, Not in the Fixed-Column Layout: R1,22K,0805"}},
      {"good lines, UTF-8 with its mark",
       "\xEF\xBB\xBFR1         10K              0805\r\nC1         4.7\xC2\xB5"
       "F            0603\r\n",
       {deleteU1}, "10K", "4.7\u00B5F", {}},
      {"title and underline only", "PARTS LIST\r\n----------\r\n", {noLine}, "1K", "1UF",
       {"Line 1 Refused, Not in the Fixed-Column Layout: PARTS LIST",
        "Line 2 Refused, No Reference Designator in Columns 1-11: ----------"}},
      {"UTF-16 cut short", utf16(r1 + c1, true).chopped(1),
       {notRead + "UTF-16 Text Cut Short (an Odd Number of Bytes): %1"}, "1K", "1UF", {}},
      {"UTF-16 without its mark", utf16(r1 + c1, false),
       {notRead + "Holds Bytes of Zero: No Text, or UTF-16 without its Byte-Order Mark: %1"},
       "1K", "1UF", {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.What);
    for (const auto &[ref, value] : {std::pair{"R1", "1K"}, std::pair{"C1", "1UF"}}) {
      ASSERT_TRUE(LocateRefStr(ref));
      TDataTable &bom = *TW_Data->BOMTable;
      bom.Edit();
      bom.FieldByName("SCH_Value").SetAsString(value);
      bom.FieldByName("BOM_Value").SetAsString(value);
      bom.Post();
    }
    TestSupport::WriteAll(file, row.Bytes);
    messages.Clear();
    if (row.Told.contains(deleteU1))
      messages.QueueAnswer(mrNo);
    const qsizetype opened = session.Opened.size();
    session.FileAnswers << file;
    MenuItem("PartsList1")->trigger();
    QStringList told;
    for (const QString &text : row.Told)
      told << QString(text).replace("%1", file);
    EXPECT_EQ(messages.Texts(), told);
    EXPECT_EQ(JobField("R1", "SCH_Value"), row.R1);
    EXPECT_EQ(JobField("C1", "SCH_Value"), row.C1);
    EXPECT_EQ(JobField("U1", "RefStr"), "U1");
    EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 3);
    // The log opens whenever a line was read or refused.
    if (!row.Told.first().startsWith(notRead)) {
      ASSERT_EQ(session.Opened.size(), opened + 1);
      QFile log(session.Opened.last());
      ASSERT_TRUE(log.open(QIODevice::ReadOnly));
      const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n");
      for (const QString &logged : row.Logged)
        EXPECT_TRUE(lines.contains(logged)) << logged.toStdString();
      if (row.Logged.isEmpty()) {
        EXPECT_TRUE(lines.contains("No Input File Warnings"));
      }
    } else {
      EXPECT_EQ(session.Opened.size(), opened);
    }
  }
}

} // namespace
