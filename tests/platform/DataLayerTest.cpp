#include "DataLayer.h"
#include "DataTableModel.h"
#include "OtherSqliteProgram.h"
#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <tuple>
#include <vector>

#include <functional>
#include <stdexcept>

namespace {

// A small parts table: auto key, a unique designator, a case-insensitive
// part-number index and a plain position index.
void DefineParts(TDataTable &t) {
  t.FieldDefs = {{"KeyField", TDataFieldType::AutoInc, 0, true},
                 {"RefStr", TDataFieldType::String, 12, true},
                 {"PartNum", TDataFieldType::String, 40, true},
                 {"XLocation", TDataFieldType::Integer, 0, true},
                 {"Stuffed", TDataFieldType::Boolean, 0, true},
                 {"Weight", TDataFieldType::Float, 0, false},
                 {"Notes", TDataFieldType::Memo, 0, false}};
  t.IndexDefs = {{"Primary", "KeyField", true, false, false},
                 {"RefDesIndx", "RefStr;", false, true, false},
                 {"PartNumIndx", "PartNum;RefStr", false, false, true},
                 {"PositionIndx", "XLocation", false, false, false}};
  t.CreateTable();
  t.Open();
}

void Add(TDataTable &t, const QString &ref, const QString &part, int x) {
  t.Append();
  t.FieldByName("RefStr").SetAsString(ref);
  t.FieldByName("PartNum").SetAsString(part);
  t.FieldByName("XLocation").SetAsInteger(x);
  t.Post();
}

QStringList Walk(TDataTable &t, const QString &field = "RefStr") {
  QStringList seen;
  for (t.First(); !t.Eof(); t.Next())
    seen << t.FieldByName(field).AsString();
  return seen;
}

class DataLayerTest : public ::testing::Test {
protected:
  void SetUp() override { conn.OpenMemory(); }
  TDataConnection conn;
};

TEST_F(DataLayerTest, DefinitionGivesFieldsAndIndexNames) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  EXPECT_EQ(t.FieldNames(), QStringList({"KeyField", "RefStr", "PartNum", "XLocation", "Stuffed", "Weight", "Notes"}));
  QStringList names = conn.IndexNames("Parts");
  names.sort();
  EXPECT_EQ(names, QStringList({"PartNumIndx", "PositionIndx", "Primary", "RefDesIndx"}));
  EXPECT_EQ(t.Column(1).Size, 12);
  EXPECT_EQ(t.Column(0).DataType, TDataFieldType::AutoInc);
  EXPECT_EQ(t.Column(4).DataType, TDataFieldType::Boolean);
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.IsEmpty());
}

TEST_F(DataLayerTest, WalksInSelectedIndexOrder) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  Add(t, "R10", "pn-b", 300);
  Add(t, "C1", "PN-A", 100);
  Add(t, "R2", "pn-a", 200);
  Add(t, "U1", "PN-C", 100);
  EXPECT_EQ(Walk(t), QStringList({"R10", "C1", "R2", "U1"})); // no index: insertion order
  t.SetIndexName("refdesindx");                              // names in any case
  EXPECT_EQ(t.IndexName(), "RefDesIndx");
  EXPECT_EQ(Walk(t), QStringList({"C1", "R10", "R2", "U1"}));
  t.SetIndexName("PartNumIndx"); // case-insensitive: pn-a and PN-A together
  EXPECT_EQ(Walk(t), QStringList({"C1", "R2", "R10", "U1"}));
  t.SetIndexName("PositionIndx"); // ties stay in insertion order
  EXPECT_EQ(Walk(t), QStringList({"C1", "U1", "R2", "R10"}));
  t.First();
  t.Next();
  const int64_t mark = t.Bookmark();
  t.Last();
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "R10");
  EXPECT_TRUE(t.GotoBookmark(mark));
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "U1");
  EXPECT_FALSE(t.GotoBookmark(12345));
  t.Last();
  t.Prior();
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "R2");
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_THROW(t.SetIndexName("NoSuchIndx"), EDataError);
}

TEST_F(DataLayerTest, UniqueIndexRefusesDuplicateAndKeepsTheInsert) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  Add(t, "R1", "A", 0);
  Add(t, "R2", "B", 0); // same position is fine: that index is not unique
  t.Append();
  t.FieldByName("RefStr").SetAsString("R1");
  try {
    t.Post();
    FAIL() << "duplicate accepted";
  } catch (const EDataError &e) {
    EXPECT_TRUE(e.IsKeyViolation()) << e.what();
  }
  EXPECT_EQ(t.State(), TDataState::Insert);
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "R2");
}

TEST_F(DataLayerTest, CaseInsensitiveUniqueIndexRefusesOtherCase) {
  TDataTable t(&conn, "Map");
  t.FieldDefs = {{"Name", TDataFieldType::String, 20, true}};
  t.IndexDefs = {{"NameIndx", "Name", false, true, true}};
  t.CreateTable();
  t.Open();
  t.Append();
  t.FieldByName("Name").SetAsString("Abc");
  t.Post();
  t.Append();
  t.FieldByName("Name").SetAsString("aBC");
  EXPECT_THROW(t.Post(), EDataError);
  t.Cancel();
}

TEST_F(DataLayerTest, FindKeyAndLocate) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  Add(t, "R1", "Abc-1", 10);
  Add(t, "r1x", "abc-1", 20);
  Add(t, "C7", "XYZ", 10);
  t.SetIndexName("RefDesIndx"); // case-sensitive
  EXPECT_TRUE(t.FindKey({"C7"}));
  EXPECT_EQ(t.FieldByName("XLocation").AsInteger(), 10);
  EXPECT_FALSE(t.FindKey({"c7"}));
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "C7"); // a miss leaves the cursor
  t.SetIndexName("PartNumIndx");                        // case-insensitive
  EXPECT_TRUE(t.FindKey({"ABC-1"}));
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "R1"); // first in index order
  EXPECT_TRUE(t.FindKey({"ABC-1", "R1X"}));
  EXPECT_EQ(t.FieldByName("XLocation").AsInteger(), 20);
  EXPECT_THROW(t.FindKey({"a", "b", "c"}), EDataError);

  EXPECT_TRUE(t.Locate("PartNum;XLocation", {"abc-1", 20}));
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "r1x");
  EXPECT_FALSE(t.Locate("PartNum", {"ABC-1"}));
  EXPECT_TRUE(t.Locate("PartNum", {"ABC-1"}, true));
  // Values are bound, never read as SQL.
  EXPECT_FALSE(t.Locate("RefStr", {"x' OR '1'='1"}));
  EXPECT_THROW(t.Locate("NoField", {1}), EDataError);
}

