// The report table and what is printed from it: the filter of a section,
// the purchasing order, the bills as PDF read back as text, the kitting
// labels' bands and bar codes, and the board-count overflow.
#include "BarCodeDecode.h"
#include "FullDisk.h"
#include "RunAsUser.h"
#include "BuildInfo.h"
#include "LineItemFixture.h"
#include "PdfWords.h"
#include "Reports.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Fixture for report tests on a line-item job. SetUp builds the report table that FillReportTable
// and the Fill...Sections helpers write into. It clears the global JobFileName so that no PDF name
// comes from an earlier test. It sets the global KitLableYOffset to 0.5, the offset below which
// the kitting-label test measures its label boxes.
class ReportsTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    CreateReportTable(*data_.ReportTable);
    JobFileName.clear();
    KitLableYOffset = 0.5;
  }
  void TearDown() override {
    JobFileName.clear();
    LineItemJobTest::TearDown();
  }

  // Writes any BOM field of one designator through Edit and Post. The value goes in through
  // SetValue, so a bool and a string both fit.
  void SetPart(const QString &ref, const char *field, const QVariant &value) {
    ASSERT_TRUE(LocateRefStr(ref));
    TDataTable &t = *data_.BOMTable;
    t.Edit();
    t.FieldByName(QString::fromLatin1(field)).SetValue(value);
    t.Post();
  }

  // A job of every kind of part.
  void AddMixedJob() {
    // The package library holds R0603 and C0805 only, so machine SMT rows of any other package get
    // the "*" mark. R2 is on the bottom side, R3 is not stuffed, R5 is out of the BOM, C1 and J1
    // are hand placed, J1 is through-hole, and R4 is unassigned with the value 4K7. PN-2's sort
    // code "junk" is one the report rejects.
    OpenPackLibrary({QStringLiteral("R0603"), QStringLiteral("C0805")});
    AddPart({.Ref = "R1", .PartNum = "PN-1"});
    AddPart({.Ref = "R2", .PartNum = "PN-1", .Side = "B"});
    AddPart({.Ref = "R3", .PartNum = "PN-1", .Stuffed = false});
    AddPart({.Ref = "R5", .PartNum = "PN-1"});
    SetPart("R5", "InBOM", false);
    AddPart({.Ref = "C1", .PartNum = "PN-2", .Value = "1uF", .Package = "C0805", .Placed = "H",
             .Desc = "CAP 1uF"});
    AddPart({.Ref = "J1", .PartNum = "PN-3", .Package = "HDR2", .Placed = "H", .Desc = "HEADER"});
    SetPart("J1", "SMT_Part", false);
    AddPart({.Ref = "R4", .PartNum = "UNASSIGNED", .Value = "4K7"});
    AddPart({.Ref = "U1", .PartNum = "PN-4", .Package = "QFN99", .Desc = "MCU"});
    AddMrp("PN-1", "R0603", "R0603", "RES|10K|A6");
    AddMrp("PN-2", "C0805", "C0805", "junk");
    AddMrp("PN-4", "QFN99", "QFN99", "IC|MCU|B2");
    BuildLineItemModel(1);
  }

  // A Purchasing BOM of forty parts, each a line item of its own: more than
  // one page.
  std::unique_ptr<TReport> FortyPartPurchasingBom() {
    // Forty distinct part numbers give forty line items, enough for the bill to run past one page.
    for (int i = 1; i <= 40; ++i)
      AddPart({.Ref = QStringLiteral("R%1").arg(i), .PartNum = QStringLiteral("PN-%1").arg(i)});
    BuildLineItemModel(1);
    FillPurchasingSections();
    // The report is made with an empty context.
    return MakeTableReport(TReportKind::PurchasingBOM, {});
  }

  // One row of the report table, filled field by field in ReportRows.
  struct TRow {
    int Find = 0, Count = 0;
    QString RefDes, Type, PartNumber, BarCode, SortCode, Mark, Desc;
    bool PartOK = false;
  };
  // Reads the rows in the order the table is walked under its current index, so tests of order see
  // that order.
  std::vector<TRow> ReportRows() {
    std::vector<TRow> rows;
    TDataTable &t = *data_.ReportTable;
    for (t.First(); !t.Eof(); t.Next()) {
      auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
      rows.push_back({f("Find").AsInteger(), f("Count").AsInteger(), f("Ref_Des").AsString(),
                      f("Type").AsString(), f("Part_Number").AsString(), f("BarCode").AsString(),
                      f("SortCode").AsString(), f("MarkChar").AsString(),
                      f("Description").AsString(), f("PartOK").AsBoolean()});
    }
    return rows;
  }
  // The rows as "type:part number=designators"; sorted when the order is
  // not the point.
  static QString Summary(const std::vector<TRow> &rows, bool sorted = false) {
    QStringList parts;
    for (const TRow &r : rows)
      parts << r.Type.left(1) + u':' + r.PartNumber + u'=' + r.RefDes;
    if (sorted)
      parts.sort();
    return parts.join(QStringLiteral("; "));
  }

  // Returns the first row with that part number. When none matches, ADD_FAILURE marks the test
  // failed and an empty row comes back, so the caller's checks fail as well and the test carries
  // on.
  static TRow ByPart(const std::vector<TRow> &rows, const char *partNumber) {
    for (const TRow &r : rows)
      if (r.PartNumber == QLatin1String(partNumber))
        return r;
    ADD_FAILURE() << "no row of " << partNumber;
    return {};
  }

  // Runs pdftotext with -layout, writing to standard output. Pages come back separated by form
  // feeds, which the page tests split on. Without pdftotext the output is empty, so callers check
  // for the tool first.
  static QString PdfText(const QString &pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
};

