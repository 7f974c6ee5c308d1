// PADS netlists into the job's table, the commands around them, and the
// WAS/IS renumbering.
#include "NetList.h"
#include "FileKind.h"
#include "ReNumber.h"

#include "DataLayer.h"
#include "GlobalData.h"
#include "ImportParts.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "OptionData.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UserInput.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>

namespace {

// Holds the six text fields of one part row that the reader tests compare; the reference
// designator is kept out of it because it is the key of the map that Rows builds.
struct TRow {
  QString PartNum, SCH_Value, BOM_Value, PCBDecal, Package, Desc;
};

// Each test gets a fresh TTW_Data installed as the global TW_Data, with its tables created and the
// file-choice, shell-open and tree-refresh hooks replaced by recorders. File choices are answered
// from the answers_ queue, so a test queues the paths it wants picked before it triggers a
// command. TearDown puts the globals and hooks back so that no test sees another's state.
class NetListTest : public ::testing::Test {
protected:
  // The order matters: TW_Data must point at the new data before the Create*Table calls, because
  // they dereference its tables. The file-choice hook hands out queued answers in order and
  // returns an empty name once the queue is empty; the commands treat that as no file chosen.
  void SetUp() override {
    data_ = std::make_unique<TTW_Data>();
    TW_Data = data_.get();
    CreateBOMTable(*TW_Data->BOMTable);
    CreateBOMTable(*TW_Data->TempTable);
    CreateMRPTable(*TW_Data->MRPTable);
    CreateUserDecalMapTable(*TW_Data->UDMTable);
    // Documents the commands would open, such as the NetIn log or the ReNumber error file, are
    // only recorded here, so tests can check which file would have been shown.
    SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
    SetFileChoiceHook([this](const TFileChoice &c) {
      asked_.push_back(c);
      return answers_.isEmpty() ? QString() : answers_.takeFirst();
    });
    // Counts tree refreshes; a netlist read or a renumbering is expected to cause one.
    FoundationHooks.RefreshTree = [this] { ++refreshes_; };
    // These globals outlive a test, so each one starts from a clean, unnamed and unmodified job.
    JobModified = false;
    JobFileName.clear();
    // With alignment off, the reader leaves Package as UNASSIGNED;
    // DatabaseAndAlignmentGiveDecalAndPackage switches it on to see the difference.
    AOTEnabled = false;
  }
  // Hooks go back to default-constructed structs and TW_Data is cleared before data_ is destroyed
  // with the fixture, so no global points at freed tables.
  void TearDown() override {
    FoundationHooks = TFoundationHooks();
    NetListHooks = TNetListHooks();
    SetFileChoiceHook(nullptr);
    SetShellOpenHook(nullptr);
    TW_Data = nullptr;
    JobFileName.clear();
    JobModified = false;
    // The main-window tests set this name, so it is cleared to keep it from reaching later tests.
    LastNetlistFileName.clear();
  }

  // Writes the bytes unchanged into the temporary home and returns the full path, so line endings
  // and encodings reach the reader exactly as written.
  QString Write(const QString &name, const QByteArray &bytes) {
    const QString path = home_.File(name);
    TestSupport::WriteAll(path, bytes);
    return path;
  }

  // RefStr -> fields, in table order.
  static std::map<QString, TRow> Rows(TDataTable &t) {
    // Walks the table from First to Eof, which leaves the cursor at Eof. The map is ordered by
    // RefStr, and a repeated RefStr keeps only the last row read.
    std::map<QString, TRow> rows;
    for (t.First(); !t.Eof(); t.Next()) {
      auto s = [&t](const char *f) { return t.FieldByName(QString::fromLatin1(f)).AsString(); };
      rows[s("RefStr")] = {s("PartNum"), s("SCH_Value"), s("BOM_Value"),
                           s("PCBDecal"), s("Package"),  s("Desc")};
    }
    return rows;
  }
  // Sorted so that comparisons ignore table order; a repeated designator would show up twice.
  static QStringList Names(TDataTable &t) {
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
      names << t.FieldByName(QStringLiteral("RefStr")).AsString();
    names.sort();
    return names;
  }
  // BOM_Part starts false so that SwapAndChain can see renumbering set it to true.
  void AddPart(const QString &refDes, const QString &partNum = QStringLiteral("P-1")) {
    TDataTable &t = *TW_Data->BOMTable;
    t.Append();
    t.FieldByName(QStringLiteral("RefStr")).SetAsString(refDes);
    t.FieldByName(QStringLiteral("PartNum")).SetAsString(partNum);
    t.FieldByName(QStringLiteral("BOM_Part")).SetAsBoolean(false);
    t.Post();
  }
  // Locate moves the table cursor to the match. A missing part gives an empty string, which never
  // equals the "PN-..." numbers the tests give their parts.
  QString PartNumOf(const QString &refDes) {
    TDataTable &t = *TW_Data->BOMTable;
    return t.Locate(QStringLiteral("RefStr"), {refDes})
               ? t.FieldByName(QStringLiteral("PartNum")).AsString()
               : QString();
  }

