/*
 * Tests package records. TPackString joins seven quoted fields into one memo, and PackRecWrite
 * stores that memo compressed in the Pack table's PackInfo blob, where PackFind reads it back.
 * PackRecWrite inserts by name or edits an existing row. It refuses bad names, package texts that
 * cannot be read, texts longer than their columns and rows that do not read back as written, and
 * the row already stored is kept each time. The last tests cover the date-ordered report file and
 * the rebuild of the package search index.
 */
#include "PackRec.h"

#include "Messages.h"
#include "PackLibraryFixture.h"
#include "TextIndex.h"
#include "UtilFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using PackRecTest = PackLibraryTest;

TEST(PackStringTest, JoinsSevenQuotedFieldsAndTakesThemBack) {
  TPackString empty;
  // Each of the seven fields is an empty quoted pair followed by one space, including the last.
  EXPECT_EQ(empty.PackStrGet(), QString(R"("" "" "" "" "" "" "" )"));

  TPackString s;
  s.Outline = "a \"quoted\" word";
  s.PackData = "line 1\r\nline 2";
  TPackString back;
  // The round trip keeps the embedded quotes and the CRLF line break.
  back.PackStrDecode(s.PackStrGet());
  EXPECT_EQ(back.Outline, s.Outline);
  EXPECT_EQ(back.PackData, s.PackData);
  EXPECT_EQ(back.Pads, "");

  // A shorter memo leaves the missing fields empty.
  back.PackStrDecode(R"("out" "body")");
  EXPECT_EQ(back.BodyLine, "body");
  EXPECT_EQ(back.Pins, "");
  EXPECT_EQ(back.PackData, "");
}

TEST_F(PackRecTest, RecordRoundTripsThroughTheCompressedMemo) {
  const TPackageRec written = SamplePackage("SOIC-8");
  ASSERT_TRUE(PackRecWrite(data_, written));
  EXPECT_TRUE(data_.PackDataChanged);

  // The memo is a blob holding the compressed joined fields.
  EXPECT_EQ(Value("SELECT typeof(PackInfo) FROM Pack").toString(), "blob");
  const QByteArray blob = Value("SELECT PackInfo FROM Pack").toByteArray();
  EXPECT_EQ(blob.left(1), QByteArray("\x78", 1)); // a zlib stream
  TPackString memo;
  // This undoes the write in reverse: the blob is read as Windows-1252 text, decompressed, and
  // then split back into fields.
  memo.PackStrDecode(DecompressString(DecodeWindows1252(blob)));
  EXPECT_EQ(memo.Pads, written.Pads);
  EXPECT_EQ(memo.PackData, written.PackData);

  TPackageRec read;
  // A stale value, so the test shows PackFind overwrites every field.
  read.Package = "left over";
  PackFind(data_, "SOIC-8", read);
  ExpectSamePackRec(read, written);

  // An unknown name leaves the record empty.
  PackFind(data_, "NO-SUCH", read);
  EXPECT_EQ(read.Package, "");
  EXPECT_EQ(read.PackData, "");
  EXPECT_EQ(read.MinX, 0);
}

TEST_F(PackRecTest, EmptyTextsAreStoredAsNoValueAndAnEmptyDescriptionAsNone) {
  TPackageRec r = SamplePackage("BARE");
  r.PitchType.clear();
  r.UserName.clear();
  r.PackPDF.clear();
  r.Desc.clear();
  ASSERT_TRUE(PackRecWrite(data_, r));
  // The three emptied texts come back as SQL NULL, while the emptied description is stored as the
  // text "None".
  EXPECT_TRUE(Value("SELECT PitchType FROM Pack").isNull());
  EXPECT_TRUE(Value("SELECT UserName FROM Pack").isNull());
  EXPECT_TRUE(Value("SELECT PackPDF FROM Pack").isNull());
  EXPECT_EQ(Value("SELECT Description FROM Pack").toString(), "None");

  // Writing the name again edits the row.
  r.MinX = -99;
  ASSERT_TRUE(PackRecWrite(data_, r));
  // A second write with the same name edits the row in place, so the count stays 1.
  EXPECT_EQ(Value("SELECT count(*) FROM Pack").toInt(), 1);
  EXPECT_EQ(Value("SELECT MinX FROM Pack").toInt(), -99);
}

TEST_F(PackRecTest, NameLengthDecidesWhetherTheRecordIsWritten) {
  TMessageRecorder recorder;
  // An empty name is refused without a message.
  EXPECT_FALSE(PackRecWrite(data_, SamplePackage("")));
  EXPECT_TRUE(recorder.Texts().isEmpty());
  EXPECT_TRUE(PackRecWrite(data_, SamplePackage(QString(79, 'N'))));
  // 79 characters are accepted and 80 are refused, with exactly one message that names the
  // package.
  EXPECT_FALSE(PackRecWrite(data_, SamplePackage(QString(80, 'L'))));
  ASSERT_EQ(recorder.Texts().size(), 1);
  EXPECT_TRUE(recorder.Texts().at(0).contains(QString(80, 'L')));
  EXPECT_EQ(Value("SELECT count(*) FROM Pack").toInt(), 1);
}

