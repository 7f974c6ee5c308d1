/*
 * Checks WritePdfFormButtons, which takes PDF bytes and one button list per page and writes a new
 * PDF file with push-button form fields whose alternative names are the given tool tips. Input
 * PDFs are drawn on the fly by QPdfWriter at 1000 units per inch, so button coordinates use the
 * same units. Each result is read back with ReadPdfJson to compare field type, flags, page, name
 * and rectangle. The fixture skips every test when the qpdf tool is missing. Later tests cover
 * refused input, a full disk that must leave an earlier file unchanged, and, with poppler tools,
 * that the buttons change neither the rendered page nor its text.
 */
#include "PdfFormButtons.h"

#include "FullDisk.h"
#include "PdfJson.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// A PDF of pageCount Letter pages (portrait) at 1000 units per inch.
QByteArray PlainPdf(int pageCount) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The scope destroys painter and then writer before buffer.data() is read. Ending the painter
    // finishes the PDF, so reading the buffer inside the scope would give an incomplete file.
    QPdfWriter writer(&buffer);
    // At resolution 1000 one painter unit is a thousandth of an inch, so 1000 units make 72 pt.
    writer.setResolution(1000);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    // newPage is called before every page except the first, which gives exactly pageCount pages.
    for (int i = 0; i < pageCount; ++i) {
      if (i > 0)
        writer.newPage();
      // Each page gets a square, so it has content for the render test's buttons to overlap.
      painter.drawRect(1000, 1000, 2000, 2000);
    }
  }
  return buffer.data();
}

class PdfFormButtonsTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!QpdfToolPresent())
      GTEST_SKIP() << "the qpdf tool is not installed (scripts/setup installs it)";
    ASSERT_TRUE(dir_.isValid());
  }
  // Every call writes the same out.pdf and overwrites the last one. EXPECT rather than ASSERT lets
  // the json still be returned, so the caller's own checks report as well.
  TPdfJson Written(const QByteArray &pdf, const std::vector<TPdfPageButtons> &pages) {
    const QString file = dir_.filePath(QStringLiteral("out.pdf"));
    WritePdfFormButtons(pdf, pages, file);
    TPdfJson json = ReadPdfJson(file);
    EXPECT_TRUE(json.Ok) << json.Error.toStdString();
    return json;
  }
  QTemporaryDir dir_;
};

} // namespace

TEST_F(PdfFormButtonsTest, ButtonsArePushButtonFieldsWithTheirToolTipsOnTheirPages) {
  // Tool tips from the job may hold anything: PDF delimiters, backslashes,
  // line ends, text outside Latin-1.
  const QString tips[] = {
      QStringLiteral("R1  10K\r\nRES 10K 0603"),
      QStringLiteral("C2  (P/N) ) ( \\ \"q\"\r\n>> /Evil [ ] endobj %"),
      QStringLiteral("U3  µΩ\r\n中文 Überlast"),
  };
  // There are two pages: the first gets two buttons and the second gets one. Each entry is two
  // corners and a tip.
  std::vector<TPdfPageButtons> pages(2);
  pages[0].push_back({1000, 2000, 3000, 2500, tips[0]});
  pages[0].push_back({4000, 4000, 4100, 4100, tips[1]});
  pages[1].push_back({500, 500, 600, 600, tips[2]});

  const TPdfJson pdf = Written(PlainPdf(2), pages);
  ASSERT_EQ(pdf.PageSizes.size(), 2u);
  ASSERT_EQ(pdf.Fields.size(), 3u);
  // Page numbers in the read-back fields start at 1.
  const int expectedPage[] = {1, 1, 2};
  QStringList names;
  for (size_t i = 0; i < pdf.Fields.size(); ++i) {
    const TPdfJsonField &f = pdf.Fields[i];
    SCOPED_TRACE(f.FullName.toStdString());
    EXPECT_EQ(f.FieldType, QStringLiteral("/Btn"));
    // Field flag 65536 is bit 17, the PDF push-button bit.
    EXPECT_TRUE(f.FieldFlags & 65536) << "push button";
    EXPECT_EQ(f.AnnotationFlags & (2 | 32), 0) << "neither Hidden nor NoView";
    EXPECT_EQ(f.Page, expectedPage[i]);
    // Each tip must come back unchanged, including the PDF delimiters, backslashes, CR LF and
    // non-Latin-1 text.
    EXPECT_EQ(f.AlternativeName, tips[i]);
    names << f.FullName;
  }
  // Names are Btn plus a running number counted over all pages in order, not per page.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Btn1"), QStringLiteral("Btn2"),
                                QStringLiteral("Btn3")}));
}

