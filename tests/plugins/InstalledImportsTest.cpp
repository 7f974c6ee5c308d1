// The imports on an installed base folder: installed as scripts/install-home
// does, started as a first start after an installation, then driven through
// the main window's menu items and the job options window.
#include "AOT.h"
#include "Compare.h"
#include "DecalMap.h"
#include "DirSetup.h"
#include "FileKind.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "ImportParts.h"
#include "InstalledMainWindow.h"
#include "JobFile.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "NetList.h"
#include "OptionJob.h"
#include "PluginHost.h"
#include "PluginProcess.h"
#include "PluginTestSupport.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "XYRSImport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class InstalledImportsTest : public TInstalledMainWindowTest {
protected:
  // The test processors, as a user would put a plug-in of their own there.
  QStringList TestPlugins() const override {
    return {QStringLiteral("XYRS_Test.so"), QStringLiteral("IPL_Test.so"),
            QStringLiteral("ONL_Test.so")};
  }
  // The installer's folders stay as they are; the first start adds its own.
  void BeforeFirstStart() override { QDir(home_.File(QStringLiteral("BOMs"))).removeRecursively(); }

  // An input file in the installed job folder.
  QString Input(const QString &name, const QByteArray &bytes) {
    const QString path = HomePath(THomeFile::BOMsDir) + name;
    TestSupport::WriteAll(path, bytes);
    return path;
  }
  // Types a plug-in name into a field of the job options and leaves it.
  void EnterPlugin(QLineEdit *field, const QString &name) { EnterAndLeave(field, name); }
  QStringList Names() {
    QStringList names;
    TDataTable &t = *TW_Data->BOMTable;
    for (t.First(); !t.Eof(); t.Next())
      names << t.FieldByName(QStringLiteral("RefStr")).AsString();
    names.sort();
    return names;
  }
  static QString Join(const QStringList &texts) { return texts.join(QLatin1Char('|')); }
  // A part as the job holds it, whichever reader once made it.
  void AddRow(const QString &refDes, const QString &value) {
    TDataTable &t = *TW_Data->BOMTable;
    t.Append();
    const auto set = [&t](const char *name, const QVariant &v) {
      t.FieldByName(QString::fromLatin1(name)).SetValue(v);
    };
    set("RefStr", refDes);
    set("RefType", RefDesPrefix(refDes));
    set("SortNum", RefDesSequence(refDes));
    set("PartNum", "UNASSIGNED");
    set("SCH_Value", value);
    set("BOM_Value", value);
    for (const char *f : {"BOM_Part", "SCH_Part", "Stuffed", "InBOM", "InPCB", "InSCH"})
      set(f, true);
    for (const char *f : {"XLocation", "YLocation", "Rotation", "InXLocation", "InYLocation",
                          "InRotation", "PageNum", "PageColor"})
      set(f, 0);
    set("Side", "T");
    set("Placed", "U");
    set("Package", "R0603");
    set("PCBDecal", "R0603");
    t.Post();
  }
  // A line of the fixed columns: designator and value as given from column
  // 1, the package at column 29.
  static QByteArray Fixed(const QByteArray &head, const QByteArray &package) {
    return head.leftJustified(28, ' ') + package + "\r\n";
  }
  // The public Gerber layers, RS-274-X and RS-274-D.
  static QStringList GerberLayers() {
    QStringList layers;
    for (const char *sub : {"gerber", "gerber-d"}) {
      const QString folder = TestSupport::SharedTestData(QString::fromLatin1(sub));
      if (folder.isEmpty())
        continue;
      for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (!name.endsWith(QLatin1String(".md")) && !name.endsWith(QLatin1String(".gap")))
          layers << QDir(folder).filePath(name);
    }
    return layers;
  }
};

// Fenwold's fixed columns: designator 1-11, value 12-28, package 29-59.
const QByteArray FenwoldList = "R12        10K              0805_R12\r\n"
                               "C1         100nF            0603\r\n";

} // namespace

TEST_F(InstalledImportsTest, FirstStartMakesTheFixedFolders) {
  for (THomeFile folder : HomeFolders())
    EXPECT_TRUE(QDir(HomePath(folder)).exists()) << HomeName(folder).toStdString();
  EXPECT_EQ(dirs_->DefaultDir->text(), RemoveBackslash(HomePath(THomeFile::BOMsDir)));
}

