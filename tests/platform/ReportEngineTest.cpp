// The banded report engine: bar codes read back from their bars, the page
// count of the two-pass run, new-page requests, growing bands, and texts
// printed whole inside their columns and rectangles.
#include "BarCodeDecode.h"
#include "PdfWords.h"
#include "ReportEngine.h"
#include "TestSupport.h"

#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The digits are encoded at a narrow width of 2, the bars become (x, width) pairs, and an
// independent interleaved 2 of 5 decoder reads them, so the encoder is checked without trusting
// its own layout.
QString DecodeBars(const QString &digits) {
  std::vector<std::pair<double, double>> bars;
  for (const TBarCodeBar &b : BarCodeBars(digits, 2))
    bars.push_back({b.X, b.Width});
  return TestSupport::DecodeInterleaved2of5(bars);
}

// Interleaved 2 of 5 codes digits in pairs, so an odd count gains a leading zero: "100" reads back
// as "0100" and "0" as "00".
TEST(ReportEngineTest, BarCodesReadBackWithTheirDigits) {
  const struct {
    const char *digits;
    const char *read;
  } cases[] = {{"123456789012", "123456789012"}, {"100", "0100"}, {"0", "00"},
               {"907150", "907150"}};
  for (const auto &c : cases)
    EXPECT_EQ(DecodeBars(QString::fromLatin1(c.digits)), QString::fromLatin1(c.read)) << c.digits;
  // Narrow bars are the width asked for, wide bars three times it.
  for (const TBarCodeBar &b : BarCodeBars(QStringLiteral("1234"), 2))
    EXPECT_TRUE(std::abs(b.Width - 2) < 1e-6 || std::abs(b.Width - 6) < 1e-6) << b.Width;
  // Empty input and input with a non-digit both give no bars rather than a partial code.
  EXPECT_TRUE(BarCodeBars(QString(), 2).empty());
  EXPECT_TRUE(BarCodeBars(QStringLiteral("12A4"), 2).empty());
}

// A report over rows 1..n; a new page is asked for before the row named.
struct TRowReport {
  TReport report;
  // rows is the number of data rows and row is the current one. breakAt names the row before which
  // a new page is requested; -1 never matches.
  int rows = 0, row = 0, breakAt = -1;
  std::vector<int> pageTotals;
  explicit TRowReport(int n) : rows(n) {
    // Lengths are in hundredths of an inch: a Letter page with 25 on each margin.
    report.Page = TReportPageSetup{850, 1100, 25, 25, 25, 25};
    report.PageHeader.Height = 60;
    report.PageHeader.AddText({0, 0, 300, 20}, QStringLiteral("Job Name:"), 10, true);
    report.PageHeader.AddVar({300, 0, 200, 20}, QStringLiteral("PageCnt"));
    report.PageHeader.AddText({500, 0, 40, 20}, QStringLiteral("of"));
    report.PageHeader.AddVar({540, 0, 100, 20}, QStringLiteral("PageTotal"));
    // BeforePrint runs before each page header. In the first pass it stores the current page
    // number in Total, so when that pass ends Total holds the last page. The second pass leaves
    // Total alone and prints it as PageTotal.
    report.PageHeader.BeforePrint = [this] {
      report.SetVar(QStringLiteral("PageCnt"), QString::number(report.PageNumber()));
      if (report.FirstPass())
        report.SetVar(QStringLiteral("Total"), QString::number(report.PageNumber()));
      report.SetVar(QStringLiteral("PageTotal"), report.Var(QStringLiteral("Total")));
    };
    // The new-page request is cleared once the header is out, so one request from DataSkip starts
    // exactly one new page.
    report.PageHeader.AfterPrint = [this] { report.Detail.NewPage = false; };
    report.Detail.Height = 20;
    report.Detail.AddVar({0, 0, 300, 18}, QStringLiteral("Row"));
    // Long grows with its text and is empty until a test sets it. An empty text keeps the band at
    // its 20 hundredths.
    auto &wrap = report.Detail.AddVar({300, 0, 200, 18}, QStringLiteral("Long"));
    wrap.Grow = true;
    // DataStart rewinds for every pass. It returns false for zero rows, so nothing is printed
    // then.
    report.DataStart = [this] {
      row = 1;
      return rows > 0;
    };
    // Each fetch sets Row for the band. It returns false once row passes rows, which ends the
    // data.
    report.DataFetch = [this] {
      report.SetVar(QStringLiteral("Row"), QStringLiteral("Row %1").arg(row));
      return row <= rows;
    };
    // DataSkip advances to the next row. On reaching breakAt it asks for the next detail band to
    // begin a new page.
    report.DataSkip = [this] {
      ++row;
      if (row == breakAt)
        report.Detail.NewPage = true;
    };
  }
};

