#include "VA4_Import.h"
#include "QuestionGestures.h"

#include "GlobalData.h"
#include "Messages.h"
#include "OptionData.h"
#include "OtherSqliteProgram.h"
#include "PV_DMod.h"
#include "PartIndex.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "TextIndex.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// The sample parts database of a fresh installation, built into a temporary
// base folder, with extra parts for the cases the sample does not hold.
class VA4_ImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    pv_ = home_.File("Data/Sample.db");
    ASSERT_TRUE(TestSupport::BuildSampleDatabase(pv_));
    TW_Data = &tw_;
    PVData = &data_;
    PartIndexHooks.PartsDatabaseFile = [] {
      return QStringLiteral("c:\\Tarnwick\\Data\\Sample.db");
    };
    MRPTableDirty = false;
  }
  void TearDown() override {
    Index_Close();
    PartIndexHooks = {};
    PVData = nullptr;
    TW_Data = nullptr;
  }

  void Sql(const QString &sql) { TestSupport::ExecSql(pv_, sql); }

  void Connect() {
    data_.PV_FileNameSet(pv_);
    ASSERT_TRUE(data_.PV_Connect());
  }

  TMRPRow Row(const QString &partNum) {
    TDataTable &t = *tw_.MRPTable;
    TMRPRow row;
    if (!t.Locate("PartNum", {partNum}))
      return row;
    row.PartNum = t.FieldByName("PartNum").AsString();
    row.SortCode = t.FieldByName("SortCode").AsString();
    row.OldPartNum = t.FieldByName("OldPartNum").AsString();
    row.Package = t.FieldByName("Package").AsString();
    row.PCBDecal = t.FieldByName("PCBDecal").AsString();
    row.Desc = t.FieldByName("Desc").AsString();
    return row;
  }

  QStringList Found(const QString &text) {
    EXPECT_TRUE(Index_Open("Sorlex", PartIndexBasePath()));
    TSrchResultArray hits;
    Index_SearchData(text, 1, hits);
    QStringList keys;
    for (const auto &hit : hits)
      if (hit.Weight > 0)
        keys << hit.PartNum;
    return keys;
  }

  TestSupport::TempHome home_;
  QString pv_;
  TTW_Data tw_;
  TPVData data_;
};

TEST(VA4_Import, MakeMRPRowShapesEachColumn) {
  struct Case {
    QString user7, detail;
    bool detailNull;
    QString title, user6, package, decal, desc, sortCode;
  } cases[] = {
      {"r0603 0603", "THICK FILM", false, "RES 10K", "", "0603", "R0603", "RES 10K THICK FILM",
       " None"},
      {"sot23", "", true, " X ", "IC", "SOT23", "SOT23", "None", "IC"},
      {"", "", true, "DIODE", "", "UNASSIGNED", "UNASSIGNED", "DIODE", " None"},
      {"\"MY DECAL\" pk", "b", false, "a", "", "PK", "MY DECAL", "a b", " None"},
  };
  for (const Case &c : cases) {
    const TMRPRow row =
        MakeMRPRow(" P1 ", c.user6, "OLD", c.title, c.detail, c.detailNull, c.user7);
    EXPECT_EQ(row.PartNum, "P1");
    EXPECT_EQ(row.Package, c.package) << c.user7.toStdString();
    EXPECT_EQ(row.PCBDecal, c.decal) << c.user7.toStdString();
    EXPECT_EQ(row.Desc, c.desc) << c.title.toStdString();
    EXPECT_EQ(row.SortCode, c.sortCode);
    EXPECT_EQ(row.OldPartNum, "OLD");
  }
  EXPECT_EQ(NormalisePartNumber(" \tab-12x \r"), "AB-12X");
}

TEST_F(VA4_ImportTest, CopyTakesEveryComponentPartAndWritesCleanNumbersBack) {
  Sql("INSERT INTO PN (PNID, PNType, PNPartNumber, PNTitle, PNDetail, PNUser6, PNUser7, PNUser9) "
      "VALUES "
      "(100, 'QV', '  ab-12 ', 'CAP', NULL, '', 'c0402', 'X-9'),"
      "(101, 'QV', 'AB-12', 'CAP TWIN', 'SAME NUMBER', '', '', ''),"
      "(102, 'QV', '', 'NO NUMBER', '', '', '', '')");
  Connect();
  const TMRPCopyResult result = CopyPartsToMRP(data_, *tw_.MRPTable, false);
  EXPECT_EQ(result.Rows, 39); // 38 sample parts and AB-12; the parts list is not a component
  EXPECT_EQ(result.Duplicates, 1);
  EXPECT_EQ(result.WriteBackFailures, 0);
  // Another part has the clean number: this one keeps its own.
  EXPECT_EQ(result.WriteBackClashes, 1);
  EXPECT_EQ(result.FirstClash, "  ab-12 ");
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 39);

  const TMRPRow r = Row("100-0001");
  EXPECT_EQ(r.Package, "0603");
  EXPECT_EQ(r.PCBDecal, "R0603");
  EXPECT_EQ(r.Desc, "RES 10K 1% 0603 THICK FILM 1/10W");
  EXPECT_FALSE(r.SortCode.isEmpty());

  const TMRPRow ab = Row("AB-12");
  EXPECT_EQ(ab.Desc, "CAP"); // the first part of that number stays
  EXPECT_EQ(ab.Package, "C0402");
  EXPECT_EQ(ab.PCBDecal, "C0402");
  EXPECT_EQ(ab.SortCode, " None");
  EXPECT_EQ(ab.OldPartNum, "X-9");
  EXPECT_EQ(
      data_.PV6Connection.QueryValue("SELECT PNPartNumber FROM PN WHERE PNID = 100").toString(),
      "  ab-12 ");
  EXPECT_FALSE(data_.PNTable->Active());
  EXPECT_FALSE(data_.PNTable->Filtered());
}