TEST_F(InstalledImportsTest, PartsListPluginNamedAnyWayLoadsFromIntfTools) {
  const QString tools = HomePath(THomeFile::IntfToolsDir);
  const QString names[] = {QStringLiteral("IPL_Fenwold"), QStringLiteral("IPL_Fenwold.so"),
                           QStringLiteral("IPL_Fenwold.dll"),
                           tools + QStringLiteral("IPL_Fenwold.so"),
                           QStringLiteral("C:\\Tarnwick\\IntfTools\\IPL_Fenwold.dll")};
  const QString list = Input(QStringLiteral("board.txt"), FenwoldList);
  for (const QString &name : names) {
    SCOPED_TRACE(name.toStdString());
    TW_Data->BOMTable->EmptyTable();
    TMessageRecorder messages;
    EnterPlugin(jobOptions_->InputProc, name);
    EXPECT_EQ(IPL_FileName, name);
    answers_ << list;
    Trigger("PartsList1");
    EXPECT_TRUE(messages.Texts().isEmpty()) << Join(messages.Texts()).toStdString();
    EXPECT_EQ(Names(), (QStringList{"C1", "R12"}));
  }

  // A job that names the plug-in by its bare name chooses it when read.
  EnterPlugin(jobOptions_->InputProc, QStringLiteral("IPL_Fenwold"));
  jobAnswers_ << HomePath(THomeFile::BOMsDir) + QStringLiteral("named.QZV");
  form_->SaveAsBtn->trigger();
  ASSERT_TRUE(QFileInfo::exists(JobFileName));
  const QString job = JobFileName;
  IPL_FileName.clear();
  jobOptions_->InputProc->clear();
  form_->LoadJob(job);
  EXPECT_EQ(IPL_FileName, QStringLiteral("IPL_Fenwold"));
  TW_Data->BOMTable->EmptyTable();
  answers_ << list;
  TMessageRecorder messages;
  Trigger("PartsList1");
  EXPECT_EQ(Names(), (QStringList{"C1", "R12"}));

  // Still nothing from elsewhere.
  const QString elsewhere = home_.File(QStringLiteral("IPL_Fenwold.so"));
  QFile::copy(tools + QStringLiteral("IPL_Fenwold.so"), elsewhere);
  messages.Clear();
  EnterPlugin(jobOptions_->InputProc, elsewhere);
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Bad Input Processor Filename.")});
  EXPECT_EQ(IPL_FileName, QStringLiteral("IPL_Fenwold"));
}

// A new user imports comma-separated bills through the plug-in a new
// installation chooses: nothing is added, and the import says why.
TEST_F(InstalledImportsTest, CommaSeparatedBillsThroughTheInstalledPluginAddNothing) {
  ASSERT_TRUE(IPL_FileName.contains(QStringLiteral("Fenwold"))) << IPL_FileName.toStdString();
  answers_ << Input(QStringLiteral("board.txt"), FenwoldList);
  Trigger("PartsList1");
  ASSERT_EQ(Names(), (QStringList{"C1", "R12"}));
  const QByteArray bills[] = {
      "2450AT18D01,1,ANT1,Johanson,2.45GHz chip antenna\r\n"
      "OPA356ADBVR,2,U1 U2,Texas Instruments,Op amp\r\n",
      "Manufacturer Part Number,Quantity,Designators\r\n"
      "RC0603FR-0710KL,1,R12\r\n",
  };
  for (const QByteArray &bill : bills) {
    SCOPED_TRACE(bill.toStdString());
    TMessageRecorder messages;
    const QString file = Input(QStringLiteral("bill.csv"), bill);
    answers_ << file;
    Trigger("PartsList1");
    ASSERT_FALSE(opened_.isEmpty());
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("No Part Read from ") + file +
                          QStringLiteral(": no line of the file is in the fixed-column layout. "
                                         "Review Log File: ") +
                          opened_.last()});
    EXPECT_EQ(Names(), (QStringList{"C1", "R12"}));
    EXPECT_EQ(Field(QStringLiteral("R12"), "SCH_Value"), QStringLiteral("10K"));
    EXPECT_TRUE(opened_.last().contains(QStringLiteral("IPL_Log"))) << opened_.last().toStdString();
  }
}

TEST_F(InstalledImportsTest, ConfiguredXYRSProcessorIsUsedAndSaved) {
  TW_Data->BOMTable->EmptyTable();
  EnterPlugin(jobOptions_->InputProc, QStringLiteral("IPL_Fenwold"));
  answers_ << Input(QStringLiteral("board.txt"), FenwoldList);
  Trigger("PartsList1");
  ASSERT_EQ(Names(), (QStringList{"C1", "R12"}));
  jobAnswers_ << HomePath(THomeFile::BOMsDir) + QStringLiteral("old.QZV");
  form_->SaveAsBtn->trigger(); // a job saved while no XYRS processor was chosen
  const QString oldJob = JobFileName;

  TMessageRecorder messages;
  EnterPlugin(jobOptions_->XYRS_Proc, QStringLiteral("XYRS_Test"));
  EXPECT_TRUE(messages.Texts().isEmpty()) << Join(messages.Texts()).toStdString();
  // Opening that older job keeps the processor of the options.
  form_->LoadJob(oldJob);
  EXPECT_EQ(XYRS_FileName, QStringLiteral("XYRS_Test"));
  EXPECT_EQ(jobOptions_->XYRS_Proc->text(), QStringLiteral("XYRS_Test"));

  answers_ << Input(QStringLiteral("xy.txt"), "R12 100 200 90 BOTTOM\r\nC1 10 20 0 TOP\r\n");
  Trigger("XYRotSide1");
  EXPECT_EQ(asked_.back().Title, QStringLiteral("XYRS List Read: XYRS_Test"));
  EXPECT_TRUE(messages.Texts().isEmpty()) << Join(messages.Texts()).toStdString();
  EXPECT_EQ(Field(QStringLiteral("R12"), "Side"), QStringLiteral("B"));
  EXPECT_EQ(Field(QStringLiteral("C1"), "XLocation"), QStringLiteral("10"));

  ASSERT_TRUE(SaveSettings());
  EXPECT_TRUE(ReadTextFile(HomePath(THomeFile::SettingsIni))
                  .contains(QStringLiteral("XYRS_FileName=XYRS_Test")));
  XYRS_FileName.clear();
  LoadStartUpSettings(Home(), false);
  EXPECT_EQ(XYRS_FileName, QStringLiteral("XYRS_Test"));
}