TEST_F(DataLayerTest, MissingValuesReadAsEmptyZeroFalse) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  t.Append();
  t.FieldByName("RefStr").SetAsString("R1");
  t.Post();
  EXPECT_TRUE(t.FieldByName("PartNum").IsNull());
  EXPECT_EQ(t.FieldByName("PartNum").AsString(), "");
  EXPECT_EQ(t.FieldByName("XLocation").AsInteger(), 0);
  EXPECT_FALSE(t.FieldByName("Stuffed").AsBoolean());
  EXPECT_EQ(t.FieldByName("Weight").AsFloat(), 0.0);
  EXPECT_GT(t.FieldByName("KeyField").AsInteger(), 0);
  EXPECT_THROW(t.FieldByName("Nothing"), EDataError);
  // An empty text finds a row without a value.
  EXPECT_TRUE(t.Locate("PartNum", {QString("")}));
}

TEST_F(DataLayerTest, ValuesConvertAndTextIsCutToWidth) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  t.Append();
  t.FieldByName("RefStr").SetAsString("ABCDEFGHIJKL"); // width 12, a unique key
  t.FieldByName("PartNum").SetAsString(QString(40, QChar('p')) + "cut"); // width 40
  t.FieldByName("XLocation").SetAsString(" -42 ");
  t.FieldByName("Stuffed").SetAsString("True");
  t.FieldByName("Weight").SetAsString("2.5");
  t.FieldByName("Notes").SetAsString(QString(500, QChar('n')) + "\"'; DROP TABLE Parts;");
  EXPECT_THROW(t.FieldByName("XLocation").SetAsString("12a"), EDataError);
  EXPECT_THROW(t.FieldByName("KeyField").SetAsInteger(5), EDataError);
  t.Post();
  t.First();
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "ABCDEFGHIJKL");
  EXPECT_EQ(t.FieldByName("PartNum").AsString(), QString(40, QChar('p')));
  EXPECT_EQ(t.FieldByName("XLocation").AsInteger(), -42);
  EXPECT_TRUE(t.FieldByName("Stuffed").AsBoolean());
  EXPECT_EQ(t.FieldByName("Stuffed").AsString(), "True");
  EXPECT_DOUBLE_EQ(t.FieldByName("Weight").AsFloat(), 2.5);
  EXPECT_EQ(t.FieldByName("Notes").AsString().size(), 521);
  EXPECT_THROW(t.FieldByName("RefStr").SetAsString("x"), EDataError); // not editing
}

// A text is cut between characters: a character outside the basic plane
// that straddles the width goes whole, it never leaves half a pair ("?").
TEST_F(DataLayerTest, TextIsCutBetweenCharacters) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  for (const auto &[ref, text, kept] :
       std::vector<std::tuple<QString, QString, QString>>{
           {"R1", QString(39, QChar('p')) + emoji, QString(39, QChar('p'))},
           {"R2", QString(38, QChar('p')) + emoji + "x", QString(38, QChar('p')) + emoji},
       }) {
    t.Append();
    t.FieldByName("RefStr").SetAsString(ref);
    t.FieldByName("PartNum").SetAsString(text); // width 40
    t.Post();
    ASSERT_TRUE(t.Locate("RefStr", {ref}));
    EXPECT_EQ(t.FieldByName("PartNum").AsString(), kept) << ref.toStdString();
  }
}

// A text cut to fit a unique key would never be found again by its whole
// text, and two texts cut alike would collide: such a key is refused, every
// other text is cut to its width.
TEST_F(DataLayerTest, UniqueKeysAreNeverCut) {
  conn.Execute("CREATE TABLE Lib (Name VARCHAR(5) COLLATE NOCASE PRIMARY KEY, Code VARCHAR(4), "
               "Note VARCHAR(4), Grp VARCHAR(3))");
  conn.Execute("CREATE UNIQUE INDEX LibCode ON Lib (Code)");
  conn.Execute("CREATE UNIQUE INDEX LibGrpNote ON Lib (Grp, Note)");
  conn.Execute("CREATE TABLE Plain (Text VARCHAR(4))");
  TDataTable parts(&conn, "Parts");
  DefineParts(parts);
  TDataTable lib(&conn, "Lib");
  lib.Open();
  TDataTable plain(&conn, "Plain");
  plain.Open();
  const struct {
    TDataTable *table;
    const char *field;
    QString text;
    QString stored; // "" : refused
  } rows[] = {
      {&parts, "RefStr", "R123456789012", ""},            // unique index, width 12
      {&parts, "RefStr", "R12345678901", "R12345678901"}, // exactly the width
      {&parts, "PartNum", QString(41, 'P'), QString(40, 'P')}, // non-unique index: cut
      {&lib, "Name", "ABCDEF", ""},                       // primary key from the schema
      {&lib, "Code", "12345", ""},                        // unique index from the schema
      {&lib, "Note", "NOTES", ""},                        // second field of a unique index
      {&lib, "Grp", "ABCD", ""},
      {&plain, "Text", "ABCDE", "ABCD"},                  // no index at all: cut
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.field) + " " + r.text.toStdString());
    TDataTable &t = *r.table;
    t.Append();
    if (r.stored.isEmpty()) {
      try {
        t.FieldByName(r.field).SetAsString(r.text);
        ADD_FAILURE() << "accepted";
      } catch (const EDataError &e) {
        EXPECT_TRUE(e.Message().contains(r.text)) << e.what();
        EXPECT_FALSE(e.IsKeyViolation());
      }
      t.Cancel();
      continue;
    }
    t.FieldByName(r.field).SetAsString(r.text);
    EXPECT_EQ(t.FieldByName(r.field).AsString(), r.stored);
    t.Cancel();
  }
  EXPECT_EQ(conn.QueryValue("SELECT count(*) FROM Lib").toInt(), 0);
}

