// The parts-list import through a plug-in: line format, type names, new,
// changed and absent parts, the log and every way a read ends.
#include "ImportParts.h"
#include "Messages.h"
#include "OptionData.h"
#include "PluginHost.h"
#include "PluginProcess.h"
#include "PluginTestSupport.h"
#include "QuestionGestures.h"
#include "Sanitizers.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using PluginTest::Install;

namespace {

// A file of which no line was read: the message names the file and its log.
QString NoLineInLayout(const QString &file, const QString &log) {
  // This text can be built only after the read, since it needs the input's path and the log's
  // revision name. Tests put a placeholder in their expected list and swap this in.
  return QStringLiteral("No Part Read from ") + file +
         QStringLiteral(": no line of the file is in the fixed-column layout. Review Log File: ") +
         log;
}

// Type names C and R, and a package library that knows one package.
class ImportPartsTest : public ::testing::Test {
protected:
  // Every test changes global state: the hooks are saved here and restored, along with the
  // options, in TearDown. The key "r" still serves the prefix "R" in the type-name test below, and
  // "Q" with an empty name comes out as "Other".
  void SetUp() override {
    saved_ = ImportHooks;
    SystemOptions.RefDesMap = {{QStringLiteral("C"), QStringLiteral("Capacitor")},
                               {QStringLiteral("r"), QStringLiteral("Resistor")},
                               {QStringLiteral("Q"), QString()}};
    // The library knows RES_0805 alone and calls every package surface-mount. So R1, whose decal
    // 0805 maps to that package, comes out with SMT_Part True.
    ImportHooks.FindPackageSMT = [](const QString &package, bool &smt) {
      smt = true;
      return package == QLatin1String("RES_0805");
    };
    // Each document the import would open is recorded instead of shown. Tests compare the list
    // with the log name to prove the log was opened exactly once.
    SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
    Install(home_, QStringLiteral("IPL_Test.so"));
    job_.Table = tables_.Bom.get();
    job_.UserDecalMap = tables_.Udm.get();
    // The name is a path in another platform's form, yet the reads below still load the installed
    // IPL_Test.so under it (Loaded is true).
    job_.PluginFileName = QStringLiteral("c:\\Tarnwick\\IntfTools\\IPL_Test.dll");
  }
  void TearDown() override {
    ImportHooks = saved_;
    SetShellOpenHook(nullptr);
    SystemOptions = TSystemOptions();
  }
  // Every call overwrites the same jobs/parts.txt. Logs go beside it as IPL_Log_NNN.txt, and later
  // reads within one test get higher numbers.
  QString Input(const QByteArray &lines) {
    const QString path = home_.File(QStringLiteral("jobs/parts.txt"));
    TestSupport::WriteAll(path, lines);
    return path;
  }
  QString Log(const TPartsListResult &r) {
    return QString::fromUtf8(TestSupport::ReadAll(r.LogFileName));
  }

  TestSupport::TempHome home_;
  PluginTest::TJobTables tables_;
  TPartsListJob job_;
  TImportHooks saved_;
  QStringList opened_;
};

} // namespace

// A type word at the very start is kept in place in the type's spelling ("capacitor" becomes
// "Capacitor"). Any other whole-word match is cut, but its blanks stay, hence the double blanks.
// Without a leading match, the type name and one blank go in front. "CAPACITORS" and "MyCapacitor"
// are not whole words and survive, and "/" ends a word. An unknown prefix gives DUMB_RefDes, and
// an empty type name gives Other.
TEST_F(ImportPartsTest, PutPartTypeFirstCutsTheNameAsAWholeWord) {
  const struct {
    const char *prefix, *desc, *expected;
  } cases[] = {
      {"C", "CAPACITORS 10uF capacitor X7R", "Capacitor CAPACITORS 10uF  X7R"},
      {"C", "capacitor", "Capacitor"},
      {"C", "Capacitor,X7R", "Capacitor,X7R"},
      {"C", "10uF", "Capacitor 10uF"},
      {"C", "10uF/capacitor", "Capacitor 10uF/"},
      {"C", "MyCapacitor 1n", "Capacitor MyCapacitor 1n"},
      {"R", "RESISTOR RESISTOR 1K", "Resistor  1K"},
      {"Q", "NPN", "Other NPN"},
      {"!", "odd part", "DUMB_RefDes odd part"},
      {"C", "", "Capacitor"},
  };
  for (const auto &c : cases) {
    QString desc = QString::fromLatin1(c.desc);
    PutPartTypeFirst(QString::fromLatin1(c.prefix), desc);
    EXPECT_EQ(desc, QString::fromLatin1(c.expected)) << c.desc;
  }
}

// Designator and part number are upper-cased. The value keeps its case but loses the blanks inside
// its quotes. The type word is cut from the end of the description and put in front, leaving its
// blank behind. The echo puts each field in a fixed-width column for the log.
TEST_F(ImportPartsTest, LineFieldsAndEcho) {
  const TPartsListLine l =
      TakePartsListLine(QStringLiteral("r12  \" 10k \"  pn-1  \"\"  dni  10K, 0805 resistor"));
  EXPECT_EQ(l.RefDes, QStringLiteral("R12"));
  EXPECT_EQ(l.Value, QStringLiteral("10k"));
  EXPECT_EQ(l.PartNum, QStringLiteral("PN-1"));
  // An empty decal becomes Unassigned, while an empty part number, below, stays an empty string.
  EXPECT_EQ(l.Decal, Unassigned);
  EXPECT_EQ(l.Stuff, QStringLiteral("DNI"));
  EXPECT_EQ(l.Desc, QStringLiteral("Resistor 10K, 0805 "));
  EXPECT_EQ(PartsListEchoLine(l), QStringLiteral("R12      10k              PN-1                  "
                                                 "UNASSIGNED      DNI    Resistor 10K, 0805 "));
  // A description that begins with "=" is kept exactly as given, with no type name cut out or put
  // in front.
  EXPECT_EQ(TakePartsListLine(QStringLiteral("C1 1n \"\" 0603 \"\" =as is capacitor")).Desc,
            QStringLiteral("=as is capacitor"));
  const TPartsListLine f =
      TakePartsListLine(QStringLiteral("R12  \"10K\"  \"\"  0805  \"\"  10K 0805_R12"));
  EXPECT_EQ(f.Value, QStringLiteral("10K"));
  EXPECT_EQ(f.PartNum, QString());
  EXPECT_EQ(f.Decal, QStringLiteral("0805"));
  // "0805_R12" is not the whole word "resistor", so the description keeps it and only gains the
  // type in front.
  EXPECT_EQ(f.Desc, QStringLiteral("Resistor 10K 0805_R12"));
}