// Writing clean numbers back never gives two parts one number: the first
// part to take a number keeps it, every later one keeps its own as stored,
// and the user is told.
TEST_F(VA4_ImportTest, AWriteBackThatWouldGiveTwoPartsOneNumberIsReported) {
  Sql("INSERT INTO PN (PNID, PNType, PNPartNumber, PNTitle, PNUser6, PNUser7) VALUES "
      "(100, 'QV', 'DUP-0001', 'FIRST', '', ''),"
      "(101, 'QV', 'dup-0001', 'SECOND', '', ''),"
      "(102, 'QV', ' new-7', 'CLEANED', '', ''),"
      "(103, 'QV', 'New-7', 'CLEANED TOO', '', '')");
  Connect();
  TPV4_Form form;
  TMessageRecorder recorder;
  form.SynctoPV();
  const auto number = [this](int id) {
    return data_.PV6Connection
        .QueryValue(QStringLiteral("SELECT PNPartNumber FROM PN WHERE PNID = %1").arg(id))
        .toString();
  };
  EXPECT_EQ(number(100), "DUP-0001");
  EXPECT_EQ(number(101), "dup-0001");
  EXPECT_EQ(number(102), "NEW-7");
  EXPECT_EQ(number(103), "New-7");
  EXPECT_EQ(recorder.Texts(),
            QStringList{"Part numbers not written back to the P&V Database, another part already "
                        "has the number: 2\ndup-0001 (DUP-0001)"});
  EXPECT_EQ(Row("DUP-0001").Desc, "FIRST");
  EXPECT_EQ(Row("NEW-7").Desc, "CLEANED");
}

// A part number longer than the table's field is not cut (cut, it would
// stand for another part): it is left out, counted and named to the user.
TEST_F(VA4_ImportTest, OverLongPartNumbersAreLeftOutAndReported) {
  const QString longNumber = "LONG-" + QString(36, QChar('9')); // 41 characters
  Sql(QStringLiteral("INSERT INTO PN (PNID, PNType, PNPartNumber, PNTitle, PNUser6, PNUser7) VALUES "
                     "(100, 'QV', '%1', 'LONG ONE', '', ''), (101, 'QV', '%1X', 'LONGER', '', '')")
          .arg(longNumber));
  Connect();
  const TMRPCopyResult result = CopyPartsToMRP(data_, *tw_.MRPTable, false);
  EXPECT_EQ(result.Rows, 38);
  EXPECT_EQ(result.TooLong, 2);
  EXPECT_EQ(result.FirstTooLong, longNumber);
  EXPECT_EQ(result.Duplicates, 0);
  EXPECT_FALSE(tw_.MRPTable->Locate("PartNum", {longNumber.left(40)}));

  TPV4_Form form;
  TMessageRecorder recorder;
  form.SynctoPV();
  EXPECT_EQ(recorder.Texts(),
            QStringList{"Part numbers longer than 40 characters not copied: 2\n" + longNumber});
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 38);
}

TEST_F(VA4_ImportTest, VendorPartNumbersReplaceOursAndPartsWithoutLinkAreLeftOut) {
  Sql("INSERT INTO PN (PNID, PNType, PNPartNumber, PNTitle, PNUser6, PNUser7) VALUES "
      "(100, 'QV', 'NOLINK-1', 'NO LINK', '', '')");
  Connect();
  EXPECT_EQ(VendorPNOfPart(data_, 1), "NG-R0603-10K");
  EXPECT_EQ(VendorPNOfPart(data_, 100), "");
  CopyPartsToMRP(data_, *tw_.MRPTable, true);
  EXPECT_EQ(Row("NG-R0603-10K").Desc, "RES 10K 1% 0603 THICK FILM 1/10W");
  EXPECT_FALSE(tw_.MRPTable->Locate("PartNum", {"NOLINK-1"}));
  EXPECT_FALSE(tw_.MRPTable->Locate("PartNum", {"100-0001"}));
}

TEST_F(VA4_ImportTest, SynctoPVFillsTheTableAndRebuildsThePartIndex) {
  Connect();
  TPV4_Form form;
  form.show();
  form.SynctoPV();
  form.hide();
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 38);
  EXPECT_EQ(form.CntLabel->text(), "38 of 38");
  EXPECT_GT(MRPDataDate, QDateTime::currentDateTime());
  EXPECT_TRUE(Found("THICK FILM").contains("100-0001"));
  EXPECT_EQ(form.MRPGrid->model()->rowCount(), 38);
  EXPECT_EQ(form.MRPGrid->model()->headerData(4, Qt::Horizontal).toString(), "PCB Decal");
  EXPECT_TRUE(form.MRPGrid->isColumnHidden(2)); // OldPartNum
}

