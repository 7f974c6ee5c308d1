// The XYRS import through a plug-in and the output netlist through an
// output-netlist plug-in.
#include "XYRSImport.h"
#include "AOT.h"
#include "CutDecals.h"
#include "GlobalData.h"
#include "ImportParts.h"
#include "Messages.h"
#include "PluginHost.h"
#include "PluginTestSupport.h"
#include "QuestionGestures.h"
#include "TW_Data.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

using PluginTest::Install;

namespace {

class XYRSImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    // ImportHooks is global state that tests overwrite (FindPackageSMT below); keeping a copy lets
    // TearDown put it back, so a hook from one test never reaches the next.
    saved_ = ImportHooks;
    // The shell-open hook is replaced by a lambda that ignores both strings for the whole test;
    // TearDown resets it with nullptr.
    SetShellOpenHook([](const QString &, const QString &) {});
    Install(home_, QStringLiteral("IPL_Test.so"));
    Install(home_, QStringLiteral("XYRS_Test.so"));
    // The job holds raw pointers into tables_; tables_ is declared before job_, so members are
    // destroyed in reverse order and the tables outlive the job.
    job_.Table = tables_.Bom.get();
    job_.UserDecalMap = tables_.Udm.get();
    job_.PluginFileName = QStringLiteral("IPL_Test.so"); // a reader without GetVersion
    // Every test starts with U3, R1 and C1, each with decal OLD in the fourth argument; F(ref,
    // "PCBDecal") later reads that value back.
    for (const char *ref : {"U3", "R1", "C1"})
      tables_.AddPart(QString::fromLatin1(ref), QStringLiteral("v"), QStringLiteral("PN"),
                      QStringLiteral("OLD"));
  }
  // Undoes every global the tests touch: the hooks, the shell-open hook, the version variable set
  // in DecalsPackagesAlignmentAndSwitches, the alignment flags and table, and TW_Data.
  void TearDown() override {
    ImportHooks = saved_;
    SetShellOpenHook(nullptr);
    qunsetenv("TARNWICK_TEST_XYRS_VERSION");
    AOTEnabled = false;
    ClearAOT();
    // TW_Data is cleared before data_ frees the object it points to, so the global never refers to
    // a destroyed TTW_Data.
    TW_Data = nullptr;
    data_.reset();
  }
  // Each call overwrites the same xy/place.txt, so a test that imports several times reads only
  // its latest text; the logs land beside it as XYRS_Log_00N.txt.
  QString Input(const QByteArray &lines) {
    const QString path = home_.File(QStringLiteral("xy/place.txt"));
    TestSupport::WriteAll(path, lines);
    return path;
  }
  // Reads one field of a part as a string, which is why the expectations compare against text such
  // as "1250" or "P".
  QString F(const char *ref, const char *field) {
    return tables_.Field(QString::fromLatin1(ref), QString::fromLatin1(field));
  }

  TestSupport::TempHome home_;
  PluginTest::TJobTables tables_;
  TXYRSJob job_;
  TImportHooks saved_;
  std::unique_ptr<TTW_Data> data_;
};

} // namespace