TEST_F(ImportPartsTest, NewChangedRepeatedAndAbsentParts) {
  tables_.AddPart(QStringLiteral("R1"), QStringLiteral("10K"), QStringLiteral("PN-R1"),
                  QStringLiteral("0805"));
  tables_.AddPart(QStringLiteral("R2"), QStringLiteral("1K"), QStringLiteral("PN-R2"),
                  QStringLiteral("0805"));
  tables_.AddPart(QStringLiteral("C9"), QStringLiteral("1n"), QStringLiteral("PN-C9"),
                  QStringLiteral("0603"));
  // The last argument false marks a part that the log below never lists as missing and that the
  // later Yes does not delete.
  tables_.AddPart(QStringLiteral("C10"), QStringLiteral("2n"), QStringLiteral("PN-C10"),
                  QStringLiteral("0603"), false);
  // The decal map ties decal 0805 to RES_0805, the one package the SetUp hook knows, so R1 takes
  // its package from this row.
  tables_.Udm->Append();
  tables_.Udm->FieldByName(QStringLiteral("DecalName")).SetAsString(QStringLiteral("0805"));
  tables_.Udm->FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("RES_0805"));
  tables_.Udm->Post();
  // The map is set only to show that the import leaves it as it was.
  job_.ColumnMap = QStringLiteral("\"Ref\"  \"Val\"");
  // In order: R1 matches its stored part (10k against 10K), R2 changes value, C1 and R3 are new,
  // R#1 has a bad designator, the #WARN line carries a plug-in warning with no part, and R1 comes
  // again.
  const QString input = Input("R1 10k \"\" 0805 \"\" RES\r\n"
                              "R2 2K2 \"\" 0603 DNI precision resistor\r\n"
                              "C1 100nF \"\" \"\" \"\"\r\n"
                              "R3 none \"\" 0402 NONE\r\n"
                              "R#1 1K\r\n"
                              "#WARN line 6: odd column\r\n"
                              "R1 10K \"\" 0805 \"\" RES\r\n");

  TMessageRecorder messages;
  // Enter on the note and on the question: the question's default keeps
  // the parts (as Esc and the close box, which answer No, do).
  messages.SetAnswerer(QuestionGestures::Answering(QuestionGestures::TGesture::Enter));
  const TPartsListResult r = ImportPartsList(input, job_);
  messages.SetAnswerer(nullptr);
  ASSERT_FALSE(messages.Messages().empty());
  EXPECT_TRUE(QuestionGestures::KeepsWork(messages.Messages().back()));
  EXPECT_TRUE(QuestionGestures::EscAndCloseKeepWork(messages.Messages().back()));

  EXPECT_TRUE(r.Loaded);
  // Accepted is 5: R1, R2, C1, R3 and the repeated R1, which is counted though only logged. R#1
  // and the warning line are not counted. Missing is 1, because C9 alone of the stored parts got
  // no line.
  EXPECT_EQ(r.Accepted, 5);
  EXPECT_EQ(r.NewParts, 2);
  EXPECT_EQ(r.Missing, 1);
  EXPECT_TRUE(r.Warnings);
  EXPECT_TRUE(job_.JobModified);
  EXPECT_EQ(messages.Texts(),
            QStringList({QStringLiteral("Warnings or Errors Detected. Review Log File."),
                         QStringLiteral("No data for 1 Parts.  Delete all 1 Parts?")}));
  EXPECT_EQ(messages.Messages().back().Type, TMsgDlgType::mtWarning);
  // The first log beside the input is revision 001; the repeated read below gets 002.
  EXPECT_EQ(QFileInfo(r.LogFileName).fileName(), QStringLiteral("IPL_Log_001.txt"));
  EXPECT_EQ(opened_, QStringList{r.LogFileName});
  // The stamp starts with the input's file name and a blank; the rest is not checked.
  EXPECT_TRUE(r.FileStamp.startsWith(QStringLiteral("parts.txt ")));
  EXPECT_FALSE(PluginErrorLogExists());
  EXPECT_EQ(job_.ColumnMap, QStringLiteral("\"Ref\"  \"Val\""));

  // Unchanged except for what the line adds: package from the decal map.
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("PartNum")),
            QStringLiteral("PN-R1"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("Package")),
            QStringLiteral("RES_0805"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SMT_Part")),
            QStringLiteral("True"));
  // R1's line matched its stored part, so only the package and SMT flag came from outside the
  // line.
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("Status")), QStringLiteral("1"));
  // A changed value loses part number and package and takes decal and text.
  EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("PartNum")), Unassigned);
  EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("SCH_Value")),
            QStringLiteral("2K2"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("BOM_Value")),
            QStringLiteral("2K2"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("PCBDecal")),
            QStringLiteral("0603"));
  // "precision resistor" loses its type word at the end and gains it in front, leaving a trailing
  // blank.
  EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("Desc")),
            QStringLiteral("Resistor precision "));
  EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("Stuffed")),
            QStringLiteral("False"));
  // New parts.
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("PartNum")), Unassigned);
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("PCBDecal")), Unassigned);
  // The three empty fields leave the description with just the value and the decal's UNASSIGNED
  // after the type.
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("Desc")),
            QStringLiteral("Capacitor 100nF UNASSIGNED"));
  // A new part gets default placement fields: top side, unplaced, stuffed, sort number 1 and BOM
  // pointer -1.
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("Side")), QStringLiteral("T"));
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("Placed")), QStringLiteral("U"));
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("Stuffed")), QStringLiteral("True"));
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("SortNum")), QStringLiteral("1"));
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("BOMPntr")), QStringLiteral("-1"));
  // The value "none" is stored as "None", while NONE in the stuff column leaves the part stuffed.
  EXPECT_EQ(tables_.Field(QStringLiteral("R3"), QStringLiteral("SCH_Value")),
            QStringLiteral("None"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R3"), QStringLiteral("BOM_Value")),
            QStringLiteral("None"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R3"), QStringLiteral("Stuffed")), QStringLiteral("True"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R#1"), QStringLiteral("RefStr")),
            QStringLiteral("<absent>"));
  // Answering No keeps the absent part.
  EXPECT_EQ(tables_.Count(), 6);

  const QString log = Log(r);
  const QStringList lines = SplitTextLines(log);
  // The log opens with a header row naming the echo's columns.
  EXPECT_EQ(lines.first(),
            QStringLiteral(
                "RefDes   Value          PartNum               Decal             Stuff   Desc"));
  // A bad line is still echoed in its columns before the note that names its fault.
  EXPECT_TRUE(log.contains(QStringLiteral("\r\nR#1      1K      ")));
  EXPECT_TRUE(log.contains(
      QStringLiteral("UNASSIGNED             \r\n"
                     "Above Line Contained Bad Reference Designator, Line Ignored: R#1 "
                     "(\"#\" Not Allowed)\r\n\r\n"
                     "R1       10K")));
  EXPECT_TRUE(log.contains(QStringLiteral("Above Line Contains a Repeated Ref Des: R1\r\n\r\n")));
  // The closing section comes in this order: new-part count, ignored-line counts, the plug-in's
  // warnings, then each part that got no data, echoed and counted.
  EXPECT_TRUE(log.contains(
      QStringLiteral("\r\nInput File Finished.  2 New Parts Detected.\r\n\r\n\r\n"
                     "1 Lines Ignored: Bad Reference Designator\r\n\r\n"
                     "Input File Warnings: Check following lines for invalid data.\r\n\r\n"
                     "line 6: odd column\r\n\r\n"
                     "Input Warnings Detected. Check Above File.\r\n\r\n"
                     "Checking for existing parts that did not receive data.\r\n\r\n"
                     "C9       1n               PN-C9                 0603            1n\r\n"
                     "1 Parts did not receive data\r\n")));
  // C10 is never listed among parts without data.
  EXPECT_FALSE(log.contains(QStringLiteral("C10 ")));

  // The same file again: nothing new, the log is a new revision, and Yes
  // deletes the absent part (but never one that is not from the schematic).
  messages.Clear();
  // mrOk answers the warnings notice and mrYes the delete question.
  messages.QueueAnswer(mrOk);
  messages.QueueAnswer(mrYes);
  const TPartsListResult again = ImportPartsList(input, job_);
  EXPECT_EQ(again.NewParts, 0);
  EXPECT_EQ(QFileInfo(again.LogFileName).fileName(), QStringLiteral("IPL_Log_002.txt"));
  // With no new parts the count is left out but the blanks after the full stop stay, so three
  // blanks stand before "No".
  EXPECT_TRUE(Log(again).contains(QStringLiteral("Input File Finished.   No New Parts Detected.")));
  EXPECT_EQ(tables_.Field(QStringLiteral("C9"), QStringLiteral("RefStr")),
            QStringLiteral("<absent>"));
  EXPECT_EQ(tables_.Field(QStringLiteral("C10"), QStringLiteral("RefStr")), QStringLiteral("C10"));
  // C9 is deleted and C10 kept, so five of the six rows remain.
  EXPECT_EQ(tables_.Count(), 5);
}