// The copy and the index rebuild after it let the window repaint; the
// window's commands are off meanwhile, and a key or click of the user is
// dropped: it never runs once the copy is over.
TEST_F(VA4_ImportTest, UserInputDuringTheCopyIsDroppedNeverRunLater) {
  Connect();
  TPV4_Form form;
  form.show();
  QWindow *window = form.windowHandle();
  ASSERT_NE(window, nullptr);
  struct TKeys : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::KeyPress)
        ++count;
      return false;
    }
  } keys;
  window->installEventFilter(&keys);
  // Queued from inside the copy's first event round, with a click on the
  // backup button.
  bool enabledDuringCopy = true;
  QTimer::singleShot(0, window, [&] {
    enabledDuringCopy = form.BackupMRPBtn->isEnabled() || form.Rebuild->isEnabled() ||
                        form.MRPGrid->isEnabled() || form.WriteBtn->isEnabled();
    TestSupport::QueueUserKeyPress(window);
    TestSupport::QueueUserClick(window, form.BackupMRPBtn->mapTo(&form, form.BackupMRPBtn->rect().center()));
  });
  form.SynctoPV();
  TestSupport::DeliverQueuedInput();
  QApplication::processEvents();
  EXPECT_FALSE(enabledDuringCopy);
  EXPECT_EQ(keys.count, 0);
  EXPECT_TRUE(form.BackupMRPBtn->isEnabled());
  EXPECT_FALSE(QFileInfo::exists(MRPBackupFileName())); // the backup never ran
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 38);
  form.hide();
}

// Force Index Resync rebuilds the part index from the window's table: its
// commands are greyed meanwhile, and a click queued at any count of the
// loop, the last one too, is dropped rather than run when the loop ends.
TEST_F(VA4_ImportTest, ClicksDuringTheIndexResyncAreDroppedNeverRunLater) {
  Connect();
  TPV4_Form form;
  form.show();
  form.SynctoPV();
  QWindow *window = form.windowHandle();
  ASSERT_NE(window, nullptr);
  int counts = 0;
  bool enabledDuringResync = false;
  const auto showCount = PartIndexHooks.ShowCount;
  PartIndexHooks.ShowCount = [&](const QString &text) {
    if (showCount)
      showCount(text);
    ++counts;
    enabledDuringResync = enabledDuringResync || form.BackupMRPBtn->isEnabled() || form.ForceSyncBtn->isEnabled();
    TestSupport::QueueUserClick(window, form.BackupMRPBtn->mapTo(&form, form.BackupMRPBtn->rect().center()));
  };
  QTest::mouseClick(form.ForceSyncBtn, Qt::LeftButton);
  PartIndexHooks.ShowCount = showCount;
  TestSupport::DeliverQueuedInput();
  QApplication::processEvents();
  EXPECT_EQ(counts, 38);
  EXPECT_FALSE(enabledDuringResync);
  EXPECT_FALSE(QFileInfo::exists(MRPBackupFileName())); // no click ran after the loop
  EXPECT_TRUE(form.BackupMRPBtn->isEnabled());
  form.hide();
}

TEST_F(VA4_ImportTest, WithoutConnectionTheUserIsToldAndTheTableStays) {
  CreateMRPTable(*tw_.MRPTable);
  ASSERT_EQ(AddMRPPart(*tw_.MRPTable, "KEEP", "P", "D", "DESC"), "");
  TPV4_Form form;
  TMessageRecorder recorder;
  form.SynctoPV();
  ASSERT_EQ(recorder.Texts().size(), 1);
  // The file set in the system options is there, only not connected.
  EXPECT_TRUE(recorder.Texts()[0].startsWith("P&V Database could not be opened: " + pv_ + "\n"))
      << recorder.Texts()[0].toStdString();
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 1);
}

// A parts database that was locked by another program when it was to be
// connected is named as locked, not as missing; the table stays.
TEST_F(VA4_ImportTest, ALockedDatabaseIsNamedLocked) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  CreateMRPTable(*tw_.MRPTable);
  ASSERT_EQ(AddMRPPart(*tw_.MRPTable, "KEEP", "P", "D", "DESC"), "");
  TOtherSqliteProgram other(pv_);
  ASSERT_TRUE(other.Running());
  ASSERT_EQ(other.Run("BEGIN EXCLUSIVE;"), "");
  data_.PV_FileNameSet(pv_);
  ASSERT_FALSE(data_.PV_Connect());
  TPV4_Form form;
  TMessageRecorder recorder;
  form.SynctoPV();
  EXPECT_EQ(recorder.Texts(), QStringList{"P&V Database locked by another program: " + pv_});
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 1);
}