TEST_F(ReportsTest, SectionFilterTakesTheRightParts) {
  AddMixedJob();
  struct TCase {
    const char *name;
    TReportFilter filter;
    const char *rows;
  } cases[] = {
      {"all assigned",
       {.Top = true, .Bot = true, .Mach = true, .Hand = true, .SMT = true, .THT = true,
        .AssignedPN = true},
       "M:PN-1=R1, R2; M:PN-2=C1; M:PN-3=J1; M:PN-4=U1"},
      {"top machine SMT", {.Top = true, .Mach = true, .SMT = true},
       "T:4K7=R4; T:PN-1=R1; T:PN-4=U1"},
      {"bottom machine SMT", {.Bot = true, .Mach = true, .SMT = true}, "B:PN-1=R2"},
      {"hand parts of both sides",
       {.Top = true, .Bot = true, .Hand = true, .SMT = true, .THT = true},
       "M:PN-2=C1; M:PN-3=J1"},
      {"top hand THT", {.Top = true, .Hand = true, .THT = true}, "T:PN-3=J1"},
      {"not stuffed", {.NotStuffed = true}, "S:PN-1=R3"},
      {"unassigned",
       {.Top = true, .Bot = true, .Mach = true, .Hand = true, .SMT = true, .THT = true,
        .UnAssignedPN = true},
       "S:4K7=R4"},
      {"nothing", {}, ""},
  };
  // A counter of 0 starts a fresh table, so each case sees only its own rows.
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t counter = 0;
    FillReportTable(counter, c.filter, QStringLiteral("Title"));
    const std::vector<TRow> rows = ReportRows();
    // The summary is sorted, so only which rows appear matters. For "all assigned", R1 and R2
    // merge into one PN-1 line, while R3 (not stuffed), R5 (out of the BOM) and R4 (unassigned)
    // stay out. R4 still shows as "4K7" under the Top, Mach and SMT flags.
    EXPECT_EQ(Summary(rows, true), QString::fromLatin1(c.rows));
    // The counter ends one past the last find number, so 3 rows leave it at 4. Find numbers run 1
    // to n, and every Type ends in two blanks and the section title in quotes.
    EXPECT_EQ(counter, int32_t(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].Find, int(i) + 1);
      EXPECT_TRUE(rows[i].Type.endsWith(QStringLiteral("  \"Title\"")));
    }
  }

  // The fields of the rows of one section.
  int32_t counter = 0;
  // A counter of 0 again starts this section's table over.
  FillReportTable(counter, {.Top = true, .Mach = true, .SMT = true}, QStringLiteral("Top"));
  const std::vector<TRow> rows = ReportRows();
  ASSERT_EQ(rows.size(), 3u);
  // The bar code is made from the part number, the first designator R1 and the description.
  EXPECT_EQ(ByPart(rows, "PN-1").BarCode, MakeBarCode(QStringLiteral("PN-1"), QStringLiteral("R1"),
                                         QStringLiteral("RES 10K")));
  EXPECT_TRUE(ByPart(rows, "PN-1").PartOK);
  EXPECT_EQ(ByPart(rows, "PN-1").SortCode, QStringLiteral("RES|10K|A6"));
  EXPECT_EQ(ByPart(rows, "PN-1").Mark, QStringLiteral("1")); // package in the library
  // UNASSIGNED: the value and package make the key text; no parts-database row.
  EXPECT_EQ(ByPart(rows, "4K7").BarCode, MakeBarCode(QStringLiteral("4K7 R0603"), QStringLiteral("R4"),
                                         QStringLiteral("RES 10K")));
  // With no parts-database row, PartOK is false and the value stands as the sort code.
  EXPECT_FALSE(ByPart(rows, "4K7").PartOK);
  EXPECT_EQ(ByPart(rows, "4K7").SortCode, QStringLiteral("4K7"));
  EXPECT_EQ(ByPart(rows, "PN-4").Mark, QStringLiteral("*")); // machine SMT, package not in the library
  EXPECT_EQ(ByPart(rows, "PN-4").Type, QStringLiteral("T  \"Top\""));
  // ReportTypeTitle gives back the quoted title from the Type text.
  EXPECT_EQ(ReportTypeTitle(ByPart(rows, "PN-4").Type), QStringLiteral("Top"));
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].Find, int(i) + 1);

  // A rejected sort code reads "Noce"; a second section keeps counting.
  FillReportTable(counter, {.Top = true, .Hand = true, .SMT = true}, QStringLiteral("Hand"));
  const std::vector<TRow> more = ReportRows();
  // A non-zero counter appends, so the three Top rows stay and C1 adds a fourth with find number
  // 4.
  ASSERT_EQ(more.size(), 4u);
  EXPECT_EQ(ByPart(more, "PN-2").SortCode, QStringLiteral("Noce"));
  EXPECT_EQ(ByPart(more, "PN-2").Find, 4);
}