// Texts the store can not read back: junk, a newer version, a text cut
// short. Each is refused naming the package and the reason; the sound copy
// stays as it was, and no new row is made.
TEST_F(PackRecTest, ATextThatDoesNotReadIsRefusedAndTheSoundCopyStays) {
  const TPackageRec sound = SamplePackage("0402");
  ASSERT_TRUE(PackRecWrite(data_, sound));
  const QStringList lines = sound.PackData.split("\r\n");
  const struct {
    const char *Name;
    QString Text;
    QString Why;
  } cases[] = {
      {"junk", "junk\r\nnot a package", "Package Data Unreadable: its first line is no version. "
                                        "Can Not Read"},
      {"newer", "9.99\r\nFUTURE", "New Package Data Version. Can Not Read Updated Application "
                                  "Required."},
      {"cut", lines.mid(0, lines.size() / 2).join("\r\n"), "Package Data Incomplete. Can Not Read"},
  };
  TMessageRecorder recorder;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Both names are tried, so the refusal covers editing the existing row as well as inserting a
    // new one.
    for (const QString name : {"0402", "NEW"}) {
      TPackageRec later = SamplePackage(name);
      // The later date and description make ExpectSamePackRec fail if a refused write still
      // changed the row.
      later.CreateDate = sound.CreateDate + 100;
      later.Desc = "later";
      later.PackData = c.Text;
      QString refused;
      // When the refused text is returned through the pointer, no message is raised, and the
      // recorder is checked for that below.
      EXPECT_FALSE(PackRecWrite(data_, later, &refused));
      EXPECT_EQ(refused, "Package Data Unreadable, Not Saved: " + name + ": " + c.Why);
    }
    TPackageRec kept;
    PackFind(data_, "0402", kept);
    ExpectSamePackRec(kept, sound);
    EXPECT_EQ(Value("SELECT count(*) FROM Pack").toInt(), 1);
  }
  EXPECT_TRUE(recorder.Texts().isEmpty());

  // A locked package (the service withholds its text) carries no text at all.
  TPackageRec locked = SamplePackage("LOCKED");
  // An empty package text is accepted, unlike an unreadable one.
  locked.PackData.clear();
  EXPECT_TRUE(PackRecWrite(data_, locked));
}

// A text longer than its column is refused naming the field, never cut and
// reported as stored; the row as it was stays. A text as long as its
// column is stored whole.
TEST_F(PackRecTest, ATextLongerThanItsColumnIsRefusedNamingTheField) {
  const TPackageRec sound = SamplePackage("SOIC-8");
  ASSERT_TRUE(PackRecWrite(data_, sound));
  const struct {
    QString TPackageRec::*Field;
    int Width;
    const char *Said;
  } cases[] = {
      {&TPackageRec::Desc, 132, "Description"},
      {&TPackageRec::PackPDF, 80, "PDF File Name"},
      {&TPackageRec::UserName, 24, "User Name"},
      {&TPackageRec::PitchType, 14, "Pitch Type"},
  };
  TMessageRecorder recorder;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Said);
    for (const QString name : {"SOIC-8", "NEW"}) {
      TPackageRec longer = SamplePackage(name);
      // The member pointer sets a value one character longer than that column allows, for example
      // 133 characters for Desc.
      longer.*c.Field = QString(c.Width + 1, 'W');
      QString refused;
      EXPECT_FALSE(PackRecWrite(data_, longer, &refused));
      EXPECT_EQ(refused, QString("Package %1 Longer Than %2 Characters, Not Saved: %3")
                             .arg(c.Said)
                             .arg(c.Width)
                             .arg(name));
    }
    TPackageRec kept;
    PackFind(data_, "SOIC-8", kept);
    ExpectSamePackRec(kept, sound);
    // A refused insert leaves no row behind.
    EXPECT_EQ(Value("SELECT count(*) FROM Pack WHERE PackageName = 'NEW'").toInt(), 0);

    TPackageRec full = SamplePackage("FULL");
    // The text is exactly Width characters long and ends in µ, a character outside ASCII, so the
    // limit must be counted in characters.
    full.*c.Field = QString(c.Width - 1, 'W') + QChar(0x00B5);
    ASSERT_TRUE(PackRecWrite(data_, full));
    TPackageRec back;
    PackFind(data_, "FULL", back);
    EXPECT_EQ(back.*c.Field, full.*c.Field);
  }
  EXPECT_TRUE(recorder.Texts().isEmpty());
}