// The back-annotation export suggests the name of the last file an open
// dialog chose, the parts-list and XYRS imports included, with "upd" in
// place of its extension.
TEST_F(InstalledImportsTest, BackAnnotationIsNamedAfterTheLastFileChosen) {
  EnterPlugin(jobOptions_->InputProc, QStringLiteral("IPL_Fenwold"));
  EnterPlugin(jobOptions_->XYRS_Proc, QStringLiteral("XYRS_Test"));
  const struct {
    const char *command, *file;
    QByteArray bytes;
    const char *suggested;
  } steps[] = {
      {"PartsList1", "board.parts.txt", FenwoldList, "board.parts.upd"},
      {"XYRotSide1", "place.xy", "R12 100 200 90 BOTTOM\r\n", "place.upd"},
  };
  TMessageRecorder messages;
  for (const auto &step : steps) {
    SCOPED_TRACE(step.command);
    answers_ << Input(QString::fromLatin1(step.file), step.bytes);
    Trigger(step.command);
    answers_ << QString(); // the export's dialog: cancelled
    Trigger("OrCadUPD1");
    EXPECT_EQ(asked_.back().Title, QStringLiteral("Select .UPD File for Output"));
    EXPECT_EQ(asked_.back().FileName, QString::fromLatin1(step.suggested));
    EXPECT_EQ(asked_.back().Folder, RemoveBackslash(HomePath(THomeFile::BOMsDir)));
  }
}

TEST_F(InstalledImportsTest, ReNumberWritesItsErrorsIntoBOMs) {
  EnterPlugin(jobOptions_->InputProc, QStringLiteral("IPL_Fenwold"));
  answers_ << Input(QStringLiteral("board.txt"), FenwoldList);
  Trigger("PartsList1");
  ASSERT_EQ(Names(), (QStringList{"C1", "R12"}));

  answers_ << Input(QStringLiteral("wasis.txt"), "R12 R1\r\nC1 C2\r\nR99 R100\r\n");
  TMessageRecorder messages;
  messages.QueueAnswer(mrYes);
  Trigger("ReNumber1");
  ASSERT_EQ(messages.Texts().size(), 2);
  EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("ReNumber renames 2 Parts: ")));
  EXPECT_TRUE(messages.Texts()[0].contains(QStringLiteral("R12 to R1")));
  EXPECT_EQ(messages.Texts()[1], QStringLiteral("1 Errors Detected."));
  EXPECT_EQ(Names(), (QStringList{"C2", "R1"}));
  const QString errors = HomePath(THomeFile::BOMsDir) + QStringLiteral("ErrFile.TXT");
  EXPECT_EQ(opened_.last(), errors);
  EXPECT_EQ(ReadTextLines(errors).value(0), QStringLiteral("R99   Not Found in BOM"));
  EXPECT_TRUE(JobModified);
}

TEST_F(InstalledImportsTest, OverLongDesignatorsAreSkippedAndTheJobStillSaves) {
  EnterPlugin(jobOptions_->InputProc, QStringLiteral("IPL_Test"));
  const QString list = Input(QStringLiteral("long.txt"), "R1 10K \"\" 0805\r\n"
                                                         "LOGIC_POWER_IN 1 \"\" HDR\r\n"
                                                         "LOGIC_POWER_IN 1 \"\" HDR\r\n"
                                                         "CONN_POWER_IN1 2 \"\" HDR\r\n"
                                                         "CONN_POWER_IN2 3 \"\" HDR\r\n"
                                                         "CONN_POWER12 4 \"\" HDR\r\n");
  answers_ << list;
  TMessageRecorder messages;
  Trigger("PartsList1");
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  // Twelve characters fit the designator field; the longer ones are not cut.
  EXPECT_EQ(Names(), (QStringList{"CONN_POWER12", "R1"}));
  const QString log = HomePath(THomeFile::BOMsDir) + QStringLiteral("IPL_Log_001.txt");
  const QStringList lines = ReadTextLines(log);
  QStringList skipped;
  const QString note =
      QStringLiteral("Above Line Contained a Reference Designator Longer than 12 Characters, "
                     "Line Ignored: ");
  for (const QString &line : lines)
    if (line.startsWith(note))
      skipped << line.mid(note.size());
  EXPECT_EQ(skipped,
            (QStringList{"LOGIC_POWER_IN", "LOGIC_POWER_IN", "CONN_POWER_IN1", "CONN_POWER_IN2"}));
  EXPECT_TRUE(lines.contains(
      QStringLiteral("4 Lines Ignored: Reference Designator Longer than 12 Characters")));

  // The placement import refuses them the same way.
  EnterPlugin(jobOptions_->XYRS_Proc, QStringLiteral("XYRS_Test"));
  answers_ << Input(QStringLiteral("xy.txt"),
                    "R1 10 20 0 TOP\r\nLOGIC_POWER_IN 5 5 0 TOP\r\nCONN_POWER12 1 2 0 TOP\r\n");
  messages.Clear();
  Trigger("XYRotSide1");
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Bad Input Data Detected")});
  EXPECT_EQ(Field(QStringLiteral("CONN_POWER12"), "YLocation"), QStringLiteral("2"));
  const QString xyLog =
      ReadTextFile(HomePath(THomeFile::BOMsDir) + QStringLiteral("XYRS_Log_001.txt"));
  EXPECT_TRUE(
      xyLog.contains(QStringLiteral("Longer than 12 Characters, Line Ignored: LOGIC_POWER_IN")));

  // The job saves and reads back whole.
  messages.Clear();
  jobAnswers_ << HomePath(THomeFile::BOMsDir) + QStringLiteral("long.QZV");
  form_->SaveAsBtn->trigger();
  EXPECT_TRUE(messages.Texts().isEmpty()) << Join(messages.Texts()).toStdString();
  EXPECT_FALSE(JobModified);
  const QString job = JobFileName;
  ASSERT_TRUE(QFileInfo::exists(job));
  TW_Data->BOMTable->EmptyTable();
  form_->LoadJob(job);
  EXPECT_EQ(Names(), (QStringList{"CONN_POWER12", "R1"}));
}