  // Temporary home folder; File() builds the paths for the inputs that tests write.
  TestSupport::TempHome home_;
  std::unique_ptr<TTW_Data> data_;
  // Every file-choice request, in order, so tests can check the dialog's title, folder and filter.
  std::vector<TFileChoice> asked_;
  // Queued answers for the file-choice hook, used first in, first out.
  QStringList answers_;
  QStringList opened_;
  int refreshes_ = 0;
};

// ---- Reader ---------------------------------------------------------------

// The value is the part type alone: its decal is the part's decal and its
// attributes give the part number and the description.
TEST_F(NetListTest, PartLinesWithAttributesQuotesAndLowerCase) {
  // Records message boxes instead of showing them, so their texts and types can be checked.
  TMessageRecorder messages;
  TDataTable &t = *TW_Data->BOMTable;
  // OLD1 is missing from the seven rows checked below, which shows that reading starts from an
  // empty table.
  AddPart(QStringLiteral("OLD1")); // the table is emptied first
  // The fixture has seven good part lines and three bad ones; only the good lines become rows.
  ReadNetlist(TestSupport::DataPath(QStringLiteral("netlist/parts.net")), t);

  const auto rows = Rows(t);
  ASSERT_EQ(rows.size(), 7u);
  // descEnd is matched only as a suffix of Desc, because the description starts with the part type
  // name checked below. Q1 shows the decal cut to 24 characters, A to X, while its 30-character
  // text still ends the description whole. D1 keeps its quotes in both values.
  struct TCase {
    const char *ref, *partNum, *schValue, *bomValue, *decal, *descEnd;
  } cases[] = {
      {"U1", "UNASSIGNED", "74HC00", "74HC00", "SO14", "74HC00 SO14"},
      {"R5", "12-345", "10K", "10K", "0805", "Maker"},
      {"C7", "UNASSIGNED", "100NF", "100NF", "UNASSIGNED", "100NF"},
      {"r12", "55-100", "4k7", "4k7", "0603",
       "Resistor Co RC0603"},
      {"D1", "77-001", "\"1N4148 DIODE\"", "\"1N4148 DIODE\"", "SOD123",
       "SOD123"},
      {"Q1", "UNASSIGNED", "BC847", "BC847", "ABCDEFGHIJKLMNOPQRSTUVWX",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"},
      {"J2", "UNASSIGNED", "HEADER", "HEADER", "UNASSIGNED", "HEADER UNASSIGNED"},
  };
  // C7 and J2 have no decal, so PCBDecal becomes UNASSIGNED, and a part with no part-number
  // attribute gets UNASSIGNED as its PartNum.
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.ref);
    ASSERT_TRUE(rows.count(QString::fromLatin1(c.ref)));
    const TRow &row = rows.at(QString::fromLatin1(c.ref));
    EXPECT_EQ(row.PartNum, QString::fromLatin1(c.partNum));
    EXPECT_EQ(row.SCH_Value, QString::fromLatin1(c.schValue));
    EXPECT_EQ(row.BOM_Value, QString::fromLatin1(c.bomValue));
    EXPECT_EQ(row.PCBDecal, QString::fromLatin1(c.decal));
    // Package stays UNASSIGNED for every part because SetUp turned alignment off.
    EXPECT_EQ(row.Package, QStringLiteral("UNASSIGNED"));
    EXPECT_TRUE(row.Desc.endsWith(QString::fromLatin1(c.descEnd))) << row.Desc.toStdString();
    // The description starts with the type name derived from the designator's letter prefix.
    EXPECT_TRUE(row.Desc.startsWith(PartTypeName(RefDesPrefix(QString::fromLatin1(c.ref)))));
  }
  // The fixed fields of a fresh part.
  ASSERT_TRUE(t.Locate(QStringLiteral("RefStr"), {QStringLiteral("r12")}));
  // RefType comes out as upper case R from the lower-case r12, and SortNum is its number, 12.
  EXPECT_EQ(t.FieldByName(QStringLiteral("RefType")).AsString(), QStringLiteral("R"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("SortNum")).AsInteger(), 12);
  // A fresh part starts on the top side, unplaced, with BOMPntr -1, stuffed and marked as in the
  // schematic.
  EXPECT_EQ(t.FieldByName(QStringLiteral("Side")).AsString(), QStringLiteral("T"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("Placed")).AsString(), QStringLiteral("U"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("BOMPntr")).AsInteger(), -1);
  EXPECT_FALSE(t.FieldByName(QStringLiteral("BOM_Part")).AsBoolean());
  EXPECT_TRUE(t.FieldByName(QStringLiteral("Stuffed")).AsBoolean());
  EXPECT_TRUE(t.FieldByName(QStringLiteral("InSCH")).AsBoolean());

  // The bad designator, the repeated one and the one too long for its field.
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("3  Errors Detected.")});
  // The log is written under BaseFolder and opened through the shell hook exactly once.
  const QString log = BaseFolder() + QStringLiteral("NetIn_Log.txt");
  EXPECT_EQ(opened_, QStringList{log});
  const QString logText = ReadTextFile(log);
  for (const char *bad : {"123 BAD", "R5 DUP@0805", "ABCDEFGHIJKLM1 LONG@0402"})
    EXPECT_TRUE(logText.contains(QString::fromLatin1(bad))) << bad;
  // One read causes exactly one tree refresh, even though errors were logged.
  EXPECT_EQ(refreshes_, 1);
}

// A part number is a key field: a longer one is never cut, its line is left
// out, counted and logged with the others.
TEST_F(NetListTest, PartNumbersLongerThanTheFieldAreLeftOut) {
  // Forty characters exactly fill the field, so R1 is kept. R2 has 41 characters under PN and R3
  // has 41 under VP, so both are left out, whichever attribute gives the number.
  const QByteArray pn40(40, '7');
  const QByteArray netlist = "*PADS-PCB*\r\n*PART*\r\nR1 10K@0603|PN " + pn40 +
                             "\r\nR2 22K@0603|PN " + pn40 + "8\r\nR3 33K@0603|VP " + pn40 +
                             "9\r\nR4 47K@0603\r\n*NET*\r\n*END*\r\n";
  TMessageRecorder messages;
  TDataTable &t = *TW_Data->BOMTable;
  ReadNetlist(Write(QStringLiteral("long.net"), netlist), t);
  EXPECT_EQ(Names(t), (QStringList{QStringLiteral("R1"), QStringLiteral("R4")}));
  EXPECT_EQ(PartNumOf(QStringLiteral("R1")), QString::fromLatin1(pn40));
  // Two errors are counted, one each for R2 and R3; R4 has no attributes and is kept.
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("2  Errors Detected.")});
  const QString log = BaseFolder() + QStringLiteral("NetIn_Log.txt");
  EXPECT_EQ(opened_, QStringList{log});
  const QStringList logLines = ReadTextLines(log);
  EXPECT_TRUE(logLines.contains(QStringLiteral("Line 4: Part Number Longer than 40 Characters: "
                                               "R2 22K@0603|PN ") +
                                QString::fromLatin1(pn40) + QStringLiteral("8")));
  EXPECT_TRUE(logLines.contains(QStringLiteral("Line 5: Part Number Longer than 40 Characters: "
                                               "R3 33K@0603|VP ") +
                                QString::fromLatin1(pn40) + QStringLiteral("9")));
}