// A job read back from its file holds "~" as a blank and its designators
// upper-cased, a netlist keeps "Rh1": reading the parts list again finds
// every part unchanged and keeps the packages the user assigned.
TEST_F(ImportPartsTest, StoredFormsOfValuesAndDesignatorsMatchTheList) {
  tables_.AddPart(QStringLiteral("C2"), QStringLiteral("2PF 6PF"), QStringLiteral("PN-C2"),
                  QStringLiteral("0603"));
  tables_.AddPart(QStringLiteral("Rh1"), QStringLiteral("10K"), QStringLiteral("PN-R"),
                  QStringLiteral("0805"));
  for (const auto &[ref, package] :
       {std::pair{"C2", "CAP_0603"}, std::pair{"Rh1", "RES_X"}}) {
    // Packages are set on the stored rows by hand, as a user assigns them, so the read can show it
    // keeps them.
    ASSERT_TRUE(tables_.Bom->Locate(QStringLiteral("RefStr"), {QString::fromLatin1(ref)}));
    tables_.Bom->Edit();
    tables_.Bom->FieldByName(QStringLiteral("Package")).SetAsString(QString::fromLatin1(package));
    tables_.Bom->Post();
  }
  job_.ColumnMap = QStringLiteral("\"Ref\"  \"Val\"");
  // "2pF~6pF" and "rh1" differ from the stored "2PF 6PF" and "Rh1" only in case and in "~" for a
  // blank, so both parts count as unchanged. A changed part would lose its part number and
  // package, as R2 does in the test above.
  const QString input = Input("C2 2pF~6pF PN-C2 0603 \"\" CAP\r\n"
                              "rh1 10K PN-R 0805 \"\" RES\r\n");
  TMessageRecorder messages;
  const TPartsListResult r = ImportPartsList(input, job_);
  EXPECT_TRUE(r.Loaded);
  EXPECT_EQ(r.NewParts, 0);
  EXPECT_EQ(tables_.Count(), 2);
  EXPECT_EQ(tables_.Field(QStringLiteral("C2"), QStringLiteral("Package")), "CAP_0603");
  EXPECT_EQ(tables_.Field(QStringLiteral("C2"), QStringLiteral("PartNum")), "PN-C2");
  EXPECT_EQ(tables_.Field(QStringLiteral("C2"), QStringLiteral("BOM_Value")), "2PF 6PF");
  EXPECT_EQ(tables_.Field(QStringLiteral("Rh1"), QStringLiteral("Package")), "RES_X");
  EXPECT_EQ(tables_.Field(QStringLiteral("Rh1"), QStringLiteral("PartNum")), "PN-R");
}

TEST_F(ImportPartsTest, StuffMarkerAndValueNone) {
  tables_.AddPart(QStringLiteral("R1"), QStringLiteral("10K"), QStringLiteral("PN"),
                  QStringLiteral("0805"));
  TMessageRecorder messages;
  // The steps run in order on the same R1, each seeing what the one before left. DNI clears
  // Stuffed, an empty marker leaves it cleared, NONE sets it again, and the value "nOnE" is stored
  // as "None" with Stuffed left set.
  const struct {
    const char *line, *stuffed, *value;
  } steps[] = {
      {"R1 10K \"\" 0805 DNI", "False", "10K"},
      {"R1 10K \"\" 0805 \"\"", "False", "10K"},
      {"R1 10K \"\" 0805 NONE", "True", "10K"},
      {"R1 nOnE \"\" 0805 \"\"", "True", "None"},
  };
  for (const auto &s : steps) {
    // The result is not checked, only the row each step leaves behind.
    ImportPartsList(Input(QByteArray(s.line) + "\r\n"), job_);
    EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("Stuffed")),
              QString::fromLatin1(s.stuffed))
        << s.line;
    EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("BOM_Value")),
              QString::fromLatin1(s.value))
        << s.line;
  }
}

TEST_F(ImportPartsTest, EveryWayAReadEnds) {
  // Each row is one read into an emptied table, so accepted is both the count the read reports and
  // the rows left. The #END lines end a read quietly and keep the lines before them. #FAIL ends it
  // with the plug-in's reason in the message and the log.
  const struct {
    const char *name;
    QByteArray input;
    QString plugin;
    QStringList messages;
    int accepted;
  } cases[] = {
      {"cancel first", "#END user cancelled\r\nR1 1K\r\n", QString(), {}, 0},
      {"cancel later", "R1 1K\r\n#END User Canceled\r\nR2 1K\r\n", QString(), {}, 1},
      {"empty input", "", QString(), {QStringLiteral("%empty%")}, 0},
      {"only bad lines", "R#1 1K\r\n", QString(), {QStringLiteral("%no line%")}, 0},
      {"plug-in error",
       "R1 1K\r\n#FAIL cannot read line 2\r\nR2 1K\r\n",
       QString(),
       {QStringLiteral("Plug-in Read Error, Input Stopped: cannot read line 2"),
        QStringLiteral("Warnings or Errors Detected. Review Log File.")},
       1},
      // The missing function is named; the file was never read, so it is
      // not said to be empty.
      {"exports missing",
       "R1 1K\r\n",
       QStringLiteral("ONL_Test.so"),
       {QStringLiteral("Wrong plug-in - function not found: GetStr in ONL_Test.so")},
       0},
  };
  // The plug-in lacks GetStr and is installed so the last row can name the missing function.
  Install(home_, QStringLiteral("ONL_Test.so"));
  for (const auto &c : cases) {
    tables_.Bom->EmptyTable();
    // An empty plugin field means IPL_Test.so.
    job_.PluginFileName = c.plugin.isEmpty() ? QStringLiteral("IPL_Test.so") : c.plugin;
    TMessageRecorder messages;
    const QString input = Input(c.input);
    const TPartsListResult r = ImportPartsList(input, job_);
    QStringList told = c.messages;
    // The placeholders become full texts only now, since they hold the input path and this read's
    // log name.
    told.replaceInStrings(QStringLiteral("%no line%"), NoLineInLayout(input, r.LogFileName));
    told.replaceInStrings(QStringLiteral("%empty%"), EmptyInputText(input, r.LogFileName));
    EXPECT_EQ(messages.Texts(), told) << c.name;
    EXPECT_EQ(r.Accepted, c.accepted) << c.name;
    EXPECT_EQ(tables_.Count(), c.accepted) << c.name;
    // Every way of ending, even the missing function, leaves a log file, and none leaves the
    // plug-in error log.
    EXPECT_TRUE(QFileInfo::exists(r.LogFileName)) << c.name;
    EXPECT_FALSE(PluginErrorLogExists()) << c.name;
  }
  // The failing read keeps the plug-in's reason in its log.
  EXPECT_TRUE(
      QString::fromUtf8(TestSupport::ReadAll(home_.File(QStringLiteral("jobs/IPL_Log_005.txt"))))
          .contains(QStringLiteral("cannot read line 2")));
  // The six reads write revisions 001 to 006 in row order into the same jobs folder. So 006 is the
  // missing-function row, whose log still closes with the no-new-parts line though nothing was
  // read.
  EXPECT_TRUE(
      QString::fromUtf8(TestSupport::ReadAll(home_.File(QStringLiteral("jobs/IPL_Log_006.txt"))))
          .contains(QStringLiteral(" No New Parts Detected.")));
}

