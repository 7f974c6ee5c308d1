// The host side of the plug-in interface: where plug-ins load from, the
// hand-over files, and every way a load or a read through the plug-in
// runner ends, as the program's commands call it.
#include "PluginHost.h"

#include "HomeFiles.h"
#include "Messages.h"
#include "PluginProcess.h"
#include "PluginRunner.h"
#include "PluginTestSupport.h"
#include "UtilFiles.h"

#include <QDir>
#include <gtest/gtest.h>
#include <initializer_list>

using PluginTest::Install;

TEST(PluginHost, LoadsOnlyFromIntfToolsByFileName) {
  TestSupport::TempHome home;
  const QString tools = PluginFolder();
  EXPECT_EQ(tools, home.Path() + QStringLiteral("/IntfTools/"));
  const struct {
    QString stored;
    QString expected;
  } cases[] = {
      {tools + QStringLiteral("IPL_Test.so"), tools + QStringLiteral("IPL_Test.so")},
      {QStringLiteral("c:\\Tarnwick\\IntfTools\\IPL_Fenwold.dll"),
       tools + QStringLiteral("IPL_Fenwold.so")},
      {QStringLiteral("C:\\TARNWICK\\IntfTools\\XYRS_Pick.DLL"),
       tools + QStringLiteral("XYRS_Pick.so")},
      {QStringLiteral("IPL_Test.so"), tools + QStringLiteral("IPL_Test.so")},
      {tools + QStringLiteral("../IntfTools/IPL_Test.so"), tools + QStringLiteral("IPL_Test.so")},
      {QStringLiteral("/tmp/IPL_Evil.so"), QString()},
      {home.Path() + QStringLiteral("/IPL_Test.so"), QString()},
      {tools + QStringLiteral("sub/IPL_Test.so"), QString()},
      {QStringLiteral("d:\\Tools\\IPL_Fenwold.dll"), QString()},
      {tools, QString()},
      {QString(), QString()},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PluginLoadPath(c.stored), c.expected) << c.stored.toStdString();
}

// A missing plug-in is named with the setting that chooses it and the
// folder that takes it, in the words of this system (no ".DLL").
TEST(PluginHost, AMissingPluginNamesItsSettingAndFolder) {
  TestSupport::TempHome home;
  const struct {
    const TPluginKind &Kind;
    QString Stored;
    QString Start;
    QString Setting;
  } cases[] = {
      {PartsListPlugin, QString(), "No parts-list plug-in chosen.", "IPL_FileName"},
      {PartsListPlugin, "  ", "No parts-list plug-in chosen.", "IPL_FileName"},
      {XYRSPlugin, "XYRS_None.so", "Plug-in missing or not loadable: XYRS_None.so",
       "XYRS_FileName"},
      {NetlistPlugin, QString(), "No output-netlist plug-in chosen.", "ONL_FileName"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Setting.toStdString() + " " + c.Stored.toStdString());
    const QString message = BadPluginMessage(c.Kind, c.Stored);
    EXPECT_TRUE(message.startsWith(c.Start)) << message.toStdString();
    EXPECT_TRUE(message.contains(c.Setting));
    EXPECT_TRUE(message.contains(PluginFolder()));
    EXPECT_TRUE(message.contains(QLatin1String(c.Kind.Pattern)));
    // Where the user chooses it: the window by its title where its field
    // takes a name, else the settings file (the field there is greyed out).
    if (c.Kind.ChosenInOptions) {
      EXPECT_TRUE(
          message.contains(QLatin1String("choose it in Edit > QZV Options (double-click \"") +
                           QLatin1String(c.Kind.Field)))
          << message.toStdString();
    } else {
      EXPECT_TRUE(message.contains(QStringLiteral("set ") + c.Setting + QStringLiteral(" in ") +
                                   HomePath(THomeFile::SettingsIni)))
          << message.toStdString();
      EXPECT_FALSE(message.contains(QLatin1String("QZV Options"))) << message.toStdString();
    }
    EXPECT_FALSE(message.contains(".DLL", Qt::CaseInsensitive));
    TMessageRecorder messages;
    EXPECT_FALSE(RequirePlugin(c.Kind, c.Stored));
    EXPECT_EQ(messages.Texts(), QStringList{message});
  }
  Install(home, QStringLiteral("IPL_Test.so"));
  TMessageRecorder messages;
  EXPECT_TRUE(RequirePlugin(PartsListPlugin, QStringLiteral("IPL_Test")));
  EXPECT_TRUE(messages.Texts().isEmpty());
}

