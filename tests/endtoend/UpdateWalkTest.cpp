// A new user's first "Check for Updates" on the installed layout, with the
// distributed settings pointed at a package-data server on 127.0.0.1: the
// new packages and their log, then a package's datasheet opened in the
// package PDF window, pages picked with the mouse and saved.
#include "GlobalData.h"
#include "LoopbackServers.h"
#include "MainScrn.h"
#include "Messages.h"
#include "OverlappingPackage.h"
#include "PDFViewer.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "PackageIO.h"
#include "PickAPackage.h"
#include "Settings.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "SoundPackage.h"
#include "TestArchives.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// A datasheet of three pages, 110, 120 and 130 points wide.
void MakeDatasheet(const QString &path) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QSizeF(110, 300), QPageSize::Point));
  QPainter painter(&writer);
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) {
      writer.setPageSize(QPageSize(QSizeF(100 + 10 * i, 300), QPageSize::Point));
      writer.newPage();
    }
    painter.drawText(QPointF(20, 40), QStringLiteral("SOT-23 sheet, page %1").arg(i));
  }
}

QList<int> PageWidths(const QString &path) {
  QPdfDocument doc;
  if (doc.load(path) != QPdfDocument::Error::None)
    return {-1};
  QList<int> widths;
  for (int i = 0; i < doc.pageCount(); ++i)
    widths << qRound(doc.pagePointSize(i).width());
  return widths;
}

// The distributed settings as the site's administrator sets them before
// handing the installation over.
void PointSettingsAt(const QString &ini, const TestSupport::TLoopbackFtp &ftp) {
  QString text = QString::fromUtf8(TestSupport::ReadAll(ini));
  QStringList lines = text.split("\r\n");
  for (QString &line : lines) {
    if (line.startsWith("FTPServer="))
      line = "FTPServer=" + ftp.Url();
    else if (line.startsWith("FTPUser="))
      line = "FTPUser=" + ftp.User;
    else if (line.startsWith("FTPPassword="))
      line = "FTPPassword=" + ftp.Password;
    else if (line.startsWith("AutoUpdateDir="))
      line = "AutoUpdateDir=" + TestSupport::ClosedLoopbackUrl("http");
  }
  TestSupport::WriteAll(ini, lines.join("\r\n").toUtf8());
}

// The installed program on a fresh base folder whose distributed settings
// point at the maker's server on loopback; the shell's document opens are
// recorded, not shown.
class UpdateWalk : public ::testing::Test {
protected:
  void SetUp() override {
    QString output;
    ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
    HomeDir = BaseFolder();
    ASSERT_TRUE(QDir().mkpath(server.filePath("PackPDFs")));
  }
  void TearDown() override {
    if (run)
      MainForm->close();
    if (shellHooked)
      SetShellOpenHook(previousShell);
    run.reset();
  }
  // The server's package data is `packData`; then the first start.
  void StartWith(const QByteArray &packData) {
    ASSERT_TRUE(TestSupport::WriteZip(server.filePath("WebPackData.zip"),
                                      {{"WebPackData.txt", packData}}));
    ASSERT_TRUE(ftp.Start(server.path())) << ftp.Output().toStdString();
    PointSettingsAt(HomeDir + "Data/Tarnwick_Dist.ini", ftp);
    previousShell = SetShellOpenHook([this](const QString &, const QString &doc) { opened << doc; });
    shellHooked = true;
    ResetSettingTargets();
    FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
    ASSERT_TRUE(FreshInstall);
    run = std::make_unique<TStartUpWindows>();
    run->Create();
    run->PrepareRun();
    MainForm->show();
    // The first start's reminder to read the manual comes first.
    ASSERT_TRUE(TestSupport::RunStartTimers());
    QCoreApplication::processEvents();
  }

  // Check for Updates clicked on the main window, its boxes answered in
  // turn; what it said.
  QStringList CheckForUpdates(std::initializer_list<TModalResult> answers) {
    messages.Clear();
    for (const TModalResult answer : answers)
      messages.QueueAnswer(answer);
    QTest::mouseClick(MainForm->UpdateCheckBtn, Qt::LeftButton);
    return messages.Texts();
  }

  TestSupport::TempHome home;
  QTemporaryDir server;
  TestSupport::TLoopbackFtp ftp;
  TMessageRecorder messages;
  QStringList opened;
  TShellOpenHook previousShell;
  bool shellHooked = false;
  std::unique_ptr<TStartUpWindows> run;
};