TEST_F(ImportPartsTest, APluginOutsideIntfToolsIsRefused) {
  const QString outside = home_.File(QStringLiteral("IPL_Test.so"));
  // The copy is a working plug-in, but in the home folder rather than the plug-in folder, so only
  // its place gets it refused.
  QFile::copy(PluginTest::BuiltPlugin(QStringLiteral("IPL_Test.so")), outside);
  job_.PluginFileName = outside;
  TMessageRecorder messages;
  const QString input = Input("R1 1K\r\n");
  const TPartsListResult r = ImportPartsList(input, job_);
  EXPECT_FALSE(r.Loaded);
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(
      messages.Texts().first().startsWith(QStringLiteral("Plug-in missing or not loadable: ") + outside));
  EXPECT_EQ(tables_.Count(), 0);
  // The refusal comes before any reading, so not even a log file is written.
  EXPECT_TRUE(ListFiles(home_.File(QStringLiteral("jobs/IPL_Log*"))).isEmpty());
}

TEST_F(ImportPartsTest, LoadIntoAnotherTableUsesTheNewPartRuleOnly) {
  tables_.AddPart(QStringLiteral("X1"), QStringLiteral("old"), QStringLiteral("PN"),
                  QStringLiteral("0805"));
  TMessageRecorder messages;
  // The first R1 is taken, the second only logged as repeated, and C1 is added. X1, which the file
  // does not name, is gone without any question being asked.
  const TPartsListResult r =
      LoadPartsList(Input("R1 10K PN-1 0805 \"\" RES\r\nR1 22K\r\nC1 1n\r\n"), job_);
  EXPECT_EQ(r.Accepted, 2);
  EXPECT_EQ(tables_.Count(), 2);
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")),
            QStringLiteral("10K"));
  EXPECT_EQ(tables_.Field(QStringLiteral("X1"), QStringLiteral("RefStr")),
            QStringLiteral("<absent>"));
  // A load leaves the job unmodified and runs no check for parts without data.
  EXPECT_FALSE(job_.JobModified);
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  const QString log = Log(r);
  EXPECT_TRUE(log.contains(QStringLiteral("Above Line Contains a Repeated Ref Des: R1\r\nC1 ")));
  // No new-part count is written by a load; only the blanks after the full stop remain.
  EXPECT_TRUE(log.contains(QStringLiteral("\r\nInput File Finished.  \r\n")));
  EXPECT_FALSE(log.contains(QStringLiteral("Checking for existing parts")));

  messages.Clear();
  // A file that does not exist still leaves the table empty, with no message.
  EXPECT_EQ(LoadPartsList(home_.File(QStringLiteral("nothing.txt")), job_).Accepted, 0);
  EXPECT_EQ(tables_.Count(), 0);
  EXPECT_TRUE(messages.Texts().isEmpty());
}

// A part number is a key field: one longer than the field is never cut, the
// line is left out and named, as an over-long designator is.
TEST_F(ImportPartsTest, PartNumbersLongerThanTheFieldAreSkippedInBothReads) {
  const QByteArray pn40(40, 'P');
  // The three part numbers have 40, 41 and 42 characters, and only the first fits the field. The
  // last line has a decal after its part number, yet the note below echoes the part number alone.
  const QByteArray lines = "R1 10K " + pn40 + "\r\nR2 22K " + pn40 + "Q\r\nR3 33K " + pn40 +
                           "QQ R0603\r\n";
  // The same lines are read once through the import and once through the load, and both leave R1
  // alone.
  for (bool load : {false, true}) {
    SCOPED_TRACE(load ? "load" : "import");
    TMessageRecorder messages;
    const TPartsListResult r =
        load ? LoadPartsList(Input(lines), job_) : ImportPartsList(Input(lines), job_);
    EXPECT_EQ(r.Accepted, 1);
    EXPECT_EQ(r.TooLongPartNum, 2);
    EXPECT_EQ(tables_.Count(), 1);
    EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("PartNum")),
              QString::fromLatin1(pn40));
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
    const QString note = QStringLiteral(
        "Above Line Contained a Part Number Longer than 40 Characters, Line Ignored: ");
    EXPECT_EQ(Log(r).count(note), 2);
    EXPECT_TRUE(Log(r).contains(note + QString::fromLatin1(pn40) + QStringLiteral("Q\r\n")));
    EXPECT_TRUE(Log(r).contains(note + QString::fromLatin1(pn40) + QStringLiteral("QQ\r\n")));
    EXPECT_TRUE(Log(r).contains(
        QStringLiteral("2 Lines Ignored: Part Number Longer than 40 Characters")));
  }
  // A part already in the job keeps its row as it was.
  TMessageRecorder messages;
  // An over-long part number on a line for a part already present changes nothing of that part,
  // and the log is still opened.
  const TPartsListResult r = ImportPartsList(Input("R1 47K " + pn40 + "Z\r\n"), job_);
  EXPECT_EQ(r.Accepted, 0);
  EXPECT_EQ(r.TooLongPartNum, 1);
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")),
            QStringLiteral("10K"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("PartNum")),
            QString::fromLatin1(pn40));
  EXPECT_EQ(opened_.last(), r.LogFileName);
}

