// Aperture lists read through the plug-in their kind names: the control
// file and the signature search, the conversion of the plug-in's lines into
// apertures, the dump, and every way a read ends.
#include "HomeFiles.h"
#include "Messages.h"
#include "PluginHost.h"
#include "PluginTestSupport.h"
#include "Read274.h"
#include "UtilFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using PluginTest::Install;

namespace {

// The control file that maps each list signature to the plug-in library that reads it.
QString Control() {
  return HomePath(THomeFile::GerberApertures);
}

void WriteControl(const QByteArray &text) {
  // Makes sure the plug-in folder exists before the control file is written; the Marlune test does
  // the same before copying into Control().
  QDir().mkpath(PluginFolder());
  TestSupport::WriteAll(Control(), text);
}

// An aperture list whose line n (from 1) holds the text, the others filler.
QByteArray ListWithLine(int n, const QByteArray &text) {
  QByteArray list;
  for (int i = 1; i < n; ++i)
    list += "filler line\r\n";
  return list + text + "\r\n";
}

} // namespace

TEST(ApertureList, SignatureStandsInTheFirstTwentyLines) {
  TestSupport::TempHome home;
  const QString list = home.File(QStringLiteral("list.txt"));
  const struct {
    const char *name;
    QByteArray control;
    QByteArray list;
    const char *library;
  } cases[] = {
      {"line 20", "\"Aperture Table\" Marlune.so\r\n", ListWithLine(20, "Aperture Table"),
       "Marlune.so"},
      {"line 21", "\"Aperture Table\" Marlune.so\r\n", ListWithLine(21, "Aperture Table"), ""},
      {"comments only", "; \"Aperture Table\" Marlune.so\r\n;Aperture Marlune.so\r\n",
       ListWithLine(1, "Aperture Table"), ""},
      {"short signature skipped", "Ape First.so\r\nTable Second.so\r\n",
       ListWithLine(2, "Aperture Table"), "Second.so"},
      {"case matters", "\"aperture table\" Marlune.so\r\n", ListWithLine(1, "Aperture Table"), ""},
      {"first match wins", "filler A.so\r\nTable B.so\r\n", ListWithLine(3, "Table"), "A.so"},
      {"within a long line", "\"Aperture Table\" Marlune.so\r\n",
       ListWithLine(1, QByteArray(1000, 'x') + "Aperture Table"), "Marlune.so"},
  };
  // The same list file and control file are rewritten for each case, so no case depends on the one
  // before it.
  for (const auto &c : cases) {
    WriteControl(c.control);
    TestSupport::WriteAll(list, c.list);
    // The control entries are tried against the first twenty list lines, and the first entry that
    // matches gives the library. "Ape" is passed over while "Table" is used, a quoted signature
    // may hold spaces, a ';' line is a comment, and the match is case-sensitive.
    EXPECT_EQ(FindApertureLibrary(Control(), list), QLatin1String(c.library)) << c.name;
  }
  // Beyond 64 KB a line is no longer searched.
  WriteControl("\"Aperture Table\" Marlune.so\r\n");
  // The signature stands past the first 64 KB of a single line, so it is not found, unlike the
  // 1000-character case above.
  TestSupport::WriteAll(list, QByteArray(70 * 1024, 'x') + "Aperture Table\r\n");
  EXPECT_EQ(FindApertureLibrary(Control(), list), QString());
}

