// The host side of the plug-in interface: where plug-ins load from, the
// hand-over files, and every way a read ends.
#include "PluginHost.h"

#include "HomeFiles.h"
#include "Messages.h"
#include "PluginTestSupport.h"
#include "UtilFiles.h"

#include <gtest/gtest.h>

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
      {XYRSPlugin, "XYRS_None.so", "Plug-in missing or not loadable: XYRS_None.so", "XYRS_FileName"},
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
      EXPECT_TRUE(message.contains(QLatin1String("choose it in Edit > QZV Options (double-click \"") +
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

TEST(PluginHost, RefusesALibraryOutsideIntfTools) {
  TestSupport::TempHome home;
  const QString outside = home.File(QStringLiteral("IPL_Test.so"));
  QFile::copy(PluginTest::BuiltPlugin(QStringLiteral("IPL_Test.so")), outside);
  TPluginLibrary lib;
  EXPECT_FALSE(lib.Load(outside));
  EXPECT_FALSE(lib.Loaded());
  EXPECT_TRUE(BadPluginMessage(PartsListPlugin, outside)
                  .startsWith(QStringLiteral("Plug-in missing or not loadable: ") + outside));
  EXPECT_TRUE(BadPluginMessage(PartsListPlugin, outside).contains(PluginFolder()));

  EXPECT_FALSE(lib.Load(PluginFolder() + QStringLiteral("IPL_Test.so"))); // not installed yet
  Install(home, QStringLiteral("IPL_Test.so"));
  EXPECT_TRUE(lib.Load(PluginFolder() + QStringLiteral("IPL_Test.so")))
      << lib.ErrorString().toStdString();
  EXPECT_NE(lib.Resolve<TPluginGetStr>(TARNWICK_PLUGIN_GETSTR), nullptr);
  EXPECT_EQ(lib.Resolve<TPluginGetVersion>(TARNWICK_PLUGIN_GETVERSION), nullptr);

  TestSupport::WriteAll(PluginFolder() + QStringLiteral("IPL_Junk.so"), "not a library");
  TPluginLibrary junk;
  EXPECT_FALSE(junk.Load(QStringLiteral("IPL_Junk.so")));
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

TEST(PluginHost, ReadEndsOnEveryEndConditionAndOnFailure) {
  TestSupport::TempHome home;
  Install(home, QStringLiteral("IPL_Test.so"));
  TPluginLibrary lib;
  ASSERT_TRUE(lib.Load(QStringLiteral("IPL_Test.so")));
  const auto [setFile, getStr] = ResolveReader(lib);
  ASSERT_TRUE(setFile && getStr);
  const QString input = home.File(QStringLiteral("in.txt"));
  const struct {
    QByteArray file;
    TPluginRead end;
    QString last;
  } cases[] = {
      {"R1 10K\r\n", TPluginRead::End, QString()},
      {"R1\tx\r\n#END user cancelled\r\nR2\r\n", TPluginRead::End,
       QStringLiteral("user cancelled")},
      {"R1\r\n#END USER CANCELED\r\n", TPluginRead::End, QStringLiteral("USER CANCELED")},
      {"R1\r\n#FAIL disk on fire\r\nR2\r\n", TPluginRead::Failed, QString()},
  };
  for (const auto &c : cases) {
    DeletePluginErrorLog();
    TestSupport::WriteAll(input, c.file);
    EXPECT_EQ(CallSetFile(setFile, input), QStringLiteral("0.1"));
    QString text;
    QStringList lines;
    TPluginRead got;
    while ((got = CallGetStr(getStr, text)) == TPluginRead::Line)
      lines << text;
    EXPECT_EQ(got, c.end) << c.file.constData();
    EXPECT_EQ(text, c.last);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first() == QStringLiteral("R1 10K") ||
                lines.first() == QStringLiteral("R1 x") || lines.first() == QStringLiteral("R1"));
  }
  EXPECT_EQ(PluginFailureReason(), QStringLiteral("disk on fire"));
  DeletePluginErrorLog();
  EXPECT_EQ(PluginFailureReason(), QStringLiteral("No reason given."));
}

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
    TestSupport::TempHome home;
    const QString file = QString::fromLatin1(c.file);
    Install(home, file);
    TPluginLibrary lib;
    ASSERT_TRUE(lib.Load(file)) << c.file << lib.ErrorString().toStdString();
    const auto [setFile, getStr] = ResolveReader(lib);
    ASSERT_TRUE(setFile && getStr) << c.file;
    const QString input = home.File(QStringLiteral("in.txt"));
    TestSupport::WriteAll(input, c.input);
    CallSetFile(setFile, input);
    QString text;
    EXPECT_EQ(CallGetStr(getStr, text), TPluginRead::Line) << c.file;
    EXPECT_EQ(text, QString::fromLatin1(c.first));
    EXPECT_EQ(CallGetStr(getStr, text), TPluginRead::End) << c.file;
    EXPECT_EQ(text, QString());
    // An unreadable file is the plug-in's error, with its reason; the MRP
    // plug-in reads it as an empty input.
    CallSetFile(setFile, home.File(QStringLiteral("missing.txt")));
    if (file == QLatin1String("Ostrel.so")) {
      EXPECT_EQ(CallGetStr(getStr, text), TPluginRead::End) << c.file;
      EXPECT_EQ(text, QString());
      continue;
    }
    EXPECT_EQ(CallGetStr(getStr, text), TPluginRead::Failed) << c.file;
    EXPECT_TRUE(PluginFailureReason().contains(QStringLiteral("missing.txt"))) << c.file;
  }
}