TEST_F(InstalledImportsTest, OverLongPartNumbersAreSkippedOrCutAndTheJobStillSaves) {
  const QByteArray pn40(40, 'P');
  EnterPlugin(jobOptions_->InputProc, QStringLiteral("IPL_Test"));
  answers_ << Input(QStringLiteral("longpn.txt"), "R1 10K " + pn40 +
                                                      " 0805\r\n"
                                                      "R2 22K " +
                                                      pn40 +
                                                      "X 0805\r\n"
                                                      "R3 33K PN-3 0805\r\n");
  TMessageRecorder messages;
  Trigger("PartsList1");
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  EXPECT_EQ(Names(), (QStringList{"R1", "R3"}));
  const QStringList importLog =
      ReadTextLines(HomePath(THomeFile::BOMsDir) + QStringLiteral("IPL_Log_001.txt"));
  EXPECT_TRUE(importLog.contains(
      QStringLiteral("Above Line Contained a Part Number Longer than 40 Characters, "
                     "Line Ignored: ") +
      QString::fromLatin1(pn40) + QStringLiteral("X")));
  EXPECT_TRUE(
      importLog.contains(QStringLiteral("1 Lines Ignored: Part Number Longer than 40 Characters")));

  // A job file of an older program holding a longer number: the number is
  // cut to the field, the log names the line, the rest is read.
  jobAnswers_ << HomePath(THomeFile::BOMsDir) + QStringLiteral("pn.QZV");
  form_->SaveAsBtn->trigger();
  const QString job = JobFileName;
  ASSERT_TRUE(QFileInfo::exists(job));
  QStringList lines = ReadTextLines(job);
  const qsizetype bom = lines.indexOf(QStringLiteral("*BOM"));
  ASSERT_GE(bom, 0);
  QString longLine;
  for (qsizetype i = bom + 1; i < lines.size() && longLine.isEmpty(); ++i) {
    const uint16_t key = uint16_t(JobLineKeyStart + (i - bom - 1) * JobLineKeyStep);
    const QString plain = DecodeBomLine(lines[i], key);
    if (plain.startsWith(QStringLiteral("R1 "))) {
      longLine = plain;
      longLine.replace(QString::fromLatin1(pn40), QString::fromLatin1(pn40) + QStringLiteral("Y"));
      lines[i] = EncodeBomLine(longLine, key);
    }
  }
  ASSERT_FALSE(longLine.isEmpty());
  WriteTextLines(job, lines);

  TW_Data->BOMTable->EmptyTable();
  messages.Clear();
  form_->LoadJob(job);
  EXPECT_TRUE(messages.Texts().contains(QStringLiteral("Errors in .QZV file. See ") +
                                        QDir::toNativeSeparators(InBomLogPath()) +
                                        QStringLiteral(".")))
      << Join(messages.Texts()).toStdString();
  EXPECT_EQ(Names(), (QStringList{"R1", "R3"}));
  EXPECT_EQ(Field(QStringLiteral("R1"), "PartNum"), QString::fromLatin1(pn40));
  EXPECT_EQ(Field(QStringLiteral("R3"), "PartNum"), QStringLiteral("PN-3"));
  const QStringList readLog = ReadTextLines(InBomLogPath());
  const qsizetype at = readLog.indexOf(longLine);
  ASSERT_GE(at, 0);
  EXPECT_EQ(readLog.value(at + 1),
            QStringLiteral("*** PartNum Longer than 40 Characters in above Line.  Cut to: ") +
                QString::fromLatin1(pn40));

  // The job saves and reads back with the number as it was cut.
  messages.Clear();
  jobAnswers_ << HomePath(THomeFile::BOMsDir) + QStringLiteral("pn2.QZV");
  form_->SaveAsBtn->trigger();
  EXPECT_TRUE(messages.Texts().isEmpty()) << Join(messages.Texts()).toStdString();
  EXPECT_FALSE(JobModified);
  const QString saved = JobFileName;
  EXPECT_TRUE(saved.endsWith(QStringLiteral("pn2.QZV")));
  TW_Data->BOMTable->EmptyTable();
  messages.Clear();
  form_->LoadJob(saved);
  EXPECT_TRUE(messages.Texts().isEmpty()) << Join(messages.Texts()).toStdString();
  EXPECT_EQ(Names(), (QStringList{"R1", "R3"}));
  EXPECT_EQ(Field(QStringLiteral("R1"), "PartNum"), QString::fromLatin1(pn40));
}

