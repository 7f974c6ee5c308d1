// A new user on the installed layout makes the shop-floor outputs of a job
// whose part numbers are long: a netlist carrying a 30-character number and
// two numbers that share their first 24 characters, the PDF printer made
// the default, the job saved; the purchasing bill as PDF, the tray cells,
// and the CSV bill of the batch run all carry every number whole. A file
// that is no job given to the batch run is refused once, with exit status 1.
#include "BuildInfo.h"
#include "FileChoice.h"
#include "FileKind.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "Reports.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "TrayLabels.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString LongNumber = QStringLiteral("ABCDEFGHIJ-KLMNOPQRST-UVWXYZ12"); // 30
const QString TwinA = QStringLiteral("TWINPARTNUMBER-SHARED-24-A");
const QString TwinB = QStringLiteral("TWINPARTNUMBER-SHARED-24-B");

using WalkSupport::RunProgram;
using WalkSupport::TBatchRun;

void Trigger(const char *name) { ASSERT_TRUE(WalkSupport::Trigger(name)) << name; }

// The parts database knows the three numbers, each with a sort code.
void AddToPartsDatabase() {
  TDataTable &mrp = *TW_Data->MRPTable;
  const QString numbers[] = {LongNumber, TwinA, TwinB};
  const char *codes[] = {"RES|10K|C4", "RES|22K|C5", "RES|47K|C6"};
  for (int i = 0; i < 3; ++i) {
    mrp.Append();
    mrp.FieldByName(QStringLiteral("PartNum")).SetAsString(numbers[i]);
    mrp.FieldByName(QStringLiteral("SortCode")).SetAsString(QLatin1String(codes[i]));
    mrp.FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("0805"));
    mrp.FieldByName(QStringLiteral("PCBDecal")).SetAsString(QStringLiteral("0805"));
    mrp.FieldByName(QStringLiteral("Desc")).SetAsString(QStringLiteral("RES"));
    mrp.Post();
  }
}

} // namespace