TEST_F(UpdateWalk, NewPackagesThenADatasheetCutToTwoPages) {
  // The maker's server: two new packages and the datasheet of one.
  MakeDatasheet(server.filePath("PackPDFs/SOT-23.pdf"));
  ASSERT_NO_FATAL_FAILURE(StartWith(TestSupport::PackDataText({"SOT-23", "SOD-123"})));
  EXPECT_EQ(FTPServer, ftp.Url());

  // The button on the main window, with a look at the log.
  ASSERT_TRUE(MainForm->UpdateCheckBtn->isVisible());
  EXPECT_EQ(MainForm->UpdateCheckBtn->text(), "Check for Updates");
  EXPECT_EQ(CheckForUpdates({mrYes}),
            (QStringList{"2 New Packages. 0 Deleted. Show Log File?",
                         "2 New Packages Found.  \r\n0 Packages Deleted"}));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(TestSupport::ReadAll(opened[0]).contains("Input Packages Read"));
  EXPECT_FALSE(WaitForm->isVisible());
  const QString sheet = HomeDir + "PackPDFs/SOT-23.pdf";
  ASSERT_TRUE(QFileInfo(sheet).isFile());

  // The package's datasheet in the package PDF window, as the package
  // picker opens it.
  PDFViewForm->PackPDFLoad(sheet, "SOT-23");
  PDFViewForm->resize(500, 700);
  PDFViewForm->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(PDFViewForm->windowTitle(), "Package PDF Editor");
  QWidget *page = PDFViewForm->PackPDFView->viewport();
  // Page 3 by scrolling to the end and clicking on it, then page 1.
  QScrollBar *bar = PDFViewForm->PackPDFView->verticalScrollBar();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(page->width() / 2, page->height() - 30));
  bar->setValue(0);
  QCoreApplication::processEvents();
  QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(page->width() / 2, 30));
  QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(page->width() / 2, 40));
  EXPECT_EQ(PDFViewForm->PageSelectedEdit->text(), "3, 1");

  messages.Clear();
  messages.QueueAnswer(mrYes); // over the downloaded sheet
  QTest::mouseClick(PDFViewForm->SavePDFBtn, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(), QStringList{"Overwrite Existing File: SOT-23.pdf"});
  EXPECT_EQ(PageWidths(sheet), (QList<int>{130, 110}));
  TPackageRec rec;
  PackFind(*PVData, "SOT-23", rec);
  EXPECT_EQ(rec.PackPDF, "SOT-23.pdf");
  QTest::mouseClick(PDFViewForm->CloseBtn, Qt::LeftButton);
  EXPECT_FALSE(PDFViewForm->isVisible());
}

// A package record of the download whose two pads lie over each other.
QByteArray OverlappingRecord(const QString &name) {
  return TestSupport::PackDataRecord(name, TestSupport::OverlappingPackageText());
}

// The download holds a package whose pads overlap: it is not stored, the
// message and the log name it, and the other package comes in.
TEST_F(UpdateWalk, ADownloadedPackageNoBoardCanTakeIsNotStored) {
  ASSERT_NO_FATAL_FAILURE(
      StartWith(TestSupport::PackDataText({"SOT-23"}) + OverlappingRecord("OVERLAP")));

  EXPECT_EQ(
      CheckForUpdates({mrOk /* the refusal's box */, mrYes}),
      (QStringList{"Packages That Can Not Be Built Not Read (see Log_PackReadIn.txt): OVERLAP",
                   "1 New Packages. 0 Deleted. Show Log File?",
                   "1 New Packages Found.  \r\n0 Packages Deleted"}));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(TestSupport::ReadAll(opened[0]).contains(
      "Package Can Not Be Built, Not Read: OVERLAP: The pads of pins 1 and 2 touch or overlap"));
  TPackageRec rec;
  PackFind(*PVData, "OVERLAP", rec);
  EXPECT_TRUE(rec.Package.isEmpty());
  PackFind(*PVData, "SOT-23", rec);
  EXPECT_EQ(rec.Package, "SOT-23");
}