TEST(ApertureList, ConvertedLinesBecomeApertures) {
  const struct {
    const char *line;
    bool stored;
    char type;
    int size, x1, y1, x2, y2;
  } cases[] = {
      {"D10 RND 254 254", true, 'C', 10, 0, 0, 0, 0},
      {"D11  RECT  1524  508", true, 'R', 60, -30, -10, 30, 10},
      {"D12 SQR 508 0", true, 'R', 20, -10, -10, 10, 10},
      {"D13 oval 508 1524", true, 'O', 20, 0, -20, 0, 20},
      {"D14 OVAL 1524 508", true, 'O', 20, -20, 0, 20, 0},
      {"D4000 RND 254 254", true, 'C', 10, 0, 0, 0, 0},
      {"D0 RND 254 254", false, 0, 0, 0, 0, 0, 0},
      {"D4001 RND 254 254", false, 0, 0, 0, 0, 0, 0},
      {"X10 RND 254 254", false, 0, 0, 0, 0, 0, 0},
      {"D10 CIRCLE 254 254", false, 0, 0, 0, 0, 0, 0},
      {"D10 RND 0.5 0.5", false, 0, 0, 0, 0, 0, 0},
      {"D10 RND 0 254", false, 0, 0, 0, 0, 0, 0},
      {"D10 RND 10 254", false, 0, 0, 0, 0, 0, 0}, // under half a mil
      {"D10 RND -254 254", false, 0, 0, 0, 0, 0, 0},
      {"D10 RECT 254 -254", false, 0, 0, 0, 0, 0, 0},
      {"D10 RND 99999999999 254", false, 0, 0, 0, 0, 0, 0},
      {"D10 RND", false, 0, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    TGerberTables tables;
    // Worked rows: "RND 254 254" stores type C with size 10 and zero corners. "RECT 1524 508"
    // stores R with size 60 and corners -30,-10 to 30,10. "OVAL 508 1524" is vertical, with
    // corners 0,-20 to 0,20.
    EXPECT_EQ(StoreApertureLine(tables, QString::fromLatin1(c.line)), c.stored) << c.line;
    if (!c.stored) {
      // A refused line adds nothing, so ApertureCount keeps the value that a fresh TGerberTables
      // starts with.
      EXPECT_EQ(tables.ApertureCount, 2) << c.line;
      continue;
    }
    QString rest = QString::fromLatin1(c.line);
    // Takes the digits between the leading 'D' and the first space, e.g. "D4000 RND" gives mid(1,
    // 4) = "4000".
    const int code = rest.mid(1, rest.indexOf(u' ') - 1).toInt();
    const TApertureEntry &e = tables.ApertureOfDCode(code);
    EXPECT_EQ(e.Type, c.type) << c.line;
    EXPECT_EQ(e.Size, c.size) << c.line;
    EXPECT_EQ((std::array{e.X1, e.Y1, e.X2, e.Y2}), (std::array{c.x1, c.y1, c.x2, c.y2})) << c.line;
  }
}

TEST(ApertureList, DumpListsEveryDefinedCode) {
  TGerberTables tables;
  ASSERT_TRUE(StoreApertureLine(tables, QStringLiteral("D10 RND 254 254")));
  ASSERT_TRUE(StoreApertureLine(tables, QStringLiteral("D1234 RECT 1524 508")));
  // A code added straight into the tables, not through a line, still appears in the dump.
  TApertureEntry &own = tables.NewApertureFor(22); // one the Gerber file defined
  own.Type = 'O';
  own.Size = 7;
  // The dump is sorted by code: a right-aligned code, then the type letter and the size.
  EXPECT_EQ(ApertureDumpLines(tables),
            (QStringList{"   10 C  10", "   22 O  7", " 1234 R  60"}));
}

// The whole read, as the Read Gerbers window calls it.
class ReadApertureFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The aperture tables are global. Resetting them in both SetUp and TearDown keeps each test
    // from seeing apertures left by another.
    ResetGerberTables();
    list_ = home_.File(QStringLiteral("board.apt"));
  }
  void TearDown() override { ResetGerberTables(); }
  // The list for the test plug-in: the signature, then the converted lines.
  void WriteList(const QByteArray &lines) {
    // The first line is the signature that the control entries below look for, so the test plug-in
    // is chosen for this list.
    TestSupport::WriteAll(list_, "Test Aperture List\r\n" + lines);
  }
  TestSupport::TempHome home_;
  QString list_;
  TMessageRecorder messages_;
};