// A parts database that is there but cannot be used is named with the
// reason, not as missing; the table and the file stay.
TEST_F(VA4_ImportTest, AnUnusableDatabaseIsNamedWithItsReason) {
  CreateMRPTable(*tw_.MRPTable);
  ASSERT_EQ(AddMRPPart(*tw_.MRPTable, "KEEP", "P", "D", "DESC"), "");
  const struct {
    QByteArray bytes;
    const char *reason;
  } cases[] = {
      {QByteArray(), "the file is empty, it holds no database"},
      {QByteArray(4096, 'x'), "file is not a database"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    TestSupport::WriteAll(pv_, c.bytes);
    data_.PV_FileNameSet(pv_);
    ASSERT_FALSE(data_.PV_Connect());
    TPV4_Form form;
    TMessageRecorder recorder;
    form.SynctoPV();
    ASSERT_EQ(recorder.Texts().size(), 1);
    EXPECT_EQ(recorder.Texts()[0], "P&V Database could not be opened: " + pv_ + "\n" + c.reason);
    EXPECT_EQ(tw_.MRPTable->RecordCount(), 1);
    EXPECT_EQ(TestSupport::ReadAll(pv_), c.bytes);
  }

  // Another file chosen in the system options since the start is there
  // too: it is opened at the next start.
  const TSystemOptions kept = SystemOptions;
  const QString other = home_.File("Data/Other.db");
  ASSERT_TRUE(TestSupport::BuildSampleDatabase(other));
  SystemOptions.PVFile = other;
  TPV4_Form form;
  TMessageRecorder recorder;
  form.SynctoPV();
  EXPECT_EQ(recorder.Texts(), QStringList{"P&V Database could not be opened: " + other +
                                          "\nnot connected yet: Tarnwick opens it at its next start"});
  SystemOptions = kept;
}

// Another program holds the parts database while a part number waits to be
// normalised. Locked for reading too, the import says why and keeps the
// local copy and the part index as they were; holding only the write lock,
// the import copies every part and says which number it could not write
// back. Either way the next import, with the database free, does the rest.
TEST_F(VA4_ImportTest, ADatabaseAnotherProgramHoldsKeepsTheCopyAndTheIndex) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  const struct {
    const char *Lock;
    bool Readable;
  } cases[] = {{"BEGIN EXCLUSIVE;", false}, {"BEGIN IMMEDIATE;", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Lock);
    Sql("DELETE FROM PN WHERE PNID = 100");
    Connect();
    TPV4_Form form;
    form.show();
    form.SynctoPV();
    ASSERT_EQ(tw_.MRPTable->RecordCount(), 38);
    ASSERT_TRUE(Found("THICK FILM").contains("100-0001"));
    Index_Close();
    const QDateTime synced = MRPDataDate;
    data_.PV6Connection.Execute(
        "INSERT INTO PN (PNID, PNType, PNPartNumber, PNTitle, PNUser6, PNUser7) "
        "VALUES (100, 'QV', ' new-1 ', 'NEW ONE', '', '')");

    TOtherSqliteProgram other(pv_);
    ASSERT_TRUE(other.Running());
    ASSERT_EQ(other.Run(c.Lock), "");
    {
      TMessageRecorder recorder;
      form.SynctoPV();
      ASSERT_EQ(recorder.Texts().size(), 1);
      const std::string shown = recorder.Texts()[0].toStdString();
      // Which database, and what the user can do.
      EXPECT_TRUE(recorder.Texts()[0].contains(
          pv_ + ": database is locked: another program is working on the file; try again when it has finished"))
          << shown;
      EXPECT_TRUE(recorder.Texts()[0].startsWith(
          c.Readable ? "Part numbers not written back to the P&V Database: 1"
                     : "P&V Database not read, the local copy is kept: "))
          << shown;
    }
    EXPECT_EQ(tw_.MRPTable->RecordCount(), c.Readable ? 39 : 38);
    EXPECT_EQ(tw_.MRPTable->Locate("PartNum", {"NEW-1"}), c.Readable);
    EXPECT_EQ(MRPDataDate > synced, c.Readable);
    EXPECT_TRUE(Found("THICK FILM").contains("100-0001"));
    EXPECT_EQ(Found("NEW ONE").contains("NEW-1"), c.Readable);
    Index_Close();
    EXPECT_EQ(form.MRPGrid->model()->rowCount(), tw_.MRPTable->RecordCount());

    ASSERT_EQ(other.Run("COMMIT;"), "");
    {
      TMessageRecorder recorder;
      form.SynctoPV();
      EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join('|').toStdString();
    }
    EXPECT_EQ(tw_.MRPTable->RecordCount(), 39);
    EXPECT_TRUE(Found("NEW ONE").contains("NEW-1"));
    Index_Close();
    EXPECT_EQ(
        data_.PV6Connection.QueryValue("SELECT PNPartNumber FROM PN WHERE PNID = 100").toString(),
        "NEW-1");
    form.hide();
    data_.Close();
  }
}