// The MRP table maps part number 12-345 to RES_0805, which becomes R5's decal in place of the
// netlist's 0805. The user decal map turns a decal into a package, but only while alignment is on.
TEST_F(NetListTest, DatabaseAndAlignmentGiveDecalAndPackage) {
  TDataTable &mrp = *TW_Data->MRPTable;
  mrp.Append();
  mrp.FieldByName(QStringLiteral("PartNum")).SetAsString(QStringLiteral("12-345"));
  mrp.FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("RES_0805"));
  mrp.Post();
  TDataTable &udm = *TW_Data->UDMTable;
  // Two decals are mapped: RES_0805, the decal taken from the database, and SO14, the decal U1 has
  // in the netlist.
  for (auto [decal, package] : {std::pair{"RES_0805", "R0805_PKG"}, {"SO14", "SOIC14"}}) {
    udm.Append();
    udm.FieldByName(QStringLiteral("DecalName")).SetAsString(QString::fromLatin1(decal));
    udm.FieldByName(QStringLiteral("Package")).SetAsString(QString::fromLatin1(package));
    udm.Post();
  }
  const QString net = Write(QStringLiteral("a.net"), "*PART*\nU1 74HC00@SO14\nR5 10K@0805|PN 12-345\n");
  // The same file is read twice; each read replaces the table, so the rows show only the current
  // setting.
  for (bool aligned : {false, true}) {
    AOTEnabled = aligned;
    ReadNetlist(net, *TW_Data->BOMTable);
    const auto rows = Rows(*TW_Data->BOMTable);
    // The decal comes from the database whether or not alignment is on.
    EXPECT_EQ(rows.at(QStringLiteral("R5")).PCBDecal, QStringLiteral("RES_0805"));
    EXPECT_EQ(rows.at(QStringLiteral("R5")).Package,
              aligned ? QStringLiteral("R0805_PKG") : QStringLiteral("UNASSIGNED"));
    EXPECT_EQ(rows.at(QStringLiteral("U1")).Package,
              aligned ? QStringLiteral("SOIC14") : QStringLiteral("UNASSIGNED"));
  }
}

// A file that cannot be opened throws EFOpenError. The other files are reported by message, and
// none of these cases touches the existing R1 row.
TEST_F(NetListTest, FilesWithoutPartEntriesAreReportedAndChangeNothing) {
  TMessageRecorder messages;
  AddPart(QStringLiteral("R1"));
  // The file is never written, so opening it fails.
  EXPECT_THROW(ReadNetlist(home_.File(QStringLiteral("missing.net")), *TW_Data->BOMTable),
               EFOpenError);
  // The throw came before the table was emptied, so R1 is still there.
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 1);
  const struct {
    const char *name;
    QByteArray text;
  } cases[] = {
      {"b.net", "*PADS-PCB*\r\n*NET*\r\n"},               // no part section
      {"c.net", "*PADS-PCB*\r\n*PART*\r\n\r\n*NET*\r\n"}, // an empty one
      {"top.gbr", "G04 top copper*\r\n%FSLAX24Y24*%\r\nD10*\r\nX0Y0D02*\r\nM02*\r\n"},
  };
  for (const auto &c : cases) {
    const QString file = Write(QString::fromLatin1(c.name), c.text);
    // Cleared for each case, so each case is checked on its own single message.
    messages.Clear();
    ReadNetlist(file, *TW_Data->BOMTable);
    // A layer is refused for what it is, a netlist without parts for that.
    EXPECT_EQ(messages.Texts(),
              QStringList{QString::fromLatin1(c.name).endsWith(QLatin1String(".gbr"))
                              ? ForeignFileText(file, TFileKind::Gerber, QStringLiteral("PADS Netlist"))
                              : NoNetlistPartsMessage(file)})
        << c.name;
    // Whichever message is given, it names the file.
    EXPECT_TRUE(messages.Texts().value(0).contains(file));
    EXPECT_EQ(Names(*TW_Data->BOMTable), QStringList{QStringLiteral("R1")}) << c.name;
  }
}