// Real Gerber layers chosen as parts lists: each is refused whole, naming
// the file, with no question, no log and nothing added. The installed
// plug-in on its own takes no line of any of them either.
TEST_F(InstalledImportsTest, GerberLayersAsPartsListsAddNothing) {
  SKIP_WITHOUT_SHARED("gerber");
  ASSERT_TRUE(IPL_FileName.contains(QStringLiteral("Fenwold"))) << IPL_FileName.toStdString();
  answers_ << Input(QStringLiteral("board.txt"), FenwoldList);
  Trigger("PartsList1");
  ASSERT_EQ(Names(), (QStringList{"C1", "R12"}));
  JobModified = false;
  const QDir boms(HomePath(THomeFile::BOMsDir));
  const QStringList logs = boms.entryList({QStringLiteral("IPL_Log*")});
  const QStringList layers = GerberLayers();
  ASSERT_FALSE(layers.isEmpty());
  for (const QString &layer : layers) {
    SCOPED_TRACE(layer.toStdString());
    // A copy beside the job: an import writes its log beside its input.
    const QString file = Input(QFileInfo(layer).fileName(), TestSupport::ReadAll(layer));
    TMessageRecorder messages;
    answers_ << file;
    Trigger("PartsList1");
    EXPECT_EQ(messages.Texts(), QStringList{ForeignFileText(file, TFileKind::Gerber,
                                                            QStringLiteral("Parts List"))});
    EXPECT_EQ(Names(), (QStringList{"C1", "R12"}));
    EXPECT_FALSE(JobModified);

    // The plug-in itself, run as the command runs it.
    TPluginProcess lib;
    ASSERT_TRUE(lib.Load(IPL_FileName)) << lib.ErrorString().toStdString();
    ASSERT_TRUE(lib.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR}).isEmpty());
    lib.SetFile(file);
    QString text;
    QStringList taken;
    while (lib.GetStr(text) == TPluginRead::Line)
      taken << text;
    EXPECT_TRUE(lib.Fault().isEmpty()) << lib.Fault().toStdString();
    EXPECT_TRUE(taken.isEmpty()) << Join(taken).left(400).toStdString();
    DeletePluginErrorLog();
  }
  EXPECT_EQ(boms.entryList({QStringLiteral("IPL_Log*")}), logs);
}

// Designators the fixed columns cannot hold, or the designator rule
// refuses: each line is refused by name, writes no other part, and the
// parts it names are not taken as missing.
TEST_F(InstalledImportsTest, ARefusedDesignatorChangesNoOtherPart) {
  ASSERT_TRUE(IPL_FileName.contains(QStringLiteral("Fenwold"))) << IPL_FileName.toStdString();
  TW_Data->BOMTable->EmptyTable();
  for (const char *ref : {"R1234567890", "R12345678901", "1R", "R", "C1"})
    AddRow(QString::fromLatin1(ref), QStringLiteral("1K"));
  const QString list = Input(QStringLiteral("long.txt"),
                             Fixed("R1234567890 10K", "R0603") + Fixed("R12345678901 22K", "R0603") +
                                 Fixed("R1234567890123456789 33K", "R0603") +
                                 Fixed("1R         47K", "R0603") + Fixed("R          56K", "R0603") +
                                 Fixed("C1         100nF", "C0603") + Fixed("C2         1nF", "C0603") +
                                 Fixed("C3         1nF", "C0603") + Fixed("C4         1nF", "C0603") +
                                 Fixed("C5         1nF", "C0603"));
  answers_ << list;
  TMessageRecorder messages;
  Trigger("PartsList1");
  // No part is missing, so nothing is offered for deletion.
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  EXPECT_EQ(Names(), (QStringList{"1R", "C1", "C2", "C3", "C4", "C5", "R", "R1234567890",
                                  "R12345678901"}));
  EXPECT_EQ(Field(QStringLiteral("R1234567890"), "SCH_Value"), QStringLiteral("10K"));
  EXPECT_EQ(Field(QStringLiteral("R12345678901"), "SCH_Value"), QStringLiteral("1K"));
  EXPECT_EQ(Field(QStringLiteral("1R"), "SCH_Value"), QStringLiteral("1K"));
  EXPECT_EQ(Field(QStringLiteral("R"), "SCH_Value"), QStringLiteral("1K"));
  const QString log = ReadTextFile(opened_.last());
  for (const char *said :
       {"Line 2 Refused (R12345678901), Designator Runs into the Value Column",
        "Line 3 Refused (R1234567890123456789), Designator Runs into the Value Column",
        "Line 4 Refused (1R), No Reference Designator in Columns 1-11 (Begins with a Digit)",
        "Line 5 Refused (R), No Reference Designator in Columns 1-11 (No Number)",
        "All Part received data."})
    EXPECT_TRUE(log.contains(QString::fromLatin1(said))) << said << "\n" << log.toStdString();
}

