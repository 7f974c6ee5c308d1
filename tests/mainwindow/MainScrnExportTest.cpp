// File > Export: the CSV bill (through the report table), the placement
// list, the XYRS table and the back-annotation file, driven through their
// commands with the file questions and the shell answered by hooks.
#include "MainScrnExport.h"
#include "BuildInfo.h"
#include "LineItemFixture.h"
#include "MainScrnImport.h"
#include "NetList.h"
#include "OptionData.h"
#include "PartLookup.h"
#include "Reports.h"
#include "SharedFileLock.h"
#include "UtilFiles.h"
#include "FullDisk.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include <QFileInfo>
#include <QTimer>

namespace {

class ExportTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    // Every CSV bill goes through the report table, and FillReportTable writes rows into it, so
    // its fields must exist before any test in this file runs.
    CreateReportTable(*data_.ReportTable);
    // With batch mode off, the CSV bill asks its questions and shows Board Info; tests that want
    // batch turn it on, and TearDown turns it off again.
    CsvBatchMode = false;
    HomeDir = AddBackslash(home_.Path());
    // The job folder BOMs under the temporary home is where MakeJobFile puts the job, and where
    // bills and text exports named after the job are expected.
    jobFolder_ = home_.File("BOMs");
    QDir().mkpath(jobFolder_);
    SystemOptions.DefaultDir = home_.File("Default");
    SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
    // Each file question is recorded and answered with the next queued answer; an empty queue
    // gives an empty string, which the tests treat as Cancel.
    SetFileChoiceHook([this](const TFileChoice &c) {
      asked_.push_back(c);
      return answers_.isEmpty() ? QString() : answers_.takeFirst();
    });
  }
  void TearDown() override {
    // The hooks are cleared before anything else, so no later call reaches the lambdas, which
    // capture this fixture.
    SetFileChoiceHook(nullptr);
    SetShellOpenHook(nullptr);
    buildInfo_.reset();
    // The globals the tests change are put back here, so one test's job name, netlist name or
    // batch mode never reaches the next.
    SystemOptions = TSystemOptions();
    JobFileName.clear();
    LastNetlistFileName.clear();
    CsvBatchMode = false;
    LineItemJobTest::TearDown();
  }

  // An existing job file, as a saved job leaves it.
  QString MakeJobFile(const QString &name = QStringLiteral("BOARD.QZV")) {
    // The global job name is set before the file is written, so later exports see a saved job at
    // this path and derive their names from it.
    JobFileName = jobFolder_ + QLatin1Char('/') + name;
    TestSupport::WriteAll(JobFileName, "job");
    return JobFileName;
  }

  // The parts database of a fresh installation.
  void ConnectSampleDatabase() {
    const QString db = home_.File("Data/Sample.db");
    QDir().mkpath(home_.File("Data"));
    ASSERT_TRUE(TestSupport::BuildSampleDatabase(db));
    pv_ = std::make_unique<TPVData>();
    pv_->PV_FileNameSet(db);
    ASSERT_TRUE(pv_->PV_Connect());
    PVData = pv_.get();
  }

  // The board information window, answered with this board count.
  void AnswerBoardCount(const QString &count) {
    // The Board Info window is made once and reused, so a second answer in the same test is queued
    // on the same window.
    if (!buildInfo_)
      buildInfo_ = std::make_unique<TBuildInfoForm>();
    TBuildInfoForm *form = buildInfo_.get();
    // The zero-delay timer fires only once an event loop runs, which is when the command shows the
    // window; this must therefore be called before the click. Using the form as the timer's
    // context drops the call if the form is gone.
    QTimer::singleShot(0, form, [form, count] {
      form->BrdCount->setText(count);
      form->accept();
    });
  }

  void SetField(const QString &ref, const char *name, const QVariant &value) {
    // The row is found by its designator first; if it is not found, the test fails and names the
    // designator.
    ASSERT_TRUE(LocateRefStr(ref)) << ref.toStdString();
    data_.BOMTable->Edit();
    data_.BOMTable->FieldByName(QString::fromLatin1(name)).SetValue(value);
    data_.BOMTable->Post();
  }

  QString jobFolder_;
  std::unique_ptr<TBuildInfoForm> buildInfo_;
  std::vector<TFileChoice> asked_;
  QStringList answers_, opened_;
};

