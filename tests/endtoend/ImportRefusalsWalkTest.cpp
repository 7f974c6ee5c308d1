// A new user on the installed layout works with files from other tools: a
// netlist with a two-dot name opened as a job, a comma-separated bill read
// through the installed parts-list plug-in, and a later netlist typed into
// the compare window and merged into the placed job; hand-made parts lists
// through File > Import > Parts List, each line judged on its own.
// Everything through the menus and the windows.
#include "Compare.h"
#include "FileKind.h"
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
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Rows of the table leave the fields after their last one at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace WalkSupport;

// A netlist of three parts, the job the parts lists are read into.
const QByteArray ThreePartNetlist =
    "*PADS-PCB*\r\n*PART*\r\nR1 1K@0805\r\nC1 1UF@0603\r\nU1 LM358@SO8\r\n*END*\r\n";

TEST(ImportRefusalsWalk, CommaBillsAddNothingAndANetlistMergeKeepsPlacements) {
  TMessageRecorder messages;
  TWalkSession session;
  // File > Open PADs Netlist: the job is the netlist's name with ".QZV".
  ASSERT_NO_FATAL_FAILURE(StartWithNetlist(
      session, "x.fpc.net", "*PADS-PCB*\r\n*PART*\r\nR12 10K@0805\r\nC1 100NF@0603\r\n*END*\r\n"));
  const QString boms = HomePath(THomeFile::BOMsDir);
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
  ASSERT_FALSE(session.Opened.isEmpty());
  EXPECT_EQ(messages.Texts(),
            QStringList{"No Part Read from " + bill +
                        ": no line of the file is in the fixed-column layout. Review Log File: " +
                        session.Opened.last()});
  EXPECT_EQ(JobField("ANT1", "RefStr"), "<missing>");
  EXPECT_EQ(JobField("2450AT18D01", "RefStr"), "<missing>");
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 2);
  EXPECT_EQ(JobField("R12", "SCH_Value"), "10K");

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
    UserInput::KeyIn(CompareForm->CompareNowFile, Qt::Key_Tab);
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
  EXPECT_EQ(JobField("R12", "SCH_Value"), "22K");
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
  ASSERT_NO_FATAL_FAILURE(StartWithNetlist(session, "board.net", ThreePartNetlist));
  const QString boms = HomePath(THomeFile::BOMsDir);
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 3);

  const auto utf16 = [](const QString &text, bool mark, bool bigEndian = false) {
    QByteArray bytes = !mark ? QByteArray() : QByteArray(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
      const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
      bytes.append(bigEndian ? high : low);
      bytes.append(bigEndian ? low : high);
    }
    return bytes;
  };
  // Bytes of no text: every value, zero included.
  QByteArray noise;
  for (int i = 0; i < 512; ++i)
    noise.append(char((i * 37 + 11) & 0xFF));
  const QString r1 = "R1         10K              0805\r\n";
  const QString c1 = "C1         100n             0603\r\n";
  // "%1" stands for the file, "%2" for the log the command opened.
  const QString noLine = "No Part Read from %1: no line of the file is in the fixed-column "
                         "layout. Review Log File: %2";
  const QString warnings = "Warnings or Errors Detected. Review Log File.";
  const QString deleteU1 = "No data for 1 Parts.  Delete all 1 Parts?";
  const auto refusedWhole = [](int bad, int lines) {
    return QString("No Part Read from %1: Most Lines of the File were Refused or Repeated (") +
           QString::number(bad) + " of " + QString::number(lines) +
           "), the File is No Parts List: No Part was Added, Changed or Deleted. Review Log File: "
           "%2";
  };
  const QString r1Only = "Designator Only, No Value or Package";
  // Blank lines bring a UTF-16 list over 16 MB; no line comes near 8 MB.
  const QString padding = QString(4'500'000, u' ') + "\r\n" + QString(4'500'000, u' ') + "\r\n";
  const QByteArray ipc356 =
      TestSupport::ReadAll(TestSupport::DataPath("plugin/ipc356_netlist.ipc"));
  ASSERT_FALSE(ipc356.isEmpty());
  const QString notRead = "Plug-in Read Error, Input Stopped: File Not Read, ";
  // A file of another format is refused before the plug-in is bound.
  const QString noText = ForeignFileText("%1", TFileKind::Binary, "Parts List");
  const QString file = boms + "list.txt";
  const struct {
    const char *What;
    QByteArray Bytes;
    QStringList Told; // "%1" stands for the file, "%2" for the log
    QString R1, C1;   // values afterwards
    QStringList Logged; // in this order
    int Parts = 3;      // the job's parts afterwards
    QString NewPart;    // a part the list added, with its value
    QString NewValue;
  } rows[] = {
      {"tab-separated", "R1\t10K\t0805\r\nC1\t100n\t0603\r\n", {noLine}, "1K", "1UF",
       {"Line 1 Refused (R1), Tab-Separated, Not in the Fixed-Column Layout: R1 10K 0805",
        "Line 2 Refused (C1), Tab-Separated, Not in the Fixed-Column Layout: C1 100n 0603",
        "No Line of the File was Read: No Part is Taken as Missing, None is Deleted."}},
      {"UTF-16 with its mark", utf16(r1 + c1, true), {deleteU1}, "10K", "100n", {}},
      {"UTF-16 big-endian with its mark", utf16(r1 + c1, true, true), {deleteU1}, "10K", "100n",
       {}},
      {"LF line ends", QString(r1 + c1).replace("\r\n", "\n").toUtf8(), {deleteU1}, "10K", "100n",
       {}},
      {"Windows-1252", "R1         10K              0805\r\nC1         4.7\xB5"
                       "F            0603\r\n",
       {deleteU1}, "10K", "4.7\u00B5F", {}},
      // Cut in half within C1's line: R1 is read, C1 is named by what is left.
      {"file cut in half", (r1 + c1).left(r1.size() + 6).toUtf8(), {warnings, deleteU1}, "10K",
       "1UF", {"Line 2 Refused (C1), " + r1Only + ": C1", "1 Parts did not receive data"}},
      {"empty file", "", {"Input File was Empty: %1  Log File: %2"}, "1K", "1UF", {}},
      {"PNG image", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20), {noText}, "1K",
       "1UF", {}},
      {"random bytes", noise, {noText}, "1K", "1UF", {}},
      {"title with commas", ("PARTS LIST, MAIN BOARD, TOP SIDE\r\n" + r1 + c1).toUtf8(),
       {warnings, deleteU1}, "10K", "100n",
       {"Line 1 Refused, Not in the Fixed-Column Layout: PARTS LIST, MAIN BOARD, TOP SIDE"}},
      {"footer with commas", (r1 + c1 + "END OF LIST, CHECKED, APPROVED\r\n").toUtf8(),
       {warnings, deleteU1}, "10K", "100n",
       {"Line 3 Refused, Not in the Fixed-Column Layout: END OF LIST, CHECKED, APPROVED"}},
      {"comma header", ("Designator,Value,Footprint\r\nR1,22K,0805\r\n" + r1 + c1).toUtf8(),
       {warnings, deleteU1}, "10K", "100n",
       {"Line 1 Refused, Not in the Fixed-Column Layout: Designator,Value,Footprint",
        "Line 2 Refused (R1), Not in the Fixed-Column Layout: R1,22K,0805"}},
      {"good lines, UTF-8 with its mark",
       "\xEF\xBB\xBFR1         10K              0805\r\nC1         4.7\xC2\xB5"
       "F            0603\r\n",
       {deleteU1}, "10K", "4.7\u00B5F", {}},
      {"title and underline only", "PARTS LIST\r\n----------\r\n", {noLine}, "1K", "1UF",
       {"Line 1 Refused, Not in the Fixed-Column Layout: PARTS LIST",
        "Line 2 Refused, No Reference Designator in Columns 1-11 (No Number): ----------"}},
      {"UTF-16 cut short", utf16(r1 + c1, true).chopped(1),
       {notRead + "UTF-16 Text Cut Short (an Odd Number of Bytes): %1"}, "1K", "1UF", {}},
      {"UTF-16 without its mark", utf16(r1 + c1, false), {noText}, "1K", "1UF", {}},
      // Old Macintosh line ends: every line is read, none runs on into the next.
      {"CR line ends", QString(r1 + c1).replace("\r\n", "\r").toUtf8(), {deleteU1}, "10K", "100n",
       {}},
      {"UTF-16 over 16 MB", utf16(r1 + c1 + padding, true), {deleteU1}, "10K", "100n", {}},
      // An IPC-356 netlist is refused whole, by what it is.
      {"IPC-356 netlist", ipc356, {ForeignFileText("%1", TFileKind::Ipc356, "Parts List")}, "1K",
       "1UF", {}},
      // A designator alone changes no part, nor is its part missing from the
      // list; a one-word footer is no part.
      {"designator alone and a footer word",
       ("R1\r\n" + c1 + "U1         LM324            SO8\r\nREV2\r\n").toUtf8(),
       {warnings}, "1K", "100n",
       {"Line 1 Refused (R1), " + r1Only + ": R1", "Line 4 Refused (REV2), " + r1Only + ": REV2",
        "All Part received data.", "1 Parts Named Only on Lines Not Read (see above), Kept:"}},
      // A list that names one part again and again is no parts list.
      {"mostly repeated designators", (r1 + r1 + r1 + r1 + c1).toUtf8(), {refusedWhole(3, 5)},
       "1K", "1UF",
       {"Above Line Contains a Repeated Ref Des: R1", "Above Line Contains a Repeated Ref Des: R1",
        "Above Line Contains a Repeated Ref Des: R1",
        "Most Lines of the File were Refused or Repeated (3 of 5), the File is No Parts List: "
        "No Part was Added, Changed or Deleted."}},
      // A designator running on into the value's columns cannot be cut
      // safely: the line is refused by name, and changes no other part.
      {"designator running into the value columns",
       ("R1234567890100nF            0603\r\n" + r1 + c1).toUtf8(), {warnings, deleteU1}, "10K",
       "100n",
       {"Line 1 Refused (R1234567890100NF), Designator Runs into the Value Column, Not in the "
        "Fixed-Column Layout: R1234567890100nF            0603"}},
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
    // The log the command opened, else the one it wrote last.
    const QStringList logs =
        QDir(boms).entryList({"IPL_Log_*.txt"}, QDir::Files, QDir::Name);
    const QString log = session.Opened.size() > opened ? session.Opened.last()
                        : logs.isEmpty()                ? QString()
                                                        : boms + logs.last();
    QStringList told;
    for (const QString &text : row.Told)
      told << QString(text).replace("%1", file).replace("%2", log);
    EXPECT_EQ(messages.Texts(), told);
    EXPECT_EQ(JobField("R1", "SCH_Value"), row.R1);
    EXPECT_EQ(JobField("C1", "SCH_Value"), row.C1);
    EXPECT_EQ(JobField("U1", "RefStr"), "U1");
    EXPECT_EQ(TW_Data->BOMTable->RecordCount(), row.Parts);
    if (!row.NewPart.isEmpty()) {
      EXPECT_EQ(JobField(row.NewPart, "SCH_Value"), row.NewValue);
    }
    // The log opens whenever a line was read or refused.
    if (!row.Told.first().startsWith(notRead) && !row.Told.first().startsWith("Input File was Empty") &&
        !row.Told.first().startsWith("%1 is ")) {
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

// A line of the fixed-column layout: designator 1-11, value 12-28, package 29.
QString FixedColumns(const QString &refDes, const QString &value, const QString &package) {
  return refDes.leftJustified(11, u' ') + value.leftJustified(17, u' ') + package + "\r\n";
}

// The parts of a 9-up panel: each board's parts with "_<copy>" after their
// designators (R0_1 ... C15_9, gates U1A_5 and U1B_5), and the panel's own
// marks. Each part: designator, value, decal.
QList<QStringList> PanelParts() {
  QList<QStringList> parts;
  for (int copy = 1; copy <= 9; ++copy) {
    const QString n = "_" + QString::number(copy);
    for (int r = 0; r <= 14; ++r)
      parts << QStringList{"R" + QString::number(r) + n, r == 0 ? "0R" : "10K", "R0402"};
    for (int c = 1; c <= 15; ++c)
      parts << QStringList{"C" + QString::number(c) + n, "15pF", "C0402"};
    for (const char *gate : {"U1A", "U1B"})
      parts << QStringList{gate + n, "LM358", "SO8"};
    for (int d = 1; d <= 5; ++d)
      parts << QStringList{"D" + QString::number(d) + n, "BAT54", "SOT23"};
    for (int t = 1; t <= 4; ++t)
      parts << QStringList{"TP" + QString::number(t) + n, "TP", "TP1MM"};
  }
  for (const char *mark : {"FID1", "FID2", "_18"})
    parts << QStringList{mark, "MARK", "FID1MM"};
  return parts;
}

// Compares the open job with a file typed into the compare window (merged
// when asked) and gives back the error and warning lists.
std::pair<QStringList, QStringList> CompareWith(const QString &file, bool merge = false) {
  QStringList errors, warnings;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(CompareForm && CompareForm->isVisible());
    if (!CompareForm)
      return;
    EXPECT_TRUE(QTest::qWaitForWindowActive(CompareForm));
    QTest::mouseClick(CompareForm->CompareNowFile, Qt::LeftButton);
    QTest::keyClicks(CompareForm->CompareNowFile, file);
    UserInput::KeyIn(CompareForm->CompareNowFile, Qt::Key_Tab);
    EXPECT_TRUE(CompareForm->ReadIPLBtn->isChecked());
    if (merge)
      QTest::mouseClick(CompareForm->Merge, Qt::LeftButton);
    QTest::mouseClick(CompareForm->CompareButton, Qt::LeftButton);
    errors = ListLines(CompareForm->ErrorList);
    warnings = ListLines(CompareForm->WarnList);
    CompareForm->accept();
  });
  MenuItem("Compare1")->trigger();
  return {errors, warnings};
}

