/*
 * Tests the store of part alignments: offsets and turns kept per decal@package key, plus a user
 * decal map, held in the two tables of a TTW_Data and written to and read from a fixed-layout text
 * file. SetUp builds fresh tables and installs them as the global TW_Data. It also points the
 * file-name hook at the fixture's alignName, so each test picks its job file by assigning that
 * string. Results are read back from the tables through Aligns and DecalMap. TMessageRecorder
 * catches the messages shown and answers queued questions.
 */
#include "AOT.h"

#include "GlobalData.h"
#include "Messages.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QDir>
#include <QPoint>
#include <gtest/gtest.h>

using TestSupport::TempHome;

namespace {

class AOTTest : public ::testing::Test {
protected:
  // TW_Data is set before ClearAOT so the clear, and every AOT call after it, works on this
  // fixture's tables. Tests that need the file-backed paths turn AOTEnabled on or AutoAOT off
  // themselves.
  void SetUp() override {
    TW_Data = &data;
    CreateAlignTable(*data.AlignTable);
    CreateUserDecalMapTable(*data.UDMTable);
    ClearAOT();
    AOTEnabled = false;
    AutoAOT = true;
    DefaultAOT = home.File("AOT_Files/Default.AOT");
    // The hook captures this, and alignName starts empty; with no name a save falls back to
    // DefaultAOT (see SaveMergesTheFileAndPicksItsName).
    AOTHooks.AlignFileName = [this] { return alignName; };
  }
  void TearDown() override {
    // The hook holds this fixture's pointer, so it is cleared before the fixture is destroyed.
    AOTHooks.AlignFileName = nullptr;
    TW_Data = nullptr;
  }

  // One alignment row; the defaulted == lets whole maps of rows be compared at once.
  struct TRow {
    int x, y, rot;
    bool operator==(const TRow &) const = default;
  };
  // Walks AlignTable from First to Eof into a map keyed by decal name, so comparisons do not
  // depend on table order.
  std::map<QString, TRow> Aligns() {
    std::map<QString, TRow> rows;
    TDataTable &t = *data.AlignTable;
    for (t.First(); !t.Eof(); t.Next())
      rows[t.FieldByName("DecalName").AsString()] = {t.FieldByName("XOffset").AsInteger(),
                                                     t.FieldByName("YOffset").AsInteger(),
                                                     t.FieldByName("Rotation").AsInteger()};
    return rows;
  }
  // Same walk over the user decal map table, name to package.
  std::map<QString, QString> DecalMap() {
    std::map<QString, QString> rows;
    TDataTable &t = *data.UDMTable;
    for (t.First(); !t.Eof(); t.Next())
      rows[t.FieldByName("DecalName").AsString()] = t.FieldByName("Package").AsString();
    return rows;
  }

  TempHome home;
  TTW_Data data;
  QString alignName;
};

// For each side, imported rotation and turn, an alignment is stored and then applied to a part at
// the imported rotation; the move must come back unchanged and the rotation must be imported plus
// turn.
TEST_F(AOTTest, SetThenApplyRestoresTheMove) {
  const QString key = AlignmentKey("SO8", "SOIC8");
  for (const char *side : {"T", "B", ""})
    for (int imported : {0, 90, 180, 270})
      for (int turn : {0, 90, -90}) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(side).arg(imported).arg(turn).toStdString());
        const int dx = 10, dy = -7;
        // SetDecalAlignment takes the final rotation before the turn, while SameDecalAlignment
        // below takes the turn first.
        SetDecalAlignment(key, dx, dy, imported + turn, turn, side);
        EXPECT_TRUE(SameDecalAlignment(key, dx, dy, turn, imported + turn, side));
        EXPECT_FALSE(SameDecalAlignment(key, dx + 1, dy, turn, imported + turn, side));
        int32_t x = 1000, y = 2000, rot = imported;
        // Example for side B, imported 90, turn -90: x 1000 becomes 1010, y 2000 becomes 1993, and
        // rot becomes NormalizeDegrees(0), which is 0.
        ApplyDecalAlignment(key, x, y, rot, side);
        EXPECT_EQ(x, 1000 + dx);
        EXPECT_EQ(y, 2000 + dy);
        EXPECT_EQ(rot, NormalizeDegrees(imported + turn));
      }
  EXPECT_TRUE(AOTModified);
  // The table keeps the turn, normalized, rather than the final rotation: -90 is stored as 270.
  EXPECT_EQ(Aligns()[key].rot, 270); // the last turn, -90
}