// A refused post keeps the record for a correction or an explicit Cancel,
// but it never blocks the table: the next walk, find, Append or save goes on
// without raising the same error again.
TEST_F(DataLayerTest, ARefusedPostNeverBlocksTheTable) {
  const struct {
    const char *name;
    std::function<void(TDataTable &)> after;
    QStringList rows; // by RefDesIndx after the step
  } cases[] = {
      {"walk", [](TDataTable &t) { EXPECT_EQ(Walk(t), QStringList({"R1", "R2"})); }, {"R1", "R2"}},
      {"append",
       [](TDataTable &t) {
         Add(t, "R3", "", 0);
       },
       {"R1", "R2", "R3"}},
      {"locate", [](TDataTable &t) { EXPECT_TRUE(t.Locate("RefStr", {"R2"})); }, {"R1", "R2"}},
      {"corrected",
       [](TDataTable &t) {
         t.FieldByName("RefStr").SetAsString("R4");
         t.Post();
       },
       {"R1", "R2", "R4"}},
      {"cancel", [](TDataTable &t) { t.Cancel(); }, {"R1", "R2"}},
  };
  for (const bool editing : {false, true})
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (editing ? " after an edit" : " after an insert"));
      TDataTable t(&conn, "Parts");
      DefineParts(t);
      t.SetIndexName("RefDesIndx");
      Add(t, "R1", "", 0);
      Add(t, "R2", "", 0);
      if (editing) {
        ASSERT_TRUE(t.Locate("RefStr", {"R2"}));
        t.Edit();
      } else {
        t.Append();
      }
      t.FieldByName("RefStr").SetAsString("R1");
      EXPECT_THROW(t.Post(), EDataError);
      EXPECT_EQ(t.State(), editing ? TDataState::Edit : TDataState::Insert);
      if (editing && std::string(c.name) == "corrected") {
        t.FieldByName("RefStr").SetAsString("R4");
        t.Post();
        EXPECT_EQ(Walk(t), QStringList({"R1", "R4"}));
        t.Close();
        continue;
      }
      c.after(t);
      EXPECT_EQ(t.State(), TDataState::Browse);
      EXPECT_EQ(Walk(t), c.rows);
      t.Close();
    }

  // A post refused on the way (moving off the record) raises once.
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  Add(t, "R1", "", 0);
  t.Append();
  t.FieldByName("RefStr").SetAsString("R1");
  EXPECT_THROW(t.First(), EDataError);
  EXPECT_EQ(Walk(t), QStringList({"R1"}));
}

// A write refused because another program holds the file's write lock
// ("database is locked") is no write in progress: the transaction around it
// still ends, and the file is free for the other program again.
TEST(DataLayerFile, AWriteRefusedAsLockedLetsTheTransactionEnd) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  TestSupport::TempHome home;
  const QString file = home.File("Data/Parts.db");
  for (const std::string write : {"insert", "update", "delete"}) {
    SCOPED_TRACE(write);
    QFile::remove(file);
    TDataConnection ours;
    ours.Open(file, true);
    TDataTable t(&ours, "Parts");
    DefineParts(t);
    Add(t, "R1", "", 0);
    ours.Execute("SAVEPOINT batch");
    ASSERT_EQ(Walk(t), QStringList({"R1"}));
    TOtherSqliteProgram other(file);
    ASSERT_EQ(other.Run("BEGIN IMMEDIATE;"), "");
    ASSERT_TRUE(t.Locate("RefStr", {"R1"}));
    if (write == "insert") {
      t.Append();
      t.FieldByName("RefStr").SetAsString("R2");
      EXPECT_THROW(t.Post(), EDataError);
      t.Cancel();
    } else if (write == "update") {
      t.Edit();
      t.FieldByName("PartNum").SetAsString("P");
      EXPECT_THROW(t.Post(), EDataError);
      t.Cancel();
    } else {
      EXPECT_THROW(t.Delete(), EDataError);
    }
    // Straight to SQLite, as a savepoint of the caller's own is ended.
    EXPECT_NO_THROW(ours.Db().exec("RELEASE batch"));
    EXPECT_TRUE(sqlite3_get_autocommit(ours.Db().getHandle()));
    EXPECT_EQ(
        other.Run(
            "INSERT INTO Parts (RefStr, PartNum, XLocation, Stuffed) VALUES ('R9', '', 0, 0); "
            "COMMIT;"),
        "");
    t.Close();
  }
}

// A parts file on disk with these designators, closed again.
void MakePartsFile(const QString &file, const QStringList &refs) {
  TDataConnection made;
  made.Open(file, true);
  TDataTable t(&made, "Parts");
  DefineParts(t);
  for (const QString &ref : refs)
    Add(t, ref, "", 0);
}

// Another program holds the whole file: whatever the layer was doing, the
// error names the file and says another program has it, so a box that
// shows it tells the user which database to free. A failure of the
// statement itself (a duplicate key) is said as before.
TEST(DataLayerFile, EveryFailureOnAHeldFileNamesTheFile) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  TestSupport::TempHome home;
  const QString file = home.File("Data/Parts.db");
  MakePartsFile(file, {"R1", "R2"});
  const std::pair<const char *, std::function<void(TDataConnection &, TDataTable &)>> steps[] = {
      {"open a table", [](TDataConnection &, TDataTable &t) { t.Open(); }},
      {"count", [](TDataConnection &c, TDataTable &) { c.QueryValue("SELECT count(*) FROM Parts"); }},
      {"change", [](TDataConnection &c, TDataTable &) { c.Execute("UPDATE Parts SET PartNum = 'P'"); }},
      {"post",
       [](TDataConnection &, TDataTable &t) {
         t.Open();
         t.First();
         t.Edit();
         t.FieldByName("PartNum").SetAsString("P");
         t.Post();
       }},
      {"delete",
       [](TDataConnection &, TDataTable &t) {
         t.Open();
         t.First();
         t.Delete();
       }},
      {"a statement of its own",
       [](TDataConnection &c, TDataTable &) {
         c.Translating([&] { c.Db().exec("DELETE FROM Parts"); });
       }},
  };
  for (const auto &[name, step] : steps) {
    SCOPED_TRACE(name);
    TDataConnection ours;
    ours.Open(file);
    TDataTable t(&ours, "Parts");
    if (std::string(name) != "open a table")
      t.Open(); // read before the other program takes the file
    t.Close();
    TOtherSqliteProgram other(file);
    ASSERT_EQ(other.Run("BEGIN EXCLUSIVE;"), "");
    try {
      step(ours, t);
      ADD_FAILURE() << "no failure";
    } catch (const EDataError &e) {
      EXPECT_EQ(e.File, file);
      EXPECT_EQ(e.Message(), file + ": database is locked: another program is working on the file; "
                                    "try again when it has finished");
    } catch (const std::exception &e) {
      ADD_FAILURE() << "not the layer's error: " << e.what();
    }
    ASSERT_EQ(other.Run("ROLLBACK;"), "");
  }
  TDataConnection ours;
  ours.Open(file);
  TDataTable t(&ours, "Parts");
  t.Open();
  t.Append();
  t.FieldByName("RefStr").SetAsString("R1");
  try {
    t.Post();
    ADD_FAILURE() << "a duplicate key was taken";
  } catch (const EDataError &e) {
    EXPECT_TRUE(e.IsKeyViolation());
    EXPECT_TRUE(e.File.isEmpty());
    EXPECT_TRUE(e.Message().startsWith("Key violation. ")) << e.what();
  }
}