// Real Gerber layers given to every other reader: ReNumber, the placement
// import, Apply AOT File, the netlist reader and Netlist to PCB Design (its
// input netlist) each refuse the layer by
// name, ask nothing, and leave the job and its alignments as they were.
TEST_F(InstalledImportsTest, GerberLayersChangeNothingThroughEveryReader) {
  SKIP_WITHOUT_SHARED("gerber");
  answers_ << Input(QStringLiteral("board.txt"), FenwoldList);
  Trigger("PartsList1");
  ASSERT_EQ(Names(), (QStringList{"C1", "R12"}));
  EnterPlugin(jobOptions_->XYRS_Proc, QStringLiteral("XYRS_Test"));
  const QString align = Input(QStringLiteral("job.aot"), "VERSION  1.0\r\n*ALIGN*\r\n*END*\r\n");
  EditJobOptions([&align](TJobOptions &o) { o.AlignFileName = align; });
  AOTFileName = align;
  AOTLoaded = true;
  JobModified = false;
  for (const QString &layer : GerberLayers()) {
    SCOPED_TRACE(layer.toStdString());
    const QString file = Input(QFileInfo(layer).fileName(), TestSupport::ReadAll(layer));
    TMessageRecorder messages;
    answers_ << file;
    Trigger("ReNumber1");
    answers_ << file;
    Trigger("XYRotSide1");
    answers_ << file;
    Trigger("ApplyAOT");
    TDataTable &t = *TW_Data->TempTable;
    ReadNetlist(file, t);
    // Netlist to PCB Design, with the layer as its input netlist.
    const QString out = HomePath(THomeFile::BOMsDir) + QStringLiteral("out.asc");
    WriteOutputNetlist(QStringLiteral("ONL_Test"), file, out, *TW_Data->BOMTable, nullptr);
    EXPECT_FALSE(IsExistingFile(out));
    ASSERT_EQ(messages.Texts().size(), 5) << Join(messages.Texts()).toStdString();
    for (const auto &m : messages.Messages())
      EXPECT_EQ(m.Buttons, mbOK) << m.Text.toStdString();
    EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("No Part ReNumbered: ") + file +
                                               QStringLiteral(" is a Gerber Layer")))
        << messages.Texts()[0].toStdString();
    EXPECT_EQ(messages.Texts()[1], ForeignFileText(file, TFileKind::Gerber, "XYRS List"));
    EXPECT_EQ(messages.Texts()[2], ForeignFileText(file, TFileKind::Gerber, "AOT File"));
    EXPECT_EQ(messages.Texts()[3], ForeignFileText(file, TFileKind::Gerber, "PADS Netlist"));
    EXPECT_EQ(messages.Texts()[4], ForeignFileText(file, TFileKind::Gerber, "PADS Netlist"));
    EXPECT_EQ(Names(), (QStringList{"C1", "R12"}));
    EXPECT_EQ(Field(QStringLiteral("R12"), "SCH_Value"), QStringLiteral("10K"));
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(JobOptions.AlignFileName, align);
    EXPECT_EQ(AOTFileName, align);
  }
}

// A 2,500-part job and a list whose first 1,200 lines are tab-separated
// (refused, each naming its part): every refused line is counted, however
// many the log lists, and no part they name is offered for deletion.
TEST_F(InstalledImportsTest, ManyRefusedLinesDeleteNoPartTheyName) {
  ASSERT_TRUE(IPL_FileName.contains(QStringLiteral("Fenwold"))) << IPL_FileName.toStdString();
  TW_Data->BOMTable->EmptyTable();
  QByteArray list;
  for (int i = 1; i <= 2500; ++i) {
    const QByteArray ref = "R" + QByteArray::number(i);
    AddRow(QString::fromLatin1(ref), QStringLiteral("1K"));
    list += i <= 1200 ? ref + "\t10K\t0805\r\n" : Fixed(ref.leftJustified(11, ' ') + "10K", "0805");
  }
  answers_ << Input(QStringLiteral("tabs.txt"), list);
  TMessageRecorder messages;
  messages.QueueAnswer(mrYes); // as a user who answers a question with Yes
  Trigger("PartsList1");
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Warnings or Errors Detected. Review Log File.")});
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 2500);
  EXPECT_EQ(Field(QStringLiteral("R1001"), "SCH_Value"), QStringLiteral("1K"));
  EXPECT_EQ(Field(QStringLiteral("R1200"), "SCH_Value"), QStringLiteral("1K"));
  EXPECT_EQ(Field(QStringLiteral("R1201"), "SCH_Value"), QStringLiteral("10K"));
  ASSERT_FALSE(opened_.isEmpty());
  const QString log = ReadTextFile(opened_.last());
  for (const char *said : {"1200 Lines Ignored: Refused by the Input List Processor",
                           "Line 1000 Refused (R1000), Tab-Separated",
                           "200 More Lines Refused: Not Listed One by One",
                           "All Part received data."})
    EXPECT_TRUE(log.contains(QString::fromLatin1(said))) << said;
  EXPECT_FALSE(log.contains(QStringLiteral("Line 1001 Refused")));
}