// On the bottom at 90 degrees, a move of +10 in x is stored as (0, 10), which is the offset in the
// part's own frame. Applying it at the same side and rotation turns it back to (10, 0).
TEST_F(AOTTest, BottomPartMovedRightAtNinety) {
  SetDecalAlignment("D@P", 10, 0, 90, 0, "B");
  EXPECT_EQ(Aligns()["D@P"], (TRow{0, 10, 0}));
  int32_t x = 0, y = 0, rot = 90;
  ApplyDecalAlignment("D@P", x, y, rot, "B");
  EXPECT_EQ(QPoint(x, y), QPoint(10, 0));
  // Unknown keys change nothing.
  ApplyDecalAlignment("X@Y", x, y, rot, "B");
  EXPECT_EQ(QPoint(x, y), QPoint(10, 0));
  // An empty decal name is keyed as UNASSIGNED.
  EXPECT_EQ(AlignmentKey("", "PKG"), "UNASSIGNED@PKG");
}

// Checks the written layout. The key is padded to 40 columns (13 characters plus 27 spaces), each
// number is right-aligned in 11 columns with a trailing space, and decal-map rows are quoted with
// inner quotes doubled. Lines end in CRLF.
TEST_F(AOTTest, FileRoundTripWithLongAndBlankKeys) {
  const QString longKey = QString("VERY_LONG_DECAL_NAME_THAT_GOES_ON_AND_ON@PACKAGE_NAME_1");
  const std::map<QString, TRow> aligns = {{"R0603@RES0603", {1, -2, 90}},
                                          {longKey, {-123456, 7, 0}},
                                          {"DEC 1@PKG A", {3, 4, 180}},
                                          {"Q\"T@P", {5, 6, 270}}};
  for (const auto &[key, r] : aligns)
    SetDecalAlignment(key, r.x, r.y, r.rot, r.rot, "T"); // no imported turn: stored as given
  EXPECT_EQ(Aligns(), aligns);
  alignName = home.File("job.aot");
  TestSupport::WriteAll(alignName, "");
  ASSERT_TRUE(SetUserDecalMap("DEC 1", "PKG \"A\""));
  ASSERT_TRUE(SetUserDecalMap("SO8", "SOIC8"));

  SaveAOTFile();
  // A save clears both the modified and the loaded flags.
  EXPECT_FALSE(AOTModified || AOTLoaded);
  const QStringList lines = ReadTextLines(alignName);
  EXPECT_EQ(lines.first(), "VERSION  1.0");
  EXPECT_EQ(lines[1], "*ALIGN*");
  EXPECT_TRUE(
      lines.contains("R0603@RES0603" + QString(27, ' ') + "          1         -2         90 "));
  EXPECT_TRUE(lines.contains("\"DEC 1\"   \"PKG \"\"A\"\"\""));
  EXPECT_TRUE(TestSupport::ReadAll(alignName).endsWith("*END*\r\n"));

  ClearAOT();
  EXPECT_TRUE(Aligns().empty());
  ASSERT_TRUE(LoadAOTFile(alignName));
  EXPECT_EQ(Aligns(), aligns);
  EXPECT_EQ(DecalMap(), (std::map<QString, QString>{{"DEC 1", "PKG \"A\""}, {"SO8", "SOIC8"}}));
  // A load records the file it read in AOTFileName.
  EXPECT_EQ(AOTFileName, alignName);
}