// A page spoiled on disk: what meets it names the file as damaged.
TEST(DataLayerFile, AFailureOnADamagedFileNamesTheFileAsDamaged) {
  TestSupport::TempHome home;
  const QString file = home.File("Data/Parts.db");
  MakePartsFile(file, {"R1"});
  {
    // Every page after the schema's: the table's and its indexes'.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    ASSERT_GT(f.size(), 2 * page);
    f.seek(page);
    f.write(QByteArray(int(f.size() - page), '\xff'));
  }
  TDataConnection ours;
  ours.Open(file);
  try {
    ours.QueryValue("SELECT count(*) FROM Parts");
    ADD_FAILURE() << "a damaged page was read";
  } catch (const EDataError &e) {
    EXPECT_EQ(e.File, file);
    EXPECT_TRUE(e.Message().startsWith(file + ": ")) << e.what();
    EXPECT_TRUE(e.Message().endsWith(": the file is damaged")) << e.what();
  }
}

TEST_F(DataLayerTest, EditingAKeyMovesTheRecordInTheWalk) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  Add(t, "A", "", 1);
  Add(t, "B", "", 2);
  Add(t, "C", "", 3);
  t.SetIndexName("PositionIndx");
  t.First();
  t.Edit();
  t.FieldByName("XLocation").SetAsInteger(10);
  t.Post();
  EXPECT_EQ(Walk(t), QStringList({"B", "C", "A"}));
  // Moving off an edited record posts it.
  t.First();
  t.Edit();
  t.FieldByName("PartNum").SetAsString("P");
  t.Next();
  EXPECT_EQ(t.State(), TDataState::Browse);
  EXPECT_TRUE(t.Locate("PartNum", {"P"}));
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "B");
  // Cancel restores the stored values.
  t.Edit();
  t.FieldByName("PartNum").SetAsString("Q");
  t.Cancel();
  EXPECT_EQ(t.FieldByName("PartNum").AsString(), "P");
}

TEST_F(DataLayerTest, DeleteMovesToTheNextRecord) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  for (const char *ref : {"A", "B", "C", "D"})
    Add(t, ref, "", 0);
  t.SetIndexName("RefDesIndx");
  t.Locate("RefStr", {"B"});
  t.Delete();
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "C");
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.RecordCount(), 3);
  t.Last();
  t.Delete(); // the last one: back to the previous, at the end
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "C");
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(Walk(t), QStringList({"A", "C"}));
  t.First();
  while (!t.Eof())
    t.Delete();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_THROW(t.Delete(), EDataError);
}

TEST_F(DataLayerTest, FilterLimitsWalkAndLocate) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  Add(t, "A", "X", 1);
  Add(t, "B", "Y", 1);
  Add(t, "C", "X", 2);
  t.SetIndexName("RefDesIndx");
  t.SetFilter({"PartNum"}, {"X"});
  EXPECT_EQ(Walk(t), QStringList({"A", "C"}));
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_FALSE(t.FindKey({"B"}));
  t.ClearFilter();
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(DataLayerTest, IndexNamesAreKeptApartPerTable) {
  TDataTable a(&conn, "TableA"), b(&conn, "TableB");
  for (TDataTable *t : {&a, &b}) {
    t->FieldDefs = {{"Name", TDataFieldType::String, 10, true}, {"Num", TDataFieldType::Integer, 0, false}};
    t->IndexDefs = {{"Primary", "Name", true, false, false}, {"NumIndx", "Num", false, false, false}};
    t->CreateTable();
    t->Open();
  }
  a.SetIndexName("NumIndx");
  b.SetIndexName("NumIndx");
  EXPECT_EQ(conn.FindIndex("TableA", "numindx")->Physical, "TableA$NumIndx");
  // Recreating one table leaves the other's indexes alone.
  a.Close();
  a.CreateTable();
  a.Open();
  EXPECT_NE(conn.FindIndex("TableB", "NumIndx"), nullptr);
  EXPECT_EQ(b.IndexName(), "NumIndx");
}

TEST_F(DataLayerTest, RefusesNamesThatAreNotPlainIdentifiers) {
  for (const QString &bad : {QString("Bad\"Name"), QString("a b"), QString("1abc"), QString(""), QString("x;DROP")})
    EXPECT_FALSE(IsValidDataIdentifier(bad)) << bad.toStdString();
  TDataTable t(&conn, "Good");
  t.FieldDefs = {{"x\" TEXT); DROP TABLE y; --", TDataFieldType::String, 5, false}};
  EXPECT_THROW(t.CreateTable(), EDataError);
  TDataTable u(&conn, "Bad\"Table");
  u.FieldDefs = {{"A", TDataFieldType::String, 5, false}};
  EXPECT_THROW(u.CreateTable(), EDataError);
  EXPECT_THROW(u.Open(), EDataError);
}

TEST_F(DataLayerTest, ControlsDisabledHoldBackChangeNotices) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  QSignalSpy spy(&t, &TDataTable::DataChanged);
  t.DisableControls();
  t.DisableControls();
  Add(t, "A", "", 1);
  Add(t, "B", "", 1);
  t.EnableControls();
  EXPECT_EQ(spy.count(), 0);
  // A refused row inside the loop leaves the others.
  t.Append();
  t.FieldByName("RefStr").SetAsString("A");
  EXPECT_THROW(t.Post(), EDataError);
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(sqlite3_get_autocommit(conn.Db().getHandle()), 0); // one transaction
  t.EnableControls();
  EXPECT_NE(sqlite3_get_autocommit(conn.Db().getHandle()), 0);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(conn.QueryValue("SELECT count(*) FROM Parts").toInt(), 2);
  Add(t, "C", "", 1);
  EXPECT_EQ(spy.count(), 2);
}