// The maker's server hands out records dated after the installed samples
// whose texts do not read here: junk, a newer text version, a text cut
// short. The samples stay as they were and still open; the message names
// each once with its reason and counts only the sound new package.
TEST_F(UpdateWalk, DownloadedTextsThatDoNotReadLeaveTheSamplesAsTheyWere) {
  const QStringList cut = TestSupport::SoundPackageText("1206").split("\r\n");
  ASSERT_NO_FATAL_FAILURE(StartWith(
      TestSupport::PackDataRecord("0402", "junk\r\nmore junk", "99999.00000") +
      TestSupport::PackDataRecord("0805", "9.99\r\nFUTURE", "99999.00000") +
      TestSupport::PackDataRecord("1206", cut.mid(0, cut.size() / 2).join("\r\n"),
                                  "99999.00000") +
      TestSupport::PackDataText({"SOT-23X"}, "99999.00000")));

  std::map<QString, TPackageRec> before;
  for (const char *name : {"0402", "0805", "1206"}) {
    PackFind(*PVData, name, before[name]);
    ASSERT_EQ(before[name].Package, name);
  }
  EXPECT_EQ(CheckForUpdates({mrOk /* the refusal's box */, mrYes}),
            (QStringList{"Package Data Unreadable, Library Copies Kept (see Log_PackReadIn.txt): "
                         "0402 (Package Data Unreadable: its first line is no version. Can Not "
                         "Read), 0805 (New Package Data Version. Can Not Read Updated "
                         "Application Required.), 1206 (Package Data Incomplete. Can Not Read)",
                         "1 New Packages. 0 Deleted. Show Log File?",
                         "1 New Packages Found.  \r\n0 Packages Deleted"}));
  ASSERT_EQ(opened.size(), 1);
  const QByteArray log = TestSupport::ReadAll(opened[0]);
  EXPECT_TRUE(log.contains("Package Data Unreadable, Not Read: 0805: New Package Data Version"));
  EXPECT_FALSE(log.contains("New Package: 0402"));
  for (const char *name : {"0402", "0805", "1206"}) {
    SCOPED_TRACE(name);
    TPackageRec after;
    PackFind(*PVData, name, after);
    EXPECT_EQ(after.PackData, before[name].PackData);
    EXPECT_EQ(after.Pads, before[name].Pads);
    EXPECT_DOUBLE_EQ(after.CreateDate, before[name].CreateDate);
    TID_Package package;
    QString version, why;
    EXPECT_TRUE(ReadPackageText(after.PackData, package, version, why)) << why.toStdString();
  }
  TPackageRec added;
  PackFind(*PVData, "SOT-23X", added);
  EXPECT_EQ(added.Package, "SOT-23X");
}

// The stored row of a package, every column but the read's own mark.
QString StoredRow(const QString &name) {
  return PVData->PKDataConnection
      .QueryValue("SELECT hex(PackInfo) || '|' || ifnull(Description, '') || '|' || "
                  "ifnull(UserName, '') || '|' || quote(CreateDate) || '|' || MinX || '|' || "
                  "MaxX || '|' || MinY || '|' || MaxY || '|' || PinCount || '|' || "
                  "ifnull(PackPDF, '') || '|' || PackageName FROM Pack WHERE PackageName = ?",
                  {name})
      .toString();
}

QStringList PickerNames() {
  QStringList names;
  for (int i = 0; i < PickPackageForm->PackNameList->count(); ++i)
    names << PickPackageForm->PackNameList->item(i)->text();
  return names;
}