TEST_F(ImportPartsTest, DesignatorsLongerThanTheFieldAreSkippedInBothReads) {
  // LOGIC_POWER_IN and both CONN names are 14 characters, two over the field. The first comes
  // twice and both copies are counted, giving 4.
  const QByteArray lines = "LOGIC_POWER_IN 1\r\nLOGIC_POWER_IN 1\r\n"
                           "CONN_POWER_IN1 2\r\nCONN_POWER_IN2 3\r\nR1 10K\r\n";
  for (bool load : {false, true}) {
    SCOPED_TRACE(load ? "load" : "import");
    TMessageRecorder messages;
    const TPartsListResult r =
        load ? LoadPartsList(Input(lines), job_) : ImportPartsList(Input(lines), job_);
    EXPECT_EQ(r.Accepted, 1);
    EXPECT_EQ(r.TooLong, 4);
    EXPECT_EQ(tables_.Count(), 1);
    EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")),
              QStringLiteral("10K"));
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
    EXPECT_EQ(Log(r).count(QStringLiteral(
                  "\r\nAbove Line Contained a Reference Designator Longer than 12 Characters, "
                  "Line Ignored: ")),
              4);
    for (const char *name : {"LOGIC_POWER_IN\r\n", "CONN_POWER_IN1\r\n", "CONN_POWER_IN2\r\n"})
      EXPECT_TRUE(Log(r).contains(QStringLiteral("Line Ignored: ") + QLatin1String(name)));
  }
  // Only over-long lines: reported, not taken for an empty file.
  TMessageRecorder messages;
  const TPartsListResult r = ImportPartsList(Input("LOGIC_POWER_IN 1\r\n"), job_);
  EXPECT_EQ(r.Accepted, 0);
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  EXPECT_EQ(opened_.last(), r.LogFileName);
}

TEST_F(ImportPartsTest, FenwoldReadsAPartsListThroughTheHost) {
  Install(home_, QStringLiteral("IPL_Fenwold.so"));
  job_.PluginFileName = PluginFolder() + QStringLiteral("IPL_Fenwold.so");
  TMessageRecorder messages;
  // These are fixed-column lines with designator, value and decal in their columns. The decal
  // column's "0805_R12" gives decal 0805 and goes whole into the description, as the same fields
  // do through the test plug-in above.
  const TPartsListResult r = ImportPartsList(Input("R12        10K              0805_R12\r\n"
                                                   "*** not a part line\r\n"
                                                   "C1         100nF            0603\r\n"),
                                             job_);
  EXPECT_EQ(r.Accepted, 2);
  EXPECT_EQ(r.NewParts, 2);
  EXPECT_EQ(r.Refused, 1);
  // The line between is refused and logged by its number.
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  EXPECT_TRUE(Log(r).contains(QStringLiteral(
      "Line 2 Refused, Not in the Fixed-Column Layout: *** not a part line\r\n")));
  EXPECT_EQ(tables_.Field(QStringLiteral("R12"), QStringLiteral("PCBDecal")),
            QStringLiteral("0805"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R12"), QStringLiteral("Desc")),
            QStringLiteral("Resistor 10K 0805_R12"));
  EXPECT_EQ(tables_.Field(QStringLiteral("C1"), QStringLiteral("SCH_Value")),
            QStringLiteral("100nF"));
}

// Lines that name no designator are refused, counted and logged: values
// with a ".", comma-separated or quoted fields. When they are most of the
// file, the file is no parts list: it is refused whole before any part is
// added or changed, and nothing is offered for deletion.
TEST_F(ImportPartsTest, LinesWithoutADesignatorAreRefusedAndDeleteNothing) {
  tables_.AddPart(QStringLiteral("R1"), QStringLiteral("1K"), QStringLiteral("PN-R1"),
                  QStringLiteral("0805"));
  tables_.AddPart(QStringLiteral("R2"), QStringLiteral("1K"), QStringLiteral("PN-R2"),
                  QStringLiteral("0805"));
  TMessageRecorder messages;
  // Three of the five lines count as bad designators, which is most of the file. So the file is
  // refused whole, and even the plain "R1 10K" line changes nothing.
  const TPartsListResult r = ImportPartsList(Input("\"\"\"Comment\"\",\"\"De\" x\r\n"
                                                   "R1 10K\r\n"
                                                   "0.1UF C1\r\n"
                                                   "\"1,2,\"\"C1, C2\" 0.1uF\r\n"
                                                   "TP-3 pad\r\n"),
                                             job_);
  EXPECT_EQ(r.Read, 5);
  EXPECT_EQ(r.Accepted, 0);
  EXPECT_EQ(r.BadRefDes, 3);
  EXPECT_TRUE(r.RefusedWhole);
  const QString refused = QStringLiteral(
      "Most Lines of the File were Refused or Repeated (3 of 5), the File is No Parts List: "
      "No Part was Added, Changed or Deleted.");
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("No Part Read from ") + home_.File("jobs/parts.txt") +
                        QStringLiteral(": ") + refused + QStringLiteral(" Review Log File: ") +
                        r.LogFileName});
  EXPECT_EQ(opened_, QStringList{r.LogFileName});
  EXPECT_EQ(tables_.Count(), 2);
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")), QStringLiteral("1K"));
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("PartNum")), QStringLiteral("PN-R1"));
  // TP-3 is not added: a file refused whole adds nothing.
  EXPECT_EQ(tables_.Field(QStringLiteral("TP-3"), QStringLiteral("RefStr")),
            QStringLiteral("<absent>"));
  const QString log = Log(r);
  EXPECT_EQ(log.count(QStringLiteral("Above Line Contained Bad Reference Designator")), 3);
  EXPECT_TRUE(log.contains(QStringLiteral("3 Lines Ignored: Bad Reference Designator")));
  EXPECT_TRUE(log.contains(QStringLiteral("\r\n") + refused + QStringLiteral("\r\n")));
  EXPECT_FALSE(log.contains(QStringLiteral("Checking for existing parts")));

  // Mostly good lines: the question comes as before.
  messages.Clear();
  messages.QueueAnswer(mrOk);
  messages.QueueAnswer(mrNo);
  // One bad line in three is not most of the file, so the read goes on and asks about R2, which
  // got no line. mrNo keeps it.
  const TPartsListResult good =
      ImportPartsList(Input("R1 10K\r\nTP-3 pad\r\n0.1UF C1\r\n"), job_);
  EXPECT_FALSE(good.MostlyRefused);
  EXPECT_EQ(messages.Texts(),
            QStringList({QStringLiteral("Warnings or Errors Detected. Review Log File."),
                         QStringLiteral("No data for 1 Parts.  Delete all 1 Parts?")}));
}

