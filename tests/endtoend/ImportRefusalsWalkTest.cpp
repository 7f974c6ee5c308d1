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

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Rows of the table leave the fields after their last one at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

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
  // Not saved yet: no file of that name to list among the recent jobs.
  EXPECT_FALSE(MainForm->RecentFiles().contains(boms + "x.fpc.QZV"));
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
// program: each line in the fixed columns is read whatever its line ends,
// every other line is refused and logged by its number, a marked UTF-16 or
// UTF-8 file is read or refused whole saying why, and a file of which no
// line was read, or that is mostly refused or repeated lines, changes no
// part and asks nothing.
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
  const auto refusedWhole = [](int bad, int lines) {
    return QString("No Part Read: Most Lines of the File were Refused or Repeated (%1 of %2), the "
                   "File is No Parts List: No Part was Added, Changed or Deleted. Review Log File.")
        .arg(bad)
        .arg(lines);
  };
  const QString r1Only = "Designator Only, No Value or Package";
  // Blank lines bring a UTF-16 list over 16 MB; no line comes near 8 MB.
  const QString padding = QString(4'500'000, u' ') + "\r\n" + QString(4'500'000, u' ') + "\r\n";
  const QByteArray ipc356 =
      TestSupport::ReadAll(TestSupport::DataPath("plugin/ipc356_netlist.ipc"));
  ASSERT_FALSE(ipc356.isEmpty());
  const QString notRead = "Plug-in Read Error, Input Stopped: File Not Read, ";
  const QString file = boms + "list.txt";
  const struct {
    const char *What;
    QByteArray Bytes;
    QStringList Told; // "%1" stands for the file
    QString R1, C1;   // values afterwards
    QStringList Logged; // in this order
    int Parts = 3;      // the job's parts afterwards
    QString NewPart;    // a part the list added, with its value
    QString NewValue;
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
      // Old Macintosh line ends: every line is read, none runs on into the next.
      {"CR line ends", QString(r1 + c1).replace("\r\n", "\r").toUtf8(), {deleteU1}, "10K", "100n",
       {}},
      {"UTF-16 over 16 MB", utf16(r1 + c1 + padding, true), {deleteU1}, "10K", "100n", {}},
      // An IPC-356 netlist: its net names are no designators; nothing is read.
      {"IPC-356 netlist", ipc356, {noLine}, "1K", "1UF",
       {"Line 1 Refused, Not in the Fixed-Column Layout: C  IPC-D-356A NETLIST OF A SMALL TEST "
        "BOARD",
        "Line 4 Refused, No Reference Designator in Columns 1-11: 317GND              VIA   -     "
        "D0150PA00X+012345Y+023456X0300Y0000R000S3",
        "Line 13 Refused, No Reference Designator in Columns 1-11: 999"}},
      // A designator alone changes no part; a one-word footer is no part.
      {"designator alone and a footer word",
       ("R1\r\n" + c1 + "U1         LM324            SO8\r\nREV2\r\n").toUtf8(),
       {warnings, deleteU1}, "1K", "100n",
       {"Line 1 Refused, " + r1Only + ": R1", "Line 4 Refused, " + r1Only + ": REV2"}},
      // A list that names one part again and again is no parts list.
      {"mostly repeated designators", (r1 + r1 + r1 + r1 + c1).toUtf8(), {refusedWhole(3, 5)},
       "1K", "1UF",
       {"Above Line Contains a Repeated Ref Des: R1", "Above Line Contains a Repeated Ref Des: R1",
        "Above Line Contains a Repeated Ref Des: R1",
        "Most Lines of the File were Refused or Repeated (3 of 5), the File is No Parts List: "
        "No Part was Added, Changed or Deleted."}},
      // Last, as it adds a part: a designator filling columns 1-11.
      {"designator filling columns 1-11",
       ("R1234567890100nF            0603\r\n" + r1 + c1).toUtf8(), {deleteU1}, "10K", "100n", {},
       4, "R1234567890", "100nF"},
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
    EXPECT_EQ(TW_Data->BOMTable->RecordCount(), row.Parts);
    if (!row.NewPart.isEmpty()) {
      EXPECT_EQ(JobField(row.NewPart, "SCH_Value"), row.NewValue);
    }
    // The log opens whenever a line was read or refused.
    if (!row.Told.first().startsWith(notRead)) {
      ASSERT_EQ(session.Opened.size(), opened + 1);
      QFile log(session.Opened.last());
      ASSERT_TRUE(log.open(QIODevice::ReadOnly));
      const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n");
      qsizetype at = 0;
      for (const QString &logged : row.Logged) {
        const qsizetype found = lines.indexOf(logged, at);
        EXPECT_GE(found, 0) << logged.toStdString();
        at = found < 0 ? at : found + 1;
      }
      if (row.Logged.isEmpty()) {
        EXPECT_TRUE(lines.contains("No Input File Warnings"));
      }
    } else {
      EXPECT_EQ(session.Opened.size(), opened);
    }
  }
}

// Real netlists chosen as a parts list through File > Import > Parts List:
// the file is refused (line by line, or whole when most of it is refused or
// repeated), no part of the job is added or changed, and nothing is offered
// for deletion.
TEST(ImportRefusalsWalk, RealNetlistsChosenAsAPartsListChangeNothing) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString boms = HomePath(THomeFile::BOMsDir);
  ASSERT_TRUE(OpenNetlist(session, boms + "board.net",
                          "*PADS-PCB*\r\n*PART*\r\nR1 1K@0805\r\nC1 1UF@0603\r\n"
                          "U1 LM358@SO8\r\n*END*\r\n"));
  const QDir folder(TestSupport::SharedTestData("pads-netlist"));
  const QStringList files = folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  int netlists = 0;
  for (const QString &name : files) {
    if (name.endsWith(".md"))
      continue;
    SCOPED_TRACE(name.toStdString());
    ++netlists;
    // The log goes beside the list: a copy in the job's folder.
    const QString file = boms + name;
    TestSupport::WriteAll(file, TestSupport::ReadAll(folder.filePath(name)));
    messages.Clear();
    session.FileAnswers << file;
    MenuItem("PartsList1")->trigger();
    ASSERT_FALSE(messages.Texts().isEmpty());
    EXPECT_TRUE(messages.Texts().first().startsWith("No Part Read: "))
        << messages.Texts().first().toStdString();
    EXPECT_EQ(messages.Texts().size(), 1) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(JobField("R1", "SCH_Value"), "1K@0805");
    EXPECT_EQ(JobField("C1", "SCH_Value"), "1UF@0603");
    EXPECT_EQ(JobField("U1", "SCH_Value"), "LM358@SO8");
    EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 3);
  }
  EXPECT_GT(netlists, 0);
}

} // namespace