TEST_F(XYRSImportTest, LineFieldsRotationsAndPlacementLetters) {
  const struct {
    const char *text, *side, *decal;
  } lines[] = {
      {"u3 1250.4 -300 90 bottom so14", "BOTTOM", "SO14"},
      {"U3 1 2 3 Top", "TOP", "UNASSIGNED"},
      {"U3 1 2 3 BX", "BOTTOM", "UNASSIGNED"},
      {"U3 1 2 3 B", "B", "UNASSIGNED"},
      {"U3 1 2 3 XX dec extra", "XX", "DEC"},
  };
  for (const auto &l : lines) {
    // From the table: the designator is upper-cased ("u3" to "U3"), "bottom", "Top" and "BX"
    // become full side words while "B" and "XX" stay as written, the decal is upper-cased or
    // UNASSIGNED when absent, and a field past the decal is dropped.
    const TXYRSLine x = TakeXYRSLine(QString::fromLatin1(l.text));
    EXPECT_EQ(x.RefDes, QStringLiteral("U3"));
    EXPECT_EQ(x.Side, QString::fromLatin1(l.side)) << l.text;
    EXPECT_EQ(x.Decal, QString::fromLatin1(l.decal)) << l.text;
  }
  // Rotations fold into 0..359: 725 is 725-720=5, -90 is 270, and -725 is -725+720=-5, which
  // becomes 355.
  for (auto [in, out] : {std::pair{725, 5}, {-90, 270}, {360, 0}, {0, 0}, {-725, 355}, {359, 359}})
    EXPECT_EQ(NormalizeRotation(in), out) << in;
  // The placed marker: "U" or empty becomes "P", "H", "HU" and "HT" become "HP", "PT" becomes
  // "PP", and "UP" is left unchanged.
  for (auto [in, out] : {std::pair{"U", "P"},
                         {"", "P"},
                         {"H", "HP"},
                         {"HU", "HP"},
                         {"PT", "PP"},
                         {"UP", "UP"},
                         {"HT", "HP"}})
    EXPECT_EQ(MarkPlacedFromXYRS(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// A netlist keeps "Rh1" as written; the plug-in hands back "RH1": the same
// part.
TEST_F(XYRSImportTest, DesignatorsDifferingOnlyInLetterCaseArePlaced) {
  // The part is stored in mixed case; the import must still find it, and the log check below
  // proves it was not reported as unknown.
  tables_.AddPart(QStringLiteral("Rh1"), QStringLiteral("v"), QStringLiteral("PN"),
                  QStringLiteral("OLD"));
  TMessageRecorder messages;
  const TXYRSResult r = ImportXYRS(Input("Rh1 1300 1500 90 TOP\r\n"), job_);
  EXPECT_EQ(r.Accepted, 1);
  EXPECT_EQ(F("Rh1", "XLocation"), QStringLiteral("1300"));
  EXPECT_EQ(F("Rh1", "Rotation"), QStringLiteral("90"));
  const QString log = QString::fromUtf8(TestSupport::ReadAll(r.LogFileName));
  EXPECT_FALSE(log.contains(QStringLiteral("UnKnown RefDes"))) << log.toStdString();
}

TEST_F(XYRSImportTest, PlacesPartsAndLogsEveryCase) {
  // With ForceCWBot set, U3's bottom-side 90 is stored as 270, that is 360-90.
  job_.ForceCWBot = true;
  TMessageRecorder messages;
  const TXYRSResult r = ImportXYRS(Input("U3 1250.4 -300 90 BOTTOM\r\n"
                                         "R1 10 20 725 TOP\r\n"
                                         "R1 abc 30 -90 top\r\n"
                                         "C1 5 5 45 B\r\n"
                                         "Q7 1 1 0 TOP\r\n"
                                         "R1 40 50 x TOP\r\n"),
                                   job_);
  // Six lines, five accepted: only C1's line with side "B" is refused.
  EXPECT_EQ(r.Accepted, 5); // the unknown designator counts too
  // X 1250.4 is stored as 1250, while the log below still prints 1250.4 as read.
  EXPECT_EQ(F("U3", "XLocation"), QStringLiteral("1250"));
  EXPECT_EQ(F("U3", "YLocation"), QStringLiteral("-300"));
  EXPECT_EQ(F("U3", "Rotation"), QStringLiteral("270"));
  EXPECT_EQ(F("U3", "InXLocation"), QStringLiteral("1250"));
  EXPECT_EQ(F("U3", "InRotation"), QStringLiteral("270"));
  // "BOTTOM" is stored as the one letter "B"; with no alignment, the In* fields equal the stored
  // ones.
  EXPECT_EQ(F("U3", "Side"), QStringLiteral("B"));
  EXPECT_EQ(F("U3", "Placed"), QStringLiteral("P"));
  EXPECT_EQ(F("U3", "PCBDecal"), QStringLiteral("OLD")); // no decal, no question
  // Later lines win; an invalid number leaves its field as it was.
  EXPECT_EQ(F("R1", "XLocation"), QStringLiteral("40"));
  EXPECT_EQ(F("R1", "YLocation"), QStringLiteral("50"));
  // The last R1 line has rotation "x", so Rotation keeps the value from the "abc" line: -90 folded
  // to 270; X 40 and Y 50 come from the last line.
  EXPECT_EQ(F("R1", "Rotation"), QStringLiteral("270"));
  EXPECT_EQ(F("R1", "Side"), QStringLiteral("T"));
  // A one-letter side is skipped.
  EXPECT_EQ(F("C1", "Status"), QStringLiteral("0"));
  // C1's only line was refused, so it stays unplaced with Status 0.
  EXPECT_EQ(F("C1", "Placed"), QStringLiteral("U"));
  EXPECT_TRUE(job_.JobModified);
  // Each kind of problem gives one message, in this fixed order, however many lines show it.
  EXPECT_EQ(
      messages.Texts(),
      QStringList({QStringLiteral("Some Reference Designators received Multiple XYRS Assignments."),
                   QStringLiteral("Unknown Reference Designators Detected."),
                   QStringLiteral("Components Missing from XYRS Data."),
                   QStringLiteral("Bad Input Data Detected")}));
  // The file stamp begins with the input's file name and a blank.
  EXPECT_TRUE(r.FileStamp.startsWith(QStringLiteral("place.txt ")));

  // A fresh home has no earlier logs, so the first import writes log number 001.
  EXPECT_EQ(QFileInfo(r.LogFileName).fileName(), QStringLiteral("XYRS_Log_001.txt"));
  const QString log = QString::fromUtf8(TestSupport::ReadAll(r.LogFileName));
  // Fixed columns: invalid numbers print as "Invalid", the side is cut to four letters ("BOTT"),
  // and rotations print as read (725, -90). An unknown designator is noted on its own line; other
  // problems get a line below and a blank line, and the summary follows "Input File Finished".
  EXPECT_EQ(
      log,
      QStringLiteral(
          "RefDes        X       Y         Rot   Side    Decal             Package\r\n"
          "U3          1250.4   -300     90       BOTT   UNASSIGNED        UNASSIGNED          \r\n"
          "R1          10       20       725      TOP    UNASSIGNED        UNASSIGNED          \r\n"
          "R1          Invalid  30       -90      TOP    UNASSIGNED        UNASSIGNED          \r\n"
          "Above Line Contains a Repeated Ref Des: R1\r\n\r\n"
          "C1          5        5        45       B      UNASSIGNED        UNASSIGNED          \r\n"
          "Above Line Has No Side (TOP or BOTTOM), Line Ignored: C1\r\n\r\n"
          "Q7          1        1        0        TOP    UNASSIGNED        UNASSIGNED            "
          "UnKnown RefDes\r\n"
          "R1          40       50       Invalid  TOP    UNASSIGNED        UNASSIGNED          \r\n"
          "Above Line Contains a Repeated Ref Des: R1\r\n\r\n"
          "Input File Finished\r\n\r\nInput File Errors\r\n   1 Lines Ignored: No Side\r\n"
          "\r\nComponents Missing from XYRS File\r\n"
          "C1        No XYRS Data Found (Named on a Line Not Read, see above)\r\n"
          "\r\nSome Reference Designators received Multiple XYRS Assignments\r\n"));
}

// Every line the import leaves out is named in its log: one with an empty
// designator (a panel's ",8.0,-3.0,0.0,top" as a plug-in hands it over)
// too, so the log says neither "No Input File Errors" nor "All Components
// Have XYRS Data". A part named only on a refused line is said so.
TEST_F(XYRSImportTest, EveryLineLeftOutIsNamed) {
  TMessageRecorder messages;
  // The third line's designator is an empty quoted string; U3, R1 and C1 all get data, so there is
  // no "Components Missing" message.
  TXYRSResult r = ImportXYRS(
      Input("U3 1 1 0 TOP\r\nR1 2 2 0 TOP\r\n\"\" 8.0 -3.0 0.0 top\r\nC1 3 3 0 TOP\r\n"), job_);
  EXPECT_EQ(r.Accepted, 3);
  EXPECT_EQ(r.NoRefDes, 1);
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Bad Input Data Detected")});
  QString log = QString::fromUtf8(TestSupport::ReadAll(r.LogFileName));
  // An empty designator leaves the first column blank, and its side "top" is logged as TOP.
  EXPECT_TRUE(log.contains(QStringLiteral(
      "            8.0      -3.0     0.0      TOP    UNASSIGNED        UNASSIGNED          \r\n"
      "Above Line Has No Reference Designator, Line Ignored\r\n")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("   1 Lines Ignored: No Reference Designator\r\n")));
  EXPECT_FALSE(log.contains(QStringLiteral("No Input File Errors")));
  EXPECT_FALSE(log.contains(QStringLiteral("All Components Have XYRS Data")));
  EXPECT_TRUE(log.contains(QStringLiteral("Every Component Got XYRS Data, but Lines of the File "
                                          "were Not Taken (see above)")));

  // A designator with a blank is refused, and its part is named as such.
  messages.Clear();
  // "C1 " with a trailing blank counts as a bad designator, so C1 itself is listed as missing.
  r = ImportXYRS(Input("U3 1 1 0 TOP\r\nR1 2 2 0 TOP\r\n\"C1 \" 3 3 0 TOP\r\n"), job_);
  EXPECT_EQ(r.BadRefDes, 1);
  log = QString::fromUtf8(TestSupport::ReadAll(r.LogFileName));
  EXPECT_TRUE(log.contains(
      QStringLiteral("C1        No XYRS Data Found (Named on a Line Not Read, see above)\r\n")))
      << log.toStdString();

  // Lines read and none taken: no empty file.
  messages.Clear();
  // The only line read is refused, so a single message names the file instead of the usual summary
  // messages.
  r = ImportXYRS(Input("\"\" 8.0 -3.0 0.0 top\r\n"), job_);
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("No Line Taken from ")))
      << messages.Texts()[0].toStdString();
}

TEST_F(XYRSImportTest, DecalsPackagesAlignmentAndSwitches) {
  // Maps decal SO14 to package SOIC14 in the user decal map used by the job.
  tables_.Udm->Append();
  tables_.Udm->FieldByName(QStringLiteral("DecalName")).SetAsString(QStringLiteral("SO14"));
  tables_.Udm->FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("SOIC14"));
  tables_.Udm->Post();
  // Every package is reported as SMT, but only SOIC14 is known.
  ImportHooks.FindPackageSMT = [](const QString &package, bool &smt) {
    smt = true;
    return package == QLatin1String("SOIC14");
  };
  // An alignment file that moves SO14@SOIC14 parts 10 right and turns them.
  data_ = std::make_unique<TTW_Data>();
  // The alignment code reads its table through the global TW_Data, so the tables are created on
  // data_ and published there.
  TW_Data = data_.get();
  CreateAlignTable(*TW_Data->AlignTable);
  CreateUserDecalMapTable(*TW_Data->UDMTable);
  AOTEnabled = AOTLoaded = true;
  SetDecalAlignment(QStringLiteral("SO14@SOIC14"), 10, 0, 0, 90, QStringLiteral("T"));
  job_.AlignmentOn = true;
  job_.PluginFileName = QStringLiteral("XYRS_Test.so");
  // Version text for XYRS_Test.so; after the import the job's switches are reversed (ForceCWTop
  // true, ForceCWBot false), as the asserts below check.
  qputenv("TARNWICK_TEST_XYRS_VERSION", "2.0 cw CCW");
  job_.ForceCWTop = false;
  job_.ForceCWBot = true;

  TMessageRecorder messages;
  // Enter on the question: its default keeps the job's decals (as Esc and
  // the close box do).
  messages.SetAnswerer(QuestionGestures::Answering(QuestionGestures::TGesture::Enter));
  ImportXYRS(Input("U3 100 200 90 TOP so14\r\nR1 1 1 0 TOP R0805\r\n"), job_);
  messages.SetAnswerer(nullptr);
  ASSERT_FALSE(messages.Messages().empty());
  // The first message is the decal question, and its default and close gestures keep the job's
  // decals.
  EXPECT_TRUE(QuestionGestures::KeepsWork(messages.Messages().front()));
  EXPECT_TRUE(QuestionGestures::EscAndCloseKeepWork(messages.Messages().front()));
  EXPECT_TRUE(job_.ForceCWTop);
  EXPECT_FALSE(job_.ForceCWBot);
  EXPECT_TRUE(AOTLoaded);
  EXPECT_EQ(messages.Texts().first(), QStringLiteral("Accept PCB Decals From XYRS Data?"));
  EXPECT_EQ(messages.Texts().count(QStringLiteral("Accept PCB Decals From XYRS Data?")), 1);
  // The decal question was declined, so PCBDecal stays OLD, but the package still follows the XYRS
  // decal so14 through the map to SOIC14.
  EXPECT_EQ(F("U3", "PCBDecal"), QStringLiteral("OLD"));
  EXPECT_EQ(F("U3", "Package"), QStringLiteral("SOIC14"));
  EXPECT_EQ(F("U3", "SMT_Part"), QStringLiteral("True"));
  EXPECT_EQ(F("U3", "InXLocation"), QStringLiteral("100"));
  // Alignment for SO14@SOIC14 adds 10: X 100 becomes 110.
  EXPECT_EQ(F("U3", "XLocation"), QStringLiteral("110"));
  EXPECT_EQ(F("U3", "InRotation"), QStringLiteral("270")); // clockwise top
  // Top 90 taken clockwise gives InRotation 270; the alignment's 90 more gives 360, folded to 0.
  EXPECT_EQ(F("U3", "Rotation"), QStringLiteral("0"));
  EXPECT_EQ(F("R1", "XLocation"), QStringLiteral("1")); // no package, no alignment

  // Alignment off: a read that fails or gives nothing leaves the alignment
  // state as it was; one that succeeds drops it.
  job_.AlignmentOn = AOTEnabled = false;
  // A plug-in failure, an empty file and a read that ends in a failure each keep AOTLoaded and the
  // single alignment record.
  for (const char *input : {"#FAIL cannot read line 1\r\n", "", "R1 1 1 0 TOP R0805\r\n#FAIL x\r\n"}) {
    SCOPED_TRACE(input);
    messages.Clear();
    ImportXYRS(Input(input), job_);
    EXPECT_TRUE(AOTLoaded);
    EXPECT_EQ(TW_Data->AlignTable->RecordCount(), 1);
  }
  messages.Clear();
  messages.QueueAnswer(mrYes);
  // A read that completes with alignment off clears the alignment: AOTLoaded false and no records
  // left.
  ImportXYRS(Input("R1 1 1 0 TOP R0805\r\n"), job_);
  EXPECT_FALSE(AOTLoaded);
  EXPECT_EQ(TW_Data->AlignTable->RecordCount(), 0);
  EXPECT_EQ(F("R1", "PCBDecal"), QStringLiteral("R0805"));
  // Yes accepts R0805 as the decal; it has no map entry, so the package is UNASSIGNED.
  EXPECT_EQ(F("R1", "Package"), QStringLiteral("UNASSIGNED"));
}