// A part the file names on a line that was not read (refused by the
// plug-in, or left out by the host for its part number) is named by the
// file: it is no missing part, it is not offered for deletion, and the log
// lists it apart. A read stopped by an error takes no part for missing.
TEST_F(ImportPartsTest, APartNamedOnALineNotReadIsNoMissingPart) {
  const QString warnings = QStringLiteral("Warnings or Errors Detected. Review Log File.");
  const QByteArray pn41(41, 'P');
  // Each row reads into the same four stored parts with mrYes queued, and R2 must come out
  // unchanged whatever the read did. Named is the result's list of parts named on unread lines,
  // upper-cased, as "C1_9" shows.
  const struct {
    const char *What;
    QString Plugin;
    QByteArray Lines;
    QStringList Named; // what the read reports
    QStringList Told;  // "%file" stands for the input
    QString Logged;
  } rows[] = {
      {"refused by the plug-in", QStringLiteral("IPL_Fenwold.so"),
       "R1         10K              0805\r\nR2\t22K\t0805\r\nc1_9,100nF,0603\r\n"
       "U3         LM358            SO8\r\n",
       {QStringLiteral("R2"), QStringLiteral("C1_9")}, {warnings},
       QStringLiteral("Line 2 Refused (R2), Tab-Separated, Not in the Fixed-Column Layout: R2 22K "
                      "0805\r\n")},
      {"part number too long",
       QStringLiteral("IPL_Test.so"),
       "R1 10K\r\nR2 22K " + pn41 + "\r\nC1_9 1n\r\nU3 X\r\n",
       {QStringLiteral("R2")},
       {warnings},
       QStringLiteral("Above Line Contained a Part Number Longer than 40 Characters")},
      // The part a refused line names is found whatever blanks stand
      // around its designator.
      {"designator with a trailing blank",
       QStringLiteral("IPL_Test.so"),
       "R1 10K\r\n\"R2 \" 22K PN2 R0603\r\nC1_9 1n\r\nU3 X\r\n",
       {QStringLiteral("R2")},
       {warnings},
       QStringLiteral("Above Line Contained Bad Reference Designator, Line Ignored: R2  (\" \" Not "
                      "Allowed)")},
      {"designator with a tab",
       QStringLiteral("IPL_Test.so"),
       "R1 10K\r\n\"R2\t\",22K,PN2,R0603,\r\nC1_9 1n\r\nU3 X\r\n",
       {QStringLiteral("R2")},
       {warnings},
       QStringLiteral("Line Ignored: R2  (\" \" Not Allowed)")},
      {"designator with a leading blank",
       QStringLiteral("IPL_Test.so"),
       "R1 10K\r\n\" r2\" 22K PN2 R0603\r\nC1_9 1n\r\nU3 X\r\n",
       {QStringLiteral("R2")},
       {warnings},
       QStringLiteral("Line Ignored:  R2 (\" \" Not Allowed)")},
      // A line of a designator alone clears nothing of its part.
      {"designator only",
       QStringLiteral("IPL_Test.so"),
       "R1 10K\r\nR2\r\nC1_9 1n\r\nU3 X \"\" \"\" \"\" note\r\n",
       {QStringLiteral("R2")},
       {warnings},
       QStringLiteral(
           "Above Line Contained a Designator Only, No Value, Part Number or Decal, Line "
           "Ignored: R2\r\n")},
      {"read stopped by an error",
       QStringLiteral("IPL_Test.so"),
       "R1 10K\r\n#FAIL cannot read line 2\r\nR2 1K\r\n",
       {},
       {QStringLiteral("Plug-in Read Error, Input Stopped: cannot read line 2"), warnings},
       QStringLiteral("The Read Stopped Early: No Part is Taken as Missing, None is Deleted.")},
      // A plug-in that stopped reporting the lines it refused, as a plug-in
      // built before every refused line was reported does.
      {"refused lines not all reported", QStringLiteral("IPL_Test.so"),
       "R1 10K\r\n#WARN More Lines Refused: Not Listed One by One\r\nU3 X\r\n", {}, {warnings},
       QStringLiteral("Not Every Refused Line was Reported: No Part is Taken as Missing, None is "
                      "Deleted.")},
      // Refused by what it is before anything is read or logged.
      {"file refused whole for bytes of zero", QStringLiteral("IPL_Fenwold.so"),
       QByteArray("R\0" "1\0 \0 \0", 8), {},
       {QStringLiteral("%file is No Text File, No Parts List: Nothing was Read or Changed.")},
       QString()},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.What);
    // Each row names its own plug-in, so it is installed afresh for that row.
    Install(home_, row.Plugin);
    job_.PluginFileName = PluginFolder() + row.Plugin;
    tables_.Bom->EmptyTable();
    for (const char *ref : {"R1", "R2", "C1_9", "U3"})
      tables_.AddPart(QString::fromLatin1(ref), QStringLiteral("1K"), QStringLiteral("PN"),
                      QStringLiteral("0805"));
    TMessageRecorder messages;
    messages.QueueAnswer(mrYes); // were the question asked, the parts would go
    const QString input = Input(row.Lines);
    const TPartsListResult r = ImportPartsList(input, job_);
    QStringList told = row.Told;
    told.replaceInStrings(QStringLiteral("%file"), input);
    EXPECT_EQ(messages.Texts(), told);
    EXPECT_EQ(r.NamedNotRead, row.Named);
    EXPECT_EQ(r.Missing, 0);
    EXPECT_EQ(tables_.Count(), 4);
    EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("PartNum")), QStringLiteral("PN"));
    EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("SCH_Value")),
              QStringLiteral("1K"));
    EXPECT_EQ(tables_.Field(QStringLiteral("R2"), QStringLiteral("PCBDecal")),
              QStringLiteral("0805"));
    const QString log = Log(r);
    // The last row's Logged is empty, and every text contains it, so that row is checked by
    // message, result and table only.
    EXPECT_TRUE(log.contains(row.Logged)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("did not receive data\r\n"))) << log.toStdString();
    if (!row.Named.isEmpty()) {
      // With parts named on unread lines, the log reports that every part got data, then lists the
      // named ones apart, each echoed with its stored value.
      EXPECT_TRUE(log.contains(QStringLiteral("All Part received data.\r\n\r\n") +
                               QString::number(row.Named.size()) +
                               QStringLiteral(" Parts Named Only on Lines Not Read (see above), "
                                              "Kept:\r\nR2       1K")))
          << log.toStdString();
    }
  }
}

// Lines of designators alone (a placement file or a list of names chosen by
// mistake): refused whole, nothing of the job's parts is touched.
TEST_F(ImportPartsTest, AListOfDesignatorsAloneChangesNothing) {
  for (const char *ref : {"R1", "R2", "C1"})
    tables_.AddPart(QString::fromLatin1(ref), QStringLiteral("1K"), QStringLiteral("PN"),
                    QStringLiteral("0805"));
  TMessageRecorder messages;
  messages.QueueAnswer(mrYes); // were the question asked, the parts would go
  const QString input = Input("R1\r\nR2\r\nC1\r\n");
  const TPartsListResult r = ImportPartsList(input, job_);
  // All three lines count as designator only, and no deletion question comes, so the queued Yes is
  // never used.
  EXPECT_EQ(r.DesignatorOnly, 3);
  EXPECT_EQ(r.Accepted, 0);
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("No Part Read from ") + input +
                        QStringLiteral(": every line names a designator only, with no value, part "
                                       "number or decal. Review Log File: ") +
                        r.LogFileName});
  for (const char *ref : {"R1", "R2", "C1"}) {
    EXPECT_EQ(tables_.Field(QString::fromLatin1(ref), QStringLiteral("SCH_Value")),
              QStringLiteral("1K"));
    EXPECT_EQ(tables_.Field(QString::fromLatin1(ref), QStringLiteral("PartNum")),
              QStringLiteral("PN"));
  }
  EXPECT_TRUE(Log(r).contains(
      QStringLiteral("3 Lines Ignored: Designator Only, No Value, Part Number or Decal")));
}