TEST_F(VA4_ImportTest, AddNewPartRefusesDuplicatesAndClosingRebuildsTheIndex) {
  Connect();
  TPV4_Form form;
  form.SynctoPV();
  form.show();
  TMessageRecorder recorder;
  UserInput::Type(form.NewPartNum, "100-0001");
  UserInput::Type(form.NewPackage, "0603");
  UserInput::Type(form.NewPCBDecal, "R0603");
  UserInput::Type(form.NewDesc, "SOMETHING");
  UserInput::Click(form.WriteBtn);
  UserInput::Type(form.NewPartNum, "");
  UserInput::Click(form.WriteBtn);
  EXPECT_EQ(recorder.Texts(), QStringList({"New Part Number : 100-0001 Already Exists.",
                                           "All New Part Fields Must Contain Data."}));
  EXPECT_FALSE(MRPTableDirty);

  UserInput::Type(form.NewPartNum, "zz-1");
  UserInput::Type(form.NewDesc, "WOMBAT FILTER");
  UserInput::Click(form.WriteBtn);
  EXPECT_TRUE(MRPTableDirty);
  EXPECT_EQ(Row("ZZ-1").Package, "0603");
  EXPECT_FALSE(Found("WOMBAT").contains("ZZ-1"));
  form.close();
  EXPECT_FALSE(MRPTableDirty);
  EXPECT_TRUE(Found("WOMBAT").contains("ZZ-1"));
}

TEST_F(VA4_ImportTest, NavigatorDeleteAsksAndMarksTheTableForTheIndex) {
  Connect();
  TPV4_Form form;
  form.SynctoPV();
  form.show();
  QTableView *grid = form.MRPGrid;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    UserInput::RowPoint(grid, grid->model()->index(0, 0)));
  EXPECT_EQ(form.NewPartNum->text(), "100-0001");
  TMessageRecorder recorder;
  recorder.QueueAnswer(mrCancel);
  UserInput::Click(form.NavDelete);
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 38);
  EXPECT_FALSE(MRPTableDirty);
  EXPECT_EQ(form.CntLabel->text(), "38 of 38");
  recorder.QueueAnswer(mrOk);
  UserInput::Click(form.NavDelete);
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 37);
  EXPECT_EQ(form.CntLabel->text(), "37 of 37"); // the count follows the copy
  EXPECT_FALSE(tw_.MRPTable->Locate("PartNum", {"100-0001"}));
  EXPECT_TRUE(MRPTableDirty);
  UserInput::Click(form.ForceSyncBtn);
  EXPECT_FALSE(MRPTableDirty);
  EXPECT_FALSE(Found("10K THICK FILM").contains("100-0001"));
}

// The part number is the copy's key: a longer one is refused with the limit
// named, and nothing is added.
TEST_F(VA4_ImportTest, NewPartNumberLongerThanTheKeyIsRefused) {
  CreateMRPTable(*tw_.MRPTable);
  const QString pn40(40, u'n');
  EXPECT_EQ(AddMRPPart(*tw_.MRPTable, pn40 + "x", "PK", "DC", "DESC"),
            QStringLiteral("New Part Number Longer than 40 Characters: ") + pn40 + "x");
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 0);
  EXPECT_EQ(AddMRPPart(*tw_.MRPTable, pn40, "PK", "DC", "DESC"), "");
  EXPECT_TRUE(tw_.MRPTable->Locate("PartNum", {pn40.toUpper()}));
}

// Every other field of the new part is refused over its limit too, naming
// it, rather than cut without a word.
TEST_F(VA4_ImportTest, NewPartFieldsLongerThanTheirColumnsAreRefused) {
  CreateMRPTable(*tw_.MRPTable);
  const QString p41(41, u'p'), d41(41, u'd'), t81(81, u't');
  const struct {
    QString Package, Decal, Desc, Told;
  } rows[] = {
      {p41, "DC", "DESC", "New Package Longer than 40 Characters: " + p41},
      {"PK", d41, "DESC", "New PCB Decal Longer than 40 Characters: " + d41},
      {"PK", "DC", t81, "New Description Longer than 80 Characters: " + t81},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(AddMRPPart(*tw_.MRPTable, "PN-1", row.Package, row.Decal, row.Desc), row.Told);
    EXPECT_EQ(tw_.MRPTable->RecordCount(), 0);
  }
  EXPECT_EQ(AddMRPPart(*tw_.MRPTable, "PN-1", p41.left(40), d41.left(40), t81.left(80)), "");
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 1);
}

TEST_F(VA4_ImportTest, BackupWritesQuotedColumnsAndAsksBeforeOverwriting) {
  CreateMRPTable(*tw_.MRPTable);
  ASSERT_EQ(AddMRPPart(*tw_.MRPTable, "a\"1", "PK", "DC", "DESC \"X\""), "");
  TPV4_Form form;
  form.show();
  TMessageRecorder recorder;
  UserInput::Click(form.BackupMRPBtn);
  const QString path = MRPBackupFileName();
  EXPECT_EQ(ReadTextLines(path),
            QStringList({"\"A\"\"1\"  \"PK\"  \"DC\"  \"\"  \"\"  DESC \"X\""}));
  EXPECT_EQ(TestSupport::ReadAll(path).right(2), "\r\n");
  EXPECT_EQ(recorder.Texts().last(), "1 Records Written");

  // Enter, Esc and the close box keep the file there.
  WriteTextFile(path, "kept");
  for (const QuestionGestures::TGesture g : QuestionGestures::AllGestures) {
    SCOPED_TRACE(QuestionGestures::Name(g));
    recorder.Clear();
    recorder.SetAnswerer(QuestionGestures::Answering(g));
    UserInput::Click(form.BackupMRPBtn);
    recorder.SetAnswerer(nullptr);
    ASSERT_EQ(recorder.Texts(), QStringList({"Over Write Existing MRPData.txt ?"}));
    EXPECT_TRUE(QuestionGestures::KeepsWork(recorder.Messages()[0]));
    EXPECT_EQ(ReadTextFile(path), "kept");
  }
}

} // namespace