namespace {

// Every field of every row, in table order: what "nothing changed" means.
QString TableText(TDataTable &t) {
  QStringList rows;
  for (t.First(); !t.Eof(); t.Next()) {
    QStringList fields;
    for (int i = 0; i < t.FieldCount(); ++i)
      fields << t.Field(i).AsString();
    rows << fields.join(QLatin1Char('|'));
  }
  return rows.join(QLatin1Char('\n'));
}

} // namespace

// The program's own outputs, each written by its own command, given to every
// reader that is not theirs: each reader refuses the file by its kind, asks
// nothing, and the job, its decal map and its alignment file stay as they
// were. (The placement import takes the XYRS export, Apply AOT the AOT file
// and Read Map File the map: those are their own.)
TEST_F(InstalledImportsTest, OwnOutputsChangeNothingThroughEveryOtherReader) {
  answers_ << Input(QStringLiteral("board.txt"), FenwoldList);
  Trigger("PartsList1");
  ASSERT_EQ(Names(), (QStringList{"C1", "R12"}));
  EnterPlugin(jobOptions_->XYRS_Proc, QStringLiteral("XYRS_Test"));
  const QString job = HomePath(THomeFile::BOMsDir) + QStringLiteral("board.QZV");
  jobAnswers_ << job;
  form_->SaveAsBtn->trigger();
  ASSERT_EQ(JobFileName, job);
  CreateDecalNameMapTable(*TW_Data->DecalMapTable);
  TDecalMapForm decalMap;
  TDataTable &map = *TW_Data->DecalMapTable;
  map.Append();
  map.FieldByName(QStringLiteral("MyDecalName")).SetAsString(QStringLiteral("0603"));
  map.FieldByName(QStringLiteral("UsrDecalName")).SetAsString(QStringLiteral("MY 0603"));
  map.Post();

  // Each output as its command writes it.
  const QString folder = HomePath(THomeFile::BOMsDir);
  Trigger("XYRSExport1");
  answers_ << folder + QStringLiteral("board_PLACE.txt");
  Trigger("X1");
  answers_ << folder + QStringLiteral("board.upd");
  Trigger("OrCadUPD1");
  CsvBatchMode = true;
  Trigger("BOMCSV1");
  CsvBatchMode = false;
  answers_ << folder + QStringLiteral("board.dmf");
  decalMap.WriteDecalMap->click();
  const QString aot = folder + QStringLiteral("board.aot");
  StartAOTFile(aot);
  SetUserDecalMap(QStringLiteral("0603"), QStringLiteral("R0603"));
  ASSERT_TRUE(WriteAOTFileAsHeld());
  const struct {
    QString File;
    TFileKind Kind;
  } outputs[] = {
      {folder + QStringLiteral("board_XYRS.txt"), TFileKind::XyrsExport},
      {folder + QStringLiteral("board_PLACE.txt"), TFileKind::PlacementList},
      {folder + QStringLiteral("board.upd"), TFileKind::BackAnnotation},
      {folder + QStringLiteral("board.csv"), TFileKind::CsvBill},
      {folder + QStringLiteral("board.dmf"), TFileKind::DecalMap},
      {aot, TFileKind::AotFile},
  };

  // The job as the readers find it, with an alignment file of its own.
  const QString align = Input(QStringLiteral("job.aot"), "VERSION  1.0\r\n*ALIGN*\r\n*END*\r\n");
  EditJobOptions([&align](TJobOptions &o) { o.AlignFileName = align; });
  AOTFileName = align;
  AOTLoaded = true;
  JobModified = false;
  const QString parts = TableText(*TW_Data->BOMTable);
  const QString rows = TableText(map);
  const QString mapFile = decalMap.DecalMapFileName->text();
  const QString netlistOut = folder + QStringLiteral("out.asc");
  TCompareForm compare;

  for (const auto &output : outputs) {
    const QString &file = output.File;
    SCOPED_TRACE(file.toStdString());
    ASSERT_TRUE(IsExistingFile(file));
    const QByteArray bytes = TestSupport::ReadAll(file);
    ASSERT_EQ(SniffFileKind(file), output.Kind) << bytes.left(200).toStdString();
    const auto refused = [&](const QString &what) { return ForeignFileText(file, output.Kind, what); };
    // Reader, the message it gives (empty: the file is its own).
    const struct {
      const char *Reader;
      std::function<void()> Run;
      QString Said;
    } readers[] = {
        {"parts-list import",
         [&] {
           answers_ << file;
           Trigger("PartsList1");
         },
         refused(QStringLiteral("Parts List"))},
        {"compare with merge",
         [&] {
           compare.CompareNowFile->setText(file);
           compare.PrepareCompare();
           compare.Merge->setChecked(true);
           QTest::mouseClick(compare.CompareButton, Qt::LeftButton);
         },
         refused(QStringLiteral("Parts List"))},
        {"renumber",
         [&] {
           answers_ << file;
           Trigger("ReNumber1");
         },
         QStringLiteral("No Part ReNumbered: ") + refused(QStringLiteral("WAS/IS List"))},
        {"placement import",
         [&] {
           answers_ << file;
           Trigger("XYRotSide1");
         },
         output.Kind == TFileKind::XyrsExport ? QString() : refused(QStringLiteral("XYRS List"))},
        {"apply AOT",
         [&] {
           answers_ << file;
           Trigger("ApplyAOT");
         },
         output.Kind == TFileKind::AotFile ? QString() : refused(QStringLiteral("AOT File"))},
        {"netlist reader", [&] { ReadNetlist(file, *TW_Data->TempTable); },
         refused(QStringLiteral("PADS Netlist"))},
        {"drive PCB",
         [&] {
           WriteOutputNetlist(QStringLiteral("ONL_Test"), file, netlistOut, *TW_Data->BOMTable,
                              &map);
         },
         refused(QStringLiteral("PADS Netlist"))},
        {"read map file",
         [&] {
           answers_ << file;
           decalMap.ReadDecalMap->click();
         },
         output.Kind == TFileKind::DecalMap ? QString() : refused(QStringLiteral("Decal Map File"))},
    };
    for (const auto &reader : readers) {
      SCOPED_TRACE(reader.Reader);
      if (reader.Said.isEmpty())
        continue;
      TMessageRecorder messages;
      reader.Run();
      ASSERT_EQ(messages.Texts().size(), 1) << Join(messages.Texts()).toStdString();
      EXPECT_TRUE(messages.Texts()[0].startsWith(reader.Said)) << messages.Texts()[0].toStdString();
      EXPECT_EQ(messages.Messages()[0].Buttons, mbOK);
      EXPECT_EQ(TableText(*TW_Data->BOMTable), parts);
      EXPECT_EQ(TableText(map), rows);
      EXPECT_EQ(decalMap.DecalMapFileName->text(), mapFile);
      EXPECT_FALSE(JobModified);
      EXPECT_EQ(JobOptions.AlignFileName, align);
      EXPECT_EQ(AOTFileName, align);
      EXPECT_FALSE(IsExistingFile(netlistOut));
      EXPECT_EQ(TestSupport::ReadAll(file), bytes);
    }
  }
}

