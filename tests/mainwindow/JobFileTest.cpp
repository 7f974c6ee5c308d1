/*
 * Exercises the job-file writer and reader on a fresh set of tables and job globals. Parts go in
 * through AddPart, out through WriteJobFile and back through ReadJobFile, and are then compared
 * field by field with ExpectSame. Many tests edit a written file by hand: they decode a scrambled
 * parts line with DecodeBomLine and re-encode it with the key of its place, JobLineKeyStart plus
 * one JobLineKeyStep per line after the first. What a read says is checked through
 * TMessageRecorder and through the read log at InBomLogPath. Other tests cover older layouts,
 * damaged or cut files, line bounds, peak memory in a child process, and folders that cannot be
 * written.
 */
#include "JobFile.h"
#include "JobFileLayout.h"

#include "AttachedFiles.h"
#include "FileKind.h"

#include "GlobalData.h"
#include "Messages.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "ChildMemory.h"
#include "TestSupport.h"
#include "UnusableTempFolder.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// One part row as the tests compare it. The member order is the order that PlainPart, SampleParts
// and ReadPart use in their brace initialisers, so a new member must go into all three at the same
// place.
struct TPart {
  QString RefStr;
  int32_t X, Y, Rot, InX, InY, InRot;
  QString Side;
  bool Stuffed, SMT, InBOM, InPCB, InSCH;
  QString Placed, PartNum, SCH_Value, BOM_Value, Package, PCBDecal, Desc, PartType;
};

// Fresh job state and tables for every test.
class JobFileTest : public ::testing::Test {
protected:
  // A new TTW_Data is made and published through TW_Data for each test. BOMTable and TempTable
  // both get the parts layout, so a read can go into either one.
  void SetUp() override {
    data = std::make_unique<TTW_Data>();
    TW_Data = data.get();
    CreateBOMTable(*data->BOMTable);
    CreateBOMTable(*data->TempTable);
    CreatePackageTable(*data->LocalDecals);
    CreateMRPTable(*data->MRPTable);
    // The hooks are reset first, so no hook set by an earlier test is left in place; many of those
    // capture that test's locals by reference. GetOptions then gives default options, since no
    // options window exists here.
    JobFileHooks = TJobFileHooks{};
    JobFileHooks.GetOptions = [] { return TJobFileOptions{}; };
    // ClearJob runs, and the lists and names below are cleared as well. This keeps one test's
    // marks, tray labels, attachment times, plug-in names and default alignment name out of the
    // next test.
    ClearJob();
    OriMarks.clear();
    TrayLabelList.clear();
    AttachedFileTimes.clear();
    IPL_FileName.clear();
    XYRS_FileName.clear();
    ONL_FileName.clear();
    DefaultAOT.clear();
    // These two switches get the same values for every test, whatever an earlier test left in
    // them.
    IgnoreAbsentParts = true;
    CsvBatchMode = false;
  }
  // The hooks are dropped again because their captured references point into the finished test.
  // TW_Data is set to null while data still owns the tables, so the global never points at tables
  // freed with the fixture.
  void TearDown() override {
    JobFileHooks = TJobFileHooks{};
    TW_Data = nullptr;
  }

  TDataTable &Bom() { return *data->BOMTable; }

  // Appends one record and sets each field through SetValue. RefType takes the designator's first
  // character, so "R10" gets "R".
  void AddPart(TDataTable &t, const TPart &p) {
    t.Append();
    auto set = [&t](const char *n, const QVariant &v) {
      t.FieldByName(QString::fromLatin1(n)).SetValue(v);
    };
    set("RefStr", p.RefStr);
    set("RefType", p.RefStr.left(1));
    set("XLocation", p.X);
    set("YLocation", p.Y);
    set("Rotation", p.Rot);
    set("InXLocation", p.InX);
    set("InYLocation", p.InY);
    set("InRotation", p.InRot);
    set("Side", p.Side);
    set("Stuffed", p.Stuffed);
    set("SMT_Part", p.SMT);
    set("InBOM", p.InBOM);
    set("InPCB", p.InPCB);
    set("InSCH", p.InSCH);
    set("Placed", p.Placed);
    set("PartNum", p.PartNum);
    set("SCH_Value", p.SCH_Value);
    set("BOM_Value", p.BOM_Value);
    set("Package", p.Package);
    set("PCBDecal", p.PCBDecal);
    set("Desc", p.Desc);
    set("PartType", p.PartType);
    // Post ends the append, so the next AddPart or read starts from a posted record.
    t.Post();
  }

  // Reads the current record only. The initialiser's order must match TPart's members one for one.
  static TPart ReadPart(TDataTable &t) {
    auto s = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)).AsString(); };
    auto i = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)).AsInteger(); };
    auto b = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)).AsBoolean(); };
    return {s("RefStr"),      i("XLocation"),  i("YLocation"), i("Rotation"), i("InXLocation"),
            i("InYLocation"), i("InRotation"), s("Side"),      b("Stuffed"),  b("SMT_Part"),
            b("InBOM"),       b("InPCB"),      b("InSCH"),     s("Placed"),   s("PartNum"),
            s("SCH_Value"),   s("BOM_Value"),  s("Package"),   s("PCBDecal"), s("Desc"),
            s("PartType")};
  }

  // Walks the table from First until Eof, in the table's current index order, and leaves the
  // cursor past the last record. Callers that need a record afterwards call Locate or First again.
  static std::vector<TPart> Parts(TDataTable &t) {
    std::vector<TPart> parts;
    for (t.First(); !t.Eof(); t.Next())
      parts.push_back(ReadPart(t));
    return parts;
  }

  // The ASSERT on the sizes returns from this helper only. The loop therefore never indexes past
  // the shorter list, and the calling test goes on.
  static void ExpectSame(const std::vector<TPart> &a, const std::vector<TPart> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
      // Names the designator in any failure from this pass, so a mismatch points at its part.
      SCOPED_TRACE(a[k].RefStr.toStdString());
      const TPart &p = a[k], &q = b[k];
      EXPECT_EQ(p.RefStr, q.RefStr);
      // The grouped ties report a whole group of numbers or flags on one failure line.
      EXPECT_EQ(std::tie(p.X, p.Y, p.Rot, p.InX, p.InY, p.InRot),
                std::tie(q.X, q.Y, q.Rot, q.InX, q.InY, q.InRot));
      EXPECT_EQ(p.Side, q.Side);
      EXPECT_EQ(std::tie(p.Stuffed, p.SMT, p.InBOM, p.InPCB, p.InSCH),
                std::tie(q.Stuffed, q.SMT, q.InBOM, q.InPCB, q.InSCH));
      EXPECT_EQ(p.Placed, q.Placed);
      EXPECT_EQ(p.PartNum, q.PartNum);
      EXPECT_EQ(p.SCH_Value, q.SCH_Value);
      EXPECT_EQ(p.BOM_Value, q.BOM_Value);
      EXPECT_EQ(p.Package, q.Package);
      EXPECT_EQ(p.PCBDecal, q.PCBDecal);
      EXPECT_EQ(p.Desc, q.Desc);
      EXPECT_EQ(p.PartType, q.PartType);
    }
  }

  // Every number comes from base, so a test can check one field and know the rest. For example,
  // base 20 gives MinX 20, MinY 21, MaxX 22, MaxY 23, PinCount 24, Pin1X 25 and Pin1Y 26. The
  // three shape texts are the same for every record, and Pads is never set.
  void AddDecal(const QString &name, int base) {
    TDataTable &t = *data->LocalDecals;
    t.Append();
    auto set = [&t](const char *n, const QVariant &v) {
      t.FieldByName(QString::fromLatin1(n)).SetValue(v);
    };
    set("PackageName", name);
    set("MinX", base);
    set("MinY", base + 1);
    set("MaxX", base + 2);
    set("MaxY", base + 3);
    set("PinCount", base + 4);
    set("Pin1X", base + 5);
    set("Pin1Y", base + 6);
    set("Bodyline", QStringLiteral("V 5 0 0 50 0 "));
    set("Pins", QStringLiteral("SC 10 20 5 "));
    set("PinXY", QStringLiteral("1 10 20 "));
    t.Post();
  }

  // After the write, the job, local decals, marks and tray labels are cleared, so everything seen
  // after the read came from the file. The attachment list that was read replaces attached.
  QString WriteAndReadBack(const QString &name, TDataTable &into) {
    const QString path = home.File(name);
    WriteJobFile(path, Bom(), attached);
    ClearJob();
    data->LocalDecals->EmptyTable();
    OriMarks.clear();
    TrayLabelList.clear();
    QStringList readList;
    // EXPECT rather than ASSERT, because this helper returns a value; a failed read still hands
    // back the path.
    EXPECT_TRUE(ReadJobFile(path, into, readList));
    attached = readList;
    return path;
  }

  // Gives each test its own folder for the files named through home.File.
  TestSupport::TempHome home;
  std::unique_ptr<TTW_Data> data;
  // The attachment list that WriteAndReadBack writes, which is then replaced by the list it reads
  // back.
  QStringList attached;
};

// A stuffed top-side part with nothing else set.
TPart PlainPart(const QString &ref, int32_t x, int32_t y) {
  // clang-format off
  return {ref, x, y, 0, x, y, 0, "T", true, true, true, true, true, "U", "PN", "V", "V",
          "UNASSIGNED", "UNASSIGNED", "DESC", ""};
  // clang-format on
}

// Three parts, built once. C1 has In fields that differ from its placement and a BOM value holding
// quotes. R10 is on the bottom with negative coordinates and most flags false. U7 sits at the
// origin and holds the texts a read puts into empty fields.
const std::vector<TPart> &SampleParts() {
  // clang-format off
  static const std::vector<TPart> parts = {
      {"C1", 100, 200, 90, 110, 210, 0, "T", true, true, true, true, true, "P", "PN-100", "0.1UF",
       "100nF \"X7R\"", "C0603", "C0603_PADS", "CAP CER 100NF 50V", "CAPACITOR"},
      {"R10", -5000, 7000, 270, -5000, 7000, 270, "B", false, false, false, true, false, "HT",
       "PN-2", "10K", "10k", "R0402", "UNASSIGNED", "RES 10K 1%", ""},
      {"U7", 0, 0, 0, 0, 0, 0, "T", true, true, true, false, true, "U", "UNASSIGNED", "NONE",
       "NONE", "UNASSIGNED", "UNASSIGNED", "Repair on Read Error", "IC"},
  };
  // clang-format on
  return parts;
}