TEST_F(PdfFormButtonsTest, RectangleIsInPointsFromThePageBottom) {
  // Canvas (1000, 2000)-(3000, 2500) on an 11-inch page: x 72 .. 216 pt,
  // y from the bottom 792 - 180 = 612 .. 792 - 144 = 648 pt. Corners given
  // in any order come out the same.
  std::vector<TPdfPageButtons> pages(1);
  // The corners are given the wrong way round; the written rectangle must still be normalised.
  pages[0].push_back({3000, 2500, 1000, 2000, QStringLiteral("R1")});
  const TPdfJson pdf = Written(PlainPdf(1), pages);
  ASSERT_EQ(pdf.Fields.size(), 1u);
  // PdfJsonRect gives the field's /Rect as lower-left x, lower-left y, upper-right x, upper-right
  // y.
  const QJsonArray rect = PdfJsonRect(pdf, pdf.Fields[0].Object);
  ASSERT_EQ(rect.size(), 4);
  const double expected[] = {72, 612, 216, 648};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(rect.at(i).toDouble(), expected[i], 0.01) << i;
  // A Letter page is 8.5 x 11 in, which is 612 x 792 pt.
  EXPECT_NEAR(pdf.PageSizes[0].width(), 612, 0.5);
  EXPECT_NEAR(pdf.PageSizes[0].height(), 792, 0.5);
}

TEST_F(PdfFormButtonsTest, PagesWithoutButtonsAreKeptAsTheyAre) {
  // An empty list is accepted even though the PDF has two pages; pages with no entry are copied as
  // they are.
  const TPdfJson pdf = Written(PlainPdf(2), {});
  EXPECT_EQ(pdf.PageSizes.size(), 2u);
  EXPECT_TRUE(pdf.Fields.empty());
}

// Both a button list that names a page the PDF lacks and bytes that are not a PDF throw
// EPdfFormError, and neither leaves an output file. A path into missing folders throws too.
TEST_F(PdfFormButtonsTest, BadInputIsRefusedAndLeavesNoFile) {
  const QString file = dir_.filePath(QStringLiteral("bad.pdf"));
  std::vector<TPdfPageButtons> threePages(3);
  threePages[2].push_back({0, 0, 10, 10, QStringLiteral("X")});
  EXPECT_THROW(WritePdfFormButtons(PlainPdf(2), threePages, file), EPdfFormError);
  EXPECT_THROW(WritePdfFormButtons(QByteArray("not a PDF at all"), {}, file), EPdfFormError);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_THROW(WritePdfFormButtons(PlainPdf(1), {},
                                   dir_.filePath(QStringLiteral("no/such/folder/x.pdf"))),
               EPdfFormError);
}