// U1's decal has a space after @ and an attribute after it; both are removed before the cut to 24
// characters. Had the space been kept, the cut would end one letter earlier. U2 shows that the
// same 28 letters without the space come out the same.
TEST_F(NetListTest, DecalIsTrimmedBeforeItIsCut) {
  const QString net =
      Write(QStringLiteral("d.net"), "*PART*\nU1 74HC00@ ABCDEFGHIJKLMNOPQRSTUVWXYZ0123|PN 1\n"
                                     "U2 74HC00@ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n");
  ReadNetlist(net, *TW_Data->BOMTable);
  const auto rows = Rows(*TW_Data->BOMTable);
  for (const char *ref : {"U1", "U2"})
    EXPECT_EQ(rows.at(QString::fromLatin1(ref)).PCBDecal,
              QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"))
        << ref;
}

// Keys are matched whatever their case (vn, mn). Only the first PN entry counts, and its value is
// trimmed to A-1. A value found when the start is not empty is added after a space: Other becomes
// Other Maker Inc. A key that is absent, or present with no value, returns false and leaves the
// start as it was.
TEST_F(NetListTest, AttributeValues) {
  const QString attrs = QStringLiteral("|PN  A-1 |vn Maker Inc|PN B-2|MP|mn X");
  struct TCase {
    const char *key, *start, *result;
    bool found;
  } cases[] = {
      {"PN", "", "A-1", true},          // only the first entry counts
      {"VN", "Other", "Other Maker Inc", true},
      {"MP", "D", "D", false},          // present without a value
      {"MN", "", "X", true},
      {"VP", "", "", false},
  };
  // Each case starts from its own value, because the call both reports a match and changes that
  // value.
  for (const TCase &c : cases) {
    QString value = QString::fromLatin1(c.start);
    EXPECT_EQ(GetAttributeValue(attrs, QString::fromLatin1(c.key), value), c.found) << c.key;
    EXPECT_EQ(value, QString::fromLatin1(c.result)) << c.key;
  }
}

// Runs only when the shared sample folder is there. Every .net or .pads file in it must give at
// least one row and no message, and at least three files must be found.
TEST_F(NetListTest, OutsideSamplesReadWithoutError) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  const QDir dir(TestSupport::SharedTestData(QStringLiteral("pads-netlist")));
  TMessageRecorder messages;
  int files = 0;
  for (const QString &name : dir.entryList({QStringLiteral("*.net"), QStringLiteral("*.pads")},
                                           QDir::Files)) {
    SCOPED_TRACE(name.toStdString());
    // TempTable is used so that the job's BOMTable stays untouched; each read replaces the
    // previous file's rows.
    ReadNetlist(dir.filePath(name), *TW_Data->TempTable);
    EXPECT_GT(TW_Data->TempTable->RecordCount(), 0);
    ++files;
  }
  EXPECT_GE(files, 3);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();

  // Checked by hand against the files: part count, then value and decal of
  // some parts ("" for the decal: UNASSIGNED).
  struct TCount {
    const char *file;
    size_t parts;
  } counts[] = {{"freepcb_Driver-01_cds.fpc.net", 14},
                {"freepcb_SimpleTimer2.fpc.net", 18},
                {"kicad_basic_test.netlist.pads", 9}};
  // An empty decal here stands for UNASSIGNED, as the comparison at the end of the loop shows.
  struct TCase {
    const char *file, *ref, *value, *decal;
  } cases[] = {
      {"freepcb_Driver-01_cds.fpc.net", "L1", "22uH", "CD54"},
      {"freepcb_Driver-01_cds.fpc.net", "DC14", "PAM2841", "MSOP-8T"},
      {"freepcb_Driver-01_cds.fpc.net", "KT3", "Pad2x2", ""},
      // The "|" starts the attribute text, so the part text is SS12 alone.
      {"freepcb_Driver-01_cds.fpc.net", "VD3", "SS12", ""},
      {"freepcb_SimpleTimer2.fpc.net", "R2", "47k", "BC_809.08"},
      {"freepcb_SimpleTimer2.fpc.net", "C1", "10,0x400V", "C"},
      {"freepcb_SimpleTimer2.fpc.net", "Rh1", "RH", ""},
      {"freepcb_SimpleTimer2.fpc.net", "S1", "C1825", ""},
      {"freepcb_SimpleTimer2.fpc.net", "VIA2", "Bitmap 310x49", "image1"},
      {"kicad_basic_test.netlist.pads", "U1", "Package_TO_SOT_SMD:SOT-23-5", ""},
  };
  for (const TCount &c : counts) {
    ReadNetlist(dir.filePath(QString::fromLatin1(c.file)), *TW_Data->TempTable);
    EXPECT_EQ(Rows(*TW_Data->TempTable).size(), c.parts) << c.file;
  }
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.ref);
    // The file is read again for each case, because TempTable holds only the last file read.
    ReadNetlist(dir.filePath(QString::fromLatin1(c.file)), *TW_Data->TempTable);
    const auto rows = Rows(*TW_Data->TempTable);
    ASSERT_TRUE(rows.count(QString::fromLatin1(c.ref)));
    const TRow &row = rows.at(QString::fromLatin1(c.ref));
    EXPECT_EQ(row.BOM_Value, QString::fromLatin1(c.value));
    EXPECT_EQ(row.PCBDecal, *c.decal ? QString::fromLatin1(c.decal) : QStringLiteral("UNASSIGNED"));
  }
  // The schematic value of VD3 is SS12 as well, not only its BOM value.
  ReadNetlist(dir.filePath(QStringLiteral("freepcb_Driver-01_cds.fpc.net")), *TW_Data->TempTable);
  EXPECT_EQ(Rows(*TW_Data->TempTable).at(QStringLiteral("VD3")).SCH_Value,
            QStringLiteral("SS12"));
}

// ---- Commands and names ---------------------------------------------------

TEST_F(NetListTest, FileNamesOfANetlist) {
  // The extension is matched whatever its case: .NET and .asc count as netlists, a .qzv job does
  // not.
  EXPECT_TRUE(IsNetlistFileName(QStringLiteral("/x/a.NET")));
  EXPECT_TRUE(IsNetlistFileName(QStringLiteral("/x/a.asc")));
  EXPECT_FALSE(IsNetlistFileName(QStringLiteral("/x/a.qzv")));
  // The netlist's extension is replaced by an upper-case .QZV in the same folder.
  EXPECT_EQ(NetlistJobFileName(QStringLiteral("/x/board.net")), QStringLiteral("/x/board.QZV"));
  struct TCase {
    const char *input, *result;
  } cases[] = {
      {"/x/NET1.asc", "NET1.upd"}, {"/x/NET1.upd", "NET1.upd.upd"},
      {"/x/NETLIST", "NETLIST.upd"}, {"/x/a.b", "*.upd"},
      {"/x/board.netx", "board.upd"}, {"/x/x.fpc.net", "x.fpc.upd"}, {"/x/.net", "*.upd"},
  };
  // The examples show the back-annotation name: the last extension becomes .upd (x.fpc.net gives
  // x.fpc.upd, board.netx gives board.upd), a name without an extension gets .upd added, a .upd
  // file gets a second one, and a.b or a bare .net gives *.upd.
  for (const TCase &c : cases)
    EXPECT_EQ(BackAnnotationDefaultName(QString::fromLatin1(c.input)), QString::fromLatin1(c.result))
        << c.input;
}