// A loop's changes are committed by an explicit Commit, which may raise; a
// hold left without it (the loop failed) rolls them back and never raises.
TEST_F(DataLayerTest, ControlsHoldCommitsOnlyWhenToldAndRollsBackOtherwise) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  Add(t, "A", "", 1);
  auto autocommit = [this] { return sqlite3_get_autocommit(conn.Db().getHandle()) != 0; };
  {
    TControlsHold hold(t);
    Add(t, "B", "", 1);
    EXPECT_FALSE(autocommit());
    hold.Commit();
    EXPECT_TRUE(autocommit());
  }
  QSignalSpy spy(&t, &TDataTable::DataChanged);
  try {
    TControlsHold hold(t);
    Add(t, "C", "", 1);
    t.Append();
    t.FieldByName("RefStr").SetAsString("D");
    throw std::runtime_error("the loop fails");
  } catch (const std::runtime_error &) {
  }
  EXPECT_TRUE(autocommit());
  EXPECT_EQ(t.State(), TDataState::Browse);
  EXPECT_EQ(Walk(t), QStringList({"A", "B"}));
  EXPECT_GE(spy.count(), 1);

  // A failed inner loop takes the outer loop's changes with it, and says so.
  {
    TControlsHold outer(t);
    Add(t, "E", "", 1);
    try {
      TControlsHold inner(t);
      Add(t, "F", "", 1);
      throw std::runtime_error("inner loop fails");
    } catch (const std::runtime_error &) {
    }
    EXPECT_THROW(outer.Commit(), EDataError);
  }
  EXPECT_TRUE(autocommit());
  EXPECT_EQ(Walk(t), QStringList({"A", "B"}));

  // A commit that fails raises from Commit, rolls back and leaves the table usable.
  conn.Execute("PRAGMA foreign_keys = ON");
  conn.Execute("CREATE TABLE Owner (Id INTEGER PRIMARY KEY)");
  conn.Execute("CREATE TABLE Item (Id INTEGER PRIMARY KEY, OwnerId INTEGER REFERENCES Owner (Id) "
               "DEFERRABLE INITIALLY DEFERRED)");
  TDataTable items(&conn, "Item");
  items.Open();
  {
    TControlsHold hold(items);
    items.Append();
    items.FieldByName("OwnerId").SetAsInteger(99); // no such owner: refused at COMMIT
    items.Post();
    EXPECT_THROW(hold.Commit(), EDataError);
  }
  EXPECT_TRUE(autocommit());
  EXPECT_EQ(items.RecordCount(), 0);
  EXPECT_EQ(Walk(t), QStringList({"A", "B"}));
}

// A loop that fills an empty memory table leaves out the indexes that check
// no key of their own and makes them again at its end: while it runs every
// duplicate is still refused, and afterwards each index is back, sound, and
// walks as before. A loop that fails gets them back with its rollback.
TEST_F(DataLayerTest, BulkLoadRefusesEveryDuplicateAndEndsWithEveryIndex) {
  TDataTable t(&conn, "Load");
  t.FieldDefs = {{"RefStr", TDataFieldType::String, 12, true},
                 {"PartNum", TDataFieldType::String, 10, true},
                 {"XLocation", TDataFieldType::Integer, 0, true},
                 {"Side", TDataFieldType::String, 4, true}};
  t.IndexDefs = {{"RefDesIndx", "RefStr", false, true, false},
                 {"TreeIndx", "PartNum;RefStr", false, true, false}, // follows from RefDesIndx
                 {"NoCaseIndx", "Side;RefStr", false, true, true},   // does not: other case
                 {"PositionIndx", "XLocation", false, false, false}};
  t.CreateTable();
  t.Open();
  const auto indexes = [this] {
    return conn.QueryValue("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                           "WHERE type = 'index' AND tbl_name = 'Load' ORDER BY name)")
        .toString();
  };
  const QString all = indexes();
  ASSERT_EQ(all.split(' ').size(), 4);
  const auto add = [&t](const QString &ref, const QString &part, int x, const QString &side) {
    t.Append();
    t.FieldByName("RefStr").SetAsString(ref);
    t.FieldByName("PartNum").SetAsString(part);
    t.FieldByName("XLocation").SetAsInteger(x);
    t.FieldByName("Side").SetAsString(side);
    t.Post();
  };
  struct Refused {
    const char *why, *ref, *side;
  } refused[] = {{"same designator", "R2", "X"}, {"same keys in other case", "r1", "t"}};

  for (const bool commit : {true, false}) {
    t.EmptyTable();
    t.DisableControls();
    add("R1", "PN-1", 30, "T");
    add("R2", "PN-1", 10, "B");
    EXPECT_NE(indexes(), all) << "left out while the loop runs";
    for (const Refused &r : refused) {
      t.Append();
      t.FieldByName("RefStr").SetAsString(r.ref);
      t.FieldByName("PartNum").SetAsString("PN-9");
      t.FieldByName("XLocation").SetAsInteger(0);
      t.FieldByName("Side").SetAsString(r.side);
      try {
        t.Post();
        ADD_FAILURE() << r.why << " taken";
      } catch (const EDataError &e) {
        EXPECT_TRUE(e.IsKeyViolation()) << r.why << ": " << e.what();
      }
      t.Cancel();
    }
    {
      // Another cursor opened meanwhile still knows the key fields: an
      // over-long part number is refused, not cut.
      TDataTable other(&conn, "Load");
      other.Open();
      other.Append();
      EXPECT_THROW(other.FieldByName("PartNum").SetAsString("PN-TOO-LONG-1"), EDataError);
      other.Cancel();
    }
    add("R3", "PN-0", 20, "T");
    if (commit)
      t.EnableControls();
    else
      t.AbandonControls();
    EXPECT_EQ(indexes(), all) << (commit ? "after commit" : "after rollback");
    EXPECT_EQ(conn.QueryValue("PRAGMA integrity_check").toString(), "ok");
    if (!commit) {
      EXPECT_EQ(t.RecordCount(), 0);
      continue;
    }
    const struct {
      const char *index;
      QStringList order;
    } walks[] = {{"RefDesIndx", {"R1", "R2", "R3"}},
                 {"TreeIndx", {"R3", "R1", "R2"}},
                 {"NoCaseIndx", {"R2", "R1", "R3"}},
                 {"PositionIndx", {"R2", "R3", "R1"}}};
    for (const auto &w : walks) {
      t.SetIndexName(w.index);
      EXPECT_EQ(Walk(t), w.order) << w.index;
    }
    t.SetIndexName("TreeIndx");
    EXPECT_TRUE(t.FindKey({"PN-1", "R2"}));
    // And the indexes check their keys again after the loop.
    t.Append();
    t.FieldByName("RefStr").SetAsString("r1");
    t.FieldByName("PartNum").SetAsString("PN-9");
    t.FieldByName("XLocation").SetAsInteger(0);
    t.FieldByName("Side").SetAsString("t");
    EXPECT_THROW(t.Post(), EDataError);
    t.Cancel();
  }
}

