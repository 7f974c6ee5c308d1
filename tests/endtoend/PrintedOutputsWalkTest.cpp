// A new user on the installed layout, on a machine without a system
// printer, makes the PDF printer the default with Report > Set Default
// Printer, starts the program again, and prints the shop-floor outputs of a
// job whose part number and footprint name have no blank to break at: the
// purchasing bill, the kitting labels and the tray labels, read back from
// the PDF files as a PDF reader finds their words.
#include "BuildInfo.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "PdfWords.h"
#include "Reports.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "TrayLabels.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString LongNumber = QStringLiteral("PTS636SK25SMTRLFSTACTILESWITCH0123456789");
const QString Footprint = QStringLiteral("PTS636SK25SMTRLFSTACTILESWITCHSPSTNOSTRAIGHTCKBUTTON");

} // namespace

TEST(PrintedOutputsWalk, LongWordsPrintWholeAndTrayLabelsGoToThePdfPrinter) {
  if (!PdfToTextPresent())
    GTEST_SKIP() << "pdftotext not installed";
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  ResetSettingTargets();

  TMessageRecorder messages;
  WalkSupport::TAnsweredDialogs dialogs;
  QStringList &answers = dialogs.Answers;
  const QStringList &saved = dialogs.SavedPdfs;

  // Modal windows answered as the user would; in the tray-label window the
  // user presses Print with the mouse, then closes it.
  int printDialogs = 0, trayPrints = 0;
  QTimer modals;
  modals.setInterval(5);
  QObject::connect(&modals, &QTimer::timeout, [&] {
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
      return;
    if (w == BuildInfoForm) {
      BuildInfoForm->accept();
    } else if (w == TrayLabelForm) {
      ++trayPrints;
      QTest::mouseClick(TrayLabelForm->PrintBtn, Qt::LeftButton);
      TrayLabelForm->accept();
    } else if (auto *print = qobject_cast<QPrintDialog *>(w)) {
      ++printDialogs;
      print->accept();
    }
  });
  modals.start();

  // Report > Set Default Printer: the print dialog's PDF printer is kept
  // in the settings and found again at the next start.
  auto windows = WalkSupport::Start();
  TW_Data->PrinterDialog()->printer()->setOutputFormat(QPrinter::PdfFormat);
  ASSERT_TRUE(WalkSupport::Trigger("SelectPrinter"));
  EXPECT_EQ(printDialogs, 1);
  EXPECT_EQ(DefaultPrinter, PdfPrinterName);
  windows.reset();
  ResetSettingTargets();
  DefaultPrinter.clear(); // read again from the settings file
  windows = WalkSupport::Start();
  EXPECT_EQ(DefaultPrinter, PdfPrinterName);

  // File > Open PADs Netlist: two switches with the long number and a
  // footprint name in their description, a resistor of the sample parts
  // database; the parts database knows the switch with its sort code.
  const QString boms = HomeDir + QStringLiteral("BOMs/");
  const QString netlist = boms + QStringLiteral("switches.net");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("netlist/long_words.net"), netlist));
  answers << netlist;
  ASSERT_TRUE(WalkSupport::Trigger("LoadSch1"));
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 3);
  EXPECT_TRUE(WalkSupport::JobField(QStringLiteral("SW1"), "Desc").contains(Footprint));
  TDataTable &mrp = *TW_Data->MRPTable;
  mrp.Append();
  mrp.FieldByName(QStringLiteral("PartNum")).SetAsString(LongNumber);
  mrp.FieldByName(QStringLiteral("SortCode")).SetAsString(QStringLiteral("TACTILESWITCHSPSTNO|PTS636SK25SMTRLFS|B2"));
  mrp.FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("SW"));
  mrp.FieldByName(QStringLiteral("PCBDecal")).SetAsString(QStringLiteral("SW"));
  mrp.FieldByName(QStringLiteral("Desc")).SetAsString(QStringLiteral("SWITCH"));
  mrp.Post();
  IniPartNumberFormat.clear(); // the company's part numbers are of any form
  const QString job = boms + QStringLiteral("switches.qzv");
  answers << job;
  ASSERT_TRUE(WalkSupport::Trigger("SaveAsBtn"));
  ASSERT_EQ(JobFileName, job);

  // Report > Purchasing BOM, saved as PDF: every word inside its column.
  ASSERT_TRUE(WalkSupport::Trigger("PrintBOM"));
  EXPECT_EQ(printDialogs, 1) << "the kept printer is not asked for again";
  ASSERT_EQ(saved, QStringList{boms + QStringLiteral("switches_PurBOM.pdf")});
  {
    const std::vector<TPdfPage> pages = ReadPdfWords(saved.back());
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<QRectF> areas = PurchasingBillAreas();
    EXPECT_EQ(WordsOutside(pages[0], areas), QStringList());
    EXPECT_TRUE(TextIn(pages[0], areas[4]).contains(LongNumber)) << TextIn(pages[0], areas[4]).toStdString();
    EXPECT_TRUE(TextIn(pages[0], areas[6]).contains(Footprint)) << TextIn(pages[0], areas[6]).toStdString();
  }

  // Report > Kitting Labels, saved as PDF: two labels on the first band,
  // below the installation's label offset; every word inside its label.
  ASSERT_TRUE(WalkSupport::Trigger("PrintBarCode"));
  ASSERT_EQ(saved.size(), 2);
  EXPECT_EQ(saved.back(), boms + QStringLiteral("switches_KitLab.pdf"));
  {
    const std::vector<TPdfPage> pages = ReadPdfWords(saved.back());
    ASSERT_EQ(pages.size(), 1u);
    const double top = KitLableYOffset * 100;
    const QRectF left = PdfPoints(25, top, 400, 205), right = PdfPoints(25 + 405, top, 400, 205);
    EXPECT_EQ(WordsOutside(pages[0], {left, right}), QStringList());
    // The switches on the right (designator order), each text in its place.
    EXPECT_EQ(TextIn(pages[0], PdfPoints(25 + 405 + 85, top + 18, 220, 24)), LongNumber);
    EXPECT_EQ(TextIn(pages[0], PdfPoints(25 + 405 + 85, top + 46, 310, 28)),
              QStringLiteral("Switch") + Footprint);
    EXPECT_EQ(TextIn(pages[0], PdfPoints(25 + 405 + 5, top + 76, 390, 42)),
              QStringLiteral("SW1,SW2"));
  }

  // Report > Tray Labels, Print: one PDF beside the job, one label a page,
  // said once.
  messages.Clear();
  ASSERT_TRUE(WalkSupport::Trigger("TrayLabels1"));
  EXPECT_EQ(trayPrints, 1);
  const QString trayPdf = boms + QStringLiteral("switches_TrayLab.pdf");
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("2 of 2 Tray Labels Sent to ") + trayPdf});
  const std::vector<TPdfPage> pages = ReadPdfWords(trayPdf);
  ASSERT_EQ(pages.size(), 2u);
  QString texts;
  for (const TPdfPage &page : pages) {
    EXPECT_NEAR(page.Size.width(), 792, 1);
    EXPECT_NEAR(page.Size.height(), 50.4, 1);
    // Left of the fold, the bar code's part and the description's part.
    EXPECT_EQ(WordsOutside(page, {PdfPoints(0, 0, 70, 70), PdfPoints(80, 0, 320, 70),
                                  PdfPoints(410, 0, 680, 70)}),
              QStringList());
    texts += TextIn(page, PdfPoints(80, 0, 320, 70)) + TextIn(page, PdfPoints(410, 0, 680, 70));
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("100") + LongNumber)) << texts.toStdString();
  EXPECT_TRUE(texts.contains(Footprint)) << texts.toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("100100-0001"))) << texts.toStdString();

  modals.stop();
  windows.reset();
  DefaultPrinter.clear();
}