class CsvBillTest : public ExportTest {
protected:
  // Four resistors of a part number the database has, a capacitor whose
  // part number it lacks, a hand-placed through-hole header, a part whose
  // designator the bill cannot find again (a comma in it), and two parts
  // not stuffed.
  void AddBillJob() {
    // The four resistors share one part number, so they can share one line item on the bill.
    for (const char *ref : {"R1", "R2", "R3", "R4"})
      AddPart({.Ref = ref, .PartNum = "100-0001", .Desc = "RES 10K 1% 0603"});
    AddPart({.Ref = "C1",
             .PartNum = "999-9999",
             .Value = "1uF",
             .Package = "C0805",
             .Decal = "C0805",
             .Side = "B",
             .Desc = "CAP \"X7R\" 1uF"});
    AddPart({.Ref = "J1",
             .PartNum = "100-0002",
             .Value = "HDR",
             .Package = "HDR2",
             .Decal = "HDR2",
             .Placed = "HU",
             .Desc = "HEADER"});
    // AddPart takes no SMT flag, so the header is made through-hole by editing its row after it is
    // added.
    SetField("J1", "SMT_Part", false);
    AddPart({.Ref = "TP1,A",
             .PartNum = "TP-1",
             .Value = "TP",
             .Package = "TP",
             .Decal = "TP",
             .Desc = "TEST POINT"});
    AddPart({.Ref = "R5", .PartNum = "100-0001", .Stuffed = false, .Desc = "RES 10K 1% 0603"});
    AddPart({.Ref = "C2",
             .PartNum = "999-9999",
             .Value = "1uF",
             .Package = "C0805",
             .Decal = "C0805",
             .Stuffed = false,
             .Desc = "CAP"});
  }
};

// Three boards, with the sample database connected, must give exactly the stored golden bill, byte
// for byte.
TEST_F(CsvBillTest, GoldenBillForThreeBoards) {
  ConnectSampleDatabase();
  AddBillJob();
  const QString job = MakeJobFile();
  AnswerBoardCount(QStringLiteral("3"));
  ASSERT_TRUE(BOMCSV1Click(nullptr)) << messages_.Texts().join('|').toStdString();

  // Job BOARD.QZV gives BOARD.csv in the same folder: the extension is replaced and the folder is
  // kept.
  const QString bill = jobFolder_ + QStringLiteral("/BOARD.csv");
  EXPECT_TRUE(asked_.empty()); // a new bill beside the job is written without a question
  EXPECT_EQ(opened_, QStringList{bill});
  EXPECT_EQ(TestSupport::ReadAll(bill),
            TestSupport::ReadAll(TestSupport::DataPath("exports/bill.csv")));
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();

  // Again with the bill there: the save question comes first, on that file.
  AnswerBoardCount(QStringLiteral("1"));
  // An empty answer cancels the save question, so this click returns false, and opened_ still
  // holds only the first bill.
  answers_ << QString();
  EXPECT_FALSE(BOMCSV1Click(nullptr));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(asked_[0].Save);
  EXPECT_EQ(asked_[0].Title, QStringLiteral("Select .CSV File for Output"));
  // Absolute paths are compared, so a relative path or a trailing separator in the suggested
  // folder does not matter.
  EXPECT_EQ(QFileInfo(asked_[0].Folder).absoluteFilePath(),
            QFileInfo(jobFolder_).absoluteFilePath());
  EXPECT_EQ(asked_[0].FileName, bill);
  EXPECT_EQ(opened_.size(), 1);
}

TEST_F(CsvBillTest, WithoutJobFileTheBillIsAskedForAndAPatternNamesNoFile) {
  AddBillJob();
  JobFileName.clear();
  AnswerBoardCount(QStringLiteral("1"));
  // A name with a wildcard is refused: no file of that name appears, and the message quotes the
  // whole pattern.
  const QString pattern = home_.File("Default/*.CSV");
  answers_ << pattern;
  EXPECT_FALSE(BOMCSV1Click(nullptr));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Folder, home_.File("Default"));
  EXPECT_EQ(asked_[0].FileName, QStringLiteral("*.CSV"));
  EXPECT_FALSE(QFileInfo::exists(pattern));
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("No file name given: ") + pattern});

  // In batch mode nothing is asked: no bill, and it says why.
  messages_.Clear();
  asked_.clear();
  // In batch mode there is no job name and no dialog, so the command stops and says why.
  CsvBatchMode = true;
  EXPECT_FALSE(BOMCSV1Click(nullptr));
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(messages_.Texts(),
            QStringList{QStringLiteral("No .QZV job file to write the CSV BOM beside: ")});
}