// Records added through the row appender are the records Append, SetValue
// and Post give: the same stored values and types, empty fields, cut texts,
// index orders, refusals and current record, in a bulk load or not.
TEST_F(DataLayerTest, AppenderAddsWhatFieldByFieldPostsAdd) {
  TDataConnection other;
  other.OpenMemory();
  TDataTable slow(&conn, "Parts"), fast(&other, "Parts");
  for (TDataTable *t : {&slow, &fast}) {
    DefineParts(*t);
    t->FieldDefs << TDataFieldDef{"Seen", TDataFieldType::DateTime, 0, false};
    t->Close();
    t->CreateTable();
    t->Open();
  }
  using V = QVariant;
  const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
  // Values per field (an invalid variant: not set); through the appender a
  // text goes by SetText, a whole number by SetInteger, a flag by
  // SetBoolean, the rest by SetValue.
  const struct {
    const char *what;
    QList<V> values; // RefStr, PartNum, XLocation, Stuffed, Weight, Notes, Seen
    bool refused;
  } rows[] = {
      {"plain", {"R1", "PN-1", 10, true, 2.5, "note", when}, false},
      {"empty fields", {"R2", V(), V(), V(), V(), V(), V()}, false},
      {"empty texts", {"R3", QString(""), 0, false, 0.0, QString(), V()}, false},
      {"cut text", {"R4", QString(45, 'p'), -7, false, V(), QString(600, 'n'), V()}, false},
      {"texts for numbers", {"R5", "PN-5", " 12 ", "T", "1.25", V(), 45000.5}, false},
      {"number for text", {"R6", 42, qlonglong(1) << 40, 0, 3, V(), V()}, false},
      {"same designator", {"R1", "PN-9", 1, true, V(), V(), V()}, true},
      {"after the refusal", {"R7", "pn-7", 5, true, V(), "x", V()}, false},
  };
  const char *fields[] = {"RefStr", "PartNum", "XLocation", "Stuffed", "Weight", "Notes", "Seen"};
  TDataRowAppender appender(fast);
  const auto record = [&](TDataTable &t) {
    QStringList seen;
    for (int i = 0; i < t.FieldCount(); ++i) {
      const V v = t.Field(i).Value();
      seen << QString("%1:%2:%3").arg(t.Field(i).FieldName(), v.isValid() ? v.typeName() : "-",
                                     v.toString());
    }
    return seen.join(' ') + QString(" state %1").arg(int(t.State()));
  };
  for (const bool bulk : {false, true}) {
    SCOPED_TRACE(bulk ? "bulk load" : "one by one");
    for (TDataTable *t : {&slow, &fast}) {
      t->EmptyTable();
      if (bulk)
        t->DisableControls();
    }
    for (const auto &r : rows) {
      SCOPED_TRACE(r.what);
      QString slowError, fastError;
      slow.Append();
      for (int i = 0; i < 7; ++i)
        if (r.values[i].isValid())
          slow.FieldByName(fields[i]).SetValue(r.values[i]);
      try {
        slow.Post();
      } catch (const EDataError &e) {
        slowError = e.Message();
      }
      appender.Clear();
      for (int i = 0; i < 7; ++i) {
        const V &v = r.values[i];
        const int column = appender.Column(fields[i]);
        if (!v.isValid())
          continue;
        if (v.typeId() == QMetaType::QString)
          appender.SetText(column, v.toString());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
          appender.SetInteger(column, v.toLongLong());
        else if (v.typeId() == QMetaType::Bool)
          appender.SetBoolean(column, v.toBool());
        else
          appender.SetValue(column, v);
      }
      try {
        appender.Post();
      } catch (const EDataError &e) {
        fastError = e.Message();
      }
      EXPECT_EQ(fastError, slowError);
      EXPECT_EQ(!slowError.isEmpty(), r.refused) << slowError.toStdString();
      EXPECT_EQ(record(fast), record(slow));
      // A record refused is held the same way; the next record goes on.
    }
    for (TDataTable *t : {&slow, &fast})
      if (bulk)
        t->EnableControls();
    const auto stored = [](TDataConnection &c) {
      return c.QueryValue("SELECT group_concat(row, ' | ') FROM (SELECT KeyField || ':' || "
                          "quote(RefStr) || typeof(RefStr) || quote(PartNum) || typeof(PartNum) || "
                          "quote(XLocation) || typeof(XLocation) || quote(Stuffed) || "
                          "typeof(Stuffed) || quote(Weight) || typeof(Weight) || "
                          "quote(Notes) || typeof(Notes) || quote(Seen) || typeof(Seen) AS row "
                          "FROM Parts ORDER BY KeyField)")
          .toString();
    };
    EXPECT_EQ(stored(other), stored(conn));
    EXPECT_TRUE(stored(conn).contains("'" + QString(40, 'p') + "'"));
    for (const char *index : {"RefDesIndx", "PartNumIndx", "PositionIndx", ""}) {
      slow.SetIndexName(index);
      fast.SetIndexName(index);
      EXPECT_EQ(Walk(fast), Walk(slow)) << index;
      EXPECT_EQ(fast.RecordCount(), 7);
    }
    // An over-long key is refused before anything is added, as SetValue
    // refuses it.
    slow.Append();
    QString slowError, fastError;
    try {
      slow.FieldByName("RefStr").SetAsString("R123456789012");
    } catch (const EDataError &e) {
      slowError = e.Message();
    }
    slow.Cancel();
    appender.Clear();
    try {
      appender.SetText(appender.Column("RefStr"), "R123456789012");
    } catch (const EDataError &e) {
      fastError = e.Message();
    }
    EXPECT_FALSE(slowError.isEmpty());
    EXPECT_EQ(fastError, slowError);
    EXPECT_THROW(appender.Column("Nothing"), EDataError);
    EXPECT_THROW(appender.SetInteger(appender.Column("KeyField"), 3), EDataError);
  }
  // The current record after a post through the appender can be edited.
  appender.Clear();
  appender.SetText(appender.Column("RefStr"), "R8");
  appender.Post();
  fast.Edit();
  EXPECT_EQ(fast.FieldByName("RefStr").AsString(), "R8");
  fast.FieldByName("XLocation").SetAsInteger(99);
  fast.Post();
  EXPECT_TRUE(fast.Locate("XLocation", {99}));
  EXPECT_EQ(fast.FieldByName("RefStr").AsString(), "R8");
}