TEST_F(XYRSImportTest, EveryWayAReadEnds) {
  // ONL_Test.so lacks the reader functions and is used by the "exports missing" case.
  Install(home_, QStringLiteral("ONL_Test.so"));
  const struct {
    const char *name;
    QByteArray input;
    QString plugin;
    QStringList messages;
    int accepted;
  } cases[] = {
      // Only "" and exactly "USER CANCELED" end this read; other spellings
      // are lines like any other (and skipped: no side).
      {"cancel, other spelling",
       "#END User Cancelled\r\nU3 1 1 0 TOP\r\n",
       QString(),
       {QStringLiteral("Components Missing from XYRS Data.")},
       1},
      {"cancel later",
       "U3 1 1 0 TOP\r\n#END USER CANCELED\r\n",
       QString(),
       {QStringLiteral("Components Missing from XYRS Data.")},
       1},
      {"empty", "", QString(), {QStringLiteral("%empty%")}, 0},
      {"warning",
       "#WARN bad column\r\nU3 1 1 0 TOP\r\nR1 1 1 0 TOP\r\nC1 1 1 0 TOP\r\n",
       QString(),
       {QStringLiteral("Bad Input Data Detected")},
       3},
      {"plug-in error",
       "U3 1 1 0 TOP\r\n#FAIL lost the file\r\n",
       QString(),
       {QStringLiteral("Plug-in Read Error, Input Stopped: lost the file"),
        QStringLiteral("Components Missing from XYRS Data."),
        QStringLiteral("Bad Input Data Detected")},
       1},
      // The missing function is named; the file was never read, so it is
      // not said to be empty.
      {"exports missing",
       "U3 1 1 0 TOP\r\n",
       QStringLiteral("ONL_Test.so"),
       {QStringLiteral("Wrong plug-in - function not found: GetStr in ONL_Test.so")},
       0},
  };
  for (const auto &c : cases) {
    // An empty plugin field means the fixture's reader IPL_Test.so.
    job_.PluginFileName = c.plugin.isEmpty() ? QStringLiteral("IPL_Test.so") : c.plugin;
    TMessageRecorder messages;
    const QString input = Input(c.input);
    // The home is fresh for this test and each case writes one log, so the fifth case ("plug-in
    // error") writes XYRS_Log_005 and the sixth writes 006, as read below.
    const TXYRSResult r = ImportXYRS(input, job_);
    QStringList told = c.messages;
    // The empty-input text depends on the input path and the log name, so "%empty%" is filled in
    // from them for each case.
    told.replaceInStrings(QStringLiteral("%empty%"), EmptyInputText(input, r.LogFileName));
    EXPECT_EQ(messages.Texts(), told) << c.name;
    EXPECT_EQ(r.Accepted, c.accepted) << c.name;
    // None of these endings, including a plug-in that reports failure, writes a plug-in error log.
    EXPECT_FALSE(PluginErrorLogExists()) << c.name;
  }
  const QString failed =
      QString::fromUtf8(TestSupport::ReadAll(home_.File(QStringLiteral("xy/XYRS_Log_005.txt"))));
  // The plug-in's own failure text goes under "Input File Errors".
  EXPECT_TRUE(failed.contains(QStringLiteral("Input File Errors\r\nlost the file\r\n")));
  const QString missing =
      QString::fromUtf8(TestSupport::ReadAll(home_.File(QStringLiteral("xy/XYRS_Log_006.txt"))));
  EXPECT_TRUE(missing.startsWith(QStringLiteral("Wrong plug-in - function not found: GetStr in "
                                                "ONL_Test.so\r\n")));
}