// Read Map File given a Gerber layer, an empty file and a parts list:
// each is refused by name and the map's rows stay.
TEST_F(InstalledImportsTest, ReadMapFileReplacesNothingFromAFileOfAnotherKind) {
  CreateDecalNameMapTable(*TW_Data->DecalMapTable);
  TDecalMapForm decalMap;
  TDataTable &map = *TW_Data->DecalMapTable;
  map.Append();
  map.FieldByName(QStringLiteral("MyDecalName")).SetAsString(QStringLiteral("0603"));
  map.FieldByName(QStringLiteral("UsrDecalName")).SetAsString(QStringLiteral("MY~0603"));
  map.Post();
  const QString rows = TableText(map);
  const QString layer = Input(QStringLiteral("edge.gbr"),
                              "G04 #@! TF.GenerationSoftware,KiCad,Pcbnew,7.0*\r\n"
                              "G04 #@! TF.FileFunction,Profile,NP*\r\n%FSLAX46Y46*%\r\n%MOMM*%\r\n"
                              "%ADD10C,0.100000*%\r\nD10*\r\nX0Y0D02*\r\nX1000000Y0D01*\r\nM02*\r\n");
  const QString empty = Input(QStringLiteral("empty.dmf"), "");
  const QString list = Input(QStringLiteral("list.dmf"), FenwoldList);
  const struct {
    QString File;
    QString Said;
  } cases[] = {
      {layer, ForeignFileText(layer, TFileKind::Gerber, QStringLiteral("Decal Map File"))},
      {empty, empty + QStringLiteral(" is No Decal Map File (0 of its 0 Lines are Two Names): "
                                     "Nothing was Read or Changed.")},
      {list, list + QStringLiteral(" is No Decal Map File (0 of its 2 Lines are Two Names): "
                                   "Nothing was Read or Changed.")},
  };
  std::vector<std::pair<QString, QString>> files;
  for (const auto &c : cases)
    files.emplace_back(c.File, c.Said);
  // And every public Gerber layer, when the samples are there.
  for (const QString &real : GerberLayers()) {
    const QString file = Input(QFileInfo(real).fileName(), TestSupport::ReadAll(real));
    files.emplace_back(file,
                       ForeignFileText(file, TFileKind::Gerber, QStringLiteral("Decal Map File")));
  }
  for (const auto &[file, said] : files) {
    SCOPED_TRACE(file.toStdString());
    TMessageRecorder messages;
    answers_ << file;
    decalMap.ReadDecalMap->click();
    EXPECT_EQ(messages.Texts(), QStringList{said});
    EXPECT_EQ(TableText(map), rows);
    EXPECT_NE(decalMap.DecalMapFileName->text(), file);
  }
}