TEST_F(ReportsTest, RowsCarryEveryJobTextWhole) {
  // Each text as long as its job field holds.
  const QString longPn = QStringLiteral("ABCDEFGHIJ-KLMNOPQRST-UVWXYZ-0123456789");
  const QString twinA = QStringLiteral("ABCDEFGHIJ-KLMNOPQRST-UV-A");
  const QString twinB = QStringLiteral("ABCDEFGHIJ-KLMNOPQRST-UV-B");
  const QString longValue = QString(80, u'V');
  // 131 D's end in "!", so a cut anywhere shows as a missing last character.
  const QString longDesc = QString(131, u'D') + u'!';
  AddPart({.Ref = "R1", .PartNum = longPn, .Desc = longDesc});
  AddPart({.Ref = "R2", .PartNum = twinA});
  AddPart({.Ref = "R3", .PartNum = twinB});
  AddPart({.Ref = "R4", .PartNum = "UNASSIGNED", .Value = longValue});
  AddMrp(longPn, "R0603", "R0603", "RES|10K|A6");
  BuildLineItemModel(1);
  FillPurchasingSections();
  const std::vector<TRow> rows = ReportRows();
  ASSERT_EQ(rows.size(), 4u);
  // twinA and twinB share their first 25 characters, so any cut at or before that length would
  // make them equal.
  const QString whole[] = {longPn, twinA, twinB, longValue};
  for (const QString &pn : whole)
    EXPECT_EQ(ByPart(rows, pn.toLatin1().constData()).PartNumber, pn);
  EXPECT_EQ(ByPart(rows, longPn.toLatin1().constData()).Desc, longDesc);
  EXPECT_TRUE(ByPart(rows, longPn.toLatin1().constData()).PartOK); // found by its whole number
  // twinB has no parts-database row, so its sort code is the part number itself.
  EXPECT_EQ(ByPart(rows, twinB.toLatin1().constData()).SortCode, twinB);
  EXPECT_EQ(ByPart(rows, longValue.toLatin1().constData()).SortCode, longValue);
  TDataTable &t = *data_.ReportTable;
  for (t.First(); !t.Eof(); t.Next()) {
    // For the unassigned part, the value is both the part number shown and the Value field.
    if (t.FieldByName(QStringLiteral("Part_Number")).AsString() == longValue) {
      EXPECT_EQ(t.FieldByName(QStringLiteral("Value")).AsString(), longValue);
    }
  }
}

TEST_F(ReportsTest, PurchasingBillIsOrderedByPartNumberAndRenumbered) {
  AddPart({.Ref = "R1", .PartNum = "PN-Z"});
  AddPart({.Ref = "R2", .PartNum = "PN-A"});
  AddPart({.Ref = "R3", .PartNum = "UNASSIGNED", .Value = "1K"});
  AddPart({.Ref = "R4", .PartNum = "pn-m"});
  BuildLineItemModel(1);
  FillPurchasingSections();
  // The table is left on FindIndx, so the rows read back in find-number order.
  EXPECT_EQ(data_.ReportTable->IndexName(), QStringLiteral("FindIndx"));
  const std::vector<TRow> rows = ReportRows();
  // Assigned part numbers sort case-insensitively (PN-A, pn-m, PN-Z), and the unassigned section
  // with type S follows them.
  EXPECT_EQ(Summary(rows), QStringLiteral("M:PN-A=R2; M:pn-m=R4; M:PN-Z=R1; S:1K=R3"));
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].Find, int(i) + 1);
}