TEST_F(XYRSImportTest, OnlyTheExactCancelTextEndsTheRead) {
  const struct {
    const char *name;
    QByteArray input;
    QStringList messages;
    int accepted;
  } cases[] = {
      {"exact", "#END USER CANCELED\r\nU3 1 1 0 TOP\r\n", {}, 0},
      {"lower case", "#END user canceled\r\n", {QStringLiteral("%empty%")}, 0},
      {"other spelling, later",
       "U3 1 1 0 TOP\r\n#END USER CANCELLED\r\nR1 1 1 0 TOP\r\nC1 1 1 0 TOP\r\n",
       {},
       3},
  };
  for (const auto &c : cases) {
    TMessageRecorder messages;
    const QString input = Input(c.input);
    const TXYRSResult r = ImportXYRS(input, job_);
    QStringList told = c.messages;
    told.replaceInStrings(QStringLiteral("%empty%"), EmptyInputText(input, r.LogFileName));
    EXPECT_EQ(messages.Texts(), told) << c.name;
    EXPECT_EQ(r.Accepted, c.accepted) << c.name;
  }
}

TEST_F(XYRSImportTest, ALineThatThrowsLeavesTheIndexAsItWas) {
  // R1's package (with alignment off no decal is mapped to a package) is
  // one the library cannot be asked about.
  ASSERT_TRUE(tables_.Bom->Locate(QStringLiteral("RefStr"), {QStringLiteral("R1")}));
  // R1's package becomes GONE, so looking R1 up through the hook throws.
  tables_.Bom->Edit();
  tables_.Bom->FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("GONE"));
  tables_.Bom->Post();
  // A non-default index is selected first so the test can see whether ImportXYRS restores it after
  // the throw.
  tables_.Bom->SetIndexName(QStringLiteral("PartNumIndx"));
  ImportHooks.FindPackageSMT = [](const QString &package, bool &) -> bool {
    if (package == QLatin1String("GONE"))
      throw std::runtime_error("package library gone");
    return false;
  };
  TMessageRecorder messages;
  // The exception leaves ImportXYRS; the index is still PartNumIndx, and U3, from the line before,
  // keeps its "P".
  EXPECT_THROW(ImportXYRS(Input("U3 1 1 0 TOP\r\nR1 5 1 0 TOP BOOM\r\n"), job_), std::exception);
  EXPECT_EQ(tables_.Bom->IndexName(), QStringLiteral("PartNumIndx"));
  EXPECT_EQ(F("U3", "Placed"), QStringLiteral("P"));
}

