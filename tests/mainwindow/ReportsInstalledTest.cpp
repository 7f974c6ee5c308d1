// The Report menu as a new user meets it on an installed base folder: a job
// made from a PADS netlist, part numbers from the parts database, saved;
// Report > Purchasing BOM and its Save PDF; Report > Tray Labels giving
// cells; Edit > Tray Cell Mapping and Delete Tray Cells.

#include "BuildInfo.h"
#include "GlobalData.h"
#include "InstalledSession.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "Reports.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "TrayLabels.h"
#include "UtilFiles.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

namespace {

class InstalledReports : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingTargets();
    previousPreview = SetReportPreviewHook([this](TReportPreview &preview) {
      ++previews;
      if (saveInPreview)
        saved << preview.SavePdf();
    });
    QString why;
    ASSERT_TRUE(session.Start(&why)) << why.toStdString();
    recorder.Clear();
    // The modal windows a command opens are answered as the user would:
    // the board information is confirmed, the tray labels looked at.
    modals.setInterval(5);
    QObject::connect(&modals, &QTimer::timeout, [this] {
      QWidget *w = QApplication::activeModalWidget();
      if (w && w == BuildInfoForm) {
        ++buildInfoShown;
        BuildInfoForm->accept();
      } else if (w && w == TrayLabelForm) {
        if (onTrayLabels)
          onTrayLabels();
        TrayLabelForm->accept();
      }
    });
    modals.start();
  }

  void TearDown() override {
    modals.stop();
    session.Stop();
    SetReportPreviewHook(previousPreview);
    DefaultPrinter.clear();
  }

  static void Trigger(const char *name) {
    auto *item = MainForm->findChild<QAction *>(QLatin1String(name));
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
    QCoreApplication::processEvents();
  }

  QString PartNum(const QString &ref) const {
    TDataTable &t = *TW_Data->BOMTable;
    return t.Locate(QStringLiteral("RefStr"), {ref}) ? t.FieldByName(QStringLiteral("PartNum")).AsString()
                                                     : QString();
  }

  // The resistors and capacitors take part numbers of the sample parts
  // database (copied into the job's table at start-up, with their sort
  // codes), as the line-item editor would write them; the installation's
  // part-number format fits them.
  void AssignPartNumbers() {
    TDataTable &mrp = *TW_Data->MRPTable;
    for (const char *pn : {"100-0001", "110-0001"})
      ASSERT_TRUE(mrp.Locate(QStringLiteral("PartNum"), {QLatin1String(pn)})) << pn;
    TDataTable &bom = *TW_Data->BOMTable;
    for (bom.First(); !bom.Eof(); bom.Next()) {
      const QString ref = bom.FieldByName(QStringLiteral("RefStr")).AsString();
      const QString pn = ref.startsWith(u'R')   ? QStringLiteral("100-0001")
                         : ref.startsWith(u'C') ? QStringLiteral("110-0001")
                                                : QString();
      if (pn.isEmpty())
        continue;
      bom.Edit();
      bom.FieldByName(QStringLiteral("PartNum")).SetAsString(pn);
      bom.FieldByName(QStringLiteral("Stuffed")).SetAsBoolean(true);
      bom.FieldByName(QStringLiteral("InBOM")).SetAsBoolean(true);
      bom.Post();
    }
    MainForm->RefreshTree();
  }

  TMessageRecorder recorder;
  // One list answers every file dialog, job files and others alike.
  TestSupport::TInstalledSession session{{.OneAnswerList = true, .RunStartTimers = true}};
  QStringList &launched = session.Opened;
  QStringList &answers = session.FileAnswers;
  std::vector<TFileChoice> &choices = session.FileChoices;
  QStringList saved;
  int previews = 0, buildInfoShown = 0;
  bool saveInPreview = true;
  std::function<void()> onTrayLabels;
  QTimer modals;
  TReportPreviewHook previousPreview;
};

} // namespace