// The option folder set here is where the open dialog starts, as asked_[0].Folder shows.
TEST_F(NetListTest, OpenedNetlistBecomesAnUnsavedJob) {
  ResetOptionRecords();
  SystemOptions.DefInNetListDir = home_.File(QStringLiteral("nets"));
  const QString net = Write(QStringLiteral("nets/board.net"), "*PART*\nU1 74HC00@SO14\n");
  QWidget owner;
  // Exactly two actions are expected: opening a netlist (LoadSch1) and ReNumber1.
  const QList<QAction *> actions = CreateNetListActions(&owner);
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->objectName(), QStringLiteral("LoadSch1"));
  EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("Open Netlist"));
  EXPECT_EQ(actions[1]->objectName(), QStringLiteral("ReNumber1"));

  // A changed job is offered for saving first; cancelling the file leaves it.
  int saves = 0;
  NetListHooks.SaveJob = [&saves] {
    ++saves;
    JobModified = false; // saved
  };
  // With the job marked changed, the command first asks whether to save. Yes saves once; the file
  // dialog then gets no queued answer and is cancelled, so the one row stays.
  JobModified = true;
  AddPart(QStringLiteral("R1"));
  {
    TMessageRecorder messages;
    messages.QueueAnswer(mrYes);
    actions[0]->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("BOM has changed. Do you want to SAVE?")});
  }
  EXPECT_EQ(saves, 1);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Folder, home_.File(QStringLiteral("nets")));
  EXPECT_EQ(asked_[0].Title, QStringLiteral("Open Netlist/ASCII File"));
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 1);

  // Without the main window's job loader, which sets the job aside whole,
  // no job is replaced.
  answers_ << net;
  {
    TMessageRecorder messages;
    // Even when a file is chosen, with no LoadJob hook the command does not touch the job: the
    // save count and the rows stay the same.
    messages.QueueAnswer(mrNo);
    actions[0]->trigger();
  }
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(Names(*TW_Data->BOMTable), QStringList{QStringLiteral("R1")});

  // With a job loader hooked in, the command hands the netlist to it and
  // stamps the job with the file it was made from.
  QString loaded;
  // The loader records the file it was given and reports success; the command then clears
  // JobModified and stamps the job.
  NetListHooks.LoadJob = [&loaded](const QString &f) {
    loaded = f;
    JobModified = false;
    return true;
  };
  answers_ << net;
  {
    TMessageRecorder messages;
    messages.QueueAnswer(mrNo);
    actions[0]->trigger();
  }
  EXPECT_EQ(loaded, net);
  EXPECT_FALSE(JobModified);
  // The stamp starts with the netlist's file name and a space.
  EXPECT_TRUE(JobOptions.IPL_FileStamp.startsWith(QStringLiteral("board.net ")));
  EXPECT_GE(refreshes_, 1);
}

// Through the main form, opening a netlist fills the BOM and names the job after the netlist, but
// it is not a saved job. The first Save therefore asks for a name, and a cancelled dialog writes
// nothing.
TEST_F(NetListTest, NetlistOpenedThroughTheMainWindowAsksForAJobNameOnSave) {
  CreatePackageTable(*TW_Data->LocalDecals);
  CreateAlignTable(*TW_Data->AlignTable);
  std::vector<TJobFileDialog> dialogs;
  // The previous hook is kept so it can be put back once the form is gone.
  const TJobFileDialogHook previous = SetJobFileDialogHook([&dialogs](const TJobFileDialog &d) {
    dialogs.push_back(d);
    return QString(); // cancelled
  });
  // R1 has no decal, and it is still read as a part.
  const QString net = Write(QStringLiteral("board.asc"), "*PART*\nU1 74HC00@SO14\nR1 10K\n");
  {
    THookBinder hooks;
    TMainForm form;
    // The binder and the form are scoped to the block, so both are gone before the hooks are
    // restored below.
    BindNetListToMainForm(&form, hooks);
    answers_ << net;
    ASSERT_TRUE(UserInput::Trigger(&form, "LoadSch1")); // File > Open PADs Netlist
    EXPECT_EQ(Names(*TW_Data->BOMTable), (QStringList{"R1", "U1"}));
    // The job name is the netlist's name with .QZV, in the netlist's folder.
    EXPECT_EQ(JobFileName, home_.File(QStringLiteral("board.QZV")));
    EXPECT_EQ(LastNetlistFileName, net); // the back-annotation is named after it
    TMessageRecorder messages;
    // The save asks through the job file dialog with Save set; the empty answer cancels, so no job
    // file appears.
    ASSERT_TRUE(UserInput::Trigger(&form, "SaveBtn"));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].Save);
    EXPECT_FALSE(QFileInfo::exists(JobFileName));
  }
  SetJobFileDialogHook(previous);
  // The form's file hooks are reset, so later tests start with defaults.
  MainFileHooks = TMainFileHooks();
}

// Any file name is read as a netlist if its content is one. A file of another kind is refused for
// what it is, and the open job stays as it was, name and modified flag included.
TEST_F(NetListTest, ANetlistIsReadWhateverItsNameAndOtherFilesChangeNothing) {
  CreatePackageTable(*TW_Data->LocalDecals);
  CreateAlignTable(*TW_Data->AlignTable);
  const QString net =
      Write(QStringLiteral("board.netlist.pads"), "*PADS-PCB*\n*PART*\nU1 74HC00@SO14\nR1 10K\n*END*\n");
  const QString gerber = Write(QStringLiteral("top.gbr"), "G04 top*\n%FSLAX24Y24*%\nM02*\n");
  THookBinder hooks;
  TMainForm form;
  BindNetListToMainForm(&form, hooks);
  answers_ << net;
  {
    TMessageRecorder messages;
    ASSERT_TRUE(UserInput::Trigger(&form, "LoadSch1")); // File > Open PADs Netlist
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();
  }
  ASSERT_FALSE(asked_.empty());
  // The dialog offers All Files (*), so a name like board.netlist.pads can be picked.
  EXPECT_TRUE(asked_.back().Filter.contains(QStringLiteral("All Files (*)")));
  EXPECT_EQ(Names(*TW_Data->BOMTable), (QStringList{"R1", "U1"}));
  // Only the last extension is replaced: board.netlist.pads gives board.netlist.QZV.
  EXPECT_EQ(JobFileName, home_.File(QStringLiteral("board.netlist.QZV")));

  // A Gerber file chosen as a netlist: said so, the job stays as it was.
  JobModified = true;
  answers_ << gerber;
  {
    TMessageRecorder messages;
    // The save question still comes first because the job is marked changed; No skips the save,
    // and the Gerber check follows.
    messages.QueueAnswer(mrNo); // not saved first
    ASSERT_TRUE(UserInput::Trigger(&form, "LoadSch1")); // File > Open PADs Netlist
    EXPECT_EQ(messages.Texts(),
              (QStringList{QStringLiteral("BOM has changed. Do you want to SAVE?"),
                           ForeignFileText(gerber, TFileKind::Gerber, "PADS Netlist")}));
  }
  EXPECT_EQ(Names(*TW_Data->BOMTable), (QStringList{"R1", "U1"}));
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(JobFileName, home_.File(QStringLiteral("board.netlist.QZV")));
  // The refused file does not replace the netlist name that back-annotation uses.
  EXPECT_EQ(LastNetlistFileName, net);
  MainFileHooks = TMainFileHooks();
}