// Save PDF on a full disk: the old PDF stays byte for byte, nothing is left
// beside it, and the user reads the system's reason.
TEST_F(ReportsTest, APdfOnAFullDiskKeepsTheOldFileAndSaysWhy) {
  // The test is skipped where TFullDisk cannot be set up.
  const QString folder = home_.File(QStringLiteral("disk"));
  QDir().mkpath(folder);
  TestSupport::TFullDisk disk(folder, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  const std::unique_ptr<TReport> report = FortyPartPurchasingBom();
  const QString pdf = folder + QStringLiteral("/bill.pdf");
  // The old file is written before the disk is filled, so it exists whole.
  TestSupport::WriteAll(pdf, "old pdf");
  ASSERT_TRUE(disk.Fill());
  messages_.Clear();
  // WriteReportPdf returns false and reports the path followed by the system's text for ENOSPC.
  EXPECT_FALSE(WriteReportPdf(*report, true, pdf, QStringLiteral("Purchasing BOM Report")));
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("Cannot write ") + pdf +
                                           QStringLiteral(": ") +
                                           QString::fromLocal8Bit(std::strerror(ENOSPC))});
  EXPECT_EQ(TestSupport::ReadAll(pdf), "old pdf");
  // Only the filler and the old PDF remain, so no temporary or partial file is left beside it.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList({".filler", "bill.pdf"}));
}

// Save PDF over another user's PDF the user may only read: refused for what
// it is, a permission (not a file "open in another program"), and their
// file stays as it was.
TEST_F(ReportsTest, AnotherUsersReadOnlyPdfIsRefusedForWhatItIs) {
  // chown and switching user need root, so the test is skipped for any other user.
  if (::geteuid() != 0)
    GTEST_SKIP() << "another user's file needs root (setuid in a child process)";
  // Mode 0755 on the home folder lets user 1000 reach the file.
  ASSERT_EQ(::chmod(QFile::encodeName(home_.Path()).constData(), 0755), 0);
  const std::unique_ptr<TReport> report = FortyPartPurchasingBom();
  const QString pdf = home_.File(QStringLiteral("bill.pdf"));
  TestSupport::WriteAll(pdf, "their pdf");
  // Owned by 1001 with mode 0644, the file can be read but not written by user 1000.
  ASSERT_EQ(::chown(QFile::encodeName(pdf).constData(), 1001, 1001), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(pdf).constData(), 0644), 0);
  const QString expected = QStringLiteral("Cannot write ") + pdf + QStringLiteral(": ") +
                           QString::fromLocal8Bit(std::strerror(EACCES));
  // The child runs as uid 1000, gid 1000. It returns 0 only when the write failed with exactly the
  // EACCES message. It returns 1 if the file was written and 2 for a wrong message, which it
  // prints to stderr.
  EXPECT_EQ(TestSupport::RunAsUser(1000, 1000, {1000}, [&] {
              ::alarm(120); // a child that hangs ends
              messages_.Clear();
              const bool written =
                  WriteReportPdf(*report, true, pdf, QStringLiteral("Purchasing BOM Report"));
              if (messages_.Texts() != QStringList{expected}) {
                std::fprintf(stderr, "%s\n", qPrintable(messages_.Texts().join('|')));
                return 2;
              }
              return written ? 1 : 0;
            }),
            0);
  EXPECT_EQ(TestSupport::ReadAll(pdf), "their pdf");
}