TEST_F(ReadApertureFileTest, MessagesWhenTheListCannotBeRead) {
  Install(home_, QStringLiteral("IPL_Test.so"));
  WriteList("D10 RND 254 254\r\n");
  const struct {
    const char *name;
    QByteArray control; // "-" for no control file
    const char *message;
  } cases[] = {
      {"no control file", "-", "File Gerb_Apertures.txt not found. Must Have."},
      {"comments only", "; \"Test Aperture List\" IPL_Test.so\r\n",
       "Aperture File is Unknown. Aborting."},
      {"library missing", "\"Test Aperture List\" Nowhere.so\r\n",
       "Aperture File is Unknown. Aborting."},
      {"library in a folder", "\"Test Aperture List\" ../IntfTools/IPL_Test.so\r\n",
       "Aperture File is Unknown. Aborting."},
      {"library by path", "\"Test Aperture List\" /tmp/IPL_Test.so\r\n",
       "Aperture File is Unknown. Aborting."},
      // The loader's reason follows in brackets.
      {"no library", "\"Test Aperture List\" Junk.so\r\n", "Bad or Missing .DLL : Junk.so ("},
  };
  // Only "Junk.so" exists in the plug-in folder, so only the "no library" case reaches the loader.
  // The other cases fail earlier: on a missing control file, a comment-only match, a missing
  // library, or a name with a folder or a path.
  TestSupport::WriteAll(PluginFolder() + QStringLiteral("Junk.so"), "not a library");
  for (const auto &c : cases) {
    // Removed for each case so that the "-" row really runs without a control file.
    QFile::remove(Control());
    if (c.control != "-")
      WriteControl(c.control);
    messages_.Clear();
    EXPECT_FALSE(ReadApertureFile(list_)) << c.name;
    ASSERT_EQ(messages_.Texts().size(), 1) << c.name;
    const QString told = messages_.Texts()[0];
    // A message ending in '(' is compared as a prefix, because the loader's reason that follows it
    // is not fixed.
    EXPECT_TRUE(told == QLatin1String(c.message) ||
                (QByteArray(c.message).endsWith('(') && told.startsWith(QLatin1String(c.message))))
        << c.name << ": " << told.toStdString();
    // None of these failures may store an aperture.
    EXPECT_EQ(GerberTables().ApertureCount, 2) << c.name;
  }
  // A list that cannot be opened is said so; the caller goes on.
  WriteControl("\"Test Aperture List\" IPL_Test.so\r\n");
  messages_.Clear();
  // With a valid control file, a list that does not exist gets its own message instead of the
  // unknown-file one.
  EXPECT_FALSE(ReadApertureFile(home_.File(QStringLiteral("no-such.apt"))));
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(messages_.Texts()[0].startsWith(QStringLiteral("Cannot open aperture list")))
      << messages_.Texts()[0].toStdString();
}

TEST_F(ReadApertureFileTest, StoresTheLinesThePluginGivesAndDumpsTheTables) {
  Install(home_, QStringLiteral("IPL_Test.so"));
  // The control file names IPL_Test.dll while IPL_Test.so is installed. The library is loaded by
  // file name in the plug-in folder, yet the messages below repeat the stored ".dll" name.
  WriteControl("; test kind\r\n\"Test Aperture List\" IPL_Test.dll\r\n");
  WriteList("D10 RND 254 254\r\nD11 RECT 1524 508\r\nD0 RND 254 254\r\nD12 CIRCLE 1 1\r\n");
  EXPECT_TRUE(ReadApertureFile(list_));
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(GerberTables().ApertureOfDCode(10).Type, 'C');
  EXPECT_EQ(GerberTables().ApertureOfDCode(11).Size, 60);
  // "D12 CIRCLE" is refused by StoreApertureLine, so code 12 stays 'E', the type the checks expect
  // for a code no line stored. The dump therefore lists only 10 and 11.
  EXPECT_EQ(GerberTables().ApertureOfDCode(12).Type, 'E');
  EXPECT_EQ(ReadTextLines(HomePath(THomeFile::ApertureDump)),
            (QStringList{"   10 C  10", "   11 R  60"}));

  // Nothing valid: false, the tables keep what they had, and the user is
  // told which list and which plug-in gave nothing.
  WriteList("D0 RND 254 254\r\n");
  messages_.Clear();
  EXPECT_FALSE(ReadApertureFile(list_));
  // The list with nothing valid leaves code 10 as the earlier read stored it.
  EXPECT_EQ(GerberTables().ApertureOfDCode(10).Type, 'C');
  EXPECT_EQ(messages_.Texts(),
            QStringList{QStringLiteral("No aperture was read from ") + list_ +
                        QStringLiteral(" by the aperture plug-in IPL_Test.dll.")});
}