// The navigator's "−" and Edit from each state of the grid, with real clicks
// and keys: they act on the highlighted row, whatever the New Part fields
// hold; with no row highlighted they say why and act on nothing. The
// question of "−" names the part it deletes.
TEST_F(VA4_ImportTest, NavigatorActsOnTheHighlightedRowOnly) {
  Connect();
  TPV4_Form form;
  form.SynctoPV();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableView *grid = form.MRPGrid;
  const auto clickRow = [grid](int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                      UserInput::RowPoint(grid, grid->model()->index(row, 0)));
  };
  const auto partOfRow = [grid](int row) {
    return grid->model()->index(row, 0).data().toString();
  };
  const QString third = partOfRow(2);
  ASSERT_FALSE(third.isEmpty());
  const struct {
    const char *State;
    std::function<void()> Make;
    bool OnThird; // else on nothing
  } states[] = {
      {"the third row clicked", [&] { clickRow(2); }, true},
      {"the third row clicked, another part number typed",
       [&] {
         clickRow(2);
         UserInput::Type(form.NewPartNum, partOfRow(0));
       },
       true},
      {"the second row clicked, then Down", [&] {
         clickRow(1);
         QTest::keyClick(grid, Qt::Key_Down);
       },
       true},
      {"the third row clicked, then Ctrl+click on it",
       [&] {
         clickRow(2);
         clickRow(2, Qt::ControlModifier);
       },
       false},
      {"the third row clicked, then the copy filled again",
       [&] {
         clickRow(2);
         UserInput::Click(form.Rebuild);
       },
       false},
  };
  // The row of the open cell editor; -1 when none is open.
  const auto editedRow = [grid] {
    for (QLineEdit *edit : grid->viewport()->findChildren<QLineEdit *>())
      if (edit->isVisible())
        return grid->rowAt(edit->geometry().center().y());
    return -1;
  };
  TMessageRecorder recorder;
  for (QToolButton *button : {form.NavDelete, form.NavEdit})
    for (const auto &state : states) {
      SCOPED_TRACE(state.State + std::string(button == form.NavDelete ? ", -" : ", Edit"));
      form.close();
      form.show();
      grid->clearSelection();
      grid->setCurrentIndex(QModelIndex());
      state.Make();
      recorder.Clear();
      if (state.OnThird && button == form.NavDelete)
        recorder.QueueAnswer(mrCancel);
      const int rows = tw_.MRPTable->RecordCount();
      UserInput::Click(button);
      EXPECT_EQ(tw_.MRPTable->RecordCount(), rows);
      if (!state.OnThird) {
        EXPECT_EQ(recorder.Texts(), QStringList{"Select a part in the list first."});
        EXPECT_EQ(editedRow(), -1);
      } else if (button == form.NavDelete) {
        EXPECT_EQ(recorder.Texts(), QStringList{"Delete record " + third + "?"});
      } else {
        EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join('|').toStdString();
        EXPECT_EQ(editedRow(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        UserInput::Click(form.NavCancel);
      }
    }
  // Enter, Esc and the close box keep the record.
  clickRow(2);
  for (const QuestionGestures::TGesture g : QuestionGestures::AllGestures) {
    SCOPED_TRACE(QuestionGestures::Name(g));
    recorder.Clear();
    recorder.SetAnswerer(QuestionGestures::Answering(g));
    UserInput::Click(form.NavDelete);
    recorder.SetAnswerer(nullptr);
    ASSERT_EQ(recorder.Texts(), QStringList{"Delete record " + third + "?"});
    EXPECT_TRUE(QuestionGestures::KeepsWork(recorder.Messages()[0]));
    EXPECT_TRUE(tw_.MRPTable->Locate("PartNum", {third}));
  }
  // OK deletes the highlighted row's part and no other.
  clickRow(2);
  UserInput::Type(form.NewPartNum, partOfRow(0));
  recorder.Clear();
  recorder.QueueAnswer(mrOk);
  UserInput::Click(form.NavDelete);
  EXPECT_EQ(recorder.Texts(), QStringList{"Delete record " + third + "?"});
  EXPECT_FALSE(tw_.MRPTable->Locate("PartNum", {third}));
  EXPECT_TRUE(tw_.MRPTable->Locate("PartNum", {partOfRow(0)}));
  form.close();
}

// A command clicked while a part number is being edited in the grid, typed
// but not stored: the question box takes the focus, which would store it.
// Every command first ends the edit and acts on the record as it then
// stands; a number the copy refuses (another part has it) is asked about,
// No first, and kept in its editor; Cancel drops the edit.
TEST_F(VA4_ImportTest, NavigatorCommandsEndTheOpenCellEditFirst) {
  Connect();
  TPV4_Form form;
  form.SynctoPV();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableView *grid = form.MRPGrid;
  TDataTable &mrp = *tw_.MRPTable;
  const auto partOfRow = [grid](int row) { return grid->model()->index(row, 0).data().toString(); };
  const auto highlighted = [grid]() -> QString {
    const QModelIndexList rows = grid->selectionModel()->selectedRows(0);
    return rows.size() == 1 ? rows[0].data().toString() : QStringLiteral("-");
  };
  const QString first = partOfRow(0);
  const QString third = partOfRow(2);
  const auto editThird = [&](const QString &text) {
    grid->clearSelection();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      UserInput::RowPoint(grid, grid->model()->index(2, 0)));
    UserInput::Click(form.NavEdit);
    UserInput::TypeInCell(grid, text);
    ASSERT_EQ(partOfRow(2), third); // not stored yet
  };
  TMessageRecorder recorder;
  const auto click = [&](QToolButton *button, std::vector<TModalResult> answers) {
    recorder.Clear();
    recorder.SetAnswerer(QuestionGestures::OnShownBox(std::move(answers)));
    UserInput::Click(button);
    recorder.SetAnswerer(nullptr);
  };

  // Cancel drops the typed number.
  editThird("QQ-DROPPED");
  click(form.NavCancel, {});
  EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join('|').toStdString();
  EXPECT_EQ(UserInput::CellEditor(grid), nullptr);
  EXPECT_FALSE(mrp.Locate("PartNum", {"QQ-DROPPED"}));

  // Next and Prior start from the record renamed, where it now stands.
  const auto rowOfPart = [&](const QString &partNum) {
    for (int row = 0; row < grid->model()->rowCount(); ++row)
      if (partOfRow(row) == partNum)
        return row;
    return -1;
  };
  for (const bool next : {true, false}) {
    SCOPED_TRACE(next ? ">" : "<");
    editThird(next ? "000-TYPED" : "ZZZ-TYPED");
    click(next ? form.NavNext : form.NavPrior, {});
    const int renamed = rowOfPart(next ? "000-TYPED" : "ZZZ-TYPED");
    ASSERT_GE(renamed, 0);
    EXPECT_EQ(highlighted(), partOfRow(renamed + (next ? 1 : -1)));
    EXPECT_TRUE(mrp.Locate("PartNum", {next ? "000-TYPED" : "ZZZ-TYPED"}));
    EXPECT_EQ(UserInput::CellEditor(grid), nullptr);
    click(form.NavCancel, {});
    mrp.Locate("PartNum", {next ? "000-TYPED" : "ZZZ-TYPED"});
    mrp.Edit();
    mrp.FieldByName("PartNum").SetAsString(third);
    mrp.Post();
  }

  // A number another part has: asked, No keeps the typed number in its
  // editor and deletes nothing; Yes drops it and the question names the
  // record as stored.
  const int rows = mrp.RecordCount();
  // The refusal is said plainly, in the question itself.
  const QString refused = "The text typed in the cell was not stored: " + first +
                          "\nAnother row already holds PartNum \"" + first + "\".\nDrop it and go on?";
  editThird(first);
  click(form.NavDelete, {mrNo});
  ASSERT_EQ(recorder.Texts(), QStringList{refused});
  EXPECT_EQ(recorder.Messages()[0].DefaultButton, mbNo);
  ASSERT_NE(UserInput::CellEditor(grid), nullptr);
  EXPECT_EQ(UserInput::CellEditor(grid)->text(), first);
  EXPECT_EQ(mrp.RecordCount(), rows);
  click(form.NavDelete, {mrYes, mrCancel});
  EXPECT_EQ(recorder.Texts(), QStringList({refused, "Delete record " + third + "?"}));
  EXPECT_EQ(mrp.RecordCount(), rows);
  EXPECT_EQ(UserInput::CellEditor(grid), nullptr);

  // Delete names the number typed and deletes that record only.
  editThird("ZZ-TYPED");
  click(form.NavDelete, {mrOk});
  EXPECT_EQ(recorder.Texts(), QStringList{"Delete record ZZ-TYPED?"});
  EXPECT_EQ(mrp.RecordCount(), rows - 1);
  EXPECT_FALSE(mrp.Locate("PartNum", {"ZZ-TYPED"}));
  EXPECT_FALSE(mrp.Locate("PartNum", {third}));
  EXPECT_TRUE(mrp.Locate("PartNum", {first}));
  form.close();
}