TEST_F(CsvBillTest, FileInUseLeavesTheOldBillAndACountTooLargeIsRefusedAtBoardInfo) {
  AddBillJob();
  MakeJobFile();
  const QString bill = jobFolder_ + QStringLiteral("/BOARD.csv");
  TestSupport::WriteAll(bill, "old bill\r\n");
  CsvBatchMode = true; // no questions, one board
  {
    // The lock lives only in this block, so the second half of the test can write the bill.
    const TSharedFileLock inUse(bill);
    ASSERT_TRUE(inUse.IsLocked());
    EXPECT_FALSE(BOMCSV1Click(nullptr));
  }
  EXPECT_EQ(messages_.Texts(),
            QStringList{QStringLiteral("Aborting Write: File In Use.  ") + bill});
  EXPECT_EQ(TestSupport::ReadAll(bill), "old bill\r\n");

  // 999999999 boards times the job's parts do not fit 32 bits: Board Info
  // refuses the count once, keeps its last good one, and the bill is
  // written for that count, never for a count whose totals overflow.
  CsvBatchMode = false;
  messages_.Clear();
  // The chooser picks the existing bill, and the queued Yes answers the replace question that
  // follows.
  answers_ << bill;
  messages_.QueueAnswer(mrYes); // the old bill is replaced
  if (!buildInfo_)
    buildInfo_ = std::make_unique<TBuildInfoForm>();
  TBuildInfoForm *form = buildInfo_.get();
  // The first accept, with 999999999, is refused and leaves the window shown; a second accept runs
  // only if it is still visible. For a sense of scale, the four resistors of one line alone give
  // 3,999,999,996 parts, above the signed 32-bit limit of 2,147,483,647.
  QTimer::singleShot(0, form, [form] {
    form->BrdCount->setText(QStringLiteral("999999999"));
    form->accept(); // refused: the window stays with the kept count
    if (form->isVisible())
      form->accept();
  });
  EXPECT_TRUE(BOMCSV1Click(nullptr)) << messages_.Texts().join('|').toStdString();
  // Exactly two messages are expected, the replace question and then the board-count refusal, in
  // that order.
  ASSERT_EQ(messages_.Texts().size(), 2);
  EXPECT_EQ(messages_.Texts().first(), bill + " already exists.\nDo you want to replace it?");
  EXPECT_TRUE(messages_.Texts()[1].startsWith(QStringLiteral("Too Many Boards: 999999999")))
      << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(form->Boards(), 1);
  EXPECT_NE(TestSupport::ReadAll(bill), "old bill\r\n");
  EXPECT_FALSE(TestSupport::ReadAll(bill).contains("999999999"));
}