// Loading goes through the plug-in runner, as every command's does: only a
// library in IntfTools/ loads, and each refusal says why.
TEST(PluginHost, LoadsOnlyALibraryInIntfToolsAndSaysWhyNot) {
  TestSupport::TempHome home;
  const QString outside = home.File(QStringLiteral("IPL_Test.so"));
  QFile::copy(PluginTest::BuiltPlugin(QStringLiteral("IPL_Test.so")), outside);
  TPluginProcess lib;
  EXPECT_FALSE(lib.Load(outside));
  EXPECT_EQ(lib.ErrorString(), QStringLiteral("not in ") + PluginFolder());
  EXPECT_TRUE(BadPluginMessage(PartsListPlugin, outside, lib.ErrorString())
                  .startsWith(QStringLiteral("Plug-in missing or not loadable: ") + outside +
                              QLatin1Char('\n')));
  EXPECT_TRUE(BadPluginMessage(PartsListPlugin, outside).contains(PluginFolder()));
  // Nothing was loaded: a call fails at once instead of reaching a plug-in.
  QString text;
  EXPECT_EQ(lib.GetStr(text), TPluginRead::Failed);
  EXPECT_EQ(lib.Fault(), QStringLiteral("was not running for GetStr"));

  const QString installed = PluginFolder() + QStringLiteral("IPL_Test.so");
  EXPECT_FALSE(lib.Load(installed)); // not installed yet
  EXPECT_EQ(lib.ErrorString(), QStringLiteral("file not found: ") + installed);
  Install(home, QStringLiteral("IPL_Test.so"));
  ASSERT_TRUE(lib.Load(installed)) << lib.ErrorString().toStdString();
  EXPECT_TRUE(lib.ErrorString().isEmpty());
  EXPECT_TRUE(lib.Fault().isEmpty());
  EXPECT_TRUE(lib.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR}).isEmpty());
  EXPECT_FALSE(lib.Has(TARNWICK_PLUGIN_GETVERSION));
}

// Files in IntfTools/ that are no library, or a broken one, are refused
// with the loader's reason, which the user's message carries. A library cut
// short brings the loader down: the runner, never the program.
TEST(PluginHost, RefusesJunkWithTheLoadersReason) {
  TestSupport::TempHome home;
  const QByteArray library =
      TestSupport::ReadAll(PluginTest::BuiltPlugin(QStringLiteral("IPL_Test.so")));
  ASSERT_GT(library.size(), 4096);
  const struct {
    const char *File;
    QByteArray Bytes;
    bool LoaderFails; // else the loader's own reason, which names the file
  } rows[] = {
      {"IPL_Text.so", "not a library", false},
      {"IPL_Empty.so", "", false},
      {"IPL_Cut.so", library.left(2048), true},
  };
  QDir().mkpath(PluginFolder());
  for (const auto &row : rows) {
    SCOPED_TRACE(row.File);
    const QString file = QString::fromLatin1(row.File);
    TestSupport::WriteAll(PluginFolder() + file, row.Bytes);
    TPluginProcess lib;
    EXPECT_FALSE(lib.Load(file));
    const QString reason = lib.ErrorString();
    if (row.LoaderFails)
      EXPECT_TRUE(reason.endsWith(QLatin1String(" in loading"))) << reason.toStdString();
    else
      EXPECT_TRUE(reason.contains(file)) << reason.toStdString();
    const QString message = BadPluginMessage(PartsListPlugin, file, reason);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Plug-in missing or not loadable: ") + file +
                                   QStringLiteral(" (") + reason + QStringLiteral(")\n")))
        << message.toStdString();
  }
}