// A click on another row while a part number is typed (the editor holding
// the focus, as the user left it) lands on the part that showed under the
// pointer, and the four fields below take that part's values.
TEST_F(VA4_ImportTest, AClickDuringAnEditLandsOnThePartUnderThePointer) {
  Connect();
  TPV4_Form form;
  form.SynctoPV();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableView *grid = form.MRPGrid;
  const auto partOfRow = [grid](int row) { return grid->model()->index(row, 0).data().toString(); };
  const QString second = partOfRow(1), third = partOfRow(2);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    UserInput::RowPoint(grid, grid->model()->index(0, 0)));
  UserInput::Click(form.NavEdit);
  ASSERT_NE(UserInput::CellEditor(grid), nullptr);
  QTest::mouseClick(UserInput::CellEditor(grid), Qt::LeftButton); // the user types into it
  UserInput::TypeInCell(grid, "ZZZ-LAST");
  ASSERT_EQ(QApplication::focusWidget(), UserInput::CellEditor(grid));
  TMessageRecorder recorder;
  int package = 0;
  while (grid->model()->headerData(package, Qt::Horizontal).toString() != "Package")
    ++package;
  const QModelIndex packageOfThird = grid->model()->index(2, package);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    grid->visualRect(packageOfThird).center());
  QCoreApplication::processEvents();
  EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join('|').toStdString();
  EXPECT_TRUE(tw_.MRPTable->Locate("PartNum", {"ZZZ-LAST"}));
  const QModelIndexList highlighted = grid->selectionModel()->selectedRows(0);
  ASSERT_EQ(highlighted.size(), 1);
  EXPECT_EQ(highlighted[0].data().toString(), third);
  EXPECT_EQ(form.NewPartNum->text(), third);
  EXPECT_NE(second, third);
  form.close();
}