// A value the job cannot hold, or one beyond any integer, leaves its line
// out with the line and the value in the log; the read goes on and ends
// with its summary.
TEST_F(XYRSImportTest, ValuesOutOfRangeLeaveTheirLineOut) {
  TMessageRecorder messages;
  const TXYRSResult r = ImportXYRS(Input("U3 1 1 0 TOP\r\n"
                                         "R1 99999999999 1 0 TOP\r\n"
                                         "R1 2147483647 -100000000 0 TOP\r\n"
                                         "R1 5 6 400000000 TOP\r\n"
                                         "C1 -99999999 99999999 0 TOP\r\n"),
                                   job_);
  // The limit is 99999999 either way: the three R1 lines exceed it, while C1's -99999999 and
  // 99999999 are exactly at it and are taken, so U3 and C1 make the two accepted lines.
  EXPECT_EQ(r.OutOfRange, 3);
  EXPECT_EQ(r.Accepted, 2);
  EXPECT_EQ(F("U3", "Placed"), QStringLiteral("P"));
  EXPECT_EQ(F("R1", "Status"), QStringLiteral("0")); // no line of it was taken
  EXPECT_EQ(F("R1", "Placed"), QStringLiteral("U"));
  EXPECT_EQ(F("C1", "XLocation"), QStringLiteral("-99999999"));
  EXPECT_EQ(F("C1", "YLocation"), QStringLiteral("99999999"));
  EXPECT_EQ(messages.Texts(), QStringList({QStringLiteral("Components Missing from XYRS Data."),
                                           QStringLiteral("Bad Input Data Detected")}));
  const QString log = QString::fromUtf8(TestSupport::ReadAll(r.LogFileName));
  const QString note =
      QStringLiteral("Above Line Contains a Value Out of Range (more than 99999999), Line Ignored: ");
  // A note lists every field past the limit with its value, comma-separated when there are several
  // ("X 2147483647, Y -100000000").
  for (const char *values : {"X 99999999999", "X 2147483647, Y -100000000", "Rotation 400000000"})
    EXPECT_TRUE(log.contains(note + QString::fromLatin1(values) + QStringLiteral("\r\n")))
        << values << "\n"
        << log.toStdString();
  EXPECT_TRUE(log.contains(
      QStringLiteral("   3 Lines Ignored: Value Out of Range (more than 99999999)\r\n")));
  EXPECT_TRUE(log.contains(QStringLiteral("Input File Finished")));
}