// A plug-in that crashes or never answers ends its own process only: the
// job is as it was, and the message names the plug-in and how it failed.
TEST_F(ImportPartsTest, ACrashingOrHangingPluginLeavesTheJobAsItWas) {
  // The limit is lowered so the hang row fails in about two seconds; the message states it in
  // whole seconds.
  SetPluginAnswerTimeoutMs(2000);
  const TestSupport::TCrashesReachTheSystem crashes;
  const struct {
    const char *What;
    QByteArray Lines;
    QString Fault;
  } rows[] = {
      {"null write", "R1 22K\r\nR9 1K\r\n#CRASH\r\n",
       QStringLiteral("crashed (Segmentation fault) in GetStr")},
      {"no answer", "R1 22K\r\n#HANG\r\n",
       QStringLiteral("did not answer GetStr within 2 seconds and was stopped")},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.What);
    tables_.Bom->EmptyTable();
    tables_.AddPart(QStringLiteral("R1"), QStringLiteral("10K"), QStringLiteral("PN"),
                    QStringLiteral("0805"));
    TMessageRecorder messages;
    const TPartsListResult r = ImportPartsList(Input(row.Lines), job_);
    // The same fault text appears in the result, in the single message and in the log.
    EXPECT_EQ(r.PluginFault, row.Fault);
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("The plug-in IPL_Test.so ") + row.Fault +
                          QStringLiteral(". Nothing of the File was Taken: No Part was Added, "
                                         "Changed or Deleted.")});
    // The null-write row hands over R1 22K before the crash, yet R1 keeps 10K: nothing of a failed
    // run is taken.
    EXPECT_EQ(tables_.Count(), 1);
    EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")),
              QStringLiteral("10K"));
    EXPECT_FALSE(job_.JobModified);
    EXPECT_TRUE(Log(r).contains(row.Fault)) << Log(r).toStdString();
  }
  SetPluginAnswerTimeoutMs(0);
  // The next read runs a new runner.
  TMessageRecorder messages;
  const TPartsListResult r = ImportPartsList(Input("R1 22K\r\n"), job_);
  EXPECT_EQ(r.Accepted, 1);
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")),
            QStringLiteral("22K"));
}

// Real comma-separated parts lists read through the fixed-column plug-in:
// every line is refused, the user is told why, and no part of the job is
// touched or offered for deletion.
TEST_F(ImportPartsTest, CommaSeparatedListsThroughFenwoldAreRefusedWhole) {
  // The test is skipped when the shared folder of comma-separated bills is not present.
  SKIP_WITHOUT_SHARED("bom-csv");
  Install(home_, QStringLiteral("IPL_Fenwold.so"));
  job_.PluginFileName = PluginFolder() + QStringLiteral("IPL_Fenwold.so");
  const QDir folder(TestSupport::SharedTestData(QStringLiteral("bom-csv")));
  const QStringList files = folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  for (const QString &file : files) {
    SCOPED_TRACE(file.toStdString());
    tables_.Bom->EmptyTable();
    for (const char *ref : {"R1", "C1", "D1", "U1"})
      tables_.AddPart(QString::fromLatin1(ref), QStringLiteral("1K"), QStringLiteral("PN"),
                      QStringLiteral("0805"));
    opened_.clear();
    // The log goes beside the input: read a copy in the test's own folder.
    const QString input = Input(TestSupport::ReadAll(folder.filePath(file)));
    TMessageRecorder messages;
    const TPartsListResult r = ImportPartsList(input, job_);
    // Each file gets only the no-line-in-layout message, with no warnings notice and no deletion
    // question for the four stored parts.
    EXPECT_EQ(messages.Texts(), QStringList{NoLineInLayout(input, r.LogFileName)});
    EXPECT_EQ(r.Accepted, 0);
    // No line was handed over as read, while Refused counts the lines the plug-in turned down, as
    // the log's count below repeats.
    EXPECT_EQ(r.Read, 0);
    EXPECT_GT(r.Refused, 0);
    EXPECT_EQ(tables_.Count(), 4);
    EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")),
              QStringLiteral("1K"));
    EXPECT_EQ(opened_, QStringList{r.LogFileName});
    const QString log = Log(r);
    EXPECT_TRUE(log.contains(QString::number(r.Refused) +
                             QStringLiteral(" Lines Ignored: Refused by the Input List Processor")));
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nLine 1 Refused, "))) << log.toStdString();
    // No line read: the job's parts are not listed as missing from it.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "\r\nNo Line of the File was Read: No Part is Taken as Missing, None is Deleted.\r\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("did not receive data")));
  }
}

// Comma-separated bills whose first field fills the designator columns:
// through the fixed-column plug-in nothing is taken, the user is told why,
// and the job is as it was. A comma header does not refuse the file: the
// line after it in the fixed columns is read. A fixed-column list with a
// decal longer than its columns is read, and each cut is in the log.
TEST_F(ImportPartsTest, FenwoldRefusesCommaBillsWhereverTheirCommasStand) {
  Install(home_, QStringLiteral("IPL_Fenwold.so"));
  job_.PluginFileName = PluginFolder() + QStringLiteral("IPL_Fenwold.so");
  // Parts is the row count expected after the read, R1 included, so Accepted is one less. Refused
  // counts the comma lines the plug-in turned down, and none of them is taken for a bad
  // designator.
  const struct {
    QByteArray Bill;
    int Refused;
    QStringList Told;
    int Parts;
  } bills[] = {
      // Part numbers of eleven characters first.
      {"2450AT18D01,1,ANT1,Johanson,2.45GHz chip antenna\r\n"
       "OPA356ADBVR,2,U1 U2,Texas Instruments,Op amp\r\n",
       2, {QStringLiteral("%no line%")}, 1},
      // A header whose first name holds a blank; lines in the layout after it.
      {"Manufacturer Part Number,Quantity,Designators,Description\r\n"
       "RC0603FR-0710KL,1,R1,Resistor\r\n"
       "C7         100N             C0603\r\n"
       "C8         1N               C0603\r\n",
       2, {QStringLiteral("Warnings or Errors Detected. Review Log File.")}, 3},
  };
  for (const auto &bill : bills) {
    SCOPED_TRACE(bill.Bill.toStdString());
    tables_.Bom->EmptyTable();
    tables_.AddPart(QStringLiteral("R1"), QStringLiteral("1K"), QStringLiteral("PN"),
                    QStringLiteral("0805"));
    opened_.clear();
    TMessageRecorder messages;
    messages.QueueAnswer(mrNo); // R1 got no line
    const QString input = Input(bill.Bill);
    const TPartsListResult r = ImportPartsList(input, job_);
    QStringList told = bill.Told;
    told.replaceInStrings(QStringLiteral("%no line%"), NoLineInLayout(input, r.LogFileName));
    told.replaceInStrings(QStringLiteral("%empty%"), EmptyInputText(input, r.LogFileName));
    // Only the first message is compared, since the second bill also asks about R1, answered No.
    EXPECT_EQ(messages.Texts().mid(0, 1), told);
    EXPECT_EQ(r.Accepted, bill.Parts - 1);
    EXPECT_EQ(r.Refused, bill.Refused);
    EXPECT_EQ(r.BadRefDes, 0);
    EXPECT_EQ(tables_.Count(), bill.Parts);
    EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")),
              QStringLiteral("1K"));
    EXPECT_EQ(opened_, QStringList{r.LogFileName});
  }

  tables_.Bom->EmptyTable();
  TMessageRecorder messages;
  // D3's decal is 34 characters. It is cut to 31 and upper-cased: "LED_WS2812B_PLCC4_" (18) plus
  // "5.0X5.0MM_" (10) plus "P3." (3). D4's 17-character decal fits and gets no note.
  const TPartsListResult r =
      ImportPartsList(Input("D3         WS2812B          LED_WS2812B_PLCC4_5.0x5.0mm_P3.2mm\r\n"
                            "D4         WS2812B          LED_WS2812B_PLCC4\r\n"),
                      job_);
  EXPECT_EQ(r.Accepted, 2);
  EXPECT_EQ(tables_.Field(QStringLiteral("D3"), QStringLiteral("PCBDecal")),
            QStringLiteral("LED_WS2812B_PLCC4_5.0X5.0MM_P3."));
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  const QString log = Log(r);
  EXPECT_TRUE(log.contains(QStringLiteral(
      "D3: decal LED_WS2812B_PLCC4_5.0x5.0mm_P3.2mm cut to 31 characters: "
      "LED_WS2812B_PLCC4_5.0X5.0MM_P3.")))
      << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("D4: decal")));
}