// Packages the user made in the editor share their names with the maker's
// records: an undated older one, an undated newer one and a dated one.
// Through two downloads the user's packages stay byte for byte with their
// user name, and the first names the clash once; a package picker left
// open follows the library, also when the second download deletes a
// package of the service.
TEST_F(UpdateWalk, TheUsersOwnPackagesSurviveDownloadsOfTheSameName) {
  const QString svc = PackServiceUserName;
  const QByteArray shared =
      TestSupport::PackDataRecord("MYPKG", TestSupport::SoundPackageText("MYPKG", "server"),
                                  "45000.50000", svc) +
      TestSupport::PackDataRecord("MYPKG2", TestSupport::SoundPackageText("MYPKG2", "server"),
                                  "99999.00000", svc) +
      TestSupport::PackDataRecord("MYPKG3", TestSupport::SoundPackageText("MYPKG3", "server"),
                                  "99999.00000", svc, "MYPKG3 99999.00000");
  ASSERT_NO_FATAL_FAILURE(StartWith(
      shared + TestSupport::PackDataRecord("SVC-GONE", TestSupport::SoundPackageText("SVC-GONE"),
                                           "45000.50000", svc)));
  ASSERT_FALSE(CurrentUserName.isEmpty());
  const QStringList own{"MYPKG", "MYPKG2", "MYPKG3"};
  std::map<QString, QString> before;
  for (const QString &name : own) {
    TPackageRec rec;
    rec.Package = name;
    rec.UserName = CurrentUserName;
    rec.CreateDate = 46000.25;
    rec.Desc = "made here";
    rec.PackData = TestSupport::SoundPackageText(name, "mine");
    ASSERT_TRUE(PackRecWrite(*PVData, rec));
    before[name] = StoredRow(name);
    ASSERT_FALSE(before[name].isEmpty());
  }
  const QString clash = "Your Own Packages Kept, the Download's Packages of the Same Name Not Read "
                        "(see Log_PackReadIn.txt): MYPKG, MYPKG2, MYPKG3";
  // Each of the user's packages stored as it was before the downloads.
  const auto expectOwnKept = [&] {
    for (const QString &name : own)
      EXPECT_EQ(StoredRow(name), before[name]) << name.toStdString();
  };

  EXPECT_EQ(CheckForUpdates({mrOk /* the clash's box */, mrYes}),
            (QStringList{clash, "1 New Packages. 0 Deleted. Show Log File?",
                         "1 New Packages Found.  \r\n0 Packages Deleted"}));
  ASSERT_EQ(opened.size(), 1);
  const QString log = QString::fromUtf8(TestSupport::ReadAll(opened[0]));
  for (const QString &name : own) {
    EXPECT_EQ(log.count("Your Own Package Kept, the Download's Package Not Read: " + name + "\r\n"),
              1)
        << name.toStdString();
    EXPECT_FALSE(log.contains("Package: " + name)) << name.toStdString();
  }
  expectOwnKept();

  // The picker open on the whole library while the server drops SVC-GONE.
  PickPackageForm->ShowPicker();
  QCoreApplication::processEvents();
  ASSERT_TRUE(PickerNames().contains("SVC-GONE"));
  const int count = PVData->PKDataConnection.QueryValue("SELECT count(*) FROM Pack").toInt();
  ASSERT_TRUE(TestSupport::WriteZip(server.filePath("WebPackData.zip"),
                                    {{"WebPackData.txt", "Package data for tests\r\n" + shared}}));
  EXPECT_EQ(CheckForUpdates({mrOk /* the clash's box */, mrNo}),
            (QStringList{clash, "0 New Packages. 1 Deleted. Show Log File?",
                         "0 New Packages Found.  \r\n1 Packages Deleted"}));
  expectOwnKept();
  EXPECT_TRUE(StoredRow("SVC-GONE").isEmpty());
  EXPECT_FALSE(PickerNames().contains("SVC-GONE"));
  EXPECT_TRUE(PickerNames().contains("MYPKG2"));
  EXPECT_EQ(PickPackageForm->PackCntrLbl->text(), "Avail Packs: " + QString::number(count - 1));

  // And a download that no longer holds the user's names leaves them too.
  ASSERT_TRUE(TestSupport::WriteZip(server.filePath("WebPackData.zip"),
                                    {{"WebPackData.txt", TestSupport::PackDataText({"SOT-23"})}}));
  EXPECT_EQ(CheckForUpdates({mrNo}),
            (QStringList{"1 New Packages. 0 Deleted. Show Log File?",
                         "1 New Packages Found.  \r\n0 Packages Deleted"}));
  expectOwnKept();
  PickPackageForm->close();
}

// A record cut short in the middle of the file (its closing line missing)
// followed by a sound record of a package the library holds: nothing is
// deleted, and the cut record is named.
TEST_F(UpdateWalk, ARecordCutShortInTheMiddleDeletesNothing) {
  const QString svc = PackServiceUserName;
  QByteArray srvA = TestSupport::PackDataRecord("SRV-A", TestSupport::SoundPackageText("SRV-A"),
                                                "45000.50000", svc);
  const QByteArray srvB = TestSupport::PackDataRecord(
      "SRV-B", TestSupport::SoundPackageText("SRV-B"), "45000.50000", svc);
  ASSERT_NO_FATAL_FAILURE(StartWith("Package data for tests\r\n" + srvA + srvB));
  ASSERT_EQ(CheckForUpdates({mrNo}).value(0), "2 New Packages. 0 Deleted. Show Log File?");
  const QString a = StoredRow("SRV-A"), b = StoredRow("SRV-B");
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());

  srvA.chop(3); // the closing escape line
  ASSERT_TRUE(srvA.endsWith("\r\n"));
  ASSERT_TRUE(TestSupport::WriteZip(server.filePath("WebPackData.zip"),
                                    {{"WebPackData.txt", "Package data for tests\r\n" + srvA + srvB}}));
  EXPECT_EQ(CheckForUpdates({mrOk /* the cut record's box */}),
            (QStringList{"Package Records Cut Short, Library Copies Kept (see "
                         "Log_PackReadIn.txt): SRV-A",
                         "No New Packages Found."}));
  EXPECT_EQ(StoredRow("SRV-A"), a);
  EXPECT_EQ(StoredRow("SRV-B"), b);
  const QByteArray log = TestSupport::ReadAll(HomeDir + "Data/Log_PackReadIn.txt");
  EXPECT_TRUE(log.contains("Package Record Cut Short, Not Read: SRV-A")) << log.constData();
  EXPECT_FALSE(log.contains("Delete")) << log.constData();
}

} // namespace