// A key is held whole or not at all: a cut key is never found again, and two
// keys cut alike collide, which made the file unsavable (the save reloads it).
TEST_F(AOTTest, OverLongKeysAreRefusedAndTheFileStillSaves) {
  // With AOTEnabled, the first set reads the job file, which is how OLD@P joins the table.
  AOTEnabled = true;
  alignName = home.File("AOT_Files/job.aot");
  QDir().mkpath(home.File("AOT_Files"));
  const QString decal = "D" + QString(70, 'x');
  // 71 + 5 + 60 = 136 characters, over the 120 limit.
  const QString tooLong = decal + "@PKG_" + QString(60, 'a'); // 136 characters
  const QString twin = decal + "@PKG_" + QString(60, 'b');    // equal to tooLong for 120
  // 115 + 5 = 120 characters, the largest key that is accepted.
  const QString fits = QString(115, 'k') + "@PKG1";           // exactly 120
  // A file holding an over-long key (written by other means) is still read.
  TestSupport::WriteAll(alignName, ("*ALIGN*\r\nOLD@P 1 2 3\r\n" + twin + " 4 5 6\r\n*END*\r\n"
                                    "*UDM*\r\n\"" + QString(81, 'u') + "\" \"P\"\r\n*END*\r\n")
                                       .toUtf8());
  TMessageRecorder recorder;
  // A refused key raises one message and stores nothing.
  SetDecalAlignment(tooLong, 7, 8, 0, 0, "T");
  SetDecalAlignment(fits, 1, 1, 0, 0, "T");
  SetDecalAlignment("NEW@P", 2, 2, 0, 0, "T");
  // Decal-map names have an 80-character limit; 81 is refused and returns false.
  EXPECT_FALSE(SetUserDecalMap(QString(81, 'd'), "P"));
  EXPECT_TRUE(SetUserDecalMap("SO8", "SOIC8"));
  EXPECT_EQ(recorder.Texts(),
            QStringList({"Alignment Not Saved. Name Longer Than 120 Characters: " + tooLong,
                         "Decal Map Not Saved. Name Longer Than 80 Characters: " + QString(81, 'd')}));
  // The over-long rows in the file (the twin key and the 81-character map name) are passed over on
  // reading, while the rows around them load.
  EXPECT_EQ(Aligns(), (std::map<QString, TRow>{{"OLD@P", {1, 2, 3}}, {fits, {1, 1, 0}}, {"NEW@P", {2, 2, 0}}}));

  SaveAOTFile(); // reloads the file first, then writes
  // Reloading during the save passes over the over-long rows without raising further messages.
  EXPECT_EQ(recorder.Texts().size(), 2);
  ClearAOT();
  ASSERT_TRUE(LoadAOTFile(alignName));
  EXPECT_EQ(Aligns(), (std::map<QString, TRow>{{"OLD@P", {1, 2, 3}}, {fits, {1, 1, 0}}, {"NEW@P", {2, 2, 0}}}));
  EXPECT_EQ(DecalMap(), (std::map<QString, QString>{{"SO8", "SOIC8"}}));
  EXPECT_TRUE(recorder.Texts().size() == 2);

  // A second round: the file saves again.
  SetDecalAlignment("MORE@P", 3, 3, 0, 0, "T");
  SaveAOTFile();
  ClearAOT();
  ASSERT_TRUE(LoadAOTFile(alignName));
  // The four rows are OLD@P, fits, NEW@P and MORE@P.
  EXPECT_EQ(Aligns().size(), 4u);
}

// Keys that start with a comma (a field separator on reading) and decal-map
// rows without a package read back as they were saved.
TEST_F(AOTTest, EveryRowSavedReadsBack) {
  const std::map<QString, TRow> aligns = {{",R0603@RES", {1, 2, 90}}, {",,X@Y", {3, 4, 0}},
                                          {"A,B@C", {5, 6, 180}}};
  for (const auto &[key, r] : aligns)
    SetDecalAlignment(key, r.x, r.y, r.rot, r.rot, "T");
  alignName = home.File("job.aot");
  TestSupport::WriteAll(alignName, "");
  // A decal-map row with an empty package is accepted and must read back.
  ASSERT_TRUE(SetUserDecalMap("SO8", ""));
  ASSERT_TRUE(SetUserDecalMap(",D1", "P1"));
  const std::map<QString, QString> map = DecalMap();
  ASSERT_EQ(map.size(), 2u);
  SaveAOTFile();
  ClearAOT();
  ASSERT_TRUE(LoadAOTFile(alignName));
  EXPECT_EQ(Aligns(), aligns);
  EXPECT_EQ(DecalMap(), map);
}