TEST_F(PdfFormButtonsTest, AFullDiskKeepsTheOldFileByteForByteAndSaysWhy) {
  // qpdf writes into the checked file as it goes: a write that fails half
  // way leaves the old file as it was and names the disk's reason.
  const QString folder = dir_.filePath(QStringLiteral("disk"));
  QDir().mkpath(folder);
  TestSupport::TFullDisk disk(folder, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  const QString file = folder + QStringLiteral("/board_SMT.pdf");
  std::vector<TPdfPageButtons> pages(1);
  pages[0].push_back({100, 100, 400, 300, QStringLiteral("R1  10K")});
  // The first write fits, and its bytes become the reference that must survive the failing write.
  WritePdfFormButtons(PlainPdf(1), pages, file);
  const QByteArray old = TestSupport::ReadAll(file);
  ASSERT_TRUE(old.startsWith("%PDF"));
  // Larger than the room left: the disk fills while qpdf writes.
  const QByteArray large = PlainPdf(3000);
  // The disk is filled only after the first file exists, so the next write runs short of room
  // while the old file is in place.
  ASSERT_TRUE(disk.Fill(64 * 1024));
  try {
    // One empty button list per page keeps the page counts equal, so only the disk can make this
    // write fail.
    WritePdfFormButtons(large, std::vector<TPdfPageButtons>(3000), file);
    ADD_FAILURE() << "a full disk was taken for a written file";
  } catch (const EPdfFormError &e) {
    // The message must name the target path and the system's text for ENOSPC, decoded from the
    // local encoding.
    EXPECT_TRUE(QString::fromStdString(e.what()).contains(file) &&
                QString::fromStdString(e.what())
                    .contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << e.what();
  }
  disk.Free();
  // After the disk is freed, the file is byte-for-byte the old one. Listing hidden files too shows
  // that no temporary file was left beside it.
  EXPECT_EQ(TestSupport::ReadAll(file), old);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("board_SMT.pdf")});
}

namespace {

// The output of a poppler tool run on the file; "" when it is not installed.
QByteArray Poppler(const QString &tool, QStringList arguments) {
  // The output is also empty when the tool exits without printing, so callers check for emptiness.
  if (QStandardPaths::findExecutable(tool).isEmpty())
    return {};
  QProcess p;
  p.start(tool, arguments);
  p.waitForFinished(60000);
  return p.readAllStandardOutput();
}

} // namespace

// pdftoppm with no output root writes the image to stdout, so the two renderings at 60 dpi can be
// compared byte for byte.
TEST_F(PdfFormButtonsTest, ButtonsDrawNothingOnScreenOrPaperAndKeepTheirToolTips) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "poppler-utils not installed";
  const QByteArray plain = PlainPdf(1);
  std::vector<TPdfPageButtons> pages(1);
  // Over the drawn square and beside it, small and large.
  pages[0].push_back({900, 900, 3100, 3100, QStringLiteral("R1  PN-1\r\nRES")});
  pages[0].push_back({5000, 5000, 5100, 5100, QStringLiteral("C2  PN-2\r\nCAP")});
  const QString without = dir_.filePath(QStringLiteral("plain.pdf"));
  const QString with = dir_.filePath(QStringLiteral("buttons.pdf"));
  // The plain PDF is saved to a file so that both renderings go through the same tool the same
  // way.
  QFile file(without);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(plain);
  file.close();
  WritePdfFormButtons(plain, pages, with);

  const auto render = [](const QString &pdf) {
    return Poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), pdf});
  };
  const QByteArray page = render(without);
  ASSERT_FALSE(page.isEmpty());
  EXPECT_TRUE(render(with) == page) << "the page with its buttons renders as the page alone";
  // The field names must not appear in the page text, so the buttons add no visible text.
  EXPECT_FALSE(Poppler(QStringLiteral("pdftotext"), {with, QStringLiteral("-")}).contains("Btn"));

  const TPdfJson pdf = ReadPdfJson(with);
  ASSERT_EQ(pdf.Fields.size(), 2u);
  for (const TPdfJsonField &f : pdf.Fields) {
    // Annotation flag 4 is the PDF Print flag; it must be clear so the buttons are not printed.
    EXPECT_EQ(f.AnnotationFlags & 4, 0) << "not printed";
    EXPECT_TRUE(f.AlternativeName.startsWith(u'R') || f.AlternativeName.startsWith(u'C'));
  }
}