// ---- Renumbering ----------------------------------------------------------

class ReNumberTest : public NetListTest {
protected:
  // Renumbering needs the BOMs folder under BaseFolder; CommandReportsAndRefreshes removes it to
  // see the command stop.
  void SetUp() override {
    NetListTest::SetUp();
    QDir().mkpath(BaseFolder() + QStringLiteral("BOMs"));
  }
  // Writes the list to wasis.txt and renumbers BOMTable, logging to the error file.
  TReNumberResult Run(const QByteArray &list) {
    return ReNumberFromList(Write(QStringLiteral("wasis.txt"), list), ReNumberErrorFileName(),
                            *TW_Data->BOMTable);
  }
  // Lines of the error file; empty when nothing was logged.
  QStringList ErrorFile() { return ReadTextLines(ReNumberErrorFileName()); }
};

// The fixture swaps R1 and R2 and moves C1 to C2, C2 to C3 and C3 to C9. C1 disappears, and C9 is
// created with SortNum 9 and RefType C. Afterwards every row has BOM_Part true, the untouched U1
// included.
TEST_F(ReNumberTest, SwapAndChain) {
  for (const char *ref : {"R1", "R2", "C1", "C2", "C3", "U1"})
    AddPart(QString::fromLatin1(ref), QStringLiteral("PN-") + QString::fromLatin1(ref));
  const auto r = ReNumberFromList(TestSupport::DataPath(QStringLiteral("netlist/swap_chain.txt")),
                                  ReNumberErrorFileName(), *TW_Data->BOMTable);
  EXPECT_EQ(r.Errors, 0);
  EXPECT_TRUE(r.Changed);
  EXPECT_TRUE(ErrorFile().isEmpty());
  EXPECT_EQ(PartNumOf(QStringLiteral("R1")), QStringLiteral("PN-R2"));
  EXPECT_EQ(PartNumOf(QStringLiteral("R2")), QStringLiteral("PN-R1"));
  EXPECT_EQ(PartNumOf(QStringLiteral("C2")), QStringLiteral("PN-C1"));
  EXPECT_EQ(PartNumOf(QStringLiteral("C3")), QStringLiteral("PN-C2"));
  EXPECT_EQ(PartNumOf(QStringLiteral("C9")), QStringLiteral("PN-C3"));
  EXPECT_EQ(Names(*TW_Data->BOMTable),
            (QStringList{"C2", "C3", "C9", "R1", "R2", "U1"}));
  TDataTable &t = *TW_Data->BOMTable;
  ASSERT_TRUE(t.Locate(QStringLiteral("RefStr"), {QStringLiteral("C9")}));
  EXPECT_EQ(t.FieldByName(QStringLiteral("SortNum")).AsInteger(), 9);
  EXPECT_EQ(t.FieldByName(QStringLiteral("RefType")).AsString(), QStringLiteral("C"));
  for (t.First(); !t.Eof(); t.Next())
    EXPECT_TRUE(t.FieldByName(QStringLiteral("BOM_Part")).AsBoolean());
}

// Nine lines count, because the blank one is skipped. Four of them give no pair: R9 is not found,
// 123 R4 is invalid, C7 is already taken, and ABCDEFGHIJK13 is not valid. Four of nine is not more
// than half, so the good pairs are applied. The fifth error is the notice that the old R5 was
// deleted.
TEST_F(ReNumberTest, ErrorsAreLoggedAndLeaveTheRestAlone) {
  for (const char *ref : {"R1", "R2", "R5", "C1", "L1", "L2", "L3"})
    AddPart(QString::fromLatin1(ref), QStringLiteral("PN-") + QString::fromLatin1(ref));
  const auto r = Run("R1 R5\r\nR9 R10\r\n123 R4\r\nC1 C7\r\nR2 C7\r\n\r\nR2 ABCDEFGHIJK13\r\n"
                     "L1 L11\r\nL2 L12\r\nL3 L13\r\n");
  // Refused is false because the four bad lines are not more than half of the nine.
  EXPECT_FALSE(r.Refused);
  EXPECT_EQ(r.Lines, 9);
  EXPECT_EQ(r.Errors, 5);
  EXPECT_EQ(ErrorFile(),
            (QStringList{QStringLiteral("R9   Not Found in BOM"),
                         QStringLiteral("'123 R4'   Not Valid Input"),
                         QStringLiteral("R2   Not ReNumbered: C7 already given to C1"),
                         QStringLiteral("'R2 ABCDEFGHIJK13'   Not Valid Input"),
                         QStringLiteral("R5 in BOM not ReNumbered but now in BOM. Must be deleted")}));
  // R1 took R5's name and the old R5 is gone; R2 kept its name.
  EXPECT_EQ(Names(*TW_Data->BOMTable), (QStringList{"C7", "L11", "L12", "L13", "R2", "R5"}));
  // The old R5 row is gone; R5 now holds R1's part number.
  EXPECT_EQ(PartNumOf(QStringLiteral("R5")), QStringLiteral("PN-R1"));
  EXPECT_EQ(PartNumOf(QStringLiteral("C7")), QStringLiteral("PN-C1"));
  EXPECT_EQ(PartNumOf(QStringLiteral("R2")), QStringLiteral("PN-R2"));
}

// Twelve-character designators are compared whole. RN1234567890 is not confused with RX1234567890,
// and the long new name RN9876543210 is kept without being cut.
TEST_F(ReNumberTest, FullWidthDesignatorsStayWhole) {
  AddPart(QStringLiteral("RN1234567890"), QStringLiteral("A"));
  AddPart(QStringLiteral("RX1234567890"), QStringLiteral("B"));
  AddPart(QStringLiteral("RN2"), QStringLiteral("C"));
  const auto r = Run("RN2 RN9876543210\r\nRN1234567890 RN2\r\n");
  EXPECT_EQ(r.Errors, 0);
  EXPECT_EQ(PartNumOf(QStringLiteral("RN9876543210")), QStringLiteral("C"));
  EXPECT_EQ(PartNumOf(QStringLiteral("RN2")), QStringLiteral("A"));
  EXPECT_EQ(PartNumOf(QStringLiteral("RX1234567890")), QStringLiteral("B"));
}