// Designators the rest of the program holds are read by the fixed-column
// plug-in: a gate's U1A, R0, a panel's C1_9 and a mark's _18, and a 9-up
// panel's list of 372 parts, whole. A job started from the panel's netlist
// and its parts list compare equal; a new decal is a decal warning. A part
// whose line the plug-in refuses is neither offered for deletion nor listed
// as deleted. Everything through the menus and the windows.
TEST(ImportRefusalsWalk, APanelListIsReadWholeAndComparesEqualWithItsNetlist) {
  TMessageRecorder messages;
  TWalkSession session;
  // Four designators of the program's rules, started from a netlist and
  // then given new values by a fixed-column list.
  ASSERT_NO_FATAL_FAILURE(
      StartWithNetlist(session, "gates.net",
                       "*PADS-PCB*\r\n*PART*\r\nU1A LM358@SO8\r\nC1_9 1UF@C0603\r\n"
                       "R0 0R@R0402\r\n_18 MARK@FID1MM\r\n*END*\r\n"));
  const QString boms = HomePath(THomeFile::BOMsDir);
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 4);
  const QString gates = boms + "gates.txt";
  TestSupport::WriteAll(gates, (FixedColumns("U1A", "LM324", "SO8") +
                                FixedColumns("C1_9", "2u2", "C0603") +
                                FixedColumns("R0", "0R", "R0402") +
                                FixedColumns("_18", "MARK", "FID1MM"))
                                   .toUtf8());
  messages.Clear();
  session.FileAnswers << gates;
  MenuItem("PartsList1")->trigger();
  EXPECT_EQ(messages.Texts(), QStringList());
  EXPECT_EQ(JobField("U1A", "SCH_Value"), "LM324");
  EXPECT_EQ(JobField("C1_9", "SCH_Value"), "2u2");
  EXPECT_EQ(JobField("R0", "SCH_Value"), "0R");
  EXPECT_EQ(JobField("_18", "SCH_Value"), "MARK");
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 4);

  // The panel's netlist (its resistors with part numbers) opened as a job.
  const QList<QStringList> panel = PanelParts();
  QByteArray netlist = "*PADS-PCB*\r\n*PART*\r\n";
  QString list;
  for (const QStringList &p : panel) {
    netlist += (p[0] + " " + p[1] + "@" + p[2] +
                (p[0].startsWith("R") ? "|PN RES-" + p[1] : QString()) + "\r\n")
                   .toUtf8();
    list += FixedColumns(p[0], p[1], p[2]);
  }
  netlist += "*END*\r\n";
  // The list changed the gates job: it is given up unsaved.
  messages.QueueAnswer(mrNo);
  ASSERT_TRUE(OpenNetlist(session, boms + "panel.net", netlist));
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), int(panel.size()));
  EXPECT_EQ(JobField("C1_9", "SCH_Value"), "15pF");
  EXPECT_EQ(JobField("C1_9", "PCBDecal"), "C0402");

  // Its parts list compares equal with it.
  const QString panelList = boms + "panel.txt";
  TestSupport::WriteAll(panelList, list.toUtf8());
  messages.Clear();
  auto [errors, warnings] = CompareWith(panelList);
  EXPECT_EQ(errors, QStringList({"", "No Errors"}));
  EXPECT_EQ(warnings, QStringList({"", "No Warnings"}));
  EXPECT_EQ(messages.Texts(), QStringList());

  // A new decal for one part is a decal warning, not a new value.
  const QString newDecal = boms + "panel_decal.txt";
  TestSupport::WriteAll(newDecal, QString(list)
                                      .replace(FixedColumns("C3_5", "15pF", "C0402"),
                                               FixedColumns("C3_5", "15pF", "C0603"))
                                      .toUtf8());
  std::tie(errors, warnings) = CompareWith(newDecal);
  EXPECT_EQ(errors, QStringList({"", "No Errors"}));
  EXPECT_EQ(warnings, QStringList({"C3_5  Changed PCB Decal   Was: C0402  Now: C0603", "",
                                   "1  Warning(s)"}));

  // The list is read whole: every part found, nothing new, nothing asked,
  // and the part numbers the netlist gave are kept.
  messages.Clear();
  session.FileAnswers << panelList;
  MenuItem("PartsList1")->trigger();
  EXPECT_EQ(messages.Texts(), QStringList());
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), int(panel.size()));
  EXPECT_EQ(JobField("R7_4", "PartNum"), "RES-10K");
  ASSERT_FALSE(session.Opened.isEmpty());
  EXPECT_TRUE(ReadTextLines(session.Opened.last()).contains("No Input File Warnings"));

  // R2_1's line holds tabs: refused, but R2_1 is named by the file.
  const QString tabbed = boms + "panel_tab.txt";
  TestSupport::WriteAll(tabbed, QString(list)
                                    .replace(FixedColumns("R2_1", "10K", "R0402"),
                                             "R2_1\t10K\tR0402\r\n")
                                    .toUtf8());
  messages.Clear();
  messages.QueueAnswer(mrYes); // were it asked, R2_1 would be deleted
  session.FileAnswers << tabbed;
  MenuItem("PartsList1")->trigger();
  EXPECT_EQ(messages.Texts(), QStringList{"Warnings or Errors Detected. Review Log File."});
  EXPECT_EQ(JobField("R2_1", "PartNum"), "RES-10K");
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), int(panel.size()));

  // Nor is it listed as deleted, nor does a merge delete it.
  messages.Clear();
  std::tie(errors, warnings) = CompareWith(tabbed);
  EXPECT_EQ(errors, QStringList({"", "No Errors"}));
  EXPECT_EQ(warnings,
            QStringList({"R2_1  Input Line Refused  Kept: Named on a Line Not Read", "",
                         "1  Warning(s)"}));
  CompareWith(tabbed, true);
  EXPECT_EQ(JobField("R2_1", "PartNum"), "RES-10K");
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), int(panel.size()));
}