TEST_F(DataLayerTest, ModelShowsRowsInIndexOrderAndEditsWhenAllowed) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  Add(t, "B", "", 2);
  Add(t, "A", "", 1);
  t.SetIndexName("RefDesIndx");
  TDataTableModel model(&t);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.columnCount(), 7);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "RefStr");
  EXPECT_EQ(model.index(0, 1).data().toString(), "A");
  EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(model.index(0, 2), "P1"));
  Add(t, "C", "", 3);
  EXPECT_EQ(model.rowCount(), 3);

  model.SetReadOnly(false);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy rowEdits(&model, &QAbstractItemModel::dataChanged);
  EXPECT_TRUE(model.setData(model.index(0, 2), "P1"));
  EXPECT_EQ(resets.count(), 0); // an edit in place keeps the view's rows
  EXPECT_EQ(rowEdits.count(), 1);
  EXPECT_EQ(model.index(0, 2).data().toString(), "P1");
  EXPECT_TRUE(t.Locate("RefStr", {"A"}));
  EXPECT_EQ(t.FieldByName("PartNum").AsString(), "P1");
  EXPECT_FALSE(model.setData(model.index(0, 1), "B")); // duplicate designator
  EXPECT_EQ(model.LastRefusal(), "Another row already holds RefStr \"B\".");
  EXPECT_EQ(model.index(0, 1).data().toString(), "A");
  // A later value refused before it reaches the table (a cell that is no
  // longer there, a read-only grid) is not given the earlier reason.
  EXPECT_FALSE(model.setData(model.index(9, 1), "D"));
  EXPECT_EQ(model.LastRefusal(), QString());
  EXPECT_FALSE(model.setData(model.index(0, 1), "B"));
  model.SetReadOnly(true);
  EXPECT_FALSE(model.setData(model.index(0, 2), "P2"));
  EXPECT_EQ(model.LastRefusal(), QString());
}

// A cursor that has walked its rows once reads them again from memory; every
// way the rows can change since shows in what it reads next.
TEST_F(DataLayerTest, RowsReadAgainShowEveryChangeMadeSince) {
  struct TCase {
    const char *Name;
    std::function<void(TDataTable &other, TDataConnection &conn)> Change;
    QStringList Parts; // PartNum in RefDesIndx order afterwards
    bool RowIdGone = false; // R2's row id names no row afterwards
  };
  const auto editR2 = [](TDataTable &other, const QString &part) {
    ASSERT_TRUE(other.FindKey({"R2"}));
    other.Edit();
    other.FieldByName("PartNum").SetAsString(part);
    other.Post();
  };
  const TCase cases[] = {
      {"another cursor edits a row", [&](TDataTable &o, TDataConnection &) { editR2(o, "NEW"); },
       {"P1", "NEW", "P3"}},
      {"another cursor deletes a row",
       [](TDataTable &o, TDataConnection &) {
         ASSERT_TRUE(o.FindKey({"R2"}));
         o.Delete();
       },
       {"P1", "P3"}},
      {"a statement of the connection",
       [](TDataTable &, TDataConnection &c) {
         c.Execute("UPDATE Parts SET PartNum = ? WHERE RefStr = ?", {"SQL", "R3"});
       },
       {"P1", "P2", "SQL"}},
      {"a statement straight on the database",
       [](TDataTable &, TDataConnection &c) {
         c.Db().exec("UPDATE Parts SET PartNum = 'RAW' WHERE RefStr = 'R1'");
       },
       {"RAW", "P2", "P3"}},
      {"a loop rolled back after the rows were read inside it",
       [&](TDataTable &o, TDataConnection &) {
         TDataTable reader(o.Connection(), "Parts");
         reader.Open();
         reader.SetIndexName("RefDesIndx");
         TControlsHold hold(o);
         editR2(o, "GONE");
         EXPECT_EQ(Walk(reader, "PartNum"), QStringList({"P1", "GONE", "P3"}));
       }, // the hold ends without Commit
       {"P1", "P2", "P3"}},
      {"one statement deleting every row",
       [](TDataTable &, TDataConnection &c) { c.Db().exec("DELETE FROM Parts"); },
       {}},
      {"a REPLACE deleting the row in its way",
       [](TDataTable &, TDataConnection &c) {
         c.Db().exec("INSERT OR REPLACE INTO Parts (RefStr, PartNum, XLocation, Stuffed) "
                     "VALUES ('R2', 'REP', 2, 0)");
       },
       {"P1", "REP", "P3"}, true},
      {"an update giving a row another row id",
       [](TDataTable &, TDataConnection &c) {
         c.Db().exec("UPDATE Parts SET KeyField = 9, PartNum = 'MOVED' WHERE RefStr = 'R2'");
       },
       {"P1", "MOVED", "P3"}, true},
      {"a row inserted under a row id read before as missing",
       [](TDataTable &, TDataConnection &c) {
         c.Db().exec("DELETE FROM Parts WHERE RefStr = 'R2'");
         c.Db().exec("INSERT INTO Parts (KeyField, RefStr, PartNum, XLocation, Stuffed) "
                     "VALUES (2, 'R2', 'BACK', 2, 0)");
       },
       {"P1", "BACK", "P3"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TDataConnection db;
    db.OpenMemory();
    TDataTable t(&db, "Parts");
    DefineParts(t);
    Add(t, "R1", "P1", 1);
    Add(t, "R2", "P2", 2);
    Add(t, "R3", "P3", 3);
    t.SetIndexName("RefDesIndx");
    ASSERT_EQ(Walk(t, "PartNum"), QStringList({"P1", "P2", "P3"}));
    ASSERT_TRUE(t.FindKey({"R2"}));
    const int64_t bookmark = t.Bookmark();
    TDataTable other(&db, "Parts");
    other.Open();
    other.SetIndexName("RefDesIndx");
    c.Change(other, db);
    EXPECT_EQ(t.GotoBookmark(bookmark), c.Parts.size() == 3 && !c.RowIdGone);
    QStringList parts;
    for (const char *ref : {"R1", "R2", "R3"})
      if (t.FindKey({QString::fromLatin1(ref)}))
        parts << t.FieldByName("PartNum").AsString();
    EXPECT_EQ(parts, c.Parts);
  }
}

// The cursor's own writes during a walk: edited rows read back as posted,
// the rest of the walk as before.
TEST_F(DataLayerTest, AWalkThatEditsEveryRowReadsItsOwnChanges) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  for (int i = 0; i < 300; ++i)
    Add(t, QStringLiteral("R%1").arg(i), QStringLiteral("P%1").arg(i), i);
  t.SetIndexName("PositionIndx");
  Walk(t);
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    t.FieldByName("PartNum").SetAsString(t.FieldByName("PartNum").AsString() + "x");
    t.Post();
  }
  const QStringList parts = Walk(t, "PartNum");
  ASSERT_EQ(parts.size(), 300);
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(parts[i], QStringLiteral("P%1x").arg(i));
  // Backwards too.
  QStringList back;
  for (t.Last(); !t.Bof(); t.Prior())
    back.prepend(t.FieldByName("PartNum").AsString());
  EXPECT_EQ(back, parts);
}