TEST(ReportEngineTest, PagesAreCountedBeforeTheyAreDrawn) {
  TRowReport r(120); // 20 hundredths a row: 50 rows on a page
  r.report.KeepBandLog = true;
  // Count lays the report out without drawing and returns its page count.
  EXPECT_EQ(r.report.Count(), 3);
  r.breakAt = 10;
  // Page 1 holds rows 1 to 9. Rows 10 to 120 are 111 rows, and at 50 a page they fill three more
  // pages: 4.
  EXPECT_EQ(r.report.Count(), 4) << "the request starts page 2 at row 10";
  // A wrapped text makes its band taller: fewer rows per page.
  r.breakAt = -1;
  // Forty copies of "word " make 200 characters of blank-separated words, which wrap over several
  // lines in the 2-inch column.
  r.report.SetVar(QStringLiteral("Long"), QString(40, u'x').replace(u'x', QStringLiteral("word ")));
  EXPECT_GT(r.report.Count(), 3);
  // Growing bands change the page count but not the number of rows: still 120 detail bands.
  EXPECT_EQ(r.report.DetailBands(), 120);
}

TEST(ReportEngineTest, PdfShowsPageOfTotalOnEveryPage) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "pdftotext not installed";
  TestSupport::TempHome home;
  const QString pdf = home.File(QStringLiteral("rows.pdf"));
  TRowReport r(120);
  {
    QPdfWriter writer(pdf);
    // Every page, the first included, must show "n of 3", which only works if the total came from
    // an earlier counting pass.
    EXPECT_EQ(r.report.Run(&writer, true), 3);
  }
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  // pdftotext separates pages with form feeds.
  const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
  ASSERT_EQ(pages.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pages[i].contains(QStringLiteral("Job Name:")));
    EXPECT_TRUE(pages[i].contains(QRegularExpression(QStringLiteral("%1\\s+of\\s+3").arg(i + 1))))
        << pages[i].left(200).toStdString();
  }
  EXPECT_TRUE(pages[2].contains(QStringLiteral("Row 120")));
}

} // namespace

namespace {

TEST(ReportEngineTest, PageLayoutIsThePaperAsItIsRead) {
  TestSupport::TempHome home;
  // The first setup is 11 x 0.7 in, wider than tall; the second is portrait Letter. Both must come
  // out with width and height as given, not swapped.
  for (const TReportPageSetup &page : {TReportPageSetup{1100, 70}, TReportPageSetup{850, 1100}}) {
    QPdfWriter writer(home.File(QStringLiteral("page.pdf")));
    SetReportPageLayout(&writer, page);
    const QRectF full = writer.pageLayout().fullRect(QPageLayout::Inch);
    EXPECT_NEAR(full.width(), page.Width / 100.0, 0.01);
    EXPECT_NEAR(full.height(), page.Height / 100.0, 0.01);
    // The paint rectangle must be as tall as the paper, so the writer subtracts no margin of its
    // own.
    const QRect paint = writer.pageLayout().paintRectPixels(writer.resolution());
    EXPECT_NEAR(paint.height() / double(writer.resolution()), page.Height / 100.0, 0.01);
  }
}

} // namespace