// The preview's Print on a printer that prints to a PDF file ("Print to
// File (PDF)" in the print dialog): on a full disk the old file stays byte
// for byte, the user reads why and the preview stays open; with room the
// file is written whole and the preview closes.
TEST_F(ReportsTest, ThePreviewsPrintToAPdfFileIsWholeOrNotAtAll) {
  const QString folder = home_.File(QStringLiteral("disk"));
  QDir().mkpath(folder);
  TestSupport::TFullDisk disk(folder, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  const std::unique_ptr<TReport> report = FortyPartPurchasingBom();
  TReportPreview preview(*report, TReportKind::PurchasingBOM);
  const QString pdf = folder + QStringLiteral("/bill.pdf");
  TestSupport::WriteAll(pdf, "old pdf");
  // With the hook cleared, ShowReportPreview opens the real preview dialog that the timer below
  // answers. The previous hook goes back at the end.
  const TReportPreviewHook previous = SetReportPreviewHook(nullptr);
  // The full-disk pass runs first, and disk.Free after each pass leaves room for the second.
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full disk" : "room");
    if (full) {
      ASSERT_TRUE(disk.Fill());
    }
    messages_.Clear();
    int prints = 0;
    const QDeadlineTimer guard(120000); // only against a hang: the preview is closed then
    QTimer modals;
    modals.setInterval(5);
    // Every 5 ms the timer answers whichever modal dialog is active. The print dialog gets PDF
    // output to the named file, and the preview gets its Print action triggered once.
    QObject::connect(&modals, &QTimer::timeout, [&] {
      QWidget *w = QApplication::activeModalWidget();
      if (auto *ask = qobject_cast<QPrintDialog *>(w)) {
        // The user picks "Print to File (PDF)" and names the file.
        ask->printer()->setOutputFormat(QPrinter::PdfFormat);
        ask->printer()->setOutputFileName(pdf);
        ask->done(QDialog::Accepted);
      } else if (auto *view = qobject_cast<QPrintPreviewDialog *>(w)) {
        if (prints == 0) {
          // The test prints++ == 0 lets only the first action named Print fire. The queued call
          // runs it after this slot returns, from the preview's own event loop.
          for (QAction *a : view->findChildren<QAction *>())
            if (a->text() == QPrintPreviewDialog::tr("Print") && prints++ == 0)
              QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
        } else if (!messages_.Texts().isEmpty() || guard.hasExpired()) {
          // Later ticks close the preview once a message has arrived, or once the two-minute guard
          // has run out.
          view->done(QDialog::Rejected); // the user closes it after the message
        }
      }
    });
    modals.start();
    ShowReportPreview(preview);
    modals.stop();
    disk.Free();
    // Each pass, full disk or not, must print exactly once.
    EXPECT_EQ(prints, 1);
    if (full) {
      EXPECT_EQ(messages_.Texts(),
                QStringList{QStringLiteral("Cannot write file \"%1\". %2")
                                .arg(pdf, QString::fromLocal8Bit(std::strerror(ENOSPC)))});
      EXPECT_EQ(TestSupport::ReadAll(pdf), "old pdf");
    } else {
      EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join(u'|').toStdString();
      EXPECT_TRUE(TestSupport::ReadAll(pdf).startsWith("%PDF"));
      EXPECT_TRUE(TestSupport::ReadAll(pdf).trimmed().endsWith("%%EOF"));
    }
    // In both passes only bill.pdf is left, with no filler or partial file beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"bill.pdf"});
  }
  SetReportPreviewHook(previous);
}

TEST_F(ReportsTest, BillPdfHasHeadersPageTotalsAndANewPageForANewSection) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "pdftotext not installed";
  for (int i = 1; i <= 90; ++i)
    AddPart({.Ref = QStringLiteral("R%1").arg(i), .PartNum = QStringLiteral("PN-%1").arg(i, 3, 10, QLatin1Char('0'))});
  AddPart({.Ref = "R200", .PartNum = "UNASSIGNED", .Value = "4K7"});
  BuildLineItemModel(1);
  FillPurchasingSections();
  TReportContext context;
  // With 3 boards, each count on the bill is three times the parts per board.
  context.Boards = 3;
  context.UserJobName = QStringLiteral("Widget");
  context.JobFileName = QStringLiteral("board.QZV");
  const std::unique_ptr<TReport> report = MakeTableReport(TReportKind::PurchasingBOM, context);
  const QString pdf = home_.File(QStringLiteral("bill.pdf"));
  ASSERT_TRUE(WriteReportPdf(*report, true, pdf, QStringLiteral("Purchasing BOM Report")));
  // pdftotext separates pages with form feeds, and empty pieces are dropped.
  const QStringList pages = PdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 3);
  const int total = int(pages.size());
  for (int i = 0; i < total; ++i) {
    SCOPED_TRACE(i);
    for (const char *head : {"Job Name:", "Build Count:", "Build Sides:", "Date:", "Time:",
                             "Find-TC", "Ref_Des", "Part_Number", "Sort Code", "Description"})
      EXPECT_TRUE(pages[i].contains(QLatin1String(head))) << head;
    // Each page must read "Page: i of total", with any blanks between the words.
    EXPECT_TRUE(pages[i].contains(
        QRegularExpression(QStringLiteral("Page:\\s+%1\\s+of\\s+%2").arg(i + 1).arg(total))));
    // The header gives the user's job name, then the job file name.
    EXPECT_TRUE(pages[i].contains(QRegularExpression(QStringLiteral("Job Name:\\s+Widget\\s+board\\.QZV"))));
  }
  // The unassigned section starts its own page, with its title in the header.
  const QString &last = pages.back();
  EXPECT_TRUE(last.contains(QStringLiteral("UnAssigned Part Numbers")));
  EXPECT_TRUE(last.contains(QStringLiteral("4K7")));
  EXPECT_FALSE(last.contains(QStringLiteral("PN-0")));
  // The page before the last holds no 4K7, so the unassigned section really starts on a new page.
  EXPECT_FALSE(pages[total - 2].contains(QStringLiteral("4K7")));
  // Counts are per build: 1 part x 3 boards; rows without a sort code say
  // None; no package library: every machine SMT row is marked.
  EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("\\b1\\*\\s+3\\s+R1\\s+PN-001\\s+None"))))
      << pages[0].left(1500).toStdString();
}