TEST(JobOutputsWalk, LongPartNumbersComeOutWholeAndAFileThatIsNoJobIsRefused) {
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  ResetSettingTargets();

  // A binary file (the installed package library) and an empty file given to
  // the batch run: one message each, no bill, exit status 1.
  const QString boms = HomeDir + QStringLiteral("BOMs/");
  const QString empty = boms + QStringLiteral("empty.qzv");
  TestSupport::WriteAll(empty, QByteArray());
  QStringList binaries;
  for (const QFileInfo &f : QDir(HomeDir + QStringLiteral("Data")).entryInfoList({"*.db"}, QDir::Files))
    binaries << f.filePath();
  ASSERT_FALSE(binaries.isEmpty());
  for (const QString &file : {binaries.first(), empty}) {
    SCOPED_TRACE(file.toStdString());
    const TBatchRun run = RunProgram(home.Path(), {file, QStringLiteral("/CSV")});
    EXPECT_EQ(run.ExitCode, 1) << run.Errors.toStdString();
    // The binary file is named by its kind; the empty one is no job.
    EXPECT_EQ(run.Errors.count(file == empty ? QStringLiteral("Bad or Empty File Detected.")
                                             : ForeignFileText(file, TFileKind::Binary, "Job File")),
              1)
        << run.Errors.toStdString();
    EXPECT_FALSE(run.Errors.contains(QStringLiteral("Deleting"))) << run.Errors.toStdString();
    EXPECT_FALSE(run.Errors.contains(QStringLiteral("not found"))) << run.Errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).path() + u'/' +
                                   QFileInfo(file).completeBaseName() + QStringLiteral(".csv")));
  }

  // The batch runs above made the first start (WalkSupport::Start shuffles).
  TMessageRecorder messages;
  WalkSupport::TAnsweredDialogs dialogs;
  QStringList &answers = dialogs.Answers;
  const QStringList &saved = dialogs.SavedPdfs;
  auto windows = WalkSupport::Start();

  // Modal windows answered as the user would.
  int printDialogs = 0;
  QStringList trayCells;
  QTimer modals;
  modals.setInterval(5);
  QObject::connect(&modals, &QTimer::timeout, [&] {
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
      return;
    if (w == BuildInfoForm) {
      BuildInfoForm->accept();
    } else if (w == TrayLabelForm) {
      for (const TTrayRow &row : TrayLabelForm->Rows)
        trayCells << row.PartNum + u'=' + row.Cell;
      TrayLabelForm->accept();
    } else if (auto *print = qobject_cast<QPrintDialog *>(w)) {
      ++printDialogs;
      print->accept();
    }
  });
  modals.start();

  // File > Open PADs Netlist; the parts database knows the numbers; the
  // system options take any part-number format.
  const QString netlist = boms + QStringLiteral("long.net");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("netlist/long_part_numbers.net"), netlist));
  answers << netlist;
  Trigger("LoadSch1");
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 4);
  AddToPartsDatabase();
  IniPartNumberFormat.clear();

  // Report > Set Default Printer with the PDF printer: kept, never asked again.
  TW_Data->PrinterDialog()->printer()->setOutputFormat(QPrinter::PdfFormat);
  Trigger("SelectPrinter");
  EXPECT_EQ(printDialogs, 1);
  EXPECT_EQ(DefaultPrinter, PdfPrinterName);

  const QString job = boms + QStringLiteral("long.qzv");
  answers << job;
  Trigger("SaveAsBtn");
  ASSERT_EQ(JobFileName, job);

  // Report > Purchasing BOM, saved as PDF: every number whole, each on its row.
  Trigger("PrintBOM");
  EXPECT_EQ(printDialogs, 1);
  const QString pdf = boms + QStringLiteral("long_PurBOM.pdf");
  ASSERT_EQ(saved, QStringList{pdf});
  if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // The column wraps a long number after its hyphens, which the text
    // tool drops at line ends: compared without line ends and hyphens.
    const QString text =
        QString::fromUtf8(p.readAllStandardOutput()).remove(u'\n').remove(u'-');
    for (const QString &pn : {LongNumber, TwinA, TwinB})
      EXPECT_EQ(text.count(QString(pn).remove(u'-')), 1) << pn.toStdString() << "\n"
                                                          << text.toStdString();
  }

  // Report > Tray Labels: a cell of its own for each number.
  Trigger("TrayLabels1");
  trayCells.sort();
  ASSERT_EQ(trayCells.size(), 3) << trayCells.join(u' ').toStdString();
  QStringList cells;
  for (const QString &entry : trayCells)
    cells << entry.section(u'=', 1);
  EXPECT_TRUE(trayCells[0].startsWith(LongNumber + u'='));
  EXPECT_TRUE(trayCells[1].startsWith(TwinA + u'='));
  EXPECT_TRUE(trayCells[2].startsWith(TwinB + u'='));
  cells.removeDuplicates();
  EXPECT_EQ(cells.size(), 3) << trayCells.join(u' ').toStdString();
  EXPECT_FALSE(cells.contains(QString()));
  ASSERT_EQ(TrayLabelList.size(), 3u);
  answers << job;
  Trigger("SaveBtn");
  // Only the first start's reminder and the bill's "PDF Written" note.
  QStringList unexpected = messages.Texts();
  unexpected.removeAll(QStringLiteral("PLEASE Read the Manual."));
  unexpected.removeIf([](const QString &t) { return t.startsWith(QLatin1String("PDF Written: ")); });
  EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'|').toStdString();

  modals.stop();
  windows.reset();
  DefaultPrinter.clear();

  // The batch run's CSV bill of the saved job.
  const TBatchRun run = RunProgram(home.Path(), {job, QStringLiteral("/CSV")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  const QString csv = ReadTextFile(boms + QStringLiteral("long.csv"));
  for (const QString &pn : {LongNumber, TwinA, TwinB})
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"") + pn + QStringLiteral("\",")))
        << pn.toStdString() << "\n" << csv.toStdString();
}