// A list that gives a part's name to another part deletes that part: the
// command says which before it runs, and No leaves the job as it was.
TEST_F(ReNumberTest, CommandAsksBeforeItDeletesAPartWhoseNameIsGiven) {
  // The question lists the parts to be deleted, then the renames with C1 before R1, not in the
  // file's order. It is a warning.
  for (const char *ref : {"R1", "R5", "C1"})
    AddPart(QString::fromLatin1(ref), QStringLiteral("PN-") + QString::fromLatin1(ref));
  QWidget owner;
  const QString question = QStringLiteral(
      "The WAS/IS list gives designators the job already has to other parts. These parts will "
      "be deleted: R5\nReNumber renames 2 Parts: C1 to C2, R1 to R5\nReNumber and delete them?");
  TMessageRecorder messages;
  answers_ << Write(QStringLiteral("list.txt"), "R1 R5\nC1 C2\n");
  // No leaves all three parts and their numbers as they were, and the job unmodified.
  messages.QueueAnswer(mrNo);
  ReNumber1Click(&owner);
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Texts(), QStringList{question});
  EXPECT_EQ(messages.Messages()[0].Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(Names(*TW_Data->BOMTable), (QStringList{"C1", "R1", "R5"}));
  EXPECT_EQ(PartNumOf(QStringLiteral("R5")), QStringLiteral("PN-R5"));
  EXPECT_FALSE(JobModified);

  messages.Clear();
  answers_ << Write(QStringLiteral("list.txt"), "R1 R5\nC1 C2\n");
  // Yes applies the list. The deleted R5 counts as the one error reported, C1 becomes C2, and R5
  // now holds R1's part number.
  messages.QueueAnswer(mrYes);
  ReNumber1Click(&owner);
  EXPECT_EQ(messages.Texts(), QStringList({question, QStringLiteral("1 Errors Detected.")}));
  EXPECT_EQ(Names(*TW_Data->BOMTable), (QStringList{"C2", "R5"}));
  EXPECT_EQ(PartNumOf(QStringLiteral("R5")), QStringLiteral("PN-R1"));
  EXPECT_TRUE(JobModified);
}

// R7 is not in the job, so one of the two lines fails. One of two is not more than half, so R2 is
// renamed to R3 after the question. The error file is then opened and the tree refreshed once.
TEST_F(ReNumberTest, CommandReportsAndRefreshes) {
  AddPart(QStringLiteral("R1"));
  QWidget owner;
  // Creating the actions attaches them to owner, where Trigger finds ReNumber1 by name.
  CreateNetListActions(&owner); // File > ReNumber, picked by the user below
  AddPart(QStringLiteral("R2"));
  const QString list = Write(QStringLiteral("list.txt"), "R7 R8\nR2 R3\n");
  answers_ << list;
  TMessageRecorder messages;
  messages.QueueAnswer(mrYes);
  ASSERT_TRUE(UserInput::Trigger(&owner, "ReNumber1"));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Title, QStringLiteral("Open WAS IS file"));
  EXPECT_EQ(messages.Texts(),
            QStringList({QStringLiteral("ReNumber renames 1 Parts: R2 to R3\nReNumber them?"),
                         QStringLiteral("1 Errors Detected.")}));
  EXPECT_EQ(opened_, QStringList{ReNumberErrorFileName()});
  EXPECT_EQ(refreshes_, 1);

  // Without the BOMs folder the command stops before any part changes.
  QDir(BaseFolder() + QStringLiteral("BOMs")).removeRecursively();
  answers_ << Write(QStringLiteral("list2.txt"), "R1 R2\n");
  messages.Clear();
  ASSERT_TRUE(UserInput::Trigger(&owner, "ReNumber1"));
  EXPECT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Names(*TW_Data->BOMTable), (QStringList{"R1", "R3"}));
}

// Designators as the rest of the program holds them, under a title and
// over a footer: the pairs are applied, the title and the footer reported.
TEST_F(ReNumberTest, DesignatorsOfEveryFormAndATitleAndFooter) {
  for (const char *ref : {"U1A", "C1_9", "R0", "_18"})
    AddPart(QString::fromLatin1(ref), QStringLiteral("PN-") + QString::fromLatin1(ref));
  const auto r = Run("WAS IS\r\nu1a U2A\r\nC1_9 C2_9\r\nR0 R10\r\n_18 _19\r\nEND\r\n");
  EXPECT_FALSE(r.Refused);
  EXPECT_EQ(r.Errors, 2);
  EXPECT_EQ(ErrorFile(), (QStringList{"'WAS IS'   Not Valid Input", "'END'   Not Valid Input"}));
  EXPECT_EQ(PartNumOf(QStringLiteral("U2A")), QStringLiteral("PN-U1A"));
  EXPECT_EQ(PartNumOf(QStringLiteral("C2_9")), QStringLiteral("PN-C1_9"));
  EXPECT_EQ(PartNumOf(QStringLiteral("R10")), QStringLiteral("PN-R0"));
  EXPECT_EQ(PartNumOf(QStringLiteral("_19")), QStringLiteral("PN-_18"));
}