TEST_F(ReportsTest, SortCodeColumnIsSetOnEveryRowAndColoursFollowTheType) {
  OpenPackLibrary({QStringLiteral("R0603")});
  AddPart({.Ref = "R1", .PartNum = "PN-1"});
  AddPart({.Ref = "U1", .PartNum = "PN-2", .Package = "QFN99"}); // a "*" row
  AddPart({.Ref = "R9", .PartNum = "PN-3", .Side = "B", .Placed = "H"});
  AddMrp("PN-1", "R0603", "R0603", "RES|10K|A6");
  AddMrp("PN-2", "QFN99", "QFN99", "IC|MCU|B2");
  // PN-1 gets tray cell C3. The FindTrayLabel hook returns the cell of a part number from
  // TrayLabelList, or an empty string.
  TrayLabelList.push_back({QStringLiteral("C3"), QStringLiteral("PN-1")});
  MainTreeHooks.FindTrayLabel = [](const QString &pn) {
    for (const TTrayLabelRec &r : TrayLabelList)
      if (r.PartNum == pn)
        return r.CellCode;
    return QString();
  };
  BuildLineItemModel(2);
  FillAssemblySections();
  TReportContext context;
  const std::unique_ptr<TReport> report = MakeTableReport(TReportKind::AssemblyBOM, context);
  // KeepBandLog makes Count keep the variables of each detail band for the checks below.
  report->KeepBandLog = true;
  report->Count();
  std::vector<std::tuple<QString, QString, QString>> seen;
  for (const auto &vars : report->BandLog)
    seen.push_back({vars.value(QStringLiteral("ExprVarFind")),
                    vars.value(QStringLiteral("SctSortCodeLbl")),
                    vars.value(QStringLiteral("Part_Number"))});
  ASSERT_EQ(seen.size(), 3u);
  // Hand bottom first, then the machine section.
  EXPECT_EQ(seen[0], std::make_tuple(QStringLiteral("1"), QStringLiteral("None"), QStringLiteral("PN-3")));
  // The cell C3 follows the find number, and the sort code "RES|10K|A6" prints as "A6 RES 10K",
  // its last field first.
  EXPECT_EQ(seen[1], std::make_tuple(QStringLiteral("2 C3"), QStringLiteral("A6 RES 10K"), QStringLiteral("PN-1")));
  // U1's QFN99 is not in the library, so its find number carries "*".
  EXPECT_EQ(seen[2], std::make_tuple(QStringLiteral("3*"), QStringLiteral("B2 IC MCU"), QStringLiteral("PN-2")));
  EXPECT_EQ(report->PageCount(), 2) << "a new title starts a new page";
}