// A line longer than any parts list holds (8 MB) ends the read with its
// reason: the fixed-column plug-in refuses the file before any line, naming
// the line; a plug-in that hands one over has it refused by the host. No log
// line is longer than the log's bound, however long the line it echoes.
TEST_F(ImportPartsTest, LinesOverTheBoundAreRefusedAndLogLinesCut) {
  Install(home_, QStringLiteral("IPL_Fenwold.so"));
  // The line is one character over the host's line bound.
  const QByteArray longLine(TextLineLimit + 1, 'X');
  const QString input = Input("R12        10K              0805_R12\r\n" + longLine + "\r\n");
  const struct {
    const char *Name;
    QString Plugin;
    QString Reason;
    int Accepted;
  } cases[] = {
      {"fixed-column plug-in", PluginFolder() + QStringLiteral("IPL_Fenwold.so"),
       QStringLiteral("Line 2 Larger Than 8 MB, File Not Read: ") + input, 0},
      {"host", QStringLiteral("IPL_Test.so"),
       QStringLiteral("A Line Larger Than 8 MB (%1 characters)").arg(longLine.size()), 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    tables_.Bom->EmptyTable();
    job_.PluginFileName = c.Plugin;
    TMessageRecorder messages;
    const TPartsListResult r = ImportPartsList(input, job_);
    ASSERT_FALSE(messages.Texts().isEmpty());
    EXPECT_EQ(messages.Texts()[0], QStringLiteral("Plug-in Read Error, Input Stopped: ") + c.Reason);
    EXPECT_EQ(r.Accepted, c.Accepted);
    EXPECT_EQ(tables_.Count(), c.Accepted);
  }

  job_.PluginFileName = QStringLiteral("IPL_Test.so");
  tables_.Bom->EmptyTable();
  TMessageRecorder messages;
  // The line carries a 100000-character description. Every log line stays within LogLineLimit plus
  // 50, and the cut echo carries a " ... (cut, " mark.
  const TPartsListResult r =
      ImportPartsList(Input("R1 10K PN 0805 S " + QByteArray(100000, 'D') + "\r\n"), job_);
  const QStringList lines = Log(r).split(QStringLiteral("\r\n"));
  for (const QString &line : lines)
    EXPECT_LE(line.size(), LogLineLimit + 50) << line.left(80).toStdString();
  EXPECT_TRUE(Log(r).contains(QStringLiteral(" ... (cut, "))) << Log(r).left(2000).toStdString();
}

// A part listed again with its value and part number and another decal
// keeps its decal (a decal comes only with a changed part); the log and the
// closing message say so.
TEST_F(ImportPartsTest, ADecalNotTakenIsSaid) {
  tables_.AddPart(QStringLiteral("R1"), QStringLiteral("10K"), QStringLiteral("PN-1"),
                  QStringLiteral("R0603"));
  tables_.AddPart(QStringLiteral("R2"), QStringLiteral("1K"), QStringLiteral("PN-2"),
                  QStringLiteral("R0603"));
  TMessageRecorder messages;
  // R1 comes again with its value and part number but decal R0805, while R2 matches exactly. Only
  // R1 is listed as keeping its decal.
  const TPartsListResult r =
      ImportPartsList(Input("R1 10K \"\" R0805\r\nR2 1K \"\" R0603\r\n"), job_);
  EXPECT_EQ(r.Accepted, 2);
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("PCBDecal")),
            QStringLiteral("R0603"));
  EXPECT_TRUE(Log(r).contains(QStringLiteral(
      "1 Parts Kept Their Decal (Same Value and Part Number, Another Decal in the List):\r\n"
      "R1       kept R0603, the list names R0805\r\n")))
      << Log(r).toStdString();
}

// A large file none of whose first lines is a parts-list line is given up
// early, and however many lines are refused the log lists a bounded number.
TEST_F(ImportPartsTest, ALargeFileOfRefusedLinesIsGivenUpEarlyWithABoundedLog) {
  Install(home_, QStringLiteral("IPL_Fenwold.so"));
  job_.PluginFileName = PluginFolder() + QStringLiteral("IPL_Fenwold.so");
  tables_.AddPart(QStringLiteral("R1"), QStringLiteral("1K"), QStringLiteral("PN"),
                  QStringLiteral("0805"));
  QByteArray refused;
  // These are 12000 comma lines that the fixed-column plug-in refuses.
  for (int i = 0; i < 12000; ++i)
    refused += "NOTE, LINE " + QByteArray::number(i) + ", NO PART\r\n";
  // This is a fixed-column line for R1, put first in one pass only.
  const QString good = "R1         10K              0805\r\n";
  for (bool first : {false, true}) {
    SCOPED_TRACE(first ? "a good line first" : "no good line");
    TMessageRecorder messages;
    messages.QueueAnswer(mrNo);
    const QString input = Input((first ? good.toLatin1() : QByteArray()) + refused);
    const TPartsListResult r = ImportPartsList(input, job_);
    const QString log = Log(r);
    // However many lines are refused, at most 1000 are echoed as Line entries.
    EXPECT_LE(log.count(QStringLiteral("\r\nLine ")), 1000);
    // With R1's line first, the file is read to its end and then refused whole, being mostly
    // refused lines. Without it, the read is given up after 10000 refused lines, and R1 keeps its
    // value.
    if (first) {
      // Read to its end; mostly refused, so refused whole.
      EXPECT_FALSE(r.Failed);
      EXPECT_TRUE(r.RefusedWhole);
      EXPECT_TRUE(log.contains(QStringLiteral("More Lines Refused: Not Listed One by One")));
    } else {
      EXPECT_TRUE(r.Failed);
      EXPECT_EQ(r.Accepted, 0);
      EXPECT_EQ(messages.Texts().value(0),
                QStringLiteral("Plug-in Read Error, Input Stopped: File Not Read, Its First 10000 "
                               "Lines were All Refused: No List of This Kind: ") +
                    input);
      EXPECT_EQ(tables_.Field(QStringLiteral("R1"), QStringLiteral("SCH_Value")),
                QStringLiteral("1K"));
    }
  }
}