// This file exercises the reader rules. The VERSION line is passed over and section names match in
// any case. For a repeated key the first row wins. Rows with a non-integer or a missing number are
// dropped, a map line without quotes is dropped, and anything after the last *END* is ignored.
TEST_F(AOTTest, ReaderRules) {
  alignName = home.File("rules.aot");
  TestSupport::WriteAll(alignName,
                        "VERSION  1.0\r\n"
                        "*UDM*\r\n\"D1\"   \"P1\"\r\n\"D1\"   \"P2\"\r\nlonely\r\n*END*\r\n"
                        "*align*\r\n"
                        "A@B 1 2 3\r\n"
                        "A@B 9 9 9\r\n"
                        "C@D 1.5 2 3\r\n"
                        "E@F 1 2\r\n"
                        "HELD@X 7 7 7\r\n"
                        "*END*\r\n"
                        "G@H 1 1 1\r\n");
  // Held in memory before the load; the file's 7 7 7 row does not replace it.
  SetDecalAlignment("HELD@X", 1, 1, 0, 0, "T");
  LoadAOTFile(alignName);
  EXPECT_EQ(Aligns(), (std::map<QString, TRow>{{"A@B", {1, 2, 3}}, {"HELD@X", {1, 1, 0}}}));
  EXPECT_EQ(DecalMap(), (std::map<QString, QString>{{"D1", "P1"}}));
}

// The missing file is reported on the first set, and that first alignment is not kept. Later sets
// are held in memory without a further message.
TEST_F(AOTTest, MissingFileToldOnceThenKeptInMemory) {
  AOTEnabled = true;
  alignName = home.File("nowhere.aot");
  TMessageRecorder recorder;
  SetDecalAlignment("A@B", 1, 2, 0, 0, "T");
  EXPECT_EQ(recorder.Texts(), QStringList{"Error: .AOT File : " + alignName + " Not Found"});
  EXPECT_TRUE(Aligns().empty());
  EXPECT_FALSE(SameDecalAlignment("A@B", 1, 2, 0, 0, "T"));
  SetDecalAlignment("A@B", 1, 2, 0, 0, "T");
  EXPECT_EQ(recorder.Messages().size(), 1u);
  EXPECT_TRUE(SameDecalAlignment("A@B", 1, 2, 0, 0, "T"));

  // The user decal map reports each time.
  EXPECT_FALSE(SetUserDecalMap("D", "P"));
  EXPECT_FALSE(SetUserDecalMap("D", "P"));
  EXPECT_EQ(recorder.Texts().mid(1),
            QStringList(2, "Error on Open of AOT File : " + alignName + "  Aborting."));

  // Kept alignments go to the AOT folder under the job's name.
  SaveAOTFile();
  // The folder is AOT_Files and the extension is upper-case, so nowhere.aot is saved as
  // nowhere.AOT.
  EXPECT_TRUE(QFile::exists(home.File("AOT_Files/nowhere.AOT")));
}

TEST_F(AOTTest, SaveMergesTheFileAndPicksItsName) {
  // No name: the default file, merged with what it holds.
  QDir().mkpath(home.File("AOT_Files"));
  TestSupport::WriteAll(DefaultAOT, "*ALIGN*\r\nA@B 1 1 1\r\nC@D 2 2 2\r\n*END*\r\n");
  SetDecalAlignment("A@B", 5, 5, 0, 0, "T");
  // The save merges with the file: A@B takes the in-memory 5 5 0, and C@D stays as the file held
  // it.
  SaveAOTFile();
  LoadAOTFile(DefaultAOT);
  EXPECT_EQ(Aligns(), (std::map<QString, TRow>{{"A@B", {5, 5, 0}}, {"C@D", {2, 2, 2}}}));
  ClearAOT();

  // A job naming another kind of file never has it overwritten.
  AutoAOT = false;
  alignName = home.File("notes.txt");
  TestSupport::WriteAll(alignName, "hello\r\n");
  SetDecalAlignment("E@F", 1, 0, 0, 0, "T");
  TMessageRecorder recorder;
  // A job name that is not an alignment file is moved to AOT_Files/<base>.AOT, and the message
  // names that path.
  SaveAOTFile();
  EXPECT_EQ(TestSupport::ReadAll(alignName), "hello\r\n");
  EXPECT_EQ(recorder.Texts(), QStringList{"Saving AOT to: " + home.File("AOT_Files/notes.AOT")});
  EXPECT_TRUE(QFile::exists(home.File("AOT_Files/notes.AOT")));

  // Nothing changed: nothing written.
  QFile::remove(home.File("AOT_Files/notes.AOT"));
  // After a save nothing is modified, so a second save writes nothing.
  SaveAOTFile();
  EXPECT_FALSE(QFile::exists(home.File("AOT_Files/notes.AOT")));
}

