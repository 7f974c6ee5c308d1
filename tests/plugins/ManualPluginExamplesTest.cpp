// The plug-ins the manual shows, as a user makes them: each source and its
// build command are taken from the manual's own text, built against the
// header the installation put into IntfTools/, and then used by the
// program's hosts through the main window's menu items on a sample file.
// Also: an import whose log cannot be written beside its file reads nothing
// and says so.
#include "InstalledMainWindow.h"

#include "Messages.h"
#include "OptionData.h"
#include "ReadOnlyFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TExample {
  QString Source;
  QString Command;
};

// The indented block at or after line at (text lines before it skipped);
// at moves past it.
QString IndentedBlock(const QStringList &lines, qsizetype &at) {
  while (at < lines.size() && !lines[at].startsWith(QLatin1String("    ")))
    ++at;
  QStringList block;
  for (; at < lines.size(); ++at) {
    if (lines[at].startsWith(QLatin1String("    ")))
      block << lines[at].mid(4);
    else if (lines[at].trimmed().isEmpty())
      block << QString();
    else
      break;
  }
  while (!block.isEmpty() && block.last().isEmpty())
    block.removeLast();
  return block.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The manual's example of that file: the block after the line "The source,
// `<name>`:" and the next block after it, its build command.
TExample ManualExample(const QString &name) {
  const QString manual =
      QString::fromUtf8(TestSupport::ReadAll(QStringLiteral(TARNWICK_SOURCE_DIR "/docs/manual.md")));
  const QStringList lines = manual.split(QLatin1Char('\n'));
  qsizetype at = lines.indexOf(QStringLiteral("The source, `") + name + QStringLiteral("`:"));
  if (at < 0)
    return {};
  ++at;
  TExample example;
  example.Source = IndentedBlock(lines, at);
  example.Command = IndentedBlock(lines, at);
  return example;
}

class ManualPluginExamplesTest : public TInstalledMainWindowTest {
protected:
  QStringList TestPlugins() const override { return {QStringLiteral("XYRS_Test.so")}; }

  // Saves the example where a user would and runs its build command there,
  // for this base folder. Empty when it built, else what went wrong.
  QString Build(const QString &name) {
    const TExample example = ManualExample(name);
    if (example.Source.isEmpty() || example.Command.isEmpty())
      return QStringLiteral("no example ") + name + QStringLiteral(" in the manual");
    if (!example.Command.contains(QLatin1String("g++")))
      return QStringLiteral("the block after ") + name + QStringLiteral(" is no build command");
    TestSupport::WriteAll(work_.filePath(name), example.Source.toUtf8());
    QProcess build;
    build.setWorkingDirectory(work_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_HOME"), home_.Path());
    build.setProcessEnvironment(env);
    build.setProcessChannelMode(QProcess::MergedChannels);
    build.start(QStringLiteral("bash"), {QStringLiteral("-c"), example.Command});
    if (!build.waitForFinished(-1) || build.exitStatus() != QProcess::NormalExit ||
        build.exitCode() != 0)
      return example.Command + QString::fromLocal8Bit(build.readAll());
    return QString();
  }
  QString Input(const QString &name, const QByteArray &bytes) {
    const QString path = HomePath(THomeFile::BOMsDir) + name;
    TestSupport::WriteAll(path, bytes);
    return path;
  }
  bool Fitted(const QString &refDes) {
    TDataTable &t = *TW_Data->BOMTable;
    return t.Locate(QStringLiteral("RefStr"), {refDes}) &&
           t.FieldByName(QStringLiteral("Stuffed")).AsBoolean();
  }
  QStringList Names() {
    QStringList names;
    TDataTable &t = *TW_Data->BOMTable;
    for (t.First(); !t.Eof(); t.Next())
      names << t.FieldByName(QStringLiteral("RefStr")).AsString();
    names.sort();
    return names;
  }

  QTemporaryDir work_;
};

} // namespace

TEST_F(ManualPluginExamplesTest, EachBuildsAgainstTheInstalledHeaderAndReadsASample) {
  if (QStandardPaths::findExecutable(QStringLiteral("g++")).isEmpty())
    GTEST_SKIP() << "g++ (build-essential) is not installed";
  ASSERT_TRUE(QFileInfo::exists(home_.File(QStringLiteral("IntfTools/PluginAbi.h"))));
  for (const char *name : {"IPL_Csv.cpp", "XYRS_Csv.cpp", "ONL_Pads.cpp"}) {
    const QString why = Build(QString::fromLatin1(name));
    ASSERT_TRUE(why.isEmpty()) << name << ": " << why.toStdString();
  }
  TMessageRecorder messages;

  // The parts list, as the manual's example line shows it read.
  TW_Data->BOMTable->EmptyTable();
  EnterAndLeave(jobOptions_->InputProc, QStringLiteral("IPL_Csv"));
  answers_ << Input(QStringLiteral("bill.csv"), "Designator,Value,Part Number,Footprint,Fitted\r\n"
                                                "R1,10K,RC0603-10K,R0603,\r\n"
                                                "C1,100nF 16V,,C0603,DNP\r\n"
                                                "U1,MCU64K,MCU-64,QFP48,\r\n"
                                                "R2,10k\xCE\xA9,RC0603-10KU,R0603,\r\n"
                                                "C2,4\xC2\xB5"
                                                "7,,C0603,\r\n");
  Trigger("PartsList1");
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  ASSERT_EQ(Names(), (QStringList{"C1", "C2", "R1", "R2", "U1"}));
  // The file is read as UTF-8.
  EXPECT_EQ(Field("R2", "SCH_Value"), QStringLiteral("10k\u03A9"));
  EXPECT_EQ(Field("C2", "SCH_Value"), QStringLiteral("4\u00B5"
                                                     "7"));
  EXPECT_EQ(Field("R1", "SCH_Value"), "10K");
  EXPECT_EQ(Field("R1", "PartNum"), "RC0603-10K");
  EXPECT_EQ(Field("R1", "PCBDecal"), "R0603");
  EXPECT_EQ(Field("C1", "SCH_Value"), "100nF 16V");
  EXPECT_EQ(Field("C1", "PartNum"), "UNASSIGNED");
  EXPECT_FALSE(Fitted("C1"));
  EXPECT_TRUE(Fitted("U1"));

  // The placement file in millimetres; its rotations turn counter-clockwise,
  // which clears a ticked "Force CW Spin".
  EditJobOptions([](TJobOptions &o) { o.ForceCWBot = true; });
  EnterAndLeave(jobOptions_->XYRS_Proc, QStringLiteral("XYRS_Csv"));
  answers_ << Input(QStringLiteral("place.csv"),
                    "Designator,Mid X,Mid Y,Rotation,Side,Footprint\r\n"
                    "R1,12.7,25.4,90,Top,R0603\r\n"
                    "U1,2.54,-5.08,180,Bottom,QFP48\r\n"
                    "C1,0,0,270,Top,C0603\r\n"
                    "R2,1.27,0,0,Top,R0603\r\n"
                    "C2,0,2.54,0,Top,C0603\r\n");
  messages.Clear();
  Trigger("XYRotSide1");
  EXPECT_EQ(messages.Texts(), QStringList{"Accept PCB Decals From XYRS Data?"});
  EXPECT_FALSE(JobOptions.ForceCWBot);
  const struct {
    const char *Ref, *X, *Y, *Rotation, *Side;
  } placed[] = {{"R1", "500", "1000", "90", "T"}, {"U1", "100", "-200", "180", "B"},
                {"C1", "0", "0", "270", "T"}};
  for (const auto &p : placed) {
    SCOPED_TRACE(p.Ref);
    EXPECT_EQ(Field(p.Ref, "XLocation"), p.X);
    EXPECT_EQ(Field(p.Ref, "YLocation"), p.Y);
    EXPECT_EQ(Field(p.Ref, "Rotation"), p.Rotation);
    EXPECT_EQ(Field(p.Ref, "Side"), p.Side);
  }

  // The output netlist: the PADS netlist with the job's decals.
  ONL_FileName = QStringLiteral("ONL_Pads");
  const QString input = Input(QStringLiteral("board.asc"), "*PADS-PCB*\r\n*PART*\r\n"
                                                          "R1 10K@R0402\r\n"
                                                          "U1 MCU64K\r\n"
                                                          "Q9 BC847@SOT23\r\n"
                                                          "*NET*\r\n*SIGNAL* GND\r\nR1.1 U1.2\r\n"
                                                          "*END*\r\n");
  const QString output = HomePath(THomeFile::BOMsDir) + QStringLiteral("board_out.asc");
  answers_ << input << output;
  messages.Clear();
  Trigger("DrivePCB");
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(ReadTextLines(output),
            (QStringList{"*PADS-PCB*", "*PART*", "R1 10K@R0603", "U1 MCU64K@QFP48", "Q9 BC847@SOT23",
                         "*NET*", "*SIGNAL* GND", "R1.1 U1.2", "*END*"}));
}

// A list in a folder nobody may write (a release folder): the import log
// cannot be made beside it, so nothing is read, the job stays as it was, and
// the message says so.
TEST_F(ManualPluginExamplesTest, AnImportWhoseLogCannotBeWrittenReadsNothingAndSaysSo) {
  TW_Data->BOMTable->EmptyTable();
  EnterAndLeave(jobOptions_->InputProc, QStringLiteral("IPL_Fenwold"));
  answers_ << Input(QStringLiteral("board.txt"), "R12        10K              0805\r\n");
  Trigger("PartsList1");
  ASSERT_EQ(Names(), QStringList{"R12"});

  const QString release = home_.File(QStringLiteral("release"));
  ASSERT_TRUE(QDir().mkpath(release));
  TestSupport::WriteAll(release + "/board.txt", "R12        22K              0603\r\n"
                                                "R13        1K               0603\r\n");
  TestSupport::WriteAll(release + "/place.txt", "R12 100 200 90 BOTTOM\r\n");
  const TestSupport::TReadOnlyInPlace readOnly(release);
  if (!readOnly.Made())
    GTEST_SKIP() << readOnly.WhyNot().toStdString();
  EnterAndLeave(jobOptions_->XYRS_Proc, QStringLiteral("XYRS_Test"));
  const struct {
    const char *Command, *File, *Log;
  } imports[] = {{"PartsList1", "board.txt", "IPL_Log_001.txt"},
                 {"XYRotSide1", "place.txt", "XYRS_Log_001.txt"}};
  for (const auto &i : imports) {
    SCOPED_TRACE(i.Command);
    TMessageRecorder messages;
    answers_ << release + QLatin1Char('/') + QLatin1String(i.File);
    Trigger(i.Command);
    ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
    EXPECT_TRUE(messages.Texts()[0].startsWith("Cannot create log " + release + "/" + i.Log + ": "))
        << messages.Texts()[0].toStdString();
    EXPECT_TRUE(messages.Texts()[0].endsWith(". Nothing was Read.")) << messages.Texts()[0].toStdString();
    EXPECT_EQ(Names(), QStringList{"R12"});
    EXPECT_EQ(Field("R12", "SCH_Value"), "10K");
    EXPECT_EQ(Field("R12", "XLocation"), "0");
    EXPECT_EQ(Field("R12", "Side"), "T");
  }
}