// A click on another row that ends a refused edit: the question comes
// first; Yes drops the typed number and the click lands on the row under
// the pointer, highlighted, with the four fields below taking that part's
// values (Add New Part starts from them); No keeps the number in its cell,
// and the highlight and the fields stay on the row being edited.
TEST_F(VA4_ImportTest, AClickEndingARefusedEditMakesTheFieldsFollowItsRow) {
  Connect();
  for (const TModalResult answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
    TPV4_Form form;
    form.SynctoPV();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), "Part & Vendors Import");
    QTableView *grid = form.MRPGrid;
    const auto partOfRow = [grid](int row) { return grid->model()->index(row, 0).data().toString(); };
    const auto highlighted = [grid]() -> QString {
      const QModelIndexList rows = grid->selectionModel()->selectedRows(0);
      return rows.size() == 1 ? rows[0].data().toString() : QStringLiteral("-");
    };
    ASSERT_GE(grid->model()->rowCount(), 5);
    const QString second = partOfRow(1), third = partOfRow(2), fifth = partOfRow(4);
    int package = 0;
    while (grid->model()->headerData(package, Qt::Horizontal).toString() != "Package")
      ++package;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      UserInput::RowPoint(grid, grid->model()->index(2, 0)));
    ASSERT_EQ(form.NewPartNum->text(), third);
    UserInput::Click(form.NavEdit);
    QTest::mouseClick(UserInput::CellEditor(grid), Qt::LeftButton); // the user types into it
    UserInput::TypeInCell(grid, second); // another part's number
    TMessageRecorder recorder;
    recorder.SetAnswerer(QuestionGestures::OnShownBox({answer}));
    // The button comes up while the question is open, over the question:
    // the grid sees the press only, as on a real display.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(4, package)).center());
    QCoreApplication::processEvents();
    recorder.SetAnswerer(nullptr);
    ASSERT_EQ(recorder.Texts().size(), 1u);
    EXPECT_TRUE(recorder.Texts()[0].startsWith("The text typed in the cell was not stored: " + second))
        << recorder.Texts()[0].toStdString();
    EXPECT_EQ(partOfRow(2), third);
    if (answer == mrNo) {
      ASSERT_NE(UserInput::CellEditor(grid), nullptr);
      EXPECT_EQ(highlighted(), third);
      EXPECT_EQ(form.NewPartNum->text(), third);
      recorder.QueueAnswer(mrYes); // closing drops the number
    } else {
      EXPECT_EQ(UserInput::CellEditor(grid), nullptr);
      EXPECT_EQ(highlighted(), fifth);
      EXPECT_EQ(form.NewPartNum->text(), fifth);
      EXPECT_EQ(form.NewPackage->text(), grid->model()->index(4, package).data().toString());
    }
    form.close();
  }
}

// Closing the window while a refused number is in its cell asks first; No
// keeps the window open with the number in its editor, Yes drops it.
TEST_F(VA4_ImportTest, ClosingWithARefusedNumberInItsCellAsks) {
  Connect();
  TPV4_Form form;
  form.SynctoPV();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableView *grid = form.MRPGrid;
  const QString first = grid->model()->index(0, 0).data().toString();
  const QString third = grid->model()->index(2, 0).data().toString();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    UserInput::RowPoint(grid, grid->model()->index(2, 0)));
  UserInput::Click(form.NavEdit);
  UserInput::TypeInCell(grid, first);
  TMessageRecorder recorder;
  recorder.QueueAnswer(mrNo);
  QTest::keyClick(UserInput::CellEditor(grid), Qt::Key_Escape, Qt::NoModifier); // Esc in the cell drops the edit only
  ASSERT_EQ(UserInput::CellEditor(grid), nullptr);
  UserInput::Click(form.NavEdit);
  UserInput::TypeInCell(grid, first);
  form.close();
  ASSERT_EQ(recorder.Texts().size(), 1u);
  EXPECT_TRUE(recorder.Texts()[0].startsWith("The text typed in the cell was not stored: " + first));
  EXPECT_TRUE(form.isVisible());
  ASSERT_NE(UserInput::CellEditor(grid), nullptr);
  EXPECT_EQ(UserInput::CellEditor(grid)->text(), first);
  recorder.Clear();
  recorder.QueueAnswer(mrYes);
  form.close();
  EXPECT_EQ(recorder.Texts().size(), 1u);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(tw_.MRPTable->Locate("PartNum", {third}));
}