// The whole list is judged before any part changes: more than half of its
// lines no pair of the job's parts (invalid, not found or a name given
// twice) and the job stays as it was; half or fewer and the good pairs are
// applied.
TEST_F(ReNumberTest, AFileMostlyOfNoPairsChangesNothing) {
  // R9 is not found: 1 of 2 lines is not more than half, so the list is applied. Adding X1 X2
  // makes 2 of 3 and refuses it. Three fields refuse the list at its first line, with no error
  // counted. Three lines giving R11 leave 2 of 3 as repeats. A list that is empty or only blank
  // has 0 lines.
  const struct {
    QByteArray list;
    bool refused;
    int errors, lines;
  } cases[] = {
      {"R1 R11\r\nR9 R19\r\n", false, 1, 2},
      {"R1 R11\r\nR9 R19\r\nX1 X2\r\n", true, 2, 3},
      // Judged by its first line already: more than two fields.
      {"R1 10K R0603\r\nR2 10K R0603\r\nC1 0.1UF C0603\r\n", true, 0, 1},
      {"R1 R11\r\nR2 R11\r\nR3 R11\r\n", true, 2, 3},
      {"", true, 0, 0},
      {"\r\n  \r\n", true, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.list.constData());
    // The table is rebuilt for each case, because an applied case renames R1.
    TW_Data->BOMTable->EmptyTable();
    for (const char *ref : {"R1", "R2", "R3", "C1"})
      AddPart(QString::fromLatin1(ref), QStringLiteral("PN-") + QString::fromLatin1(ref));
    const auto r = Run(c.list);
    EXPECT_EQ(r.Refused, c.refused);
    EXPECT_EQ(r.Errors, c.errors);
    EXPECT_EQ(r.Lines, c.lines);
    EXPECT_EQ(r.Changed, !c.refused);
    if (c.refused) {
      EXPECT_EQ(Names(*TW_Data->BOMTable), (QStringList{"C1", "R1", "R2", "R3"}));
      ASSERT_FALSE(ErrorFile().isEmpty());
      // A refused list logs its errors and then one reason line, chosen as the assert below builds
      // it.
      EXPECT_EQ(ErrorFile().size(), c.errors + 1);
      EXPECT_EQ(ErrorFile().last(),
                !r.RefusedWhy.isEmpty() ? QStringLiteral("No Part ReNumbered: ") + r.RefusedWhy
                : c.lines == 0 ? QStringLiteral("No Part ReNumbered: the File holds no WAS/IS Pair.")
                             : QStringLiteral("No Part ReNumbered: %1 of %2 Lines of the File are "
                                              "no WAS/IS Pair of this Job's Parts.")
                                   .arg(c.errors)
                                   .arg(c.lines));
    } else {
      EXPECT_EQ(PartNumOf(QStringLiteral("R11")), QStringLiteral("PN-R1"));
    }
  }
}

} // namespace

// A list is a pair of designators a line. A parts list (more fields, or a
// value as the new name), a file of another format, renames nothing and
// asks nothing; a UTF-16 list is read as the text it is.
TEST_F(ReNumberTest, OnlyPairsOfDesignatorsRename) {
  // Sorted like Names returns, so the job can be compared whole after each refused list.
  const QStringList job{"C1", "C2", "D1", "Q1", "R1", "R2", "R3", "U1"};
  const struct {
    const char *what;
    QByteArray list;
    const char *why;
  } refused[] = {
      {"fixed-column parts list",
       "R1         10K              R0603\r\nR2         4K7              R0603\r\n"
       "R3         1K               R0603\r\nC1         22PF             C0603\r\n"
       "C2         100NF            C0603\r\nD1         1N4148           SOD123\r\n"
       "U1         LM358            SO8\r\nQ1         BC847            SOT23\r\n",
       "Line 1 ('R1         10K              R0603') has More than Two Fields"},
      {"values as new names", "Q1 BC847\r\nR1 10K\r\nR2 4K7\r\n",
       "Line 2 ('R1 10K'): the New Name 10K is No Reference Designator (Begins with a Digit)"},
      {"no number", "R1 R\r\n", "the New Name R is No Reference Designator (No Number)"},
      {"Gerber layer", "G04 top copper*\r\n%FSLAX26Y26*%\r\nX1Y2D03*\r\n", "is a Gerber Layer"},
  };
  // Each refused list gives exactly one OK-only message with its reason, before any question is
  // asked, and the job is left exactly as it was.
  for (const auto &c : refused) {
    SCOPED_TRACE(c.what);
    TW_Data->BOMTable->EmptyTable();
    for (const QString &ref : job)
      AddPart(ref, QStringLiteral("PN-") + ref);
    QWidget owner;
    TMessageRecorder messages;
    answers_ << Write(QStringLiteral("list.txt"), c.list);
    ReNumber1Click(&owner);
    ASSERT_EQ(messages.Messages().size(), 1u) << messages.Texts().join(u'|').toStdString();
    EXPECT_EQ(messages.Messages()[0].Buttons, mbOK);
    EXPECT_TRUE(messages.Texts()[0].startsWith(QStringLiteral("No Part ReNumbered: ")));
    EXPECT_TRUE(messages.Texts()[0].contains(QString::fromLatin1(c.why)))
        << messages.Texts()[0].toStdString();
    EXPECT_EQ(Names(*TW_Data->BOMTable), job);
    EXPECT_EQ(PartNumOf(QStringLiteral("Q1")), QStringLiteral("PN-Q1"));
    EXPECT_FALSE(JobModified);
  }

  // A UTF-16 list renames, once the user agrees; the error file is text.
  TW_Data->BOMTable->EmptyTable();
  for (const QString &ref : job)
    AddPart(ref, QStringLiteral("PN-") + ref);
  const QString text = QStringLiteral("R1 R11\r\nX9 X10\r\n");
  // The byte-order mark FF FE is followed by the string's UTF-16 code units; the two lines give
  // one good pair and one unknown designator.
  QByteArray utf16("\xFF\xFE", 2);
  utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  QWidget owner;
  TMessageRecorder messages;
  messages.QueueAnswer(mrYes);
  answers_ << Write(QStringLiteral("list16.txt"), utf16);
  ReNumber1Click(&owner);
  ASSERT_FALSE(messages.Messages().empty());
  // The question's default button is No, so accepting takes a deliberate choice.
  EXPECT_EQ(messages.Messages()[0].DefaultButton, unsigned(mbNo));
  EXPECT_EQ(messages.Texts(),
            QStringList({QStringLiteral("ReNumber renames 1 Parts: R1 to R11\nReNumber them?"),
                         QStringLiteral("1 Errors Detected.")}));
  EXPECT_EQ(PartNumOf(QStringLiteral("R11")), QStringLiteral("PN-R1"));
  // The error file has no NUL bytes, so it is not written as UTF-16 like the list.
  EXPECT_FALSE(TestSupport::ReadAll(ReNumberErrorFileName()).contains('\0'));
  // X9 is the one line that failed: 1 of 2 lines, not more than half, so R1 was still renamed.
  EXPECT_EQ(ErrorFile(), QStringList{QStringLiteral("X9   Not Found in BOM")});
}