TEST_F(InstalledReports, NetlistJobPrintsItsBillAndGetsTrayCells) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  const QString netlist =
      QDir(TestSupport::SharedTestData(QStringLiteral("pads-netlist")))
          .filePath(QStringLiteral("kicad_basic_test.netlist.pads"));
  answers = {netlist};
  Trigger("LoadSch1");
  ASSERT_GT(TW_Data->BOMTable->RecordCount(), 0);
  AssignPartNumbers();
  answers.clear();
  choices.clear();
  DefaultPrinter = QStringLiteral("Label printer");

  // A job named after its netlist and never saved: Save PDF asks for a name
  // in the job folder rather than write beside the netlist.
  Trigger("PrintBOM");
  EXPECT_EQ(buildInfoShown, 1);
  EXPECT_EQ(previews, 1);
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].FileName, QStringLiteral("*.pdf"));
  EXPECT_EQ(choices[0].Folder, RemoveBackslash(HomeDir + QStringLiteral("BOMs")));
  EXPECT_EQ(saved, QStringList{QString()}) << "cancelled: nothing written";

  const QString job = HomeDir + QStringLiteral("BOMs/board.qzv");
  answers = {job};
  Trigger("SaveAsBtn");
  ASSERT_TRUE(QFileInfo::exists(job));
  saved.clear();
  choices.clear();
  Trigger("PrintBOM");
  const QString pdf = HomeDir + QStringLiteral("BOMs/board_PurBOM.pdf");
  EXPECT_EQ(saved, QStringList{pdf});
  EXPECT_TRUE(choices.empty());
  ASSERT_TRUE(QFileInfo::exists(pdf));
  if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("board.qzv")));
    EXPECT_TRUE(text.contains(QStringLiteral("100-0001")));
    EXPECT_TRUE(text.contains(QStringLiteral("A1 RES 10K")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page: 1")));
  }
  // Saving says where the PDF went; the cancelled save above said nothing.
  EXPECT_EQ(recorder.Texts(), QStringList{QStringLiteral("PDF Written: ") + pdf});
  recorder.Clear();

  // Tray labels with the factory settings: the two sample parts get A1 and
  // A2 in sort-code order.
  JobModified = false;
  QStringList cells;
  onTrayLabels = [&cells] {
    for (const TTrayRow &row : TrayLabelForm->Rows)
      if (row.PartNum == QLatin1String("100-0001") || row.PartNum == QLatin1String("110-0001"))
        cells << row.PartNum + u'=' + row.Cell;
  };
  Trigger("TrayLabels1");
  EXPECT_EQ(cells, (QStringList{"110-0001=A1", "100-0001=A2"}));
  EXPECT_TRUE(JobModified);
  ASSERT_EQ(TrayLabelList.size(), 2u);

  // The bill shows the cell beside the find number.
  saveInPreview = false;
  Trigger("PrintProdBOM");
  EXPECT_EQ(previews, 3);

  // Tray Cell Mapping renames the part numbers from their cells.
  JobModified = false;
  Trigger("TrayCellMapping1");
  EXPECT_EQ(PartNum(QStringLiteral("R1")), QStringLiteral("A2-RES_10K"));
  EXPECT_EQ(PartNum(QStringLiteral("C1")), QStringLiteral("A1-CAP_0.1UF"));
  EXPECT_TRUE(JobModified);

  JobModified = false;
  Trigger("DeleteTrayCells1");
  EXPECT_TRUE(TrayLabelList.empty());
  EXPECT_TRUE(JobModified);
  EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join(u'|').toStdString();
}

TEST_F(InstalledReports, EmptyJobAndNoPartsChosen) {
  Trigger("PrintBOM");
  Trigger("TrayLabels1");
  EXPECT_EQ(recorder.Texts(), (QStringList{"Empty BOM.", "Empty BOM."}));
  EXPECT_EQ(previews, 0);
}