namespace {

// Points on the PDF page of a length in hundredths of an inch.
QRectF Points(const QRectF &r) {
  // 0.72 turns hundredths of an inch into points, at 72 points an inch.
  return QRectF(r.x() * 0.72, r.y() * 0.72, r.width() * 0.72, r.height() * 0.72);
}

// Texts that cannot break at a blank, in growing columns, in a rectangle of
// its own (which cannot grow) and turned; then a row taller than a page.
TEST(ReportEngineTest, EveryTextIsPrintedWholeInsideItsColumnAndPage) {
  if (!PdfToTextPresent())
    GTEST_SKIP() << "pdftotext not installed";
  // This word has no blank, and it is wider than the 1-inch column it goes into, so it must be
  // broken inside a word.
  const QString footprint = QStringLiteral("SW_Tactile_SPST_NO_Straight_CK_PTS636Sx25SMTRLFS");
  const QString number = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
  // This text goes into a rectangle that cannot grow; the test still expects all its letters back.
  const QString fixed = QStringLiteral("FIXED ") + QString(60, u'W');
  const QString turned = QStringLiteral("TURNEDTEXTLONGERTHANITSBOX");
  QStringList designators;
  // 600 designators joined by blanks make column B run on for more than a page.
  for (int i = 1; i <= 600; ++i)
    designators << QStringLiteral("C%1,").arg(i);
  struct TRow {
    QString A, B, C, D;
  };
  const std::vector<TRow> rows = {{footprint, number, fixed, turned},
                                  {QStringLiteral("short"), designators.join(u' '), {}, {}},
                                  {QStringLiteral("after"), QStringLiteral("last"), {}, {}}};
  TReport report;
  // The left and right margins are 25 and the top and bottom 40. The column boxes below use these:
  // x from 25, y from 40, height 1100 - 80 = 1020.
  report.Page = TReportPageSetup{850, 1100, 25, 25, 40, 40};
  // rectD is 16 wide and 60 tall, so its turned text runs up the page.
  const QRectF colA(0, 1, 100, 15), colB(110, 1, 150, 15), rectC(270, 1, 200, 15),
      rectD(480, 1, 16, 60);
  report.Detail.Height = 70;
  for (const auto &[var, rect] : {std::pair{"A", colA}, std::pair{"B", colB}})
    report.Detail.AddVar(rect, QLatin1String(var), 8).Grow = true;
  report.Detail.AddVar(rectC, QStringLiteral("C"), 10);
  report.Detail.AddVar(rectD, QStringLiteral("D"), 9).Turned = true;
  // The lambdas capture row by reference, and DataStart resets it for each run.
  size_t row = 0;
  report.DataStart = [&] {
    row = 0;
    return true;
  };
  report.DataFetch = [&] {
    if (row >= rows.size())
      return false;
    report.SetVar(QStringLiteral("A"), rows[row].A);
    report.SetVar(QStringLiteral("B"), rows[row].B);
    report.SetVar(QStringLiteral("C"), rows[row].C);
    report.SetVar(QStringLiteral("D"), rows[row].D);
    return true;
  };
  report.DataSkip = [&] { ++row; };
  TestSupport::TempHome home;
  const QString pdf = home.File(QStringLiteral("whole.pdf"));
  int pages = 0;
  {
    QPdfWriter writer(pdf);
    pages = report.Run(&writer, false);
  }
  EXPECT_GE(pages, 2) << "the row of 600 designators goes on over the next page";
  // Three rows give three detail bands, even though the second spans pages.
  EXPECT_EQ(report.DetailBands(), 3);
  const std::vector<TPdfPage> read = ReadPdfWords(pdf);
  // ReadPdfWords gives one entry per page, so its size must equal the page count Run returned.
  ASSERT_EQ(int(read.size()), pages);

  // Every word inside one column or rectangle, above the bottom margin.
  const auto column = [](const QRectF &c) { return Points(QRectF(25 + c.x(), 40, c.width(), 1020)); };
  const auto onFirst = [](const QRectF &r) { return Points(r.translated(25, 40)); };
  QString columnA, columnB;
  for (int i = 0; i < pages; ++i) {
    SCOPED_TRACE(i);
    // No word may fall outside every box, so nothing is printed across a column edge or into the
    // bottom margin.
    EXPECT_EQ(WordsOutside(read[size_t(i)], {column(colA), column(colB), onFirst(rectC),
                                             onFirst(rectD)}),
              QStringList());
    columnA += TextIn(read[size_t(i)], column(colA));
    columnB += TextIn(read[size_t(i)], column(colB));
  }
  const TPdfPage &first = read.front();
  // TextIn joins words without separators, so the expected texts join the pieces with no blanks,
  // across page breaks included.
  EXPECT_EQ(columnA, footprint + QStringLiteral("shortafter"));
  EXPECT_EQ(columnB, number + designators.join(QString()) + QStringLiteral("last"))
      << columnB.left(300).toStdString();
  // The blank is removed from the expected text because words come back joined without separators.
  EXPECT_EQ(TextIn(first, onFirst(rectC)), QString(fixed).remove(u' '));
  EXPECT_EQ(TextIn(first, onFirst(rectD)), turned);
}

} // namespace