// A library that loads but lacks the exports a command calls is named with
// the functions it lacks.
TEST(PluginHost, ALibraryWithoutTheExportsIsNamedWithWhatItLacks) {
  TestSupport::TempHome home;
  const struct {
    const char *File;
    std::initializer_list<const char *> Calls;
    const char *Message;
  } rows[] = {
      {"IPL_NoGetStr.so",
       {TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR},
       "Wrong plug-in - function not found: GetStr in IPL_NoGetStr.so"},
      {"ONL_Test.so",
       {TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR},
       "Wrong plug-in - function not found: GetStr in ONL_Test.so"},
      {"IPL_Test.so",
       {TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_PUTPART, TARNWICK_PLUGIN_DOIT},
       "Wrong plug-in - functions not found: PutPart, Doit in IPL_Test.so"},
      {"ONL_Test.so", {TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_PUTPART, TARNWICK_PLUGIN_DOIT}, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.File);
    const QString file = QString::fromLatin1(row.File);
    Install(home, file);
    TPluginProcess lib;
    ASSERT_TRUE(lib.Load(file)) << lib.ErrorString().toStdString();
    const QStringList missing = lib.Missing(row.Calls);
    EXPECT_EQ(missing.isEmpty() ? QString() : MissingExportsMessage(file, missing),
              QString::fromLatin1(row.Message));
  }
  // A call the library lacks is a fault the host hears, not a call through
  // nothing.
  TPluginProcess lib;
  ASSERT_TRUE(lib.Load(QStringLiteral("IPL_Test.so")));
  EXPECT_FALSE(lib.Doit());
  EXPECT_EQ(lib.Fault(), QStringLiteral("ended (exit status 2) in Doit"));
}

// Without the runner beside the program nothing is loaded, and the reason
// names where it was looked for.
TEST(PluginHost, AMissingRunnerIsNamed) {
  TestSupport::TempHome home;
  Install(home, QStringLiteral("IPL_Test.so"));
  const QString folder = home.File(QStringLiteral("bin"));
  QDir().mkpath(folder);
  SetPluginRunnerFolder(folder);
  TPluginProcess lib;
  const bool loaded = lib.Load(QStringLiteral("IPL_Test.so"));
  const QString reason = lib.ErrorString();
  SetPluginRunnerFolder(QStringLiteral(TARNWICK_BUILD_DIR));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(reason, QStringLiteral("the plug-in runner is missing beside the program: ") + folder +
                        QStringLiteral("/" TARNWICK_PLUGIN_RUNNER));
}

TEST(PluginHost, EndTextsInAnyCase) {
  for (const char *end : {"", "USER CANCELED", "user cancelled", "User Canceled", "USER CANCELLED"})
    EXPECT_TRUE(IsEndOfRead(QString::fromLatin1(end))) << end;
  for (const char *line : {" ", "USER CANCELED ", "USER CANCEL", "R1 10K"})
    EXPECT_FALSE(IsEndOfRead(QString::fromLatin1(line))) << line;
  EXPECT_FALSE(IsCancelText(QString()));
}

// A refused line's report may carry the designator the line names.
TEST(PluginHost, RefusedLineReportsAndTheDesignatorTheyName) {
  const struct {
    const char *line;
    bool refused;
    const char *refDes;
  } rows[] = {
      {"Line 3 Refused (R2), Tab-Separated, Not in the Fixed-Column Layout: R2 10K", true, "R2"},
      {"Line 14 Refused (c1_9), Not in the Fixed-Column Layout: c1_9,10K", true, "C1_9"},
      {"Line 3 Refused, Not in the Fixed-Column Layout: PARTS LIST", true, ""},
      {"Line 3 Refused (R2) Tab-Separated: R2 10K", false, ""},
      {"Line 3 Refused (R 2), X: R 2", false, ""},
      {"Cannot open file: /x/Line 3 Refused (R2), X", false, ""},
  };
  for (const auto &r : rows) {
    const QString line = QString::fromLatin1(r.line);
    EXPECT_EQ(IsRefusedLineReport(line), r.refused) << r.line;
    EXPECT_EQ(RefusedLineDesignator(line), QString::fromLatin1(r.refDes)) << r.line;
  }
}

TEST(PluginHost, CsvFieldColsRoundTripAndDefault) {
  TestSupport::TempHome home;
  const QString def = ReadCsvFieldCols();
  EXPECT_EQ(def, QStringLiteral(" \"\"  \"\"  \"\"  \"\"  \"\""));
  EXPECT_EQ(def.size(), 19);
  WriteCsvFieldCols(QStringLiteral("\"Ref\"  \"Wert\"  \"Teil\""));
  EXPECT_EQ(ReadCsvFieldCols(), QStringLiteral("\"Ref\"  \"Wert\"  \"Teil\""));
  EXPECT_EQ(TestSupport::ReadAll(CsvFieldColsPath()),
            QByteArray("\"Ref\"  \"Wert\"  \"Teil\"\r\n"));
}