TEST_F(ReportsTest, ThreeKittingRowsPrintAsTwoBandsWithReadableBarCodes) {
  for (const char *ref : {"R1", "R2", "R3"})
    AddPart({.Ref = ref, .PartNum = QStringLiteral("PN-") + QLatin1String(ref)});
  AddMrp("PN-R2", "R0603", "R0603", "RES|10K|D4");
  BuildLineItemModel(1);
  ASSERT_TRUE(FillLabelSections(TBuildChoices()));
  TReportContext context;
  context.Boards = 2;
  context.Stamp = QStringLiteral("stamp");
  const std::unique_ptr<TReport> report = MakeTableReport(TReportKind::KittingLabels, context);
  report->KeepBandLog = true;
  report->Count();
  // Labels go two to a band: R1 and R2 share the first band, and R3 is alone on the second.
  ASSERT_EQ(report->DetailBands(), 2);
  const auto &first = report->BandLog[0], &second = report->BandLog[1];
  EXPECT_EQ(first.value(QStringLiteral("ExprVarPNum1")), QStringLiteral("PN-R1"));
  EXPECT_EQ(first.value(QStringLiteral("ExprVarPNum2")), QStringLiteral("PN-R2"));
  // D4, the last field of PN-R2's sort code, becomes its edge code.
  EXPECT_EQ(first.value(QStringLiteral("SctEdgeCode2")), QStringLiteral("D4"));
  // The count is 2 for one part on each of 2 boards.
  EXPECT_EQ(first.value(QStringLiteral("ExprVarPCnt1")), QStringLiteral("2"));
  EXPECT_EQ(second.value(QStringLiteral("ExprVarPNum1")), QStringLiteral("PN-R3"));
  EXPECT_TRUE(second.value(QStringLiteral("ExprVarPNum2")).isEmpty());
  EXPECT_TRUE(second.value(QStringLiteral("ExprVarBarStr2")).isEmpty());
  EXPECT_EQ(first.value(QStringLiteral("SctvarFileDate1")), QStringLiteral("stamp"));
  const QString digits = first.value(QStringLiteral("ExprVarBarStr1"));
  // The bar string has 12 digits. BarCodeBars lays out its bars, and the interleaved 2 of 5
  // decoder must read the same digits back.
  ASSERT_EQ(digits.size(), 12);
  std::vector<std::pair<double, double>> bars;
  for (const TBarCodeBar &b : BarCodeBars(digits, 2))
    bars.push_back({b.X, b.Width});
  EXPECT_EQ(TestSupport::DecodeInterleaved2of5(bars), digits);

  // The last odd row prints alone: beside it no empty frame says "Qty".
  if (PdfToTextPresent()) {
    const QString pdf = home_.File(QStringLiteral("three.pdf"));
    ASSERT_TRUE(WriteReportPdf(*report, false, pdf, ReportPdfTitle(TReportKind::KittingLabels)));
    EXPECT_EQ(PdfText(pdf).count(QStringLiteral("Qty")), 3);
  }

  // No kind of part chosen: no rows.
  TBuildChoices none;
  none.Machine = none.HandSmt = none.HandTht = false;
  // With every kind of part switched off, FillLabelSections fills nothing and returns false.
  EXPECT_FALSE(FillLabelSections(none));
}

TEST_F(ReportsTest, BoardCountTimesCountBeyond32BitsIsRefused) {
  AddPart({.Ref = "R1", .PartNum = "PN-1"});
  AddPart({.Ref = "R2", .PartNum = "PN-1"});
  BuildLineItemModel(1);
  FillPurchasingSections();
  EXPECT_TRUE(BoardProductsFit(1000));
  EXPECT_TRUE(messages_.Texts().isEmpty());
  // PN-1 has two parts, so 2,000,000,000 boards need 4,000,000,000. That is past 2,147,483,647,
  // the largest signed 32-bit value, while 1000 boards need only 2000.
  EXPECT_FALSE(BoardProductsFit(2000000000));
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(messages_.Texts()[0].contains(QStringLiteral("2000000000")));
  EXPECT_TRUE(messages_.Texts()[0].contains(QStringLiteral("PN-1")));
}