// The list is judged as every reader judges its file: a Gerber layer chosen
// as the aperture list is refused by name before the plug-in sees it, and a
// list whose lines begin with aperture numbers such as 307 and 317 is read.
TEST_F(ReadApertureFileTest, TheListIsJudgedByWhatItHolds) {
  Install(home_, QStringLiteral("IPL_Test.so"));
  WriteControl("\"Test Aperture List\" IPL_Test.so\r\n");
  const QString layer = home_.File(QStringLiteral("top.gbr"));
  // The file carries the signature, but its Gerber format and draw lines make it a layer. It is
  // refused before the plug-in reads it.
  TestSupport::WriteAll(layer, "Test Aperture List\r\n%FSLAX24Y24*%\r\nD10*\r\nX0Y0D03*\r\n");
  EXPECT_FALSE(ReadApertureFile(layer));
  EXPECT_EQ(messages_.Texts(),
            QStringList{layer + QStringLiteral(" is a Gerber Layer, No Aperture List: Nothing was "
                                               "Read or Changed.")});
  // The refusal changed nothing: code 10 is still unset.
  EXPECT_EQ(GerberTables().ApertureOfDCode(10).Type, 'E');

  messages_.Clear();
  // The bare "307 C ..." lines lack the leading 'D' and so are not stored, as with "X10" in the
  // conversion table. They still do not make the file a Gerber layer, and the D-lines are read.
  WriteList("307 C 0.010\r\n317 C 0.020\r\n327 R 0.5\r\nD307 RND 254 254\r\n"
            "D317 RECT 1524 508\r\n");
  EXPECT_TRUE(ReadApertureFile(list_));
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(GerberTables().ApertureOfDCode(307).Type, 'C');
  EXPECT_EQ(GerberTables().ApertureOfDCode(317).Type, 'R');
}

TEST_F(ReadApertureFileTest, APluginFailureStoresNothingAndSaysWhy) {
  Install(home_, QStringLiteral("IPL_Test.so"));
  WriteControl("\"Test Aperture List\" IPL_Test.so\r\n");
  // The #FAIL line comes after a valid D10, yet nothing is stored. A failure discards the lines
  // already read, so code 10 stays unset and no dump file is written.
  WriteList("D10 RND 254 254\r\n#FAIL aperture list damaged in line 2\r\nD11 RND 254 254\r\n");
  EXPECT_FALSE(ReadApertureFile(list_));
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(messages_.Texts()[0].contains(QStringLiteral("aperture list damaged in line 2")))
      << messages_.Texts()[0].toStdString();
  EXPECT_EQ(GerberTables().ApertureOfDCode(10).Type, 'E');
  EXPECT_FALSE(QFile::exists(HomePath(THomeFile::ApertureDump)));
}

TEST_F(ReadApertureFileTest, TheDeliveredMarluneReadsAnApertureTable) {
  // The control file as installed.
  QDir().mkpath(PluginFolder());
  // Uses the control file from the distribution folder, so the signature the delivered Marlune
  // plug-in answers to is the real one.
  ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/IntfTools/Gerb_Apertures.txt"),
                          Control()));
  Install(home_, QStringLiteral("Marlune.so"));
  QByteArray table = "Aperture Table\r\n";
  const QStringList rows = ReadTextLines(QStringLiteral(TARNWICK_TEST_DATA
                                                        "/plugin/marlune_apertures.txt"));
  for (const QString &row : rows)
    table += row.toLatin1() + "\r\n";
  TestSupport::WriteAll(list_, table);
  EXPECT_TRUE(ReadApertureFile(list_));
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(ReadTextLines(HomePath(THomeFile::ApertureDump)),
            (QStringList{"   10 C  10", "   11 R  60", "   12 O  20"}));
  const TApertureEntry &oval = GerberTables().ApertureOfDCode(12);
  // The third row becomes a vertical oval, matching the "D13 oval 508 1524" row of the conversion
  // table.
  EXPECT_EQ((std::array{oval.X1, oval.Y1, oval.X2, oval.Y2}), (std::array{0, -20, 0, 20}));
}

// A real aperture list in shapes the plug-in does not know (ROUND, SQUARE):
// no aperture is read, and the message says so.
TEST_F(ReadApertureFileTest, ARealListWithoutKnownShapesSaysNoApertureWasRead) {
  // Skips the test when the shared "gerber-d" data is not present.
  SKIP_WITHOUT_SHARED("gerber-d");
  Install(home_, QStringLiteral("Marlune.so"));
  WriteControl("\"GAPFile\" Marlune.so\r\n");
  const QString list = home_.File(QStringLiteral("ekf.gap"));
  TestSupport::WriteAll(list, TestSupport::ReadAll(TestSupport::SharedTestData(
                                  QStringLiteral("gerber-d")) + QStringLiteral("/ekf.gap")));
  // The plug-in is chosen and runs, but it converts none of the list's shapes, so the read returns
  // false with the "no aperture" message.
  EXPECT_FALSE(ReadApertureFile(list));
  EXPECT_EQ(messages_.Texts(),
            QStringList{QStringLiteral("No aperture was read from ") + list +
                        QStringLiteral(" by the aperture plug-in Marlune.so.")});
}