// A silent save (AutoAOT) into a made-up name still never replaces a file
// of the user's there without an explicit Yes; No keeps it and the
// alignments held.
TEST_F(AOTTest, ASilentSaveAsksBeforeReplacingAFileOfAnotherKind) {
  alignName = home.File("notes.txt");
  TestSupport::WriteAll(alignName, "hello\r\n");
  const QString moved = home.File("AOT_Files/notes.AOT");
  QDir().mkpath(home.File("AOT_Files"));
  const QString question = "Replace " + moved +
                           "? It is No AOT File (it holds no *ALIGN* or *UDM* section): its "
                           "contents would be lost.";
  // Only Yes replaces the foreign file at the moved name; No and Cancel leave it byte for byte and
  // keep the row in memory.
  for (TModalResult answer : {mrNo, mrCancel, mrYes}) {
    SCOPED_TRACE(int(answer));
    // Cleared each round, so every answer starts from the single E@F row.
    ClearAOT();
    TestSupport::WriteAll(moved, "mine\r\n");
    SetDecalAlignment("E@F", 1, 0, 0, 0, "T");
    TMessageRecorder recorder;
    recorder.QueueAnswer(answer);
    SaveAOTFile();
    EXPECT_EQ(recorder.Texts(), QStringList{question});
    EXPECT_EQ(recorder.Messages()[0].DefaultButton, unsigned(mbNo));
    EXPECT_EQ(TestSupport::ReadAll(alignName), "hello\r\n");
    if (answer == mrYes) {
      ClearAOT();
      LoadAOTFile(moved);
      EXPECT_EQ(Aligns().size(), 1u);
    } else {
      EXPECT_EQ(TestSupport::ReadAll(moved), "mine\r\n");
      EXPECT_EQ(Aligns().size(), 1u); // held, not dropped
    }
  }
}

// With AutoAOT off, FlushAOT asks before saving. Declining drops the held alignments, and
// accepting writes them to the AOT folder and empties the table.
TEST_F(AOTTest, FlushSavesChangesWithoutALoadedFile) {
  AOTEnabled = true;
  AutoAOT = false;
  alignName = home.File("job.aot");
  {
    TMessageRecorder recorder;
    SetDecalAlignment("A@B", 1, 2, 0, 0, "T"); // file missing: told once
    SetDecalAlignment("A@B", 1, 2, 0, 0, "T");
    recorder.QueueAnswer(mrNo);
    FlushAOT();
    EXPECT_EQ(recorder.Texts().last(),
              "Save New Part Alignments to AOT File: " + home.File("AOT_Files/job.AOT"));
    EXPECT_TRUE(Aligns().empty()); // declined: dropped
  }
  TMessageRecorder recorder;
  // Set twice, as in the first block.
  SetDecalAlignment("A@B", 1, 2, 0, 0, "T");
  SetDecalAlignment("A@B", 1, 2, 0, 0, "T");
  recorder.QueueAnswer(mrYes);
  FlushAOT();
  EXPECT_TRUE(Aligns().empty());
  LoadAOTFile(home.File("AOT_Files/job.AOT"));
  EXPECT_EQ(Aligns().size(), 1u);
}

// A file with an empty UDM section counts as an alignment file, and so does one holding only a
// blank line. A file of other text does not, and a name that does not exist passes as well.
TEST_F(AOTTest, AlignmentFileTest) {
  TestSupport::WriteAll(home.File("a.txt"), "VERSION  1.0\r\n*UDM*\r\n*END*\r\n");
  TestSupport::WriteAll(home.File("b.txt"), "some notes\r\n");
  TestSupport::WriteAll(home.File("c.txt"), "\r\n");
  EXPECT_TRUE(IsAlignmentFile(home.File("a.txt")));
  EXPECT_FALSE(IsAlignmentFile(home.File("b.txt")));
  EXPECT_TRUE(IsAlignmentFile(home.File("c.txt")));
  EXPECT_TRUE(IsAlignmentFile(home.File("x.AOT")));
}

} // namespace