// Real netlists and placement files chosen as a parts list through File >
// Import > Parts List: the file is refused (a netlist by what it is, a
// placement list line by line, or whole when most of it is refused or
// repeated), no part of the job is added or
// changed, and nothing is offered for deletion.
TEST(ImportRefusalsWalk, RealNetlistsChosenAsAPartsListChangeNothing) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  SKIP_WITHOUT_SHARED("xyrs");
  TMessageRecorder messages;
  TWalkSession session;
  ASSERT_NO_FATAL_FAILURE(StartWithNetlist(session, "board.net", ThreePartNetlist));
  const QString boms = HomePath(THomeFile::BOMsDir);
  QStringList files;
  for (const char *kind : {"pads-netlist", "xyrs"}) {
    const QDir folder(TestSupport::SharedTestData(kind));
    for (const QString &name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
      if (!name.endsWith(".md"))
        files << folder.filePath(name);
  }
  int netlists = 0;
  for (const QString &path : files) {
    const QString name = QFileInfo(path).fileName();
    SCOPED_TRACE(name.toStdString());
    ++netlists;
    // The log goes beside the list: a copy in the job's folder.
    const QString file = boms + name;
    TestSupport::WriteAll(file, TestSupport::ReadAll(path));
    messages.Clear();
    session.FileAnswers << file;
    MenuItem("PartsList1")->trigger();
    ASSERT_FALSE(messages.Texts().isEmpty());
    // A netlist is refused for what it is; a placement list line by line.
    EXPECT_TRUE(messages.Texts().first() ==
                    ForeignFileText(file, TFileKind::PadsNetlist, "Parts List") ||
                messages.Texts().first().startsWith("No Part Read from " + file + ": "))
        << messages.Texts().first().toStdString();
    EXPECT_EQ(messages.Texts().size(), 1) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(JobField("R1", "SCH_Value"), "1K");
    EXPECT_EQ(JobField("C1", "SCH_Value"), "1UF");
    EXPECT_EQ(JobField("U1", "SCH_Value"), "LM358");
    EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 3);
  }
  EXPECT_GT(netlists, 0);
}

} // namespace