// Sets at least one value in every kind of state the job file carries, writes it, reads it back
// and compares everything, down to the attachment text and the applied map.
TEST_F(JobFileTest, FullJobReadsBackEqual) {
  for (const TPart &p : SampleParts())
    AddPart(Bom(), p);
  AddDecal(QStringLiteral("C0603"), 10);
  AddDecal(QStringLiteral("R0402"), 20);

  TopCompRefSet = true;
  TopCompRef = {1500, -2500};
  BotFid2Set = true;
  BotFid2 = {-7, 8};
  OutlineCount = 5;
  for (int i = 1; i <= 5; ++i) {
    OutlineX[i] = i * 100;
    OutlineY[i] = -i * 10;
  }
  TJobFileOptions options;
  options.TopCopperFileName = QStringLiteral("/jobs/top copper.gbr");
  options.BotSilkscreenFileName = QStringLiteral("bsilk.gbr");
  options.OutputNetlistFileName = QStringLiteral("out.net");
  options.GerberOffsetsValid = true;
  options.GerberXOffset = QStringLiteral("-120");
  options.GerberYOffset = QStringLiteral("45");
  options.ForceCWBot = true;
  options.IgnoreStatusErrors = true;
  options.PartNumAttributes = QStringLiteral("PN");
  options.RS274D_Mode = QStringLiteral("2.4");
  options.DescAttributes = QStringLiteral("DESC");
  options.InputProc = QStringLiteral("c:\\Tarnwick\\IntfTools\\IPL_Fenwold.dll");
  options.AlignFileName = QStringLiteral("board.aot");
  options.XYRS_Proc = QStringLiteral("XYRS_Gen.so");
  options.UserJobName = QStringLiteral("Job \"A\"");
  options.IPL_FileStamp = QStringLiteral("2026-01-02 10:00");
  options.XYRS_FileStamp = QStringLiteral("x");
  TJobFileOptions held = options;
  // GetOptions hands the writer held, and SetOptions stores what the reader found. The check that
  // held equals options therefore proves the options went through the file.
  JobFileHooks.GetOptions = [&held] { return held; };
  JobFileHooks.SetOptions = [&held](const TJobFileOptions &o) { held = o; };
  XYRSColumnMap = QStringLiteral("Ref X Y \"Rot\"");
  IPLColumnMap = QStringLiteral("A B");
  SelectedRefDes = QStringLiteral("R10");
  SelectedLevel = 3;

  // Top copper gets two shapes and bottom paste two. The second paste shape is marked deleted, so
  // the paste layer reads back with one shape.
  AddSolidCircle(TopCopperLayer, 10, 20, 30);
  AddPolyLine(TopCopperLayer, 5, 100, 100, {{0, 0}, {50, 0}, {50, 50}});
  AddSolidRect(BotPasteLayer, -40, -40, 0, 0, 20, 10);
  AddSolidCircle(BotPasteLayer, 7, 7, 4);
  BotPasteLayer.Shapes[1].Deleted = true; // not written, so it stays gone
  TopCopperLayer.Color = 0x0000FF;

  QDir().mkpath(BaseFolder() + QStringLiteral("Data"));
  WriteTextLines(AttachedFileTextPath(0),
                 {QStringLiteral("QUJD"), QString(), QStringLiteral("REVG")});
  // Two quoted fields, the second holding doubled quotes; the entry must come back as the very
  // same text.
  attached = QStringList{QStringLiteral("\"notes.txt\"  \"Build \"\"notes\"\"\"")};
  OriMarks = {{10, 20, true}, {-30, 40, false}};
  BotMaskHoles = {TID_Rect{0, 1, 2, 3, 4}};
  TrayLabelList = {{QStringLiteral("A1"), QStringLiteral("PN-100")}};
  // The map in use, as the options window would hold it.
  QStringList mapInUse{QStringLiteral("C=CAPACITOR"), QStringLiteral("R=RESISTOR")};
  // The options window's map is offered through RefDesMapInUse for the write. ApplyRefDesMap
  // records what the read hands on, so applied equal to mapInUse shows the map went through the
  // file.
  JobFileHooks.RefDesMapInUse = [&mapInUse](QStringList &lines) {
    lines = mapInUse;
    return true;
  };
  QStringList applied;
  JobFileHooks.ApplyRefDesMap = [&applied](const QStringList &lines) { applied = lines; };

  const std::vector<TPart> before = Parts(Bom());
  TID_DrawFileFormat topCopper = TopCopperLayer;
  // The copy gets its extent computed here because the reader recomputes the extent. The read
  // layer's XMax is compared with this copy.
  CalcFileExtent(topCopper); // the reader recomputes the extent
  const QString path = WriteAndReadBack(QStringLiteral("job.qzv"), Bom());
  EXPECT_FALSE(JobModified);
  EXPECT_EQ(JobFileName, path);

  ExpectSame(Parts(Bom()), before);
  EXPECT_EQ(data->LocalDecals->RecordCount(), 2);
  ASSERT_TRUE(data->LocalDecals->Locate(QStringLiteral("PackageName"), {QStringLiteral("R0402")}));
  // 26 is AddDecal's base of 20 plus 6.
  EXPECT_EQ(data->LocalDecals->FieldByName(QStringLiteral("Pin1Y")).AsInteger(), 26);
  EXPECT_EQ(data->LocalDecals->FieldByName(QStringLiteral("Pins")).AsString(),
            QStringLiteral("SC 10 20 5 "));
  // AddDecal never set Pads, yet it reads back equal to the Pins text.
  EXPECT_EQ(data->LocalDecals->FieldByName(QStringLiteral("Pads")).AsString(),
            QStringLiteral("SC 10 20 5 "));

  EXPECT_TRUE(TopCompRefSet);
  EXPECT_EQ(TopCompRef, (TPoint{1500, -2500}));
  EXPECT_TRUE(BotFid2Set);
  EXPECT_EQ(BotFid2, (TPoint{-7, 8}));
  EXPECT_FALSE(TopFid1Set);
  ASSERT_EQ(OutlineCount, 5);
  EXPECT_EQ(OutlineX[5], 500);
  EXPECT_EQ(OutlineY[2], -20);
  // OutlineY runs from -10 down to -50 over the five points, so the smallest Y read back is -50.
  EXPECT_EQ(OutlineMinY, -50);
  EXPECT_TRUE(held == options);
  // The plug-in names take the stored paths: the input one lies in an IntfTools folder, and the
  // XYRS one is a bare name.
  EXPECT_EQ(IPL_FileName, options.InputProc);
  EXPECT_EQ(XYRS_FileName, options.XYRS_Proc);
  EXPECT_EQ(XYRSColumnMap, QStringLiteral("Ref X Y \"Rot\""));
  EXPECT_EQ(IPLColumnMap, QStringLiteral("A B"));
  EXPECT_EQ(SelectedRefDes, QStringLiteral("R10"));
  EXPECT_EQ(SelectedLevel, 3);

  ASSERT_EQ(TopCopperLayer.ShapeCount, 2);
  EXPECT_EQ(TopCopperLayer.Color, 0x0000FF);
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(SameDrawRecord(TopCopperLayer.Shapes[size_t(i)], topCopper.Shapes[size_t(i)]));
  EXPECT_EQ(TopCopperLayer.XMax, topCopper.XMax);
  EXPECT_TRUE(TopCopperLayer.ClipArray.Active);
  EXPECT_EQ(BotPasteLayer.ShapeCount, 1);
  EXPECT_EQ(TopSilkLayer.ShapeCount, 0);

  ASSERT_EQ(attached.size(), 1);
  EXPECT_EQ(attached[0], QStringLiteral("\"notes.txt\"  \"Build \"\"notes\"\"\""));
  EXPECT_EQ(ReadTextLines(AttachedFileTextPath(0)),
            (QStringList{QStringLiteral("QUJD"), QString(), QStringLiteral("REVG")}));
  EXPECT_EQ(AttachedFileTimes.size(), 1u);
  ASSERT_EQ(OriMarks.size(), 2u);
  EXPECT_EQ(OriMarks[1].X, -30);
  EXPECT_FALSE(OriMarks[1].Top);
  EXPECT_TRUE(TopMaskHoles.empty());
  ASSERT_EQ(BotMaskHoles.size(), 1u);
  EXPECT_EQ(BotMaskHoles[0], (TID_Rect{0, 1, 2, 3, 4}));
  ASSERT_EQ(TrayLabelList.size(), 1u);
  EXPECT_EQ(TrayLabelList[0].PartNum, QStringLiteral("PN-100"));
  EXPECT_EQ(applied, mapInUse);

  // Saving the read job again gives the same file.
  // Saving twice in a row gives the same file.
  WriteJobFile(path, Bom(), attached);
  // Two further writes of the same state must match byte for byte. The file opens with the version
  // line and the parts header, each ended by CR LF.
  const QByteArray first = TestSupport::ReadAll(path);
  WriteJobFile(path, Bom(), attached);
  EXPECT_EQ(TestSupport::ReadAll(path), first);
  EXPECT_TRUE(first.startsWith("*VERSION=0.56\r\n*BOM\r\n"));
}

// The parts read are stored with the types a field-by-field post gives,
// fields the file does not carry stay empty, and the last part read is the
// current record.
TEST_F(JobFileTest, PartsReadAreStoredAsFieldByFieldPostsStoreThem) {
  for (const TPart &p : SampleParts())
    AddPart(Bom(), p);
  TDataTable &read = *data->TempTable;
  WriteAndReadBack(QStringLiteral("types.qzv"), read);
  // Per part, the query reports the stored type of each column (typeof), then a blank, then the
  // raw values of the four flag columns, Status and BOMPntr. Parts are joined by " | " in KeyField
  // order.
  const QString types =
      data->Connection
          .QueryValue("SELECT group_concat(t, ' | ') FROM (SELECT RefStr || ': ' || typeof(KeyField) "
                      "|| typeof(RefStr) || typeof(RefType) || typeof(SortNum) || typeof(PartNum) || "
                      "typeof(SCH_Value) || typeof(BOM_Value) || typeof(BOM_Part) || typeof(SCH_Part) || "
                      "typeof(SMT_Part) || typeof(XLocation) || typeof(InXLocation) || "
                      "typeof(YLocation) || typeof(InYLocation) || typeof(Rotation) || "
                      "typeof(InRotation) || typeof(Side) || typeof(Stuffed) || typeof(InBOM) || "
                      "typeof(InPCB) || typeof(InSCH) || typeof(Placed) || typeof(Desc) || "
                      "typeof(Package) || typeof(PCBDecal) || typeof(PartType) || typeof(Status) || "
                      "typeof(NodePntr) || typeof(BOMPntr) || typeof(PageNum) || typeof(PageColor) "
                      "|| ' ' || BOM_Part || SCH_Part || SMT_Part || Stuffed || Status || BOMPntr AS t "
                      "FROM TempTable ORDER BY KeyField)")
          .toString();
  // The types in the query's column order are: KeyField integer; RefStr and RefType text; SortNum
  // integer; PartNum, SCH_Value and BOM_Value text; nine integers from BOM_Part to InRotation;
  // Side text; four flag integers; Placed to PartType text; Status integer; NodePntr null; then
  // BOMPntr, PageNum and PageColor integer.
  const QString row = "integer" + QString("text").repeated(2) + "integer" +
                      QString("text").repeated(3) + QString("integer").repeated(9) + "text" +
                      QString("integer").repeated(4) + QString("text").repeated(5) + "integer" +
                      "null" + QString("integer").repeated(3);
  // The values are BOM_Part, SCH_Part, SMT_Part, Stuffed, then Status and BOMPntr. C1 gives 1, 0,
  // 1, 1, then 0 and -1. R10 is neither SMT nor stuffed, so it gives 1000 before the same 0 and
  // -1.
  EXPECT_EQ(types, "C1: " + row + " 1011" + "0-1 | R10: " + row + " 1000" + "0-1 | U7: " + row +
                       " 1011" + "0-1");
  // The last part read, U7 with KeyField 3, is left current in Browse state. An Edit and Post
  // straight after therefore change that record.
  EXPECT_EQ(read.State(), TDataState::Browse);
  EXPECT_EQ(read.FieldByName("RefStr").AsString(), "U7");
  EXPECT_EQ(read.FieldByName("KeyField").AsInteger(), 3);
  EXPECT_TRUE(read.FieldByName("NodePntr").IsNull());
  EXPECT_EQ(read.FieldByName("BOMPntr").AsInteger(), -1);
  read.Edit();
  read.FieldByName("Desc").SetAsString("EDITED");
  read.Post();
  EXPECT_TRUE(read.Locate("Desc", {QStringLiteral("EDITED")}));
  EXPECT_EQ(read.FieldByName("RefStr").AsString(), "U7");
}