// Values the table does not keep as given (a lone half of a surrogate pair,
// a date that is no number) are caught by reading the row back, whatever
// the column: the write is refused and the row as it was stays.
TEST_F(PackRecTest, ARowThatDoesNotReadBackInEveryColumnIsRefused) {
  const TPackageRec sound = SamplePackage("SOIC-8");
  ASSERT_TRUE(PackRecWrite(data_, sound));
  // 0xD800 is the high half of a surrogate pair with no low half after it.
  const QString lone = QString("ab") + QChar(0xD800) + "c";
  const struct {
    const char *Name;
    std::function<void(TPackageRec &)> Change;
  } cases[] = {
      {"Description", [&](TPackageRec &r) { r.Desc = lone; }},
      {"PDF File Name", [&](TPackageRec &r) { r.PackPDF = lone; }},
      {"User Name", [&](TPackageRec &r) { r.UserName = lone; }},
      {"Pitch Type", [&](TPackageRec &r) { r.PitchType = lone; }},
      {"Date", [](TPackageRec &r) { r.CreateDate = std::nan(""); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TPackageRec changed = SamplePackage("SOIC-8");
    c.Change(changed);
    QString refused;
    EXPECT_FALSE(PackRecWrite(data_, changed, &refused));
    // The refusal is the same for every column and does not name the field.
    EXPECT_EQ(refused, "Package Does Not Read Back As Saved, Not Saved: SOIC-8");
    TPackageRec kept;
    PackFind(data_, "SOIC-8", kept);
    ExpectSamePackRec(kept, sound);
  }
}

TEST_F(PackRecTest, ReportListsPackagesNewestFirst) {
  QStringList opened;
  // The hook records each document that would be opened instead of opening it.
  SetShellOpenHook([&](const QString &, const QString &doc) { opened << doc; });
  const QString report = home_.File("PackReport.txt");

  // With no packages, the report is an empty file, and it is still opened once.
  ReportPackagesByDate(data_, report);
  EXPECT_EQ(TestSupport::ReadAll(report), QByteArray());
  EXPECT_EQ(opened, QStringList({report}));

  const struct {
    const char *name;
    double date;
  } packages[] = {{"OLD", 44000}, {"NEW", 46000}, {"MID_A", 45000}, {"MID_B", 45000}};
  for (const auto &p : packages) {
    TPackageRec r = SamplePackage(p.name);
    r.CreateDate = p.date;
    r.Desc = QString("desc of ") + p.name;
    ASSERT_TRUE(PackRecWrite(data_, r));
  }
  ReportPackagesByDate(data_, report);
  const QStringList lines = ReadTextLines(report);
  // Each package takes three lines: the name line, the description indented five spaces, and a
  // blank line, so 4 packages give 12 lines.
  ASSERT_EQ(lines.size(), 12);
  QStringList names;
  for (int i = 0; i < lines.size(); i += 3)
    names << lines.at(i).left(40).trimmed();
  EXPECT_EQ(names, QStringList({"NEW", "MID_A", "MID_B", "OLD"}));
  // For "NEW", columns 37 to 39 are padding to 40 and columns 40 to 43 are the four blanks, so the
  // next field starts at column 44.
  EXPECT_EQ(lines.at(0).mid(37, 7), QString(7, ' ')); // name padded to 40, then four blanks
  EXPECT_NE(lines.at(0).at(44), ' ');
  EXPECT_EQ(lines.at(1), "     desc of NEW");
  EXPECT_EQ(lines.at(2), "");

  // A missing folder does nothing.
  ReportPackagesByDate(data_, home_.File("missing/PackReport.txt"));
  // The count stays at 2, so nothing was opened for the folder that does not exist.
  EXPECT_EQ(opened.size(), 2);
  // The hook is cleared so later tests open documents normally.
  SetShellOpenHook(nullptr);
}

TEST_F(PackRecTest, IndexResyncPutsEveryPackageUnderItsDescriptionOrName) {
  for (const auto &[name, desc] :
       {std::pair{"QFN-32", "quad flat no-lead thirtytwo"}, std::pair{"TO-92", "none"}}) {
    TPackageRec r = SamplePackage(name);
    r.Desc = desc;
    ASSERT_TRUE(PackRecWrite(data_, r));
  }
  QStringList counter;
  ResyncPackageIndex(data_, [&](const QString &text) { counter << text; });
  // Progress is reported once, as a count of the packages done out of the total.
  EXPECT_EQ(counter, QStringList({"2 of 2"}));

  const QString base = home_.File("Data/PackSrchData");
  ASSERT_TRUE(Index_Open("Sorlex_P1", base));
  TSrchResultArray hits;
  // A word from the description finds the package.
  Index_SearchData("thirtytwo", 1, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].PartNum, "QFN-32");
  Index_SearchData("TO-92", 1, hits);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].PartNum, "TO-92");
  EXPECT_EQ(hits[0].Desc, "TO-92");
  Index_Close();

  const QStringList log = ReadTextLines(home_.File("Data/Log_StartUp.txt"));
  // The startup log gets these four lines, in this order, for the resync.
  EXPECT_EQ(log, QStringList({"Start PackageData ReSync", "PackageData: ReSync All ",
                              "Do Finish-Sync of PackageData", "Completed Resync of PackageData"}));
}

} // namespace