// A read through the runner ends on every end text and on the plug-in's
// failure, whose reason the error file gives; a line longer than any input
// holds ends it too, uncopied.
TEST(PluginHost, ReadEndsOnEveryEndConditionAndOnFailure) {
  TestSupport::TempHome home;
  Install(home, QStringLiteral("IPL_Test.so"));
  TPluginProcess lib;
  ASSERT_TRUE(lib.Load(QStringLiteral("IPL_Test.so"))) << lib.ErrorString().toStdString();
  ASSERT_TRUE(lib.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR}).isEmpty());
  const QString input = home.File(QStringLiteral("in.txt"));
  const qsizetype tooLong = qsizetype(TextLineLimit) + 1;
  const struct {
    QByteArray file;
    TPluginRead end;
    QString last;
    QString reason;
  } cases[] = {
      {"R1 10K\r\n", TPluginRead::End, QString(), QStringLiteral("No reason given.")},
      {"R1\tx\r\n#END user cancelled\r\nR2\r\n", TPluginRead::End, QStringLiteral("user cancelled"),
       QStringLiteral("No reason given.")},
      {"R1\r\n#END USER CANCELED\r\n", TPluginRead::End, QStringLiteral("USER CANCELED"),
       QStringLiteral("No reason given.")},
      {"R1\r\n#FAIL disk on fire\r\nR2\r\n", TPluginRead::Failed, QString(),
       QStringLiteral("disk on fire")},
      {"R1\r\n" + QByteArray(tooLong, 'x') + "\r\nR2\r\n", TPluginRead::Failed, QString(),
       QStringLiteral("A Line Larger Than 8 MB (%1 characters)").arg(tooLong)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file.left(40).constData());
    DeletePluginErrorLog();
    TestSupport::WriteAll(input, c.file);
    EXPECT_EQ(lib.SetFile(input), QStringLiteral("0.1"));
    QString text;
    QStringList lines;
    TPluginRead got;
    while ((got = lib.GetStr(text)) == TPluginRead::Line)
      lines << text;
    EXPECT_EQ(got, c.end);
    EXPECT_EQ(text, c.last);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first() == QStringLiteral("R1 10K") ||
                lines.first() == QStringLiteral("R1 x") || lines.first() == QStringLiteral("R1"));
    EXPECT_EQ(PluginFailureReason(), c.reason);
    EXPECT_TRUE(lib.Fault().isEmpty()) << lib.Fault().toStdString();
  }
}

// The shipped readers, each run as the program runs it.
TEST(PluginHost, EachShippedLibraryReadsThroughTheHost) {
  const struct {
    const char *file;
    QByteArray input;
    const char *first;
  } cases[] = {
      {"IPL_Fenwold.so", "R12        10K              0805_R12\r\n",
       "R12  \"10K\"  \"\"  0805  \"\"  10K 0805_R12"},
      {"Marlune.so", "Aperture Table\r\nD10        ELLIPSE  10 10\r\n", "D10  RND  254  254"},
      {"Ostrel.so", "HLV-100-001 sot23 sot23_d TR|NPN|A1 OLD-1 NPN\r\n",
       "HLV-100-001  SOT23  SOT23_D  TR|NPN|A1  OLD-1  NPN"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    TestSupport::TempHome home;
    const QString file = QString::fromLatin1(c.file);
    Install(home, file);
    TPluginProcess lib;
    ASSERT_TRUE(lib.Load(file)) << lib.ErrorString().toStdString();
    ASSERT_TRUE(lib.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR}).isEmpty());
    const QString input = home.File(QStringLiteral("in.txt"));
    TestSupport::WriteAll(input, c.input);
    lib.SetFile(input);
    QString text;
    EXPECT_EQ(lib.GetStr(text), TPluginRead::Line);
    EXPECT_EQ(text, QString::fromLatin1(c.first));
    EXPECT_EQ(lib.GetStr(text), TPluginRead::End);
    EXPECT_EQ(text, QString());
    // An unreadable file is the plug-in's error, with its reason; the MRP
    // plug-in reads it as an empty input.
    lib.SetFile(home.File(QStringLiteral("missing.txt")));
    if (file == QLatin1String("Ostrel.so")) {
      EXPECT_EQ(lib.GetStr(text), TPluginRead::End);
      EXPECT_EQ(text, QString());
      continue;
    }
    EXPECT_EQ(lib.GetStr(text), TPluginRead::Failed);
    EXPECT_TRUE(lib.Fault().isEmpty()) << lib.Fault().toStdString();
    EXPECT_TRUE(PluginFailureReason().contains(QStringLiteral("missing.txt")));
  }
}