// The part lines are split into fields as NextField splits them: quotes,
// doubled quotes, commas, runs of blanks, an unclosed quote, a bad number.
TEST_F(JobFileTest, PartLinesSplitAsNextFieldSplitsThem) {
  // Each line tries one splitting case. The cases are: commas and blanks between fields; doubled
  // quotes inside quotes; an unclosed quote; a number with letters; empty quoted fields; a tab and
  // characters outside a to z among the flags; and numbers with a plus sign or ten digits.
  const QStringList lines = {
      R"("r1",,  100,200 , 90 T T T T P "pn ""a"" 1" "10k" "1,5" "r0603" "d1"  some  desc)",
      R"(R2 1 2 3 T T T T T P "pn-2" "v" "b" "pk" "dec desc never closed)",
      R"(R3 1x 2 -3 B F F F F U pn-3 v b pk dec  desc, with "quotes")",
      R"(  ,R4 ,5 ,6,7 B T T T T P ,pn-4 ,, v,, b "pk" """" tail)",
      R"(R5 9 8 7 T T T T T P "" "" "" "" "" "")",
      QString("R6 \"12\" \t7 -0 b ") + QChar(0x1E97) + " " + QChar(0x17F) + " true tRUE P pn-6 v b",
      QString(R"(R7 +5 1234567890 12345678 B %1 t "T" f u pn-7 v b pk dc d)").arg(QChar(0x1E97)),
  };
  // A version 0.4 file, with the lines written as plain text the way this version holds them. Only
  // the parts are read (PartsOnly).
  QString text = "*VERSION=0.4\r\n*BOM\r\n";
  for (const QString &line : lines)
    text += line + "\r\n";
  text += "*DECALS\r\n";
  const QString path = home.File("fields.qzv");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  QStringList list;
  ASSERT_TRUE(ReadJobFile(path, Bom(), list, TJobReadScope::PartsOnly));
  // The expected values are worked out with the reader's own field helpers. This restates its
  // rules: designator, part number, package and decal are upper-cased in a to z only; the side,
  // the placed field and the field after the part number are skipped; the rest of the line is the
  // description.
  for (const QString &line : lines) {
    SCOPED_TRACE(line.toStdString());
    QString rest = line;
    bool bad = false;
    const QString ref = UpperCaseAscii(NextField(rest));
    int32_t x = 0, y = 0, rot = 0;
    NextIntField(rest, x, bad);
    NextIntField(rest, y, bad);
    NextIntField(rest, rot, bad);
    NextField(rest); // side
    const bool stuffed = UpperCaseAscii(NextField(rest)).startsWith(u'T');
    // InBOM is true only for exactly "T", while Stuffed, InPCB and InSCH need only start with T.
    // So "true" counts in InPCB's place but would read false in InBOM's.
    const bool inBom = UpperCaseAscii(NextField(rest)) == "T";
    const bool inPcb = UpperCaseAscii(NextField(rest)).startsWith(u'T');
    const bool inSch = UpperCaseAscii(NextField(rest)).startsWith(u'T');
    NextField(rest); // placed
    const QString partNum = UpperCaseAscii(NextField(rest));
    NextField(rest);
    const QString bomValue = TrimBlanks(NextField(rest));
    const QString package = TrimBlanks(UpperCaseAscii(NextField(rest)));
    const QString decal = TrimBlanks(UpperCaseAscii(NextField(rest)));
    const QString desc = SanitizeText(TrimBlanks(rest), u' ');
    ASSERT_TRUE(Bom().Locate("RefStr", {ref}));
    EXPECT_EQ(Bom().FieldByName("XLocation").AsInteger(), x);
    EXPECT_EQ(Bom().FieldByName("YLocation").AsInteger(), y);
    EXPECT_EQ(Bom().FieldByName("Rotation").AsInteger(), rot);
    EXPECT_EQ(Bom().FieldByName("Stuffed").AsBoolean(), stuffed);
    EXPECT_EQ(Bom().FieldByName("InBOM").AsBoolean(), inBom);
    EXPECT_EQ(Bom().FieldByName("InPCB").AsBoolean(), inPcb);
    EXPECT_EQ(Bom().FieldByName("InSCH").AsBoolean(), inSch);
    // Empty fields get defaults. R5's empty quoted fields read as UNASSIGNED for the part number,
    // package and decal, and as NONE for the BOM value.
    EXPECT_EQ(Bom().FieldByName("PartNum").AsString(), partNum.isEmpty() ? "UNASSIGNED" : partNum);
    EXPECT_EQ(Bom().FieldByName("BOM_Value").AsString(), bomValue.isEmpty() ? "NONE" : bomValue);
    EXPECT_EQ(Bom().FieldByName("Package").AsString(), package.isEmpty() ? "UNASSIGNED" : package);
    EXPECT_EQ(Bom().FieldByName("PCBDecal").AsString(), decal.isEmpty() ? "UNASSIGNED" : decal);
    EXPECT_EQ(Bom().FieldByName("Desc").AsString(), desc.isEmpty() ? "Repair on Read Error" : desc);
  }
  // Every one of the seven lines gives a part, the line with the unclosed quote included.
  EXPECT_EQ(Bom().RecordCount(), lines.size());
}

TEST_F(JobFileTest, PartTypesLandWhateverTheTableOrder) {
  for (const TPart &p : SampleParts())
    AddPart(Bom(), p);
  const QString path = home.File(QStringLiteral("types.qzv"));
  WriteJobFile(path, Bom(), {});
  // The read goes into a table ordered by part type. The parts must still get their types, and the
  // index chosen before the read is kept.
  Bom().SetIndexName(QStringLiteral("TreeIndx")); // ordered by the part type itself
  QStringList list;
  ASSERT_TRUE(ReadJobFile(path, Bom(), list));
  EXPECT_EQ(Bom().IndexName(), QStringLiteral("TreeIndx"));
  // Designator order lists C1, R10 and U7, whose types are CAPACITOR, empty and IC.
  Bom().SetIndexName(QStringLiteral("RefDesIndx"));
  QStringList types;
  for (const TPart &p : Parts(Bom()))
    types << p.PartType;
  EXPECT_EQ(types, (QStringList{"CAPACITOR", "", "IC"}));
}

// Line ends of any kind, a byte-order mark and a Windows-1252 file read the
// same parts; part types come from the section at the end, a later line for
// a designator winning and designators without a part ignored.
TEST_F(JobFileTest, LineEndsEncodingsAndLatePartTypes) {
  for (const TPart &p : SampleParts())
    AddPart(Bom(), p);
  const QString path = home.File(QStringLiteral("forms.qzv"));
  WriteJobFile(path, Bom(), {});
  const std::vector<TPart> before = Parts(Bom());
  QByteArray written = TestSupport::ReadAll(path);
  // The line for C1 in the part types section, as the writer puts it.
  const QByteArray c1 = "\r\nC1  \"CAPACITOR\"\r\n";
  ASSERT_TRUE(written.contains(c1));
  // Q9 names no part and is ignored. The second C1 line comes later and wins, so C1 reads as CAP2.
  written.replace(c1, c1 + "Q9  \"TRANSISTOR\"\r\nC1  \"CAP2\"\r\n");
  // A second part types section goes before the map section. It gives U7 a type with the byte
  // 0xB5, which Windows-1252 reads as the micro sign expected below.
  written.replace("*PARTTYPELIST*", "*PARTTYPES*\r\nU7  \"IC\xB5\"\r\n*\r\n*PARTTYPELIST*");

  QByteArray crOnly = written;
  crOnly.replace("\r\n", "\r");
  // The LF copy starts with a UTF-8 byte-order mark, so the same sign is rewritten as its two
  // UTF-8 bytes.
  QByteArray lfWithMark = written;
  lfWithMark.replace("\r\n", "\n");
  lfWithMark.replace("\xB5", "\xC2\xB5");
  lfWithMark.prepend("\xEF\xBB\xBF");
  std::vector<TPart> expected = before;
  expected[0].PartType = QStringLiteral("CAP2");
  expected[2].PartType = QStringLiteral("IC\u00B5");
  for (const QByteArray &text : {written, crOnly, lfWithMark}) {
    SCOPED_TRACE(text.left(20).toStdString());
    TestSupport::WriteAll(path, text);
    // ClearJob runs between reads, so each form is read from a clean state.
    ClearJob();
    QStringList list;
    ASSERT_TRUE(ReadJobFile(path, Bom(), list));
    ExpectSame(Parts(Bom()), expected);
  }
}

TEST_F(JobFileTest, EmptyJobHasOnlyTheFixedSections) {
  // An empty table still writes the version line and the four fixed headers. It also writes an
  // empty part types section closed by "*", and an empty map section closed the same way, before
  // *END.
  WriteJobFile(home.File(QStringLiteral("empty.qzv")), Bom(), {});
  const QStringList lines = ReadTextLines(home.File(QStringLiteral("empty.qzv")));
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines.mid(0, 4), (QStringList{"*VERSION=0.56", "*BOM", "*DECALS", "*BOARD"}));
  const qsizetype types = lines.indexOf(QStringLiteral("*PARTTYPES*"));
  ASSERT_GT(types, 0);
  EXPECT_EQ(lines[types + 1], QStringLiteral("*"));
  EXPECT_EQ(lines.mid(types + 2), (QStringList{"*PARTTYPELIST*", "*", "*END"}));
  // Marks, mask holes and tray cells are written only when there are some.
  for (const char *absent : {"*ORIMARKS*", "*MASKHOLES*", "*TRAYCELLS*"})
    EXPECT_FALSE(lines.contains(QString::fromLatin1(absent))) << absent;
  // Board lines: "F 0 0" offsets, "None" texts, an empty user job name.
  EXPECT_TRUE(lines.contains(QStringLiteral("F 0 0 F F F F")));
  EXPECT_TRUE(lines.contains(QStringLiteral("USERJOBNAME  \"\"")));
  EXPECT_TRUE(lines.contains(QStringLiteral("*TOPSILK")));
  // Written beside itself only: nothing is left in the base folder.
  EXPECT_FALSE(QFile::exists(BaseFolder() + QStringLiteral("OutTempBom.QZV")));
}

TEST_F(JobFileTest, ScrambledLinesNeverPassForSectionLines) {
  // The fixed seed makes every run draw the same 20000 lines.
  QRandomGenerator rng(4711);
  int escaped = 0;
  for (int n = 0; n < 20000; ++n) {
    QString plain;
    // Lines are 21 to 80 characters long. One character in four comes from 0x20 to 0x2F and the
    // rest from 0x20 up to 0x30F, and each line gets a random 16-bit key.
    const int len = 21 + int(rng.bounded(60));
    for (int i = 0; i < len; ++i)
      plain +=
          QChar(char16_t(rng.bounded(4) == 0 ? 0x20 + rng.bounded(16) : 0x20 + rng.bounded(0x2F0)));
    const uint16_t key = uint16_t(rng.bounded(65536));
    const QString stored = EncodeBomLine(plain, key);
    // A scrambled line may begin with "*". It must then begin with "**", so no stored parts line
    // can be taken for a section header, and it must still decode to the plain text.
    if (stored.startsWith(u'*')) {
      ++escaped;
      EXPECT_TRUE(stored.startsWith(QStringLiteral("**")));
    }
    ASSERT_EQ(DecodeBomLine(stored, key), plain);
  }
  // At least one line needed the escape, so the check above did not pass simply by never being
  // reached.
  EXPECT_GT(escaped, 0);

  // Whole files: designators of signs ("+5", "-12") scramble into lines
  // that begin with "*" at some keys; all of them come back.
  for (int i = 0; i < 60; ++i)
    for (const char *sign : {"$", "+", "-", "/"})
      AddPart(Bom(), PlainPart(QString::fromLatin1(sign) + QString::number(i), i, -i));
  // 240 parts from the four signs and the numbers 0 to 59, such as "+5" or "-12".
  const std::vector<TPart> before = Parts(Bom());
  TMessageRecorder messages;
  const QString path = WriteAndReadBack(QStringLiteral("stars.qzv"), Bom());
  int starLines = 0;
  for (const QString &line : ReadTextLines(path))
    starLines += line.startsWith(QStringLiteral("**")) ? 1 : 0;
  // The file holds at least one escaped line, yet the read says nothing and gives back every part.
  EXPECT_GT(starLines, 0);
  EXPECT_TRUE(messages.Texts().isEmpty());
  ExpectSame(Parts(Bom()), before);
}

TEST_F(JobFileTest, VersionsCompareAsText) {
  // Versions compare as text, character by character. "0.10" is less than "0.2" because '1' < '2'.
  // "0.5" is less than "0.50" as its prefix. "0.6" is greater than "0.56" because '6' > '5'.
  EXPECT_LT(CompareJobVersion("0.10", "0.2"), 0);
  EXPECT_LT(CompareJobVersion("0.5", "0.50"), 0);
  EXPECT_GT(CompareJobVersion("0.6", "0.56"), 0);
  // A version line gives its number, and a file that begins with a part line counts as 0.0. A
  // parts header with no version line before it gives an empty version.
  EXPECT_EQ(ReadJobVersion({"*VERSION=0.51", "x"}), QStringLiteral("0.51"));
  EXPECT_EQ(ReadJobVersion({"R1  0 0 0 T T T T \"P\" \"V\" \"V\" \"PK\" D"}),
            QStringLiteral("0.0"));
  EXPECT_EQ(ReadJobVersion({"*BOM", "short"}), QString());
}

TEST_F(JobFileTest, NewerOrEmptyFilesAreRefused) {
  struct Case {
    const char *text;
    const char *message;
    bool kept; // a file that is no job leaves the table as it was
  } cases[] = {
      {"*VERSION=0.6\r\n*BOM\r\n",
       "File Version = 0.6\n\rProgram Version = 0.56\n\rTarnwick Update Required.", false},
      {"*VERSION=0.57\r\n*BOM\r\n",
       "File Version = 0.57\n\rProgram Version = 0.56\n\rTarnwick Update Required.", false},
      {"*VERSION=0.56\r\n", "Bad or Empty File Detected.", true},
      {"", "Bad or Empty File Detected.", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from one part in the table. Both newer versions empty the table and the
    // list. A file with no parts section, or no text at all, keeps both.
    Bom().EmptyTable();
    AddPart(Bom(), SampleParts()[0]);
    const QString path = home.File(QStringLiteral("bad.qzv"));
    TestSupport::WriteAll(path, c.text);
    TMessageRecorder messages;
    // The list starts with one entry, which shows whether the read cleared it.
    QStringList list{QStringLiteral("x")};
    // JobFileName is cleared first and must still be empty after every refused read.
    JobFileName.clear();
    EXPECT_FALSE(ReadJobFile(path, Bom(), list));
    EXPECT_EQ(messages.Texts(), QStringList{QString::fromLatin1(c.message)});
    EXPECT_EQ(Bom().RecordCount(), c.kept ? 1 : 0);
    EXPECT_EQ(list.isEmpty(), !c.kept);
    EXPECT_TRUE(JobFileName.isEmpty());
  }
}

// Three stored paths are loaded: a path into the IntfTools folder, and a bare name with or without
// an extension. A path elsewhere, a ".." that leaves the folder, or a network share is refused. A
// path into another base folder's IntfTools loads the plug-in of that file name here.
TEST_F(JobFileTest, PluginPathsOutsideIntfToolsAreNotTaken) {
  struct Case {
    QString stored;
    bool taken;
    QString loaded; // what is loaded when taken, if not the path as stored
  } cases[] = {
      {QStringLiteral("c:\\Tarnwick\\IntfTools\\IPL_Fenwold.dll"), true, {}},
      {QStringLiteral("IPL_Fenwold.so"), true, {}},
      {QStringLiteral("IPL_Fenwold"), true, {}},
      {QStringLiteral("/tmp/evil/IPL_Evil.so"), false, {}},
      {QStringLiteral("c:\\Tarnwick\\IntfTools\\..\\Data\\IPL_Evil.dll"), false, {}},
      {QStringLiteral("\\\\server\\share\\IPL_Evil.dll"), false, {}},
      // A job made on another base folder: the plug-in of its name here.
      {QStringLiteral("/srv/shop/base1/IntfTools/IPL_Fenwold.so"), true,
       QStringLiteral("IPL_Fenwold.so")},
      {QStringLiteral("D:\\Tarnwick2\\intftools\\IPL_Fenwold.dll"), true,
       QStringLiteral("IPL_Fenwold.dll")},
      {QStringLiteral("/srv/shop/base1/IntfTools/../Data/IPL_Evil.so"), false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    TJobFileOptions options;
    options.InputProc = c.stored;
    // Both plug-in options get the same text, so a refused path gives two warnings, one per
    // plug-in.
    options.XYRS_Proc = c.stored;
    TJobFileOptions held = options;
    JobFileHooks.GetOptions = [&held] { return held; };
    JobFileHooks.SetOptions = [&held](const TJobFileOptions &o) { held = o; };
    const QString path = home.File(QStringLiteral("plugin.qzv"));
    WriteJobFile(path, Bom(), {});
    // These names, set before the read, are the ones kept when the stored path is refused.
    IPL_FileName = QStringLiteral("IPL_Configured.so");
    XYRS_FileName = QStringLiteral("XYRS_Configured.so");
    TMessageRecorder messages;
    QStringList list;
    ASSERT_TRUE(ReadJobFile(path, Bom(), list));
    // The options keep the stored text for display whether or not it was loaded.
    EXPECT_EQ(held.InputProc, c.stored); // kept for display
    const QString loaded = c.loaded.isEmpty() ? c.stored : c.loaded;
    EXPECT_EQ(IPL_FileName, c.taken ? loaded : QStringLiteral("IPL_Configured.so"));
    EXPECT_EQ(XYRS_FileName, c.taken ? loaded : QStringLiteral("XYRS_Configured.so"));
    int warnings = 0;
    for (const QString &t : messages.Texts())
      warnings += t.contains(QStringLiteral("outside the IntfTools folder")) ? 1 : 0;
    EXPECT_EQ(warnings, c.taken ? 0 : 2);
  }
}

TEST_F(JobFileTest, AJobNamingNoPluginKeepsTheConfiguredOnes) {
  TJobFileOptions held; // both plug-in lines are written as "NONE"
  JobFileHooks.GetOptions = [&held] { return held; };
  JobFileHooks.SetOptions = [&held](const TJobFileOptions &o) { held = o; };
  const QString path = home.File(QStringLiteral("none.qzv"));
  WriteJobFile(path, Bom(), {});
  // With NONE in the file, the configured names stay, are copied into the options, and no message
  // is given.
  IPL_FileName = QStringLiteral("IPL_Configured");
  XYRS_FileName = QStringLiteral("XYRS_Configured");
  TMessageRecorder messages;
  QStringList list;
  ASSERT_TRUE(ReadJobFile(path, Bom(), list));
  EXPECT_EQ(IPL_FileName, QStringLiteral("IPL_Configured"));
  EXPECT_EQ(XYRS_FileName, QStringLiteral("XYRS_Configured"));
  EXPECT_EQ(held.InputProc, QStringLiteral("IPL_Configured")); // the options show them
  EXPECT_EQ(held.XYRS_Proc, QStringLiteral("XYRS_Configured"));
  EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(JobFileTest, CarriedPartTypeMapLeavesTheConfiguredFile) {
  const QString mapFile = home.File(QStringLiteral("Data/Part_Type_List.txt"));
  // The configured map file holds a comment line, one mapping and an empty line.
  WriteTextLines(mapFile, {QStringLiteral("*comment"), QStringLiteral("U=IC"), QString()});
  JobFileHooks.RefDesMapFileName = [&mapFile] { return mapFile; };
  QStringList applied;
  JobFileHooks.ApplyRefDesMap = [&applied](const QStringList &lines) { applied = lines; };
  // No options window: the configured file is written.
  const QString path = home.File(QStringLiteral("map.qzv"));
  WriteJobFile(path, Bom(), {});
  const QStringList written = ReadTextLines(path);
  const qsizetype at = written.indexOf(QStringLiteral("*PARTTYPELIST*"));
  ASSERT_GT(at, 0);
  // The map section holds only "U=IC", closed by "*"; the comment and the empty line are left out.
  EXPECT_EQ(written.mid(at + 1, 2), (QStringList{QStringLiteral("U=IC"), QStringLiteral("*")}));

  // Another job carries another map: used for that job, the file stays.
  QStringList other = written;
  // The job's map line is swapped. The read must then apply the job's map while the configured
  // file keeps its bytes.
  other[at + 1] = QStringLiteral("Q=TRANSISTOR");
  WriteTextLines(path, other);
  const QByteArray before = TestSupport::ReadAll(mapFile);
  QStringList list;
  ASSERT_TRUE(ReadJobFile(path, Bom(), list));
  EXPECT_EQ(TestSupport::ReadAll(mapFile), before);
  EXPECT_EQ(applied, QStringList{QStringLiteral("Q=TRANSISTOR")});
  // The window holding the carried map writes it with the job.
  JobFileHooks.RefDesMapInUse = [&applied](QStringList &lines) {
    lines = applied;
    return true;
  };
  WriteJobFile(path, Bom(), {});
  EXPECT_TRUE(ReadTextLines(path).contains(QStringLiteral("Q=TRANSISTOR")));
}

TEST_F(JobFileTest, DamagedNumbersEndTheLayerOrDropTheOutline) {
  const QString path = home.File(QStringLiteral("damaged.qzv"));
  WriteJobFile(path, Bom(), {});
  QStringList lines = ReadTextLines(path);
  const qsizetype board = lines.indexOf(QStringLiteral("*BOARD"));
  // The line nine after *BOARD is set to 4, and a point line holding an X follows. The read drops
  // the outline, leaving OutlineCount at 0.
  lines[board + 9] = QStringLiteral("4");
  lines.insert(board + 10, QStringLiteral("0 0 10 0 10 X 0 10"));
  const qsizetype copper = lines.indexOf(QStringLiteral("*TOPCOPPER"));
  // The line two after *TOPCOPPER becomes "255 3 1000"; the read shows color 255 and three shapes.
  lines[copper + 2] = QStringLiteral("255 3 1000");
  lines.insert(copper + 3, QStringLiteral("1 1 5 2 4"));
  lines.insert(copper + 4, QStringLiteral("0 0 Q 10"));  // bad point list
  lines.insert(copper + 5, QStringLiteral("7 8 9 0 0")); // taken as a shape line
  lines.insert(copper + 6, QStringLiteral("3 3 3 9 0")); // unknown shape type
  WriteTextLines(path, lines);
  QStringList list;
  ASSERT_TRUE(ReadJobFile(path, Bom(), list));
  EXPECT_EQ(OutlineCount, 0);
  // The three shapes are: the first line, whose point list is bad, with no points; the next line
  // read as a shape (X 7); and the unknown type, with no points.
  ASSERT_EQ(TopCopperLayer.ShapeCount, 3);
  EXPECT_EQ(TopCopperLayer.Shapes[0].XYCount, 0);
  EXPECT_EQ(TopCopperLayer.Shapes[1].X, 7);
  EXPECT_EQ(TopCopperLayer.Shapes[2].XYCount, 0);
  EXPECT_EQ(TopCopperLayer.Color, 255);
  // The layers after it are still found.
  EXPECT_EQ(BotCopperLayer.ShapeCount, 0);
  // Bottom copper comes later in the file and is still found.
  EXPECT_TRUE(BotCopperLayer.ClipArray.Active || BotCopperLayer.ShapeCount == 0);
}

// What a read leaves in the layers and in the sections after them, as text.
std::string LayersAndLaterSections() {
  using JobFileLayout::JobLayers;
  using JobFileLayout::TJobLayer;
  // Renders each layer's extent, color, shape count, each used shape with its points, and the clip
  // grid's items cell by cell. The marks, bottom mask holes and tray labels follow, so two reads
  // can be compared as one string.
  std::ostringstream out;
  for (const TJobLayer &layer : JobLayers()) {
    const TID_DrawFileFormat &d = layer.Drawing;
    out << layer.Header.toStdString() << ' ' << d.XMin << ' ' << d.YMin << ' ' << d.XMax << ' '
        << d.YMax << ' ' << d.Color << ' ' << d.ShapeCount << '\n';
    for (int32_t i = 0; i < d.UsedShapes(); ++i) {
      const TID_DrawRecord &s = d.Shapes[size_t(i)];
      out << s.X << ' ' << s.Y << ' ' << s.Width << ' ' << int(s.GraphicType) << ' ' << s.XYCount
          << ' ' << s.Deleted << ' ' << s.XMin << ' ' << s.YMin << ' ' << s.XMax << ' ' << s.YMax
          << ':';
      for (int32_t v : s.XYList)
        out << ' ' << v;
      out << '\n';
    }
    const TID_ClipArray &grid = d.ClipArray;
    out << "grid " << grid.Active << ' ' << grid.XYSpan.Left << ' ' << grid.XYSpan.Top;
    for (const auto &column : grid.Cells)
      for (const TID_RGCell &cell : column) {
        out << " |";
        // Each cell lists only its first Alloc items.
        for (int32_t k = 0; k < cell.Alloc; ++k)
          out << ' ' << cell.RGList[size_t(k)].Item;
      }
    out << '\n';
  }
  for (const TOriMark &m : OriMarks)
    out << "mark " << m.X << ' ' << m.Y << ' ' << m.Top << '\n';
  for (const TID_Rect &r : BotMaskHoles)
    out << "hole " << r.Left << ' ' << r.Bot << ' ' << r.Right << ' ' << r.Top << '\n';
  for (const auto &cell : TrayLabelList)
    out << "tray " << cell.PartNum.toStdString() << '\n';
  return out.str();
}

// The layers read on a second thread give what reading them in order
// gives: also when the first layer's header stands early in the file (the
// guess is dropped), a layer is damaged, a section is missing, the file ends
// inside a layer, and the drawings still hold an earlier job's shapes.
TEST_F(JobFileTest, LayersReadAheadGiveWhatReadingInOrderGives) {
  using JobFileLayout::JobLayers;
  using JobFileLayout::TJobLayer;
  for (const TPart &p : SampleParts())
    AddPart(Bom(), p);
  AddSolidCircle(TopSilkLayer, 10, 20, 30);
  AddPolyLine(TopSilkLayer, 5, 100, 100, {{0, 0}, {50, 0}, {50, 50}});
  AddSolidRect(TopCopperLayer, -40, -40, 0, 0, 20, 10);
  AddArc(BotSilkLayer, 6, 7, 7, 40, 0, 0, 40);
  OriMarks = {{10, 20, true}};
  BotMaskHoles = {TID_Rect{0, 1, 2, 3, 4}};
  TrayLabelList = {{QStringLiteral("A1"), QStringLiteral("PN-100")}};
  const QString path = home.File(QStringLiteral("ahead.qzv"));
  WriteJobFile(path, Bom(), {});
  const QStringList written = ReadTextLines(path);

  auto at = [](const QStringList &lines, const char *line) {
    return lines.indexOf(QString::fromLatin1(line));
  };
  // Each variant changes the written file before both reads. The variants are: as written; a
  // *TOPSILK header put before *BOARD; a bad point list in top copper; the top paste header
  // removed; and the file cut three lines after *TOPCOPPER.
  const std::vector<std::pair<const char *, std::function<void(QStringList &)>>> variants{
      {"as written", [](QStringList &) {}},
      {"header early", [&](QStringList &l) { l.insert(at(l, "*BOARD"), QStringLiteral("*TOPSILK")); }},
      {"damaged layer",
       [&](QStringList &l) {
         const qsizetype copper = at(l, "*TOPCOPPER");
         l.insert(copper + 3, QStringLiteral("0 0 Q 10"));
       }},
      {"section missing", [&](QStringList &l) { l.removeAt(at(l, "*TOPPASTE")); }},
      {"ends in a layer", [&](QStringList &l) { l = l.mid(0, at(l, "*TOPCOPPER") + 3); }},
  };
  for (const auto &[name, change] : variants) {
    SCOPED_TRACE(name);
    QStringList lines = written;
    change(lines);
    WriteTextLines(path, lines);
    std::string result[2];
    for (const bool ahead : {false, true}) {
      // An earlier job's drawings, kept where the file has no section.
      for (const TJobLayer &layer : JobLayers()) {
        InitDrawFile(layer.Drawing);
        AddSolidCircle(layer.Drawing, 1, 2, 3);
      }
      OriMarks.clear();
      BotMaskHoles.clear();
      TrayLabelList.clear();
      // The read-ahead switch is set for this one read and set back to true before the ASSERT. A
      // failed read therefore never leaves it off for later tests.
      JobLayersReadAhead = ahead;
      QStringList list;
      const bool read = ReadJobFile(path, Bom(), list);
      JobLayersReadAhead = true;
      ASSERT_TRUE(read);
      // result[false] holds the in-order read and result[true] the read ahead.
      result[ahead] = LayersAndLaterSections();
    }
    EXPECT_EQ(result[true], result[false]);
  }
  // After the last variant, cut after *TOPCOPPER, top silk holds its two shapes from the file
  // rather than the one old circle.
  EXPECT_EQ(TopSilkLayer.ShapeCount, 2);
}

// Files of every older layout, written by hand from the format's history
// (the scrambled ones through the line scrambler): R1 and C2 in the layout
// of their version, U3 in the older short layout, a short line to skip.
// Only files older than the decal field take the decal from the package;
// a newer file with an empty decal says it has none.
TEST_F(JobFileTest, EmptyDecalIsUnassignedWhereTheVersionCarriesOne) {
  // Two stock records: PN-8 with package SOT23, and PN-9 with an empty package.
  TDataTable &mrp = *data->MRPTable;
  for (const auto &[pn, package] : {std::pair{"PN-8", "SOT23"}, std::pair{"PN-9", ""}}) {
    mrp.Append();
    mrp.FieldByName("PartNum").SetAsString(QString::fromLatin1(pn));
    mrp.FieldByName("Package").SetAsString(QString::fromLatin1(package));
    mrp.FieldByName("Desc").SetAsString(QStringLiteral("PART"));
    mrp.Post();
  }
  struct TCase {
    const char *Version, *Flags, *PartNum, *DecalField, *Decal;
  } cases[] = {
      {"0.56", nullptr, "PN-1", "", "UNASSIGNED"}, // written by this program
      {"0.4", "T T T T T P", "PN-1", "\"\"", "UNASSIGNED"},
      {"0.3", "T T T T P", "PN-1", "\"\"", "UNASSIGNED"},
      {"0.3", "T T T T P", "PN-1", "\"d1\"", "D1"},
      {"0.2", "T T T T P", "PN-1", nullptr, "R0603"},
      {"0.2", "T T T T P", "PN-8", nullptr, "SOT23"},
      {"0.2", "T T T T P", "PN-9", nullptr, "R0603"},
      {"0.1", "T T T T T", "PN-1", nullptr, "R0603"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.Version) + " " + c.PartNum);
    const QString path = home.File(QStringLiteral("decal.qzv"));
    Bom().EmptyTable();
    // Cases without flags are written by this program. The others are hand-made lines in the
    // layout of their version, with a decal field only where the case gives one.
    if (!c.Flags) {
      AddPart(Bom(), {"R1",
                      0,
                      0,
                      0,
                      0,
                      0,
                      0,
                      "T",
                      true,
                      true,
                      true,
                      true,
                      true,
                      "P",
                      QString::fromLatin1(c.PartNum),
                      "V",
                      "V",
                      "R0603",
                      c.DecalField,
                      "RES",
                      ""});
      WriteJobFile(path, Bom(), {});
    } else {
      QString line = QStringLiteral("R1             100 200 90 %1 \"%2\"   \"10k\"   \"10k\"   "
                                    "\"r0603\"   ")
                         .arg(QLatin1String(c.Flags), QLatin1String(c.PartNum));
      if (c.DecalField)
        line += QLatin1String(c.DecalField) + QStringLiteral("   ");
      line += QStringLiteral("RES 10K");
      WriteTextLines(path, {QStringLiteral("*VERSION=") + QLatin1String(c.Version),
                            QStringLiteral("*BOM"), line, QStringLiteral("*END")});
    }
    TMessageRecorder messages;
    QStringList list;
    ASSERT_TRUE(ReadJobFile(path, Bom(), list));
    ASSERT_TRUE(Bom().Locate(QStringLiteral("RefStr"), {QStringLiteral("R1")}));
    // Where the version carries a decal field, an empty one reads as UNASSIGNED and "d1" reads as
    // D1. Before 0.3, the decal is the stock record's package for PN-8 (SOT23), and otherwise the
    // part's own package, as PN-1 and PN-9 show.
    EXPECT_EQ(Bom().FieldByName(QStringLiteral("PCBDecal")).AsString(), QLatin1String(c.Decal));
    // The package, written "r0603" in the hand-made lines, reads upper-cased in every case.
    EXPECT_EQ(Bom().FieldByName(QStringLiteral("Package")).AsString(), QStringLiteral("R0603"));
  }
}

TEST_F(JobFileTest, OlderVersionsReadByTheirLayout) {
  TDataTable &mrp = *data->MRPTable;
  auto addMrp = [&mrp](const char *pn, const char *old, const char *package, const char *desc) {
    mrp.Append();
    mrp.FieldByName("PartNum").SetAsString(QString::fromLatin1(pn));
    mrp.FieldByName("OldPartNum").SetAsString(QString::fromLatin1(old));
    mrp.FieldByName("Package").SetAsString(QString::fromLatin1(package));
    mrp.FieldByName("PCBDecal").SetAsString(QString::fromLatin1(package));
    mrp.FieldByName("Desc").SetAsString(QString::fromLatin1(desc));
    mrp.Post();
  };
  addMrp("PN-3", "", "SO8X", "LOGIC GATE");
  // PN-22 replaces the old number PN-2. A part stored as PN-2 therefore reads as PN-22, and the
  // change is logged.
  addMrp("PN-22", "PN-2", "C0805", "CAP");

  // The flags give the fields a version's layout carries: separate In placement from 0.52, SMT
  // from 0.56, InBOM from 0.4, decal from 0.3, and layers from 0.1. placedFlag marks the versions
  // whose C2 and U3 read as placed U rather than HT.
  struct Case {
    const char *version;
    bool inXY, smt, inBOM, decal, placedFlag, layers;
  } cases[] = {
      {"0.0", false, false, false, false, true, false},
      {"0.1", false, false, false, false, true, true},
      {"0.2", false, false, false, false, false, true},
      {"0.3", false, false, false, true, false, true},
      {"0.4", false, false, true, true, false, true},
      {"0.5", false, false, true, true, false, true},
      {"0.51", false, false, true, true, false, true},
      {"0.52", true, false, true, true, false, true},
      {"0.56", true, true, true, true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    ClearJob();
    TMessageRecorder messages;
    QStringList list;
    const QString file =
        TestSupport::DataPath(QStringLiteral("jobfile/job_%1.qzv").arg(QLatin1String(c.version)));
    ASSERT_TRUE(ReadJobFile(file, Bom(), list));

    const QString placed2 = c.placedFlag ? QStringLiteral("U") : QStringLiteral("HT");
    // clang-format off
    const std::vector<TPart> expected = {
        {"C2", -5, 6, 180, -5, 6, 180, "B", false, c.smt ? false : true, c.inBOM ? false : true,
         false, true, placed2, "PN-22", "NONE", "1 uF", "UNASSIGNED", "UNASSIGNED",
         "Repair on Read Error", ""},
        {"R1", 100, 200, 90, c.inXY ? 110 : 100, c.inXY ? 210 : 200, c.inXY ? 0 : 90, "T", true,
         true, true, true, true, "P", "PN-1", "10K", "10k", "R0603", c.decal ? "R0603_D" : "R0603",
         "RES 10K", ""},
        {"U3", 0, 0, 0, 0, 0, 0, "T", true, c.smt ? false : true, true, true, true, placed2, "PN-3",
         "V", "v", "SO8", c.decal ? "SO8D" : "SO8X", "LOGIC GATE", ""},
    };
    // clang-format on
    ExpectSame(Parts(Bom()), expected);
    // The renamed part number is reported in one message and also logged under its line.
    EXPECT_TRUE(
        messages.Texts().contains(QStringLiteral("Changed Part Numbers in .QZV file. See ") +
                                  QDir::toNativeSeparators(InBomLogPath()) + QStringLiteral(".")));
    EXPECT_TRUE(
        ReadTextFile(InBomLogPath())
            .contains(QStringLiteral("*** Changed PartNum in above Line.  Changed to: PN-22")));
    // Versions with layers read one decal record, one top copper shape and the top component
    // reference; 0.0 reads none of these.
    EXPECT_EQ(data->LocalDecals->RecordCount(), c.layers ? 1 : 0);
    EXPECT_EQ(TopCopperLayer.ShapeCount, c.layers ? 1 : 0);
    EXPECT_EQ(TopCompRefSet, c.layers);
  }
}

TEST_F(JobFileTest, DuplicateDesignatorsAndBadOnesAreReported) {
  const QString path = home.File(QStringLiteral("dup.qzv"));
  // Side X, no placed text and package PK, to show how an odd side and an empty placed field read.
  for (const char *ref : {"R1", "R2"})
    AddPart(Bom(), [ref] {
      TPart p = PlainPart(QString::fromLatin1(ref), 0, 0);
      p.Side = QStringLiteral("X");
      p.Placed.clear();
      p.Package = p.PCBDecal = QStringLiteral("PK");
      p.Desc = QStringLiteral("D");
      return p;
    }());
  WriteJobFile(path, Bom(), {});
  QStringList lines = ReadTextLines(path);
  // The second line becomes a second R1, the later one winning; a third
  // gets a designator without letters.
  const QString plainR1 = DecodeBomLine(lines[2], JobLineKeyStart);
  QString plainR1b = plainR1;
  plainR1b.replace(QStringLiteral("\"D\""), QStringLiteral("\"E\""));
  plainR1b.replace(QStringLiteral("   D"), QStringLiteral("   LATER"));
  QString bad = plainR1;
  bad.replace(0, 2, QStringLiteral("R#"));
  // The second part line becomes an R1 with another description, scrambled with the key of the
  // second place.
  lines[3] = EncodeBomLine(plainR1b, uint16_t(JobLineKeyStart + JobLineKeyStep));
  // A third line, R#, is inserted with the key of the third place.
  lines.insert(4, EncodeBomLine(bad, uint16_t(JobLineKeyStart + 2 * JobLineKeyStep)));
  WriteTextLines(path, lines);
  TMessageRecorder messages;
  QStringList list;
  ASSERT_TRUE(ReadJobFile(path, Bom(), list));
  // The later R1 replaced the first one and R# was dropped, leaving one record.
  ASSERT_EQ(Bom().RecordCount(), 1);
  Bom().First();
  EXPECT_EQ(ReadPart(Bom()).Desc, QStringLiteral("LATER"));
  EXPECT_EQ(ReadPart(Bom()).Side, QStringLiteral("T")); // "X" reads as top
  // An empty placed text reads as U.
  EXPECT_EQ(ReadPart(Bom()).Placed, QStringLiteral("U"));
  EXPECT_EQ(messages.Texts(),
            (QStringList{QStringLiteral("Deleting 1 Part(s). Bad Reference Designators.\n"
                                        "Errors in .QZV file. See ") +
                         QDir::toNativeSeparators(InBomLogPath()) + QStringLiteral(".")}));
  EXPECT_TRUE(ReadTextFile(InBomLogPath())
                  .contains(QStringLiteral("*** Duplicate RefDes in above Line. R1  ***")));
  EXPECT_TRUE(ReadTextFile(InBomLogPath())
                  .contains(QStringLiteral("*** Deleting Part. Bad Reference Designator: R#")));
  // The count of dropped parts is kept in LastJobRead for callers.
  EXPECT_EQ(LastJobRead.DroppedParts, 1);
}

// Files of older versions may hold a part number or part type longer than
// its key field: the part is read with the text cut to the field, the log
// names the line, and the job saves and reads back.
// A designator longer than its field is never cut: two long names sharing
// their first 12 characters would become one part. The line is left out and
// logged; the rest of the job reads and saves.
TEST_F(JobFileTest, OverLongDesignatorsAreLeftOutAndLogged) {
  const QString path = home.File(QStringLiteral("longref.qzv"));
  Bom().EmptyTable();
  AddPart(Bom(), PlainPart(QStringLiteral("R1"), 0, 0));
  AddPart(Bom(), PlainPart(QStringLiteral("R2"), 5, 5));
  AddPart(Bom(), PlainPart(QStringLiteral("R3"), 9, 9));
  WriteJobFile(path, Bom(), {});
  QStringList lines = ReadTextLines(path);
  QStringList longLines;
  // R1 and R2 get two names that share their first 12 characters.
  // Each parts line has its own key, one step after the line before.
  uint16_t key = JobLineKeyStart;
  // The lines at indexes 2 and 3 are decoded with the key of their place and re-encoded with that
  // same key after the rename.
  for (int i = 2; i <= 3; ++i, key = uint16_t(key + JobLineKeyStep)) {
    QString plain = DecodeBomLine(lines[i], key);
    const bool r1 = plain.startsWith(QStringLiteral("R1 "));
    if (!r1 && !plain.startsWith(QStringLiteral("R2 ")))
      continue;
    // Both new names are 15 characters long and share their first 12 ("LOGIC_POWER_"), so cutting
    // them to 12 would merge the two parts.
    plain.replace(0, 2, r1 ? QStringLiteral("LOGIC_POWER_IN1") : QStringLiteral("LOGIC_POWER_IN2"));
    longLines << plain;
    lines[i] = EncodeBomLine(plain, key);
  }
  ASSERT_EQ(longLines.size(), 2);
  WriteTextLines(path, lines);

  TMessageRecorder messages;
  QStringList list;
  ASSERT_TRUE(ReadJobFile(path, Bom(), list));
  // Only R3 remains. Each long line is in the log, with its note right after it.
  EXPECT_EQ(Bom().RecordCount(), 1);
  EXPECT_TRUE(Bom().Locate(QStringLiteral("RefStr"), {QStringLiteral("R3")}));
  const QStringList log = ReadTextLines(InBomLogPath());
  for (const QString &line : longLines) {
    const qsizetype at = log.indexOf(line);
    ASSERT_GE(at, 0) << line.toStdString();
    EXPECT_EQ(log.value(at + 1),
              QStringLiteral("*** Reference Designator Longer than 12 Characters in above Line.  "
                             "Line Ignored."));
  }
  EXPECT_TRUE(messages.Texts().contains(QStringLiteral("Errors in .QZV file. See ") +
                                        QDir::toNativeSeparators(InBomLogPath()) +
                                        QStringLiteral(".")));
  // What remains saves and reads back as one part.
  const QString again = home.File(QStringLiteral("longref-again.qzv"));
  WriteJobFile(again, Bom(), {});
  ASSERT_TRUE(ReadJobFile(again, *data->TempTable, list));
  EXPECT_EQ(data->TempTable->RecordCount(), 1);
}

// Every other text longer than its field is cut to it as the table would,
// and the log names the field, its limit and what was kept.
TEST_F(JobFileTest, EveryOverLongTextIsCutAndLogged) {
  // Each case names the member to write a marker into, the member to read back, and the field's
  // limit. The marker is then replaced in the decoded line by a text longer than that limit.
  struct Case {
    QString TPart::*Field;
    QString Marker; // as the part is written
    QString Long;   // what the file gets instead
    const char *Name;
    int Width;
    QString TPart::*Read;
  } cases[] = {
      {&TPart::SCH_Value, "SCHMARK", QString(100, u'S'), "SCH_Value", 80, &TPart::SCH_Value},
      {&TPart::BOM_Value, "bommark", QString(100, u'b'), "BOM_Value", 80, &TPart::BOM_Value},
      {&TPart::Package, "PKGMARK", QString(90, u'K'), "Package", 80, &TPart::Package},
      {&TPart::PCBDecal, "DECMARK", QString(81, u'D'), "PCBDecal", 80, &TPart::PCBDecal},
      {&TPart::Desc, "DESCMARK", QString(200, u'd'), "Desc", 132, &TPart::Desc},
      {&TPart::Side, "TSIDEMARK", "T" + QString(30, u'X'), "Side", 24, &TPart::Side},
      {&TPart::Placed, "PLACEDMARK", QString(25, u'P'), "Placed", 20, &TPart::Placed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Bom().EmptyTable();
    const QString path = home.File(QStringLiteral("longtext.qzv"));
    TPart r1 = PlainPart(QStringLiteral("R1"), 0, 0);
    r1.*c.Field = c.Marker;
    AddPart(Bom(), r1);
    AddPart(Bom(), PlainPart(QStringLiteral("R2"), 5, 5));
    WriteJobFile(path, Bom(), {});
    QStringList lines = ReadTextLines(path);
    const QString plain = DecodeBomLine(lines[2], JobLineKeyStart);
    ASSERT_TRUE(plain.startsWith(QStringLiteral("R1")));
    // The marker must occur exactly once, so the replace changes only that field.
    ASSERT_EQ(plain.count(c.Marker), 1) << plain.toStdString();
    QString longLine = plain;
    longLine.replace(c.Marker, c.Long);
    lines[2] = EncodeBomLine(longLine, JobLineKeyStart);
    WriteTextLines(path, lines);

    TMessageRecorder messages;
    QStringList list;
    ASSERT_TRUE(ReadJobFile(path, Bom(), list));
    ASSERT_EQ(Bom().RecordCount(), 2);
    ASSERT_TRUE(Bom().Locate(QStringLiteral("RefStr"), {QStringLiteral("R1")}));
    // The field reads as the first Width characters. For example, the 200-character description
    // keeps 132, and the 31-character side keeps 24.
    EXPECT_EQ(ReadPart(Bom()).*c.Read, c.Long.left(c.Width));
    const QStringList log = ReadTextLines(InBomLogPath());
    const qsizetype at = log.indexOf(longLine);
    ASSERT_GE(at, 0);
    // The note follows the long line and names the field, its limit and the text kept.
    EXPECT_EQ(log.value(at + 1), QStringLiteral("*** %1 Longer than %2 Characters in above Line.  "
                                                "Cut to: ")
                                         .arg(QLatin1String(c.Name))
                                         .arg(c.Width) +
                                     c.Long.left(c.Width));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Errors in .QZV file. See ") +
                                            QDir::toNativeSeparators(InBomLogPath()) +
                                            QStringLiteral(".")});
  }
}

// A package record whose name is longer than the key field is left out and
// logged; the job opens with its other records.
TEST_F(JobFileTest, APackageRecordNameLongerThanItsFieldIsLeftOutAndLogged) {
  // Records are written for the packages the parts use.
  TPart r1 = PlainPart(QStringLiteral("R1"), 0, 0);
  // Both packages are used by parts, so both records are written.
  r1.Package = QStringLiteral("C0603");
  TPart r2 = PlainPart(QStringLiteral("R2"), 5, 5);
  r2.Package = QStringLiteral("NAMEMARK");
  AddPart(Bom(), r1);
  AddPart(Bom(), r2);
  AddDecal(QStringLiteral("C0603"), 10);
  AddDecal(QStringLiteral("NAMEMARK"), 20);
  const QString path = home.File(QStringLiteral("longdecal.qzv"));
  WriteJobFile(path, Bom(), {});
  QStringList lines = ReadTextLines(path);
  // 81 characters, one more than the 80 the name field holds.
  const QString longName = QString(81, u'N');
  // The record line may begin with a quote, so the pattern allows one.
  const qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("^\"?NAMEMARK.*")));
  ASSERT_GE(at, 0);
  lines[at].replace(QStringLiteral("NAMEMARK"), longName);
  const QString head = lines[at];
  WriteTextLines(path, lines);

  TMessageRecorder messages;
  QStringList list;
  ASSERT_TRUE(ReadJobFile(path, Bom(), list));
  // Both parts are read, but only the C0603 record is kept. The read gives the decals message, and
  // the log has a note after the record's line.
  EXPECT_EQ(Bom().RecordCount(), 2);
  EXPECT_EQ(data->LocalDecals->RecordCount(), 1);
  EXPECT_TRUE(data->LocalDecals->Locate(QStringLiteral("PackageName"), {QStringLiteral("C0603")}));
  EXPECT_TRUE(messages.Texts().contains(QStringLiteral("Bad .QZV Data Detected While Reading Decals")))
      << messages.Texts().join('|').toStdString();
  const QStringList log = ReadTextLines(InBomLogPath());
  const qsizetype logged = log.indexOf(head);
  ASSERT_GE(logged, 0);
  EXPECT_EQ(log.value(logged + 1),
            QStringLiteral("*** Package Name Longer than 80 Characters in above Line.  "
                           "Record Ignored."));
}

TEST_F(JobFileTest, OverLongKeyTextsAreCutAndLogged) {
  const QString pn40 = QString(40, u'P');
  const QString type35 = QString(35, u'T');
  // At the limits (40 for the part number, 35 for the part type) nothing is logged. One character
  // over is cut and logged.
  struct Case {
    QString partNum, partType, storedPartNum, storedPartType;
    bool logged;
  } cases[] = {
      {pn40, type35, pn40, type35, false},
      {pn40 + QStringLiteral("X"), type35, pn40, type35, true},
      {pn40, type35 + QStringLiteral("Y"), pn40, type35, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE((c.partNum + QLatin1Char(' ') + c.partType).toStdString());
    Bom().EmptyTable();
    const QString path = home.File(QStringLiteral("long.qzv"));
    TPart r1 = PlainPart(QStringLiteral("R1"), 0, 0);
    r1.PartNum = QStringLiteral("PN-LONG");
    r1.PartType = QStringLiteral("TYPE-LONG");
    AddPart(Bom(), r1);
    AddPart(Bom(), PlainPart(QStringLiteral("R2"), 5, 5));
    WriteJobFile(path, Bom(), {});
    // The texts the table cannot hold go into the file by hand.
    QStringList lines = ReadTextLines(path);
    const QString plain = DecodeBomLine(lines[2], JobLineKeyStart);
    ASSERT_TRUE(plain.startsWith(QStringLiteral("R1")));
    QString longLine = plain;
    longLine.replace(QStringLiteral("PN-LONG"), c.partNum);
    lines[2] = EncodeBomLine(longLine, JobLineKeyStart);
    // The part type line comes right after the section header.
    const int typeAt = int(lines.indexOf(QStringLiteral("*PARTTYPES*"))) + 1;
    ASSERT_GT(typeAt, 0);
    ASSERT_TRUE(lines[typeAt].contains(QStringLiteral("TYPE-LONG")));
    lines[typeAt].replace(QStringLiteral("TYPE-LONG"), c.partType);
    const QString typeLine = lines[typeAt];
    WriteTextLines(path, lines);

    TMessageRecorder messages;
    QStringList list;
    ASSERT_TRUE(ReadJobFile(path, Bom(), list));
    ASSERT_EQ(Bom().RecordCount(), 2);
    ASSERT_TRUE(Bom().Locate(QStringLiteral("RefStr"), {QStringLiteral("R1")}));
    EXPECT_EQ(ReadPart(Bom()).PartNum, c.storedPartNum);
    EXPECT_EQ(ReadPart(Bom()).PartType, c.storedPartType);
    const QStringList log = ReadTextLines(InBomLogPath());
    // The note follows the line it is about.
    const auto noteAfter = [&log](const QString &line) {
      const qsizetype at = log.indexOf(line);
      return at >= 0 && at + 1 < log.size() ? log[at + 1] : QString();
    };
    const QString errors = QStringLiteral("Errors in .QZV file. See ") +
                           QDir::toNativeSeparators(InBomLogPath()) + QStringLiteral(".");
    EXPECT_EQ(messages.Texts().contains(errors), c.logged);
    if (c.partNum.size() > 40) {
      EXPECT_EQ(noteAfter(longLine),
                QStringLiteral("*** PartNum Longer than 40 Characters in above Line.  Cut to: ") +
                    pn40);
    }
    if (c.partType.size() > 35) {
      EXPECT_EQ(noteAfter(typeLine),
                QStringLiteral("*** PartType Longer than 35 Characters in above Line.  Cut to: ") +
                    type35);
    }
    // A read with nothing to log writes "No Errors Detected." instead.
    if (!c.logged) {
      EXPECT_TRUE(log.contains(QStringLiteral("No Errors Detected.")));
    }

    // What was read saves and reads back as it is.
    const QString again = home.File(QStringLiteral("again.qzv"));
    // The cut values are written again, and that file reads back with no message.
    WriteJobFile(again, Bom(), {});
    TMessageRecorder quiet;
    ASSERT_TRUE(ReadJobFile(again, *data->TempTable, list));
    ASSERT_TRUE(data->TempTable->Locate(QStringLiteral("RefStr"), {QStringLiteral("R1")}));
    EXPECT_EQ(ReadPart(*data->TempTable).PartNum, c.storedPartNum);
    EXPECT_TRUE(quiet.Texts().isEmpty());
  }
}

// Upper-casing on reading touches a to z only: other letters come back as
// they were saved, at their length.
TEST_F(JobFileTest, ReadingUpperCasesOnlyAToZ) {
  // Upper-casing touches a to z only. c1 becomes C1, ß, µ and é are kept, and the BOM value is not
  // upper-cased at all.
  TPart p = PlainPart(QStringLiteral("c1"), 0, 0);
  p.PartNum = QStringLiteral("ab-12ß");
  p.SCH_Value = QStringLiteral("100µF");
  p.BOM_Value = QStringLiteral("été");
  p.Package = QStringLiteral("pkgé");
  p.PCBDecal = QStringLiteral("decµ");
  AddPart(Bom(), p);
  WriteAndReadBack(QStringLiteral("job.qzv"), Bom());
  ASSERT_EQ(Bom().RecordCount(), 1);
  const TPart read = Parts(Bom()).front();
  EXPECT_EQ(read.RefStr, "C1");
  EXPECT_EQ(read.PartNum, "AB-12ß");
  EXPECT_EQ(read.SCH_Value, "100µF");
  EXPECT_EQ(read.BOM_Value, "été"); // kept as written
  EXPECT_EQ(read.Package, "PKGé");
  EXPECT_EQ(read.PCBDecal, "DECµ");
}

// A part type set on a designator the netlist wrote in lower case survives
// the reading, which upper-cases the designator.
TEST_F(JobFileTest, PartTypeOfALowerCaseDesignatorSurvivesTheReopen) {
  // The part types section is keyed by designator, and the read upper-cases Rh1 to RH1; the type
  // must still reach the part.
  TPart p = PlainPart(QStringLiteral("Rh1"), 10, 20);
  p.PartType = QStringLiteral("RESISTOR");
  AddPart(Bom(), p);
  SelectedRefDes = QStringLiteral("Rh1");
  SelectedLevel = 3;
  WriteAndReadBack(QStringLiteral("job.qzv"), Bom());
  ASSERT_EQ(Bom().RecordCount(), 1);
  EXPECT_EQ(Parts(Bom()).front().RefStr, "RH1");
  EXPECT_EQ(Parts(Bom()).front().PartType, "RESISTOR");
}

// Job-options texts that start with "*" or a double quote, and package
// names with blanks, quotes or section marks, read back whole; every option
// after them survives.
TEST_F(JobFileTest, OptionTextsAndPackageNamesReadBackWhole) {
  for (const TPart &p : SampleParts())
    AddPart(Bom(), p);
  // Package names with a blank, a leading quote, a leading star and a leading comma, plus one
  // plain name.
  const QStringList names{"SOT 23", "\"QPKG", "*STAR", ",COMMA", "PLAIN"};
  for (int k = 0; k < names.size(); ++k) {
    TPart p = PlainPart(QStringLiteral("X%1").arg(k + 1), k, k);
    p.Package = names[k];
    AddPart(Bom(), p);
    // Each record's numbers come from 10 × (k + 1). For example, PLAIN is fifth, so it gets MinX
    // 50 and Pin1Y 56.
    AddDecal(names[k], 10 * (k + 1));
  }
  TJobFileOptions options;
  // Option texts that begin with "*" or a quote sit before the later options, which must still
  // read back.
  options.TopCopperFileName = QStringLiteral("*star.gbr");
  options.TopSilkScreenFileName = QStringLiteral("\"quoted\" name.gbr");
  options.BotCopperFileName = QStringLiteral("\"both\"");
  options.InputNetlistFileName = QStringLiteral("board.net");
  options.GerberOffsetsValid = true;
  options.GerberXOffset = QStringLiteral("12");
  options.GerberYOffset = QStringLiteral("-34");
  options.ForceCWTop = true;
  options.PartNumAttributes = QStringLiteral("*PN");
  options.DescAttributes = QStringLiteral("DESC");
  options.AlignFileName = QStringLiteral("*board.aot");
  options.XYRS_Proc = QStringLiteral("*xyrs");
  options.UserJobName = QStringLiteral("Night run");
  TJobFileOptions held = options;
  JobFileHooks.GetOptions = [&held] { return held; };
  JobFileHooks.SetOptions = [&held](const TJobFileOptions &o) { held = o; };
  XYRSColumnMap = QStringLiteral("Ref X Y Rot");

  WriteAndReadBack(QStringLiteral("job.qzv"), Bom());
  EXPECT_EQ(held.TopCopperFileName, options.TopCopperFileName);
  EXPECT_EQ(held.TopSilkScreenFileName, options.TopSilkScreenFileName);
  EXPECT_EQ(held.BotCopperFileName, options.BotCopperFileName);
  EXPECT_EQ(held.InputNetlistFileName, options.InputNetlistFileName);
  EXPECT_TRUE(held.GerberOffsetsValid);
  EXPECT_EQ(held.GerberXOffset, "12");
  EXPECT_EQ(held.GerberYOffset, "-34");
  EXPECT_TRUE(held.ForceCWTop);
  EXPECT_EQ(held.PartNumAttributes, "*PN");
  EXPECT_EQ(held.DescAttributes, "DESC");
  EXPECT_EQ(held.AlignFileName, "*board.aot");
  EXPECT_EQ(held.XYRS_Proc, "*xyrs");
  EXPECT_EQ(held.UserJobName, "Night run");
  EXPECT_EQ(XYRSColumnMap, "Ref X Y Rot");

  TDataTable &decals = *data->LocalDecals;
  EXPECT_EQ(decals.RecordCount(), names.size());
  for (int k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k].toStdString());
    ASSERT_TRUE(decals.Locate(QStringLiteral("PackageName"), {names[k]}));
    EXPECT_EQ(decals.FieldByName(QStringLiteral("MinX")).AsInteger(), 10 * (k + 1));
    EXPECT_EQ(decals.FieldByName(QStringLiteral("Pin1Y")).AsInteger(), 10 * (k + 1) + 6);
  }
}

} // namespace

// A file that is no job (a binary library, a text without a parts section)
// is refused with one message before anything is cleared; text that reads as
// the oldest format but holds no designators gives one message with the
// count, each line in the read log.
TEST_F(JobFileTest, FilesThatAreNoJobSayItOnceAndLoseNothing) {
  // 40000 bytes of (i × 37) mod 256. 37 is odd, so every multiple of 256, starting at 0, gives a
  // NUL byte.
  QByteArray binary;
  for (int i = 0; i < 40000; ++i)
    binary += char((i * 37) % 256);
  // Text without NUL bytes and without a version line, no line of it a part
  // line: every designator without letters.
  QByteArray junk;
  // 2744 lines whose first field, "####", holds no letters.
  for (int i = 0; i < 2744; ++i)
    junk += "#### ~~~~~~~~ !!!!!!!! " + QByteArray::number(i) + "\r\n";
  struct TCase {
    const char *name;
    QByteArray bytes;
  } refused[] = {
      {"binary with NUL bytes", binary},
      {"a version line and no parts section",
       "*VERSION=0.56\r\nthis line is longer than twenty characters\r\n"},
      {"text with no part line", junk},
      // A comma-separated bill: its fields are no designator and numbers.
      {"a comma-separated bill",
       "Item,Qty,Reference(s),Value,LibPart,Footprint\r\n"
       "1,2,\"C1, C2\",0.1uF,Device:C_Small,Capacitor_SMD:C_0603_1608Metric\r\n"
       "R1 R2 R3, 10K resistor network, 0603\r\n"
       "\"U1\",\"OPA356ADBVR\",\"SOT-23-5\",\"Texas Instruments\"\r\n"},
  };
  // Each file starts with one part in the table, a one-entry list and an open job name; a refused
  // read must leave all three as they were.
  for (const TCase &c : refused) {
    SCOPED_TRACE(c.name);
    Bom().EmptyTable();
    AddPart(Bom(), SampleParts()[0]);
    const QString path = home.File(QStringLiteral("lib.bin"));
    TestSupport::WriteAll(path, c.bytes);
    JobFileName = QStringLiteral("open.qzv");
    QStringList list{QStringLiteral("\"a.txt\"  \"kept\"")};
    TMessageRecorder messages;
    EXPECT_FALSE(ReadJobFile(path, Bom(), list));
    // A file of no text is named by its kind, a text that holds no job is bad.
    EXPECT_EQ(messages.Texts(),
              QStringList{SniffFileKind(path) == TFileKind::Binary
                              ? ForeignFileText(path, TFileKind::Binary, "Job File")
                              : QStringLiteral("Bad or Empty File Detected.")});
    EXPECT_TRUE(LastJobRead.Refused);
    EXPECT_EQ(Bom().RecordCount(), 1);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(JobFileName, QStringLiteral("open.qzv"));
  }

  // One part line among the junk makes it an old job: the rest is dropped
  // and said.
  const QString path = home.File(QStringLiteral("junk.txt"));
  // With one valid part line before the junk, the text reads as the oldest layout. The part is
  // kept, and each of the 2744 junk lines is dropped as a bad designator, counted in the message,
  // in LastJobRead and in the log.
  TestSupport::WriteAll(path, "R1             100 200 90 T T T T T \"pn-1\"   \"10k\"   \"10k\"   "
                              "\"r0603\"   RES 10K\r\n" +
                                  junk);
  TMessageRecorder messages;
  QStringList list;
  EXPECT_TRUE(ReadJobFile(path, Bom(), list));
  EXPECT_EQ(Bom().RecordCount(), 1);
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Deleting 2744 Part(s). Bad Reference Designators.\n"
                                       "Errors in .QZV file. See ") +
                        QDir::toNativeSeparators(InBomLogPath()) + QStringLiteral(".")});
  EXPECT_EQ(LastJobRead.DroppedParts, 2744);
  EXPECT_EQ(ReadTextFile(InBomLogPath()).count(QStringLiteral("Bad Reference Designator: ")), 2744);
}

// A copy of a job that stops early (a cut download, a full disk) says
// where it stops and what was read; its log never reads "No Errors
// Detected.". The whole file reads without a word.
TEST_F(JobFileTest, ACutJobSaysWhichSectionWasCutAndWhatWasRead) {
  for (int i = 1; i <= 3; ++i)
    AddPart(Bom(), PlainPart(QStringLiteral("R%1").arg(i), i * 10, 0));
  // The decal record is named UNASSIGNED, the package PlainPart gives each part, so the record is
  // written.
  AddDecal(QStringLiteral("UNASSIGNED"), 10);
  // 40 lines of 24 characters make the attachment text long enough for the cut 200 bytes into its
  // section.
  WriteTextLines(AttachedFileTextPath(0), QStringList(40, QStringLiteral("QUJDREVGR0hJSktMTU5PUA==")));
  attached = QStringList{QStringLiteral("\"notes.txt\"  \"notes\"")};
  const QString whole = home.File(QStringLiteral("whole.qzv"));
  WriteJobFile(whole, Bom(), attached);
  const QByteArray bytes = TestSupport::ReadAll(whole);
  const qsizetype attachedAt = bytes.indexOf("*ATTACHEDFILE*");
  const qsizetype decalsAt = bytes.indexOf("*DECALS");
  ASSERT_GT(attachedAt, 0);
  const QString log = QDir::toNativeSeparators(InBomLogPath());
  // A cut at 100 bytes stops in the parts after one part. A cut 12 bytes past *DECALS stops before
  // any package record. A cut 200 bytes past *ATTACHEDFILE* stops inside the attachment. The whole
  // file reads silently.
  struct TCase {
    qsizetype length;
    const char *message; // "" for none
    int parts;
  } cases[] = {
      {100, "File Ends Early in Section *BOM. Read: 1 Part(s), 0 Package Record(s), 0 Attached "
            "File(s).\nErrors in .QZV file. See ",
       1},
      {decalsAt + 12, "File Ends Early in Section *DECALS. Read: 3 Part(s), 0 Package Record(s), "
                      "0 Attached File(s).\nErrors in .QZV file. See ",
       3},
      {attachedAt + 200, "File Ends Early in Section *ATTACHEDFILE*. Read: 3 Part(s), 1 Package "
                         "Record(s), 1 Attached File(s).\nErrors in .QZV file. See ",
       3},
      {bytes.size(), "", 3},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.length);
    const QString path = home.File(QStringLiteral("cut.qzv"));
    TestSupport::WriteAll(path, bytes.left(c.length));
    TMessageRecorder messages;
    QStringList list;
    ASSERT_TRUE(ReadJobFile(path, *data->TempTable, list));
    EXPECT_EQ(data->TempTable->RecordCount(), c.parts);
    const QString logText = ReadTextFile(InBomLogPath());
    // An empty message text marks the case that expects no message.
    if (*c.message) {
      EXPECT_EQ(messages.Texts(),
                QStringList{QString::fromLatin1(c.message) + log + QStringLiteral(".")});
      EXPECT_FALSE(logText.contains(QStringLiteral("No Errors Detected.")));
      EXPECT_TRUE(logText.contains(QStringLiteral("*** File Ends Early in Section ")));
    } else {
      EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();
      EXPECT_TRUE(logText.contains(QStringLiteral("No Errors Detected.")));
    }
  }
}


// A line longer than any a job holds (8 MB) is refused before anything is
// cleared, naming its number and section; a line of just the bound reads.
TEST_F(JobFileTest, LinesOverTheBoundAreRefusedNamingThem) {
  for (int i = 1; i <= 3; ++i)
    AddPart(Bom(), PlainPart(QStringLiteral("R%1").arg(i), i * 10, 0));
  WriteTextLines(AttachedFileTextPath(0), QStringList(40, QStringLiteral("QUJDREVGR0hJSktMTU5PUA==")));
  attached = QStringList{QStringLiteral("\"notes.txt\"  \"notes\"")};
  const QString whole = home.File(QStringLiteral("whole.qzv"));
  WriteJobFile(whole, Bom(), attached);
  const QByteArray bytes = TestSupport::ReadAll(whole);
  // Just after the header line that opens the section.
  const auto after = [&](const char *header) {
    const qsizetype at = bytes.indexOf(header);
    return bytes.indexOf('\n', at) + 1;
  };
  const auto headerLine = [&](const char *header) {
    const qsizetype at = bytes.indexOf(header);
    // The header's full line up to its CR, as the refusal message names the section.
    return QString::fromUtf8(bytes.mid(at, bytes.indexOf('\r', at) - at));
  };
  // One character over TextLineLimit is refused in the parts and in the attachment; exactly
  // TextLineLimit in the attachment reads.
  const struct {
    const char *Name;
    qsizetype At;
    qsizetype Length;
    QString Section; // "" when it reads
  } cases[] = {
      {"a part line", after("*BOM"), TextLineLimit + 1, headerLine("*BOM")},
      {"an attachment line", after("*ATTACHEDFILE*"), TextLineLimit + 1, headerLine("*ATTACHEDFILE*")},
      {"an attachment line of the bound", after("*ATTACHEDFILE*"), TextLineLimit, QString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = home.File(QStringLiteral("long.qzv"));
    // The long line of 'Q' and its CR LF go in at At, pushing the rest of the file down.
    TestSupport::WriteAll(path, bytes.left(c.At) + QByteArray(c.Length, 'Q') + "\r\n" + bytes.mid(c.At));
    Bom().EmptyTable();
    AddPart(Bom(), SampleParts()[0]);
    QStringList list{QStringLiteral("\"a.txt\"  \"kept\"")};
    TMessageRecorder messages;
    const bool read = ReadJobFile(path, Bom(), list);
    if (c.Section.isEmpty()) {
      EXPECT_TRUE(read);
      EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(u'|').toStdString();
      EXPECT_EQ(Bom().RecordCount(), 3);
      // The attachment text holds its 40 lines of 24 characters plus CR LF (40 × 26 bytes), and
      // the inserted line with its CR LF.
      EXPECT_EQ(QFileInfo(AttachedFileTextPath(0)).size(), 40 * 26 + c.Length + 2);
      continue;
    }
    EXPECT_FALSE(read);
    // The newlines before At count the lines above it, so one more gives the inserted line's
    // number.
    const qsizetype number = bytes.left(c.At).count('\n') + 1;
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Line %1 Larger Than 8 MB, File Not Read: ").arg(number) +
                                            path + QStringLiteral("\n\rIn Section: ") + c.Section});
    // The refused read leaves the table's one part and the list as they were.
    EXPECT_TRUE(LastJobRead.Refused);
    EXPECT_EQ(Bom().RecordCount(), 1);
    EXPECT_EQ(list, QStringList{QStringLiteral("\"a.txt\"  \"kept\"")});
  }
}

namespace {

// Set only by HostileJobsAreReadInLittleMemory for its child. In a normal run it is empty and the
// child test skips.
const char *const HostileJobVariable = "TARNWICK_HOSTILE_JOB";

} // namespace

// The read of HostileJobsAreReadInLittleMemory, in a process of its own so
// that its peak memory is the read's alone.
TEST_F(JobFileTest, HostileJobChildProcess) {
  const QString file = qEnvironmentVariable(HostileJobVariable);
  if (file.isEmpty())
    GTEST_SKIP() << "runs as the child process of HostileJobsAreReadInLittleMemory";
  // Given 1 << 30 bytes (1 GiB) as an rlim_t. It returns the starting figure that the later VmHWM
  // reading, the peak resident size in kB, is measured against.
  const qint64 start = TestSupport::StartMeasuredRead(rlim_t(1) << 30);
  TMessageRecorder messages;
  QStringList list;
  const bool read = ReadJobFile(file, Bom(), list);
  // Key=value lines for the parent: whether the read succeeded, peak growth in kB, the size of
  // attachment 0's text, and up to 200 characters of messages.
  std::printf("read=%d\ngrowth-kb=%lld\nattachment=%lld\nmessages=%s\n", int(read),
              TestSupport::StatusKb("VmHWM") - start, qlonglong(QFileInfo(AttachedFileTextPath(0)).size()),
              messages.Texts().join('|').left(200).toUtf8().constData());
  // The flush puts the lines into the pipe before the child process ends.
  std::fflush(stdout);
}

// A job with a 48 MB part line is refused, and one with a 48 MB attachment
// of ordinary lines is read, each in memory for about the file's mapping
// (a read that copies the text takes many times the file).
TEST_F(JobFileTest, HostileJobsAreReadInLittleMemory) {
  AddPart(Bom(), PlainPart(QStringLiteral("R1"), 10, 0));
  WriteTextLines(AttachedFileTextPath(0), {QStringLiteral("QUJD")});
  attached = QStringList{QStringLiteral("\"big.bin\"  \"big\"")};
  const QString whole = home.File(QStringLiteral("whole.qzv"));
  WriteJobFile(whole, Bom(), attached);
  const QByteArray bytes = TestSupport::ReadAll(whole);
  // 48 MiB, i.e. 48 << 20 bytes.
  constexpr qint64 Size = qint64(48) << 20;
  // A 78-byte line: 76 'Q' and CR LF.
  const QByteArray base64Line = QByteArray(76, 'Q') + "\r\n";
  const struct {
    const char *Name;
    const char *Header;
    QByteArray Chunk; // written until Size
    bool Read;
  } cases[] = {
      {"one long part line", "*BOM", QByteArray(1 << 20, 'P'), false},
      {"a large attachment", "*ATTACHEDFILE*", base64Line.repeated((1 << 20) / base64Line.size()), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const qsizetype at = bytes.indexOf('\n', bytes.indexOf(c.Header)) + 1;
    const QString path = home.File(QStringLiteral("hostile.qzv"));
    qint64 written = 0;
    {
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(bytes.left(at));
      // Chunks are written until written reaches Size, so written ends up holding the bytes of
      // every chunk written.
      for (; written < Size; written += c.Chunk.size())
        out.write(c.Chunk);
      // The CR LF ends the inserted text before the rest of the file.
      out.write("\r\n" + bytes.mid(at));
      ASSERT_TRUE(out.flush());
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(HostileJobVariable, path);
    TestSupport::MeasuredChildEnvironment(env);
    child.setProcessEnvironment(env);
    // The child is this same test program, filtered to the child test; the variable tells it which
    // file to read.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=JobFileTest.HostileJobChildProcess"});
    // Waits up to 300000 ms, five minutes, for the child to finish.
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    const auto value = [&](const QString &key) {
      for (const QString &line : output.split('\n'))
        if (line.startsWith(key + "="))
          return line.mid(key.size() + 1);
      return QStringLiteral("(none)");
    };
    EXPECT_EQ(value("read"), c.Read ? "1" : "0") << output.toStdString();
    ASSERT_NE(value("growth-kb"), "(none)") << output.toStdString();
    const qint64 growth = value("growth-kb").toLongLong();
    // Peak growth must stay under twice the payload: 2 × 48 MiB in kB is 98304.
    EXPECT_LT(growth, 2 * Size / 1024) << "peak memory grew by " << growth << " kB";
    if (c.Read) {
      // The attachment text is the chunks written, plus the original 4-character line with its CR
      // LF (6 bytes), plus the CR LF written after the chunks (2 bytes).
      EXPECT_EQ(value("attachment").toLongLong(), written + 6 + 2) << output.toStdString();
      EXPECT_EQ(value("messages"), "");
    } else {
      // The refused read's message names the line.
      EXPECT_TRUE(value("messages").startsWith("Line ")) << output.toStdString();
    }
  }
}

namespace {

// A folder nobody may write: a file system of its own, remounted read-only
// when the tests run as root (whom modes do not stop), else by its mode.
class TReadOnlyFolder {
public:
  // As root, an 8 MB tmpfs is mounted over the folder so Lock can later remount it read-only, and
  // the reason is the text of EROFS. Otherwise the folder's mode is used, and the reason is the
  // text of EACCES.
  explicit TReadOnlyFolder(const QString &folder) : folder_(folder) {
    QDir().mkpath(folder);
    if (geteuid() == 0) {
      mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8m") == 0;
      reason_ = QString::fromLocal8Bit(std::strerror(EROFS));
    } else {
      reason_ = QString::fromLocal8Bit(std::strerror(EACCES));
    }
  }
  // Unmounts with MNT_DETACH, or gives the owner read, write and search back. Either way, the
  // folder can be removed afterwards.
  ~TReadOnlyFolder() {
    if (mounted_)
      ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    else
      QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // Copying is deleted: two copies would each unmount or reset the same folder.
  TReadOnlyFolder(const TReadOnlyFolder &) = delete;
  TReadOnlyFolder &operator=(const TReadOnlyFolder &) = delete;

  // From now on; false when the folder could not be made read-only.
  bool Lock() {
    // For root, Lock works only if the constructor's mount succeeded, and it remounts read-only.
    // Otherwise it drops the owner's write permission.
    if (geteuid() == 0)
      return mounted_ && ::mount("tmpfs", QFile::encodeName(folder_).constData(), nullptr,
                                 MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    return QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  }
  QString Reason() const { return reason_; } // the system's, as the message must give it

private:
  QString folder_;
  QString reason_;
  // Records whether the constructor's mount succeeded; the destructor chooses between unmounting
  // and resetting the mode by it.
  bool mounted_ = false;
};

} // namespace

// In a base folder the user may not write in, a job still opens: the read
// log cannot be written, which is said once with the system's reason; a
// job with errors says so in its own message.
TEST_F(JobFileTest, AReadOnlyBaseFolderStillOpensJobs) {
  // The job files live outside the base folder, so locking that folder does not touch them.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString good = elsewhere.filePath("good.qzv"), dup = elsewhere.filePath("dup.qzv");
  AddPart(Bom(), PlainPart(QStringLiteral("R1"), 0, 0));
  AddPart(Bom(), PlainPart(QStringLiteral("R2"), 10, 0));
  WriteJobFile(good, Bom(), {});
  QStringList lines = ReadTextLines(good);
  // The second parts line becomes a copy of the first, R1, re-encoded with the key of its place.
  lines[3] = EncodeBomLine(DecodeBomLine(lines[2], JobLineKeyStart),
                           uint16_t(JobLineKeyStart + JobLineKeyStep)); // R1 twice
  WriteTextLines(dup, lines);

  const QString folder = QFileInfo(InBomLogPath()).absolutePath();
  TReadOnlyFolder base(folder);
  // Before Lock, the folder can be written, so there is no warning.
  EXPECT_TRUE(ReadOnlyBaseFolderWarning(folder).isEmpty());
  ASSERT_TRUE(base.Lock());
  const QString reason = base.Reason();
  // A start says so first.
  EXPECT_EQ(ReadOnlyBaseFolderWarning(folder),
            "Warning: Base Folder Is Read-Only: " + folder + " (" + reason +
                "). Files kept there, such as the read log InBomLog.txt, cannot be written.");
  TMessageRecorder messages;
  QStringList list;
  // Two reads of the good job give one message between them, so the unwritable log is reported
  // only once.
  for (int read = 0; read < 2; ++read) {
    ASSERT_TRUE(ReadJobFile(good, Bom(), list)) << messages.Texts().join('|').toStdString();
    EXPECT_EQ(Bom().RecordCount(), 2);
  }
  ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
  EXPECT_TRUE(messages.Texts()[0].startsWith("Read Log Not Written, the Job Is Read Without It: "))
      << messages.Texts()[0].toStdString();
  EXPECT_TRUE(messages.Texts()[0].contains(reason)) << messages.Texts()[0].toStdString();

  messages.Clear();
  // The job with a duplicate gives one message that joins the errors note and the log note.
  ASSERT_TRUE(ReadJobFile(dup, Bom(), list));
  EXPECT_EQ(Bom().RecordCount(), 1); // the later R1 won
  ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
  EXPECT_TRUE(messages.Texts()[0].startsWith(
      "Errors in .QZV file. Read Log Not Written, the Job Is Read Without It: "))
      << messages.Texts()[0].toStdString();
  EXPECT_TRUE(messages.Texts()[0].contains(reason));
  // No log was written.
  EXPECT_FALSE(QFile::exists(InBomLogPath()));
}

// With a working folder that cannot be written, a job with attachments
// opens all the same: their texts are held in memory, where viewing, export
// and a save find them, and one message says why. Nothing in the folder
// changes, an earlier job's text included, and the job file neither.
TEST_F(JobFileTest, AJobWithAttachmentsOpensFromAReadOnlyWorkingFolder) {
  // The attachments' texts live in the run's own working folder.
  const QString working = QFileInfo(AttachedFileTextPath(0)).absolutePath();
  ASSERT_TRUE(QDir().mkpath(working));
  TReadOnlyFolder dataFolder(working);
  AddPart(Bom(), PlainPart(QStringLiteral("R1"), 10, 0));
  const QByteArray first = "first attachment\r\n";
  QByteArray second;
  // 3000 bytes running through every byte value, so the second attachment is binary.
  for (int i = 0; i < 3000; ++i)
    second += char(i % 256);
  const QString a = home.File(QStringLiteral("in/a.txt")), b = home.File(QStringLiteral("in/b.bin"));
  QDir().mkpath(home.File(QStringLiteral("in")));
  TestSupport::WriteAll(a, first);
  TestSupport::WriteAll(b, second);
  QStringList list;
  ASSERT_TRUE(AttachUserFile(list, a));
  ASSERT_TRUE(AttachUserFile(list, b));
  const QString job = home.File(QStringLiteral("job.qzv"));
  WriteJobFile(job, Bom(), list);
  const QByteArray jobBytes = TestSupport::ReadAll(job);
  // A stale text goes into slot 0 and slot 1 is removed before Lock. Both must be unchanged after
  // the read, showing that nothing was written to the folder.
  const QByteArray stale = "U1RBTEU=\r\n";
  TestSupport::WriteAll(AttachedFileTextPath(0), stale);
  QFile::remove(AttachedFileTextPath(1));
  // When the folder cannot be made read-only, the test is skipped rather than failed.
  if (!dataFolder.Lock())
    GTEST_SKIP() << "no way to make a read-only folder here";

  Bom().EmptyTable();
  TMessageRecorder messages;
  QStringList read;
  ASSERT_TRUE(ReadJobFile(job, Bom(), read));
  ASSERT_EQ(messages.Texts().size(), 1);
  const QString said = messages.Texts()[0];
  EXPECT_TRUE(said.startsWith(QStringLiteral("Attached Files Not Written to the Working Folder, Held in Memory: ")))
      << said.toStdString();
  EXPECT_TRUE(said.contains(dataFolder.Reason())) << said.toStdString();
  EXPECT_TRUE(said.endsWith(QStringLiteral("\n\ra.txt, b.bin"))) << said.toStdString();
  EXPECT_EQ(read.size(), 2);
  EXPECT_EQ(Bom().RecordCount(), 1);

  // The working copy and the export both come from the texts held in memory, byte for byte.
  const QString copy = PrepareWorkingCopy(read, 1);
  ASSERT_FALSE(copy.isEmpty());
  EXPECT_EQ(TestSupport::ReadAll(copy), second);
  ASSERT_TRUE(ExportAttachment(read, 0, home.File(QStringLiteral("a-out.txt"))));
  EXPECT_EQ(TestSupport::ReadAll(home.File(QStringLiteral("a-out.txt"))), first);

  const QString again = home.File(QStringLiteral("again.qzv"));
  WriteJobFile(again, Bom(), read);
  const QByteArray againBytes = TestSupport::ReadAll(again);
  // A save from memory gives the same attachment section as the first save.
  EXPECT_EQ(againBytes.mid(againBytes.indexOf("*ATTACHEDFILE*")), jobBytes.mid(jobBytes.indexOf("*ATTACHEDFILE*")));

  EXPECT_EQ(TestSupport::ReadAll(job), jobBytes);
  EXPECT_EQ(TestSupport::ReadAll(AttachedFileTextPath(0)), stale);
  EXPECT_FALSE(QFileInfo::exists(AttachedFileTextPath(1)));
}

// Without a temporary folder for the run's working folder the job opens
// with its attachments held in memory, and the message ends with why: the
// folder that could not be made and the system's reason.
TEST_F(JobFileTest, WithoutATemporaryFolderTheHeldAttachmentsSayWhy) {
  const QString a = home.File(QStringLiteral("in/a.txt"));
  QDir().mkpath(home.File(QStringLiteral("in")));
  TestSupport::WriteAll(a, "first attachment\r\n");
  QStringList list;
  ASSERT_TRUE(AttachUserFile(list, a));
  const QString job = home.File(QStringLiteral("job.qzv"));
  WriteJobFile(job, Bom(), list);

  // Makes the temporary folder unusable for the rest of the test.
  const TestSupport::TUnusableTempFolder noTemp;
  Bom().EmptyTable();
  TMessageRecorder messages;
  QStringList read;
  ASSERT_TRUE(ReadJobFile(job, Bom(), read));
  ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
  const QString said = messages.Texts()[0];
  const QString head = QStringLiteral("Attached Files Not Written to the Working Folder, Held in Memory: ");
  ASSERT_TRUE(said.startsWith(head)) << said.toStdString();
  // The reason is the text between the head and the first "\n\r".
  const QString reason = said.mid(head.size(), said.indexOf(QStringLiteral("\n\r")) - head.size());
  EXPECT_TRUE(reason.startsWith(QStringLiteral("Cannot create a folder for this run's working files in ")))
      << said.toStdString();
  // The system's own reason follows the folder (its wording is the C library's).
  EXPECT_FALSE(reason.section(QStringLiteral(": "), -1).trimmed().isEmpty()) << said.toStdString();
  EXPECT_TRUE(said.endsWith(QStringLiteral("\n\ra.txt"))) << said.toStdString();
  // The text held for attachment 0 is the file's bytes as one Base64 line.
  EXPECT_EQ(AttachmentTextLines(0),
            QStringList{QString::fromLatin1(QByteArray("first attachment\r\n").toBase64())});
}
