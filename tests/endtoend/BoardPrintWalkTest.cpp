// A new user puts a saved job (written by bench_boardview --save-job: Gerber
// layers and placed parts on both sides) on paper, on the installed layout:
// Report > Smart .PDF writes the drawing with a button over every part that
// tells its designator, part number and description; Report > Board Image
// prints it to a PDF file. Both show the layers under the parts, the
// header and the legend, and the assembly view runs on afterwards.

#include "../common/PdfJson.h"
#include "../common/PrintDialogs.h"

#include "../../bench/BenchJob.h"

#include "BoardView.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "PrintOptions.h"
#include "SmartPdf.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "BenchJobStart.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

int CountNear(const QImage &image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += std::abs(qRed(p) - qRed(color)) <= 6 && std::abs(qGreen(p) - qGreen(color)) <= 6 &&
           std::abs(qBlue(p) - qBlue(color)) <= 6;
    }
  return n;
}

// What a reader of the file sees on a page: header and legend, and when
// looked at (rendering takes a while), the board, the copper (grey) and the
// parts over it.
void ExpectDrawingOnPage(QPdfDocument &doc, int page, const QString &jobName, bool look) {
  SCOPED_TRACE(page);
  const QString text = doc.getAllText(page).text();
  EXPECT_TRUE(text.contains(jobName)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("File By:"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Flags:"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("H=Hand SMT"))) << text.toStdString();
  if (!look)
    return;
  const QSizeF points = doc.pagePointSize(page);
  const QImage image = doc.render(page, points.toSize()).convertToFormat(QImage::Format_RGB32);
  const int all = image.width() * image.height();
  EXPECT_GT(CountNear(image, qRgb(255, 255, 255)), all / 20) << "the paper";
  EXPECT_GT(CountNear(image, qRgb(0, 128, 0)), all / 20) << "the green board";
  EXPECT_GT(CountNear(image, qRgb(192, 192, 192)), 200) << "copper and silk (colour printer)";
  EXPECT_GT(CountNear(image, qRgb(255, 0, 0)) + CountNear(image, qRgb(0, 0, 255)), 200)
      << "the parts' pins over the layers";
}

// The user goes from the main window's Report menu back to the view: the
// main window is active first, then the view.
void ActivateView() {
  MainForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
  BoardForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(BoardForm));
  ASSERT_TRUE(BoardForm->isActiveWindow());
}

void ClickView(const QPoint &pixel) {
  QTest::mouseClick(BoardForm->BoardImage, Qt::LeftButton, Qt::NoModifier, pixel);
  QCoreApplication::processEvents();
}

// Report > Board Image printed to a PDF file, the print dialog and the
// print options confirmed.
void PrintBoardImageTo(const QString &file) {
  QPrinter *printer = TW_Data->PrinterDialog()->printer();
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(file);
  EXPECT_EQ(TestSupport::RunConfirmingPrint([] {
              MenuItem("PringPartPages1")->trigger();
              QCoreApplication::processEvents();
            }),
            2);
  EXPECT_GT(QFileInfo(file).size(), 0);
}

TEST(BoardPrintWalk, SmartPdfTellsEachPartAndBoardImagePrintsBothSides) {
  if (!QFileInfo(BenchProgram).isExecutable())
    GTEST_SKIP() << "bench_boardview is not built: " << BenchProgram.toStdString();
  if (!QpdfToolPresent())
    GTEST_SKIP() << "the qpdf tool is not installed (scripts/setup installs it)";
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  ResetSettingTargets();

  const QString job = HomeDir + QStringLiteral("BOMs/Board.qzv");
  {
    QProcess save;
    save.start(BenchProgram,
               {QStringLiteral("--save-job"), job, QStringLiteral("--parts"), QStringLiteral("300"),
                QStringLiteral("--shapes"), QStringLiteral("3000")});
    ASSERT_TRUE(save.waitForFinished(120000));
    ASSERT_EQ(save.exitCode(), 0) << save.readAllStandardError().toStdString();
  }

  TMessageRecorder messages;
  QStringList answers{job};
  std::vector<TJobFileDialog> asked;
  const TJobFileDialogHook previousDialog =
      SetJobFileDialogHook([&](const TJobFileDialog &d) {
        asked.push_back(d);
        return answers.isEmpty() ? QString() : answers.takeFirst();
      });
  std::unique_ptr<TStartUpWindows> windows;
  ASSERT_NO_FATAL_FAILURE(StartWithBenchPackages(windows));

  MenuItem("ShowBoard")->trigger(); // Board > Assembly View
  MenuItem("OpenBOM")->trigger();   // File > Open QZV
  QCoreApplication::processEvents();
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 300);
  ASSERT_TRUE(BoardForm->isVisible());
  const QImage screen = BoardForm->BoardImage->Picture.copy();
  SystemOptions.ColorPrinter = true; // System Options > "Color Printer"

  // Report > Smart .PDF, saved under the name offered beside the job.
  const QString pdfFile = HomeDir + QStringLiteral("BOMs/Board_SMT.pdf");
  answers << pdfFile;
  ASSERT_TRUE(MenuItem("eDocPrint"));
  MenuItem("eDocPrint")->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].FileName, QStringLiteral("Board_SMT.pdf"));
  ASSERT_TRUE(QFileInfo(pdfFile).isFile());
  EXPECT_TRUE(BoardForm->isVisible());
  EXPECT_TRUE(BoardForm->RefreshTimer->isActive());

  // The file in a PDF viewer: two pages, top first, each with its drawing.
  QPdfDocument doc;
  ASSERT_EQ(doc.load(pdfFile), QPdfDocument::Error::None);
  ASSERT_EQ(doc.pageCount(), 2);
  for (int page = 0; page < 2; ++page)
    ExpectDrawingOnPage(doc, page, QStringLiteral("Board.qzv"), page == 0);

  // In a poppler viewer and on paper the buttons draw nothing: each page
  // renders as it does without its form fields, and no caption is text.
  if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
    const auto render = [&pdfFile](bool fields, int page) {
      QProcess p;
      QStringList args{QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
                       QString::number(page), QStringLiteral("-l"), QString::number(page)};
      if (!fields)
        args << QStringLiteral("-hide-annotations");
      p.start(QStringLiteral("pdftoppm"), args << pdfFile);
      p.waitForFinished(120000);
      return p.readAllStandardOutput();
    };
    for (int page = 1; page <= 2; ++page) {
      const QByteArray without = render(false, page);
      ASSERT_FALSE(without.isEmpty());
      EXPECT_TRUE(render(true, page) == without) << "page " << page;
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdfFile, QStringLiteral("-")});
    text.waitForFinished(120000);
    EXPECT_FALSE(text.readAllStandardOutput().contains("Btn"));
  }

  // Pointing at a part shows its designator, part number and description:
  // one button per part, on its side's page, over the board.
  QHash<QString, std::pair<QString, int>> expected; // tip -> side page
  TDataTable &bom = *TW_Data->BOMTable;
  for (bom.First(); !bom.Eof(); bom.Next()) {
    const auto f = [&bom](const char *name) { return bom.FieldByName(QLatin1String(name)); };
    const QString tip = f("RefStr").AsString() + QStringLiteral("  ") + f("PartNum").AsString() +
                        QStringLiteral("\r\n") + f("Desc").AsString();
    expected.insert(tip, {tip, f("Side").AsString() == QLatin1String("T") ? 1 : 2});
  }
  const TPdfJson pdf = ReadPdfJson(pdfFile);
  ASSERT_TRUE(pdf.Ok) << pdf.Error.toStdString();
  ASSERT_EQ(pdf.Fields.size(), size_t(expected.size()));
  QSet<QString> seen;
  for (const TPdfJsonField &f : pdf.Fields) {
    ASSERT_TRUE(expected.contains(f.AlternativeName)) << f.AlternativeName.toStdString();
    EXPECT_EQ(f.Page, expected.value(f.AlternativeName).second) << f.AlternativeName.toStdString();
    seen.insert(f.AlternativeName);
    const QJsonArray rect = PdfJsonRect(pdf, f.Object);
    ASSERT_EQ(rect.size(), 4);
    const QSizeF page = pdf.PageSizes[size_t(f.Page - 1)];
    EXPECT_GT(rect.at(0).toDouble(), 0);
    EXPECT_LT(rect.at(2).toDouble(), page.width());
    EXPECT_GT(rect.at(1).toDouble(), 0);
    EXPECT_LT(rect.at(3).toDouble(), page.height());
  }
  EXPECT_EQ(seen.size(), expected.size());

  // Report > Board Image, printed to a file: the print dialog confirmed, the
  // print options left as they are.
  const QString imageFile = HomeDir + QStringLiteral("BOMs/Board_image.pdf");
  PrintBoardImageTo(imageFile);
  QPdfDocument image;
  ASSERT_EQ(image.load(imageFile), QPdfDocument::Error::None);
  ASSERT_EQ(image.pageCount(), 2);
  for (int page = 0; page < 2; ++page) {
    const QSizeF size = image.pagePointSize(page);
    EXPECT_GT(size.width(), size.height()) << "the board is wider than high";
    ExpectDrawingOnPage(image, page, QStringLiteral("Board.qzv"), page == 1);
  }

  // The view shows what it showed.
  EXPECT_TRUE(BoardForm->isVisible());
  EXPECT_EQ(BoardForm->BoardImage->Picture.copy(), screen);
  EXPECT_TRUE(messages.Texts().filter(QStringLiteral("rror")).isEmpty())
      << messages.Texts().join("; ").toStdString();
  EXPECT_FALSE(messages.Texts().contains(NoSmartPdfSideMessage));
  windows.reset();
  SetJobFileDialogHook(previousDialog);
}