// Each export on a full disk: the old file stays byte for byte, nothing is
// opened, nothing is left beside it and the user reads the system's reason.
TEST_F(CsvBillTest, ExportsOnAFullDiskKeepTheOldFileAndOpenNothing) {
  // The full disk is set up over the job folder with 1 << 20, which is 1,048,576 bytes; the test
  // is skipped where such a disk cannot be made.
  TestSupport::TFullDisk disk(jobFolder_, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  AddBillJob();
  MakeJobFile();
  const QString folder = jobFolder_ + QLatin1Char('/');
  const struct {
    const char *Name;
    QString File;
    std::function<void()> Run;
  } exports[] = {
      {"CSV bill, batch", folder + "BOARD.csv",
       [] {
         // Batch mode writes the bill beside the job with no window or question, and is turned off
         // again so the next export asks normally.
         CsvBatchMode = true;
         EXPECT_FALSE(BOMCSV1Click(nullptr));
         CsvBatchMode = false;
       }},
      {"XYRS export", folder + "BOARD_XYRS.txt", [] { XYRSExport1Click(nullptr); }},
      {"placement list", folder + "BOARD_PLACE.txt",
       [this, folder] {
         // The placement list and the back-annotation file are named through the chooser, so it is
         // answered with the existing file.
         answers_ << folder + "BOARD_PLACE.txt";
         X1Click(nullptr);
       }},
      {"back-annotation", folder + "BOARD.upd",
       [this, folder] {
         answers_ << folder + "BOARD.upd";
         OrCadUPD1Click(nullptr);
       }},
  };
  // Each file starts with distinct old text, so any byte written by a failed export shows up in
  // the comparison below.
  for (const auto &e : exports)
    TestSupport::WriteAll(e.File, QByteArray("old ") + e.Name);
  // The listing is taken before the fill; the disk's own .filler is removed from the later
  // listing, so any other leftover file breaks the equality.
  const QStringList before = QDir(jobFolder_).entryList(QDir::Files | QDir::Hidden);
  ASSERT_TRUE(disk.Fill());
  const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
  for (const auto &e : exports) {
    SCOPED_TRACE(e.Name);
    messages_.Clear();
    opened_.clear();
    // A file chosen in the dialog is asked about first: Yes, replace it.
    const QString name = QLatin1String(e.Name);
    // Only the exports whose name came from the chooser meet the replace question, which adds one
    // message before the error.
    const bool chosen = !name.startsWith("CSV") && !name.startsWith("XYRS");
    if (chosen)
      messages_.QueueAnswer(mrYes);
    e.Run();
    EXPECT_EQ(TestSupport::ReadAll(e.File), QByteArray("old ") + e.Name);
    ASSERT_EQ(messages_.Texts().size(), chosen ? 2 : 1) << messages_.Texts().join('|').toStdString();
    if (chosen) {
      EXPECT_EQ(messages_.Texts()[0], e.File + " already exists.\nDo you want to replace it?");
    }
    EXPECT_TRUE(messages_.Texts().back().contains(e.File) &&
                messages_.Texts().back().contains(reason))
        << messages_.Texts().back().toStdString();
    EXPECT_TRUE(opened_.isEmpty());
    QStringList after = QDir(jobFolder_).entryList(QDir::Files | QDir::Hidden);
    after.removeAll(QStringLiteral(".filler"));
    EXPECT_EQ(after, before);
  }
}

TEST_F(CsvBillTest, ReportRowsCarryOnlyTheAcceptedPartsOfALineItem) {
  // R2 is not stuffed and R3 is on the bottom, so the top filter accepts only R1.
  AddPart({.Ref = "R1", .PartNum = "100-0001"});
  AddPart({.Ref = "R2", .PartNum = "100-0001", .Stuffed = false});
  AddPart({.Ref = "R3", .PartNum = "100-0001", .Side = "B"});
  BuildLineItemModel(1);
  // The counter is shared by both FillReportTable calls, and the find numbers run on across them,
  // giving 1 and then 2.
  int32_t counter = 0;
  TReportFilter top;
  top.Top = top.Mach = top.SMT = true;
  FillReportTable(counter, top, QStringLiteral("Top"));
  TReportFilter notStuffed;
  notStuffed.NotStuffed = true;
  FillReportTable(counter, notStuffed, QStringLiteral("Not Stuffed"));
  EXPECT_EQ(counter, 3);
  QStringList rows;
  TDataTable &r = *data_.ReportTable;
  for (r.First(); !r.Eof(); r.Next())
    rows << r.FieldByName("Find").AsString() + ' ' + r.FieldByName("Count").AsString() + ' ' +
                r.FieldByName("Ref_Des").AsString() + ' ' + r.FieldByName("Type").AsString();
  // The rows hold only the accepted parts, one row per call, with the group name quoted after the
  // type letter.
  EXPECT_EQ(rows, (QStringList{"1 1 R1 T  \"Top\"", "2 1 R2 S  \"Not Stuffed\""}));
}

// ---- Placement list, XYRS table, back-annotation ----------------------------

class TextExportTest : public ExportTest {
protected:
  // Over-long designator and package, numbers wider than their columns.
  void AddLongParts() {
    // The designator is 12 characters, the package 40, and X is -2147483647, one above the
    // smallest 32-bit value, so every column overflows.
    AddPart({.Ref = "CONN_POWER12",
             .Package = "A_VERY_LONG_PACKAGE_NAME_OF_40_CHARACTERS",
             .Side = "B",
             .X = -2147483647,
             .Y = 123456789,
             .Rot = 270});
    AddPart({.Ref = "C1", .Package = "C0805", .X = 1500, .Y = -20, .Rot = 0});
  }
};

TEST_F(TextExportTest, PlacementListLayoutAndSuggestedName) {
  AddLongParts();
  const struct {
    bool HasJob;
    const char *Folder;
    const char *Name;
  } cases[] = {{true, "BOMs", "BOARD_PLACE.txt"}, {false, "Default", "_PLACE.txt"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    asked_.clear();
    if (c.HasJob)
      MakeJobFile();
    else
      JobFileName.clear();
    const QString target = home_.File(QStringLiteral("out_") + QLatin1String(c.Name));
    answers_ << target;
    X1Click(nullptr);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(QFileInfo(asked_[0].Folder).absoluteFilePath(),
              QFileInfo(home_.File(QLatin1String(c.Folder))).absoluteFilePath());
    EXPECT_EQ(asked_[0].FileName, QLatin1String(c.Name));
    EXPECT_EQ(asked_[0].Title, QStringLiteral("Output Placement File"));
    EXPECT_EQ(opened_.last(), target);
    // The designator is cut to 10 characters (CONN_POWER) and the package to 24
    // (A_VERY_LONG_PACKAGE_NAME). Numbers are never cut, so X and Y run together. Rows come in
    // designator order, C1 first, although C1 was added second.
    EXPECT_EQ(TestSupport::ReadAll(target),
              "RefDes    Decal                         X        Y     Rotation\r\n"
              "C1        C0805                        1500     -20       0\r\n"
              "CONN_POWERA_VERY_LONG_PACKAGE_NAME -2147483647123456789     270\r\n");
  }
  // Cancel writes nothing.
  const int opened = opened_.size();
  // No answer is left, so the chooser cancels and nothing is written or opened.
  X1Click(nullptr);
  EXPECT_EQ(opened_.size(), opened);
}

TEST_F(TextExportTest, XYRSTableInDesignatorOrderRestoresTheIndex) {
  AddLongParts();
  // A different index is set first, so the check at the end shows that the export's designator
  // ordering is undone afterwards.
  data_.BOMTable->SetIndexName(QStringLiteral("PositionIndx"));
  const struct {
    bool HasJob;
    QString File;
    QString Job;
  } cases[] = {{true, jobFolder_ + QStringLiteral("/BOARD_XYRS.txt")},
               {false, home_.File("XYRS_Export.txt")},
               // a netlist's job not saved yet
               {false, home_.File("NET1_XYRS.txt"), home_.File("nets/NET1.QZV")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    if (c.HasJob)
      MakeJobFile();
    else
      JobFileName = c.Job;
    XYRSExport1Click(nullptr);
    // The XYRS export never asks: every case writes straight to its derived name.
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(opened_.last(), c.File);
    // Unlike the placement list, this table keeps the full designator CONN_POWER12.
    EXPECT_EQ(TestSupport::ReadAll(c.File),
              "RefDes                     X           Y        Rotate       Side  (XY in Mils)\r\n"
              "C1                        1500        -20         0           T\r\n"
              "CONN_POWER12              -2147483647  123456789   270         B\r\n");
    EXPECT_EQ(data_.BOMTable->IndexName(), QStringLiteral("PositionIndx"));
  }
}

TEST_F(TextExportTest, BackAnnotationNamedAfterTheNetlistRead) {
  AddPart({.Ref = "R1", .Decal = "R0603"});
  AddPart({.Ref = "C1", .Decal = "CAP \"0805\""});
  const QString netFolder = home_.File("nets");
  const struct {
    QString Last;
    QString Folder;
    QString Name;
  } cases[] = {{netFolder + QStringLiteral("/NET1.asc"), netFolder, QStringLiteral("NET1.upd")},
               {netFolder + QStringLiteral("/NETLIST"), netFolder, QStringLiteral("NETLIST.upd")},
               {netFolder + QStringLiteral("/x.fpc.net"), netFolder, QStringLiteral("x.fpc.upd")},
               {netFolder + QStringLiteral("/parts.list"), netFolder, QStringLiteral("parts.upd")},
               {netFolder + QStringLiteral("/board.upd"), netFolder,
                QStringLiteral("board.upd.upd")},
               {QString(), home_.File("Default"), QStringLiteral("*.upd")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    asked_.clear();
    LastNetlistFileName = c.Last;
    const QString target = home_.File("out.upd");
    answers_ << target;
    OrCadUPD1Click(nullptr);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].Folder, c.Folder);
    EXPECT_EQ(asked_[0].FileName, c.Name);
    EXPECT_EQ(asked_[0].Title, QStringLiteral("Select .UPD File for Output"));
    // The first filter shows the kind of file suggested.
    EXPECT_TRUE(asked_[0].Filter.startsWith(QStringLiteral("Back-Annotation Files (*.upd)")));
    EXPECT_EQ(opened_.last(), target);
    // Each field is quoted, with inner quotes doubled (CAP "0805" becomes "CAP ""0805"""), and
    // rows follow designator order, C1 before R1.
    EXPECT_EQ(TestSupport::ReadAll(target), "\"Reference\"  \"PCB Footprint\" \r\n"
                                            "\"C1\"   \"CAP \"\"0805\"\"\"\r\n"
                                            "\"R1\"   \"R0603\"\r\n");
  }
}

} // namespace