// Part numbers and descriptions with no blank to break at, as other tools
// make them, printed to the PDF a user saves: every word whole, inside its
// column of a bill and inside its kitting label, and inside the page.
TEST_F(ReportsTest, LongWordsArePrintedWholeInsideTheirColumnsAndLabels) {
  if (!PdfToTextPresent())
    GTEST_SKIP() << "pdftotext not installed";
  const QString footprint = QStringLiteral("SW_Tactile_SPST_NO_Straight_CK_PTS636Sx25SMTRLFS");
  const QString longPn = QStringLiteral("PARTNUMBER_WITHOUT_ANY_BLANK_0123456789X");
  QStringList designators;
  // Forty switches with one part number form a single line item, whose designators are joined by
  // commas.
  for (int i = 1; i <= 40; ++i) {
    designators << QStringLiteral("SW%1").arg(i);
    AddPart({.Ref = designators.back(), .PartNum = longPn, .Desc = footprint});
  }
  const QString refs = designators.join(u',');
  AddPart({.Ref = "R1", .PartNum = "PN-1"});
  AddMrp(longPn, "R0603", "R0603", "TACTILESWITCHSPSTNO|PTS636SK25SMTRLFS|A6");
  TReportContext context;
  // With a million boards, the right label's quantity is 40 parts times 1,000,000, which is
  // 40000000.
  context.Boards = 1000000;
  context.UserJobName = QStringLiteral("A_JOB_NAME_THAT_IS_FAR_TOO_LONG_FOR_ITS_PLACE_IN_THE_HEADER_") +
                        QString(40, u'J');
  context.JobFileName = QStringLiteral("board.QZV");
  context.Stamp = QStringLiteral("stamp");
  for (const TReportKind kind : {TReportKind::PurchasingBOM, TReportKind::AssemblyBOM}) {
    SCOPED_TRACE(int(kind));
    BuildLineItemModel(1);
    if (kind == TReportKind::PurchasingBOM)
      FillPurchasingSections();
    else
      FillAssemblySections();
    const std::unique_ptr<TReport> report = MakeTableReport(kind, context);
    const QString pdf = home_.File(QStringLiteral("bill.pdf"));
    ASSERT_TRUE(WriteReportPdf(*report, true, pdf, ReportPdfTitle(kind)));
    const std::vector<TPdfPage> pages = ReadPdfWords(pdf);
    // Everything, long words included, must fit on one page.
    ASSERT_EQ(pages.size(), 1u);
    // The header band within the margins, each column of the rows below it.
    const std::vector<QRectF> areas = PurchasingBillAreas();
    // No word may fall outside the header band or a column. As the checks below use them, area 0
    // is the header and areas 3 to 6 are the designators, part number, sort code and description.
    EXPECT_EQ(WordsOutside(pages[0], areas), QStringList());
    EXPECT_TRUE(TextIn(pages[0], areas[3]).contains(refs));
    EXPECT_TRUE(TextIn(pages[0], areas[4]).contains(longPn));
    // The sort code is read back with its last field first and no blanks between its pieces.
    EXPECT_TRUE(TextIn(pages[0], areas[5]).contains(QStringLiteral("A6TACTILESWITCHSPSTNOPTS636SK25SMTRLFS")));
    EXPECT_TRUE(TextIn(pages[0], areas[6]).contains(footprint));
    EXPECT_TRUE(TextIn(pages[0], areas[0]).contains(QString(context.UserJobName).remove(u' ')));
  }

  BuildLineItemModel(1);
  ASSERT_TRUE(FillLabelSections(TBuildChoices()));
  const std::unique_ptr<TReport> labels = MakeTableReport(TReportKind::KittingLabels, context);
  const QString pdf = home_.File(QStringLiteral("labels.pdf"));
  ASSERT_TRUE(WriteReportPdf(*labels, false, pdf, ReportPdfTitle(TReportKind::KittingLabels)));
  const std::vector<TPdfPage> pages = ReadPdfWords(pdf);
  ASSERT_EQ(pages.size(), 1u);
  // Two labels side by side on the first band, below the offset of 0.5 inch.
  const QRectF left = PdfPoints(25, 50, 400, 205), right = PdfPoints(25 + 405, 50, 400, 205);
  EXPECT_EQ(WordsOutside(pages[0], {left, right}), QStringList());
  // In designator order: R1 on the left.
  EXPECT_TRUE(TextIn(pages[0], left).contains(QStringLiteral("PN-1")));
  // Each text of the right label whole in its own place.
  const struct {
    QString text;
    double x, y, w, h;
  } places[] = {{QString::number(40000000), 5, 38, 70, 26},
                {longPn, 85, 18, 220, 24},
                {QStringLiteral("A6"), 310, 18, 85, 24},
                {footprint, 85, 46, 310, 28},
                {refs, 5, 76, 390, 42}};
  // Each place is given relative to the right label's corner. The text read inside it must be
  // exactly the expected one, and no word may spill over its edge.
  for (const auto &place : places) {
    const QRectF area = PdfPoints(25 + 405 + place.x, 50 + place.y, place.w, place.h);
    EXPECT_EQ(TextIn(pages[0], area), place.text);
    EXPECT_EQ(WordsSpilling(pages[0], area), QStringList());
  }
}

TEST_F(ReportsTest, PdfNamesFollowTheJobFile) {
  EXPECT_TRUE(ReportPdfName(TReportKind::PurchasingBOM).isEmpty());
  JobFileName = home_.File(QStringLiteral("board.v2.QZV"));
  // A job file name alone is not enough: with no file on disk, no PDF name is given.
  EXPECT_TRUE(ReportPdfName(TReportKind::PurchasingBOM).isEmpty()) << "not written yet";
  TestSupport::WriteAll(JobFileName, "job");
  // The suffix replaces only the last extension. board.v2.QZV gives board.v2_PurBOM.pdf, with
  // _AB.pdf for the assembly bill and _KitLab.pdf for the labels.
  EXPECT_EQ(ReportPdfName(TReportKind::PurchasingBOM), home_.File(QStringLiteral("board.v2_PurBOM.pdf")));
  EXPECT_EQ(ReportPdfName(TReportKind::AssemblyBOM), home_.File(QStringLiteral("board.v2_AB.pdf")));
  EXPECT_EQ(ReportPdfName(TReportKind::KittingLabels), home_.File(QStringLiteral("board.v2_KitLab.pdf")));
}

} // namespace