// A user prints in the middle of drawing mask holes, and writes a Smart PDF
// while setting orientation marks at a zoom of their own: afterwards the
// view is as it was, its mode named in the bottom-left label, and the next
// click finishes the hole or sets the mark, as the label says.
TEST(BoardPrintWalk, APrintOrSmartPdfLeavesTheModeTheLabelAndTheZoom) {
  if (!QFileInfo(BenchProgram).isExecutable())
    GTEST_SKIP() << "bench_boardview is not built: " << BenchProgram.toStdString();
  TestSupport::TempHome home;
  QString job;
  ASSERT_NO_FATAL_FAILURE(InstallWithBenchJob(home, 40, 200, job));
  TMessageRecorder messages;
  QStringList answers{job};
  const TJobFileDialogHook previousDialog = SetJobFileDialogHook(
      [&](const TJobFileDialog &) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
  std::unique_ptr<TStartUpWindows> windows;
  ASSERT_NO_FATAL_FAILURE(StartWithBenchPackages(windows));
  MenuItem("ShowBoard")->trigger(); // Board > Assembly View
  MenuItem("OpenBOM")->trigger();   // File > Open QZV
  QCoreApplication::processEvents();
  ASSERT_TRUE(BoardViewValid);
  MainForm->MainTree->clearSelection();
  ASSERT_NO_FATAL_FAILURE(ActivateView());
  const auto label = [] {
    return BoardForm->SequenceList->isVisible() ? BoardForm->SequenceList->text() : QString();
  };

  // Mask holes, a first corner clicked; Report > Board Image.
  QTest::keyClick(BoardForm->windowHandle(), Qt::Key_W, Qt::ControlModifier);
  ClickView(QPoint(40, 40));
  ASSERT_TRUE(MaskCornerPending);
  const size_t holes = TopMaskHoles.size();
  PrintBoardImageTo(HomeDir + QStringLiteral("BOMs/Board_image.pdf"));
  ASSERT_NO_FATAL_FAILURE(ActivateView());
  EXPECT_TRUE(MaskHoleMode);
  EXPECT_TRUE(MaskCornerPending);
  EXPECT_EQ(label(), QStringLiteral("Mask Hole Mode"));
  ClickView(QPoint(80, 70)); // the second corner
  EXPECT_EQ(TopMaskHoles.size(), holes + 1);
  EXPECT_FALSE(MaskCornerPending);
  QTest::keyClick(BoardForm->windowHandle(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(label(), QString());

  // Orientation marks at twice the fit; Report > Smart .PDF.
  QTest::keyClick(BoardForm->windowHandle(), Qt::Key_O, Qt::ControlModifier);
  QTest::mouseMove(BoardForm->BoardImage, QPoint(100, 100));
  QTest::keyClick(BoardForm->windowHandle(), Qt::Key_PageUp);
  const double zoom = ViewZoom, offsetX = ViewOffsetX, offsetY = ViewOffsetY;
  ASSERT_EQ(zoom, 2.0);
  const size_t marks = OriMarks.size();
  const QString pdf = HomeDir + QStringLiteral("BOMs/Board_SMT.pdf");
  answers << pdf;
  MenuItem("eDocPrint")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(QFileInfo(pdf).isFile());
  ASSERT_NO_FATAL_FAILURE(ActivateView());
  EXPECT_TRUE(OriMarkMode);
  EXPECT_EQ(label(), QStringLiteral("Orientation Mark Mode"));
  EXPECT_EQ(ViewZoom, zoom);
  EXPECT_EQ(ViewOffsetX, offsetX);
  EXPECT_EQ(ViewOffsetY, offsetY);
  ClickView(QPoint(120, 90));
  EXPECT_EQ(OriMarks.size(), marks + 1);
  EXPECT_TRUE(messages.Texts().filter(QStringLiteral("rror")).isEmpty())
      << messages.Texts().join("; ").toStdString();
  windows.reset();
  SetJobFileDialogHook(previousDialog);
}

} // namespace