TEST_F(XYRSImportTest, APluginOutsideIntfToolsIsRefused) {
  // An absolute path outside the plug-in folder is refused before any line is read.
  job_.PluginFileName = QStringLiteral("/usr/lib/XYRS_Test.so");
  TMessageRecorder messages;
  const TXYRSResult r = ImportXYRS(Input("U3 1 1 0 TOP\r\n"), job_);
  EXPECT_FALSE(r.Loaded);
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts().first().startsWith(
      QStringLiteral("Plug-in missing or not loadable: /usr/lib/XYRS_Test.so")));
  EXPECT_TRUE(QString::fromUtf8(TestSupport::ReadAll(r.LogFileName))
                  .startsWith(QStringLiteral("Plug-in missing or not loadable: /usr/lib/XYRS_Test.so")));
  // Nothing was imported, so U3 keeps its "U".
  EXPECT_EQ(F("U3", "Placed"), QStringLiteral("U"));
}

TEST_F(XYRSImportTest, OutputNetlistHandsOverPlacedDecalsThroughTheMap) {
  Install(home_, QStringLiteral("ONL_Test.so"));
  // R2's decal has blanks and is lower-case, R3 has no decal, and R4 is taken out of the PCB
  // below.
  tables_.AddPart(QStringLiteral("R2"), QStringLiteral("v"), QStringLiteral("PN"),
                  QStringLiteral(" r0805 "));
  tables_.AddPart(QStringLiteral("R3"), QStringLiteral("v"), QStringLiteral("PN"),
                  QStringLiteral("UNASSIGNED"));
  tables_.AddPart(QStringLiteral("R4"), QStringLiteral("v"), QStringLiteral("PN"),
                  QStringLiteral("R0805"));
  tables_.Bom->Locate(QStringLiteral("RefStr"), {QStringLiteral("R4")});
  tables_.Bom->Edit();
  tables_.Bom->FieldByName(QStringLiteral("InPCB")).SetAsBoolean(false);
  tables_.Bom->Post();
  for (auto [mine, theirs] :
       {std::pair{"R*R0805", "RES_SMALL"}, {"R0805", "RES"}, {"U3", "DIP14"}, {"OLD", "NEW"}}) {
    tables_.DecalMap->Append();
    tables_.DecalMap->FieldByName(QStringLiteral("MyDecalName"))
        .SetAsString(QString::fromLatin1(mine));
    tables_.DecalMap->FieldByName(QStringLiteral("UsrDecalName"))
        .SetAsString(QString::fromLatin1(theirs));
    tables_.DecalMap->Post();
  }
  const QString in = home_.File(QStringLiteral("net/in.asc")),
                out = home_.File(QStringLiteral("net/out.asc"));
  QDir().mkpath(home_.File(QStringLiteral("net")));
  TMessageRecorder messages;
  EXPECT_TRUE(WriteOutputNetlist(QStringLiteral("ONL_Test.so"), in, out, *tables_.Bom,
                                 tables_.DecalMap.get()));
  EXPECT_TRUE(messages.Texts().isEmpty());
  // After "INPUT <path>", U3 gets DIP14 through its designator entry instead of OLD's NEW; R1 and
  // C1 get NEW through OLD; R2's " r0805 " is trimmed and upper-cased and matches R*R0805; R3
  // (UNASSIGNED) and R4 (not in the PCB) are left out.
  EXPECT_EQ(TestSupport::ReadAll(out),
            ("INPUT " + in.toUtf8() + "\r\nU3 DIP14\r\nR1 NEW\r\nC1 NEW\r\nR2 RES_SMALL\r\n"));

  // C5 has prefix C, so R*R0805 does not apply and the plain R0805 entry gives RES.
  EXPECT_EQ(GetUserDecalName(tables_.DecalMap.get(), QStringLiteral("C5"), QStringLiteral("C"),
                             QStringLiteral("R0805")),
            QStringLiteral("RES"));
  // A decal with no entry is handed back unchanged.
  EXPECT_EQ(GetUserDecalName(tables_.DecalMap.get(), QStringLiteral("C5"), QStringLiteral("C"),
                             QStringLiteral("X")),
            QStringLiteral("X"));

  EXPECT_TRUE(WriteOutputNetlist(QStringLiteral("IPL_Test.so"), in, out, *tables_.Bom, nullptr));
  // The message names both missing functions.
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral(
                "Wrong plug-in - functions not found: PutPart, Doit in IPL_Test.so")});
  // A full path to a copy outside the plug-in folder is refused, so the call returns false.
  EXPECT_FALSE(WriteOutputNetlist(home_.File(QStringLiteral("ONL_Test.so")), in, out, *tables_.Bom,
                                  nullptr));
}