TEST_F(DataLayerTest, DateTimesKeepDayCount) {
  const QDateTime when(QDate(2024, 2, 29), QTime(18, 0));
  const double days = DateTimeToDataTime(when);
  EXPECT_DOUBLE_EQ(days, 45351.75);
  EXPECT_EQ(DataTimeToDateTime(days), when);
  EXPECT_EQ(DataTimeToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
  TDataTable t(&conn, "Stamps");
  t.FieldDefs = {{"At", TDataFieldType::DateTime, 0, true}};
  t.CreateTable();
  t.Open();
  t.Append();
  t.FieldByName("At").SetAsDateTime(when);
  t.Post();
  EXPECT_EQ(t.FieldByName("At").AsDateTime(), when);
}

TEST(DataConnectionFile, ReopenedFileKnowsItsTablesAndIndexes) {
  TestSupport::TempHome home;
  const QString file = home.File("Tables.DB");
  {
    TDataConnection conn;
    EXPECT_THROW(conn.Open(file), EDataError); // missing, not created
    conn.Open(file, true);
    TDataTable t(&conn, "Parts");
    DefineParts(t);
    Add(t, "R2", "b", 1);
    Add(t, "R1", "a", 2);
    // An index made by a plain statement is found by its own name.
    conn.Execute("CREATE INDEX idxPartX ON Parts (XLocation)");
    conn.Execute("INSERT INTO Parts (RefStr, PartNum) VALUES (?, ?)", {"C1", "it's"});
  }
  TDataConnection conn;
  conn.Open(file);
  EXPECT_EQ(conn.TableNames(), QStringList({"Parts"}));
  EXPECT_EQ(conn.ColumnNames("Parts").size(), 7);
  TDataTable t(&conn, "Parts");
  t.SetIndexName("REFDESINDX");
  t.Open();
  EXPECT_EQ(Walk(t), QStringList({"C1", "R1", "R2"}));
  EXPECT_EQ(t.Column(1).Size, 12);
  t.SetIndexName("IDXPARTX");
  EXPECT_EQ(t.IndexFieldNames(), QStringList({"XLocation"}));
  t.SetIndexName("PartNumIndx");
  EXPECT_TRUE(t.FindKey({"IT'S"}));
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "C1");
  EXPECT_EQ(conn.QueryValue("SELECT count(*) FROM Parts WHERE PartNum = ?", {"a"}).toInt(), 1);
  // Rows changed by statements show after a refresh; the cursor stays.
  conn.Execute("INSERT INTO Parts (RefStr, PartNum) VALUES (?, ?)", {"A9", "IT'S"});
  t.Refresh();
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "C1");
  EXPECT_EQ(t.RecordCount(), 4);
  t.Prior(); // the index is "PartNum;RefStr": A9 comes first
  EXPECT_EQ(t.FieldByName("RefStr").AsString(), "A9");
  EXPECT_EQ(Walk(t), QStringList({"R1", "R2", "A9", "C1"}));
}

} // namespace

// Counts the statements run on a connection that read more than row ids.
class TRowReadCounter {
public:
  explicit TRowReadCounter(TDataConnection &conn) : db_(conn.Db().getHandle()) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &TRowReadCounter::Trace, this);
  }
  ~TRowReadCounter() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  int Count() const { return count_; }

private:
  static int Trace(unsigned, void *self, void *, void *sql) {
    if (!QByteArray(static_cast<const char *>(sql)).startsWith("SELECT rowid FROM"))
      ++static_cast<TRowReadCounter *>(self)->count_;
    return 0;
  }
  sqlite3 *db_;
  int count_ = 0;
};

// A walk or a run of finds over a whole memory table reads each row once,
// however large the table: doing it again over the unchanged table reads
// no row, above any fixed number of rows kept too.
TEST_F(DataLayerTest, ALargeTableIsReadOncePerWalkAndRunOfFinds) {
  TDataTable t(&conn, "Parts");
  DefineParts(t);
  constexpr int Rows = 40000;
  TControlsHold hold(t);
  for (int i = 0; i < Rows; ++i)
    Add(t, QStringLiteral("R%1").arg(i), QStringLiteral("P%1").arg(i % 97), Rows - i);
  hold.Commit();
  const auto walkX = [&t] {
    int64_t sum = 0;
    for (t.First(); !t.Eof(); t.Next())
      sum += t.FieldByName("XLocation").AsInteger();
    return sum;
  };
  const auto findAll = [&t] {
    int found = 0;
    for (int i = 0; i < Rows; ++i)
      found += t.FindKey({QStringLiteral("R%1").arg(i)}) &&
               t.FieldByName("XLocation").AsInteger() == Rows - i;
    return found;
  };
  const int64_t expectedSum = int64_t(Rows) * (Rows + 1) / 2;
  t.SetIndexName("PositionIndx");
  ASSERT_EQ(walkX(), expectedSum);
  {
    const TRowReadCounter reads(conn);
    EXPECT_EQ(walkX(), expectedSum);
    EXPECT_EQ(reads.Count(), 0);
  }
  // A loop in a transaction of its own: at its commit only the row it
  // changed is read again.
  {
    TDataTable other(&conn, "Parts");
    other.Open();
    other.SetIndexName("RefDesIndx");
    TControlsHold loop(other);
    ASSERT_TRUE(other.FindKey({"R7"}));
    other.Edit();
    other.FieldByName("Notes").SetAsString("loop");
    other.Post();
    loop.Commit();
  }
  {
    const TRowReadCounter reads(conn);
    EXPECT_EQ(walkX(), expectedSum);
    EXPECT_EQ(reads.Count(), 1);
  }
  // A change behind the cursor: only the changed row is read again.
  conn.Execute("UPDATE Parts SET Notes = 'x' WHERE RefStr = 'R5'");
  t.SetIndexName("RefDesIndx");
  {
    const TRowReadCounter reads(conn);
    ASSERT_EQ(findAll(), Rows);
    EXPECT_EQ(reads.Count(), 1);
    ASSERT_TRUE(t.FindKey({"R5"}));
    EXPECT_EQ(t.FieldByName("Notes").AsString(), "x");
  }
  {
    const TRowReadCounter reads(conn);
    EXPECT_EQ(findAll(), Rows);
    EXPECT_EQ(reads.Count(), 0);
  }
}