// A decal longer than the parts table holds is cut to fit it, and the log
// says so under its line; the cut name is remembered with the whole one, so
// that Save Package Map can refuse it.
TEST_F(XYRSImportTest, ADecalLongerThanItsFieldIsCutAndLogged) {
  // "QFN_" plus 86 letters is 90 characters; the PCBDecal field holds 80.
  const QString whole = QStringLiteral("QFN_") + QString(86, QLatin1Char('X')); // 90 characters
  const QString cut = whole.left(80);
  TMessageRecorder messages;
  messages.QueueAnswer(mrYes); // accept the decals
  const TXYRSResult r = ImportXYRS(
      Input(("U3 100 200 90 TOP " + whole + "\r\nR1 1 1 0 TOP R0805\r\n").toUtf8()), job_);
  EXPECT_EQ(F("U3", "PCBDecal"), cut);
  EXPECT_EQ(F("R1", "PCBDecal"), QStringLiteral("R0805"));
  // The cut name leads back to the whole one, while a name that was never cut gives an empty
  // string.
  EXPECT_EQ(WholeDecalName(cut), whole);
  EXPECT_TRUE(WholeDecalName(QStringLiteral("R0805")).isEmpty());
  const QStringList log =
      QString::fromUtf8(TestSupport::ReadAll(r.LogFileName)).split(QStringLiteral("\r\n"));
  // The note about the cut decal must be the line right after U3's line in the log.
  const auto at = std::find_if(log.begin(), log.end(),
                               [](const QString &line) { return line.startsWith("U3 "); });
  ASSERT_NE(at, log.end());
  ASSERT_NE(at + 1, log.end());
  EXPECT_EQ(*(at + 1), "Above Line Contained a PCB Decal Longer than 80 Characters, Cut to: " + cut);
}
