// The program as a user meets it: installed into a fresh base folder by
// scripts/install-home, started as start-up does (first start after the
// installation), and driven through its real menu items and buttons.

#include "About.h"
#include "BuildInfo.h"
#include "GlobalData.h"
#include "InstalledSession.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "UserInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class InstalledProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingTargets();
    QString why;
    ASSERT_TRUE(session.Start(&why)) << why.toStdString();
    startMessages = recorder.Texts();
    recorder.Clear();
  }

  void TearDown() override { session.Stop(); }

  static QAction *Item(const char *name) {
    auto *item = MainForm->findChild<QAction *>(QLatin1String(name));
    EXPECT_NE(item, nullptr) << name;
    return item;
  }

  // A menu item whose file dialog is answered with the path.
  void Choose(const char *item, const QString &path) {
    answers = {path};
    Item(item)->trigger();
    QCoreApplication::processEvents();
  }

  QString JobFolder() const { return HomeDir + QStringLiteral("BOMs/"); }

  int BOMRows() const { return TW_Data->BOMTable->RecordCount(); }

  // Board > Board Info: the window's total of fitted parts.
  QString BoardInfoTotal() {
    Item("PartStatus1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(BuildInfoForm->isVisible());
    const QString total = BuildInfoForm->TotalParts->text();
    BuildInfoForm->hide();
    return total;
  }

  QPushButton *AboutButton(const char *name) {
    Item("AboutTarnwick")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(AboutForm->isVisible());
    return AboutForm->findChild<QPushButton *>(QLatin1String(name));
  }

  TMessageRecorder recorder;
  // One list answers every file dialog, job files and others alike.
  TestSupport::TInstalledSession session{{.OneAnswerList = true, .RunStartTimers = true}};
  QStringList startMessages;
  QStringList &launched = session.Opened;
  QStringList &answers = session.FileAnswers;
  std::vector<TJobFileDialog> &dialogs = session.JobDialogs;
};

} // namespace

TEST_F(InstalledProgram, SavedUnderABareNameTheJobReopensWithEveryPart) {
  Choose("LoadSch1", TestSupport::DataPath("netlist/parts.net"));
  const int rows = BOMRows();
  const QString total = BoardInfoTotal();
  ASSERT_GT(rows, 0);
  ASSERT_NE(total, QStringLiteral("0"));

  // The user types a name without an extension.
  Choose("SaveAsBtn", JobFolder() + QStringLiteral("myboard"));
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs.back().DefaultSuffix, QStringLiteral("qzv"));
  const QString saved = JobFolder() + QStringLiteral("myboard.qzv");
  EXPECT_TRUE(QFileInfo(saved).isFile());
  EXPECT_FALSE(QFileInfo::exists(JobFolder() + QStringLiteral("myboard")));
  EXPECT_EQ(JobFileName, saved);

  // Reopened by the name it got, and as a copy under a name without any
  // extension (a job saved by an earlier version): all parts are there.
  ASSERT_TRUE(QFile::copy(saved, JobFolder() + QStringLiteral("legacy")));
  for (const QString &name : {QStringLiteral("myboard.qzv"), QStringLiteral("legacy")}) {
    Item("New1")->trigger();
    ASSERT_EQ(BOMRows(), 0);
    recorder.Clear();
    Choose("OpenBOM", JobFolder() + name);
    EXPECT_EQ(BOMRows(), rows) << name.toStdString();
    EXPECT_EQ(BoardInfoTotal(), total) << name.toStdString();
    EXPECT_EQ(JobFileName, JobFolder() + name);
    EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join(u'|').toStdString();
  }
}

TEST_F(InstalledProgram, SaveReminderSavesTheJobAndCtrlEOpensItsFolder) {
  Choose("LoadSch1", TestSupport::DataPath("netlist/parts.net"));
  Choose("SaveAsBtn", JobFolder() + QStringLiteral("reminder.qzv"));
  const QString saved = JobFolder() + QStringLiteral("reminder.qzv");
  const QByteArray before = TestSupport::ReadAll(saved);
  ASSERT_FALSE(before.isEmpty());

  // Edit a line item long after the last save; the reminder is answered Yes.
  QTreeWidgetItem *item = MainForm->MainTree->topLevelItem(0)->child(0)->child(0);
  ASSERT_NE(item, nullptr);
  UserInput::ClickNode(item);
  const QString refDes = SelectedRefDes;
  ASSERT_FALSE(refDes.isEmpty());
  MainForm->LineItemEditBox->Description->setText(QStringLiteral("Edited after the save"));
  LastSaveTime = QDateTime::currentDateTime().addSecs(-3600);
  recorder.Clear();
  recorder.QueueAnswer(mrYes);
  dialogs.clear();
  QTest::mouseClick(MainForm->LineItemEditBox->UpDateButton, Qt::LeftButton);

  ASSERT_EQ(recorder.Texts(), QStringList{QStringLiteral("Do you wish to save the .QZV?")});
  EXPECT_EQ(recorder.Messages().front().Answer, mrYes);
  EXPECT_TRUE(dialogs.empty()); // the job has its name: saved without asking
  EXPECT_FALSE(JobModified);
  EXPECT_NE(TestSupport::ReadAll(saved), before);

  launched.clear();
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(launched, QStringList{QFileInfo(saved).path()});
  launched.clear();
  Item("Explorer1")->trigger();
  EXPECT_EQ(launched, QStringList{QFileInfo(saved).path()});

  // The saved file holds the edit.
  Item("New1")->trigger();
  Choose("OpenBOM", saved);
  TDataTable &bom = *TW_Data->BOMTable;
  ASSERT_TRUE(bom.Locate(QStringLiteral("RefStr"), {refDes}));
  EXPECT_EQ(bom.FieldByName(QStringLiteral("Desc")).AsString(),
            QStringLiteral("Edited after the save"));
}

TEST_F(InstalledProgram, AboutOpensTheInstalledManualAndNotesAndNamesAMissingOne) {
  const QString manual = HomeDir + QStringLiteral("Docs/TW_Manual.pdf");
  const QString notes = HomeDir + QStringLiteral("readme.txt");
  ASSERT_EQ(ManualPath(), manual);
  ASSERT_EQ(ReleaseNotesPath(), notes);

  // The installed manual is a readable PDF of this program.
  QPdfDocument pdf;
  ASSERT_EQ(pdf.load(manual), QPdfDocument::Error::None);
  EXPECT_GE(pdf.pageCount(), 2);
  EXPECT_TRUE(pdf.getAllText(0).text().contains(QStringLiteral("Tarnwick User Manual")));
  EXPECT_TRUE(TestSupport::ReadAll(notes).contains("Release Notes"));

  struct Case {
    const char *button;
    QString document;
  } cases[] = {{"ManualBtn", manual}, {"ReleaseNotesBtn", notes}};
  for (const Case &c : cases) {
    launched.clear();
    recorder.Clear();
    QPushButton *button = AboutButton(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(launched, QStringList{c.document}) << c.button;
    EXPECT_TRUE(recorder.Texts().isEmpty()) << c.button;

    ASSERT_TRUE(QFile::remove(c.document));
    launched.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(launched.isEmpty()) << c.button;
    EXPECT_EQ(recorder.Texts(), QStringList{QStringLiteral("File Not Found: ") + c.document})
        << c.button;
  }
}

// About opens centred on the main window wherever that stands, each time,
// not at its stored corner.
TEST_F(InstalledProgram, AboutOpensCentredOnTheMainWindow) {
  for (const QPoint mainAt : {QPoint(0, 0), QPoint(30, 20)}) {
    AboutForm->hide();
    MainForm->move(mainAt);
    QCoreApplication::processEvents();
    AboutButton("ManualBtn");
    const QPoint centre = QRect(AboutForm->pos(), AboutForm->frameGeometry().size()).center();
    EXPECT_LE((centre - MainForm->frameGeometry().center()).manhattanLength(), 2)
        << mainAt.x() << "," << mainAt.y();
  }
}

TEST_F(InstalledProgram, HotKeyListShowsTheDescriptionsUncut) {
  Item("AboutHotKey")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(AboutHotKeyForm->isVisible());
  EXPECT_EQ(AboutHotKeyForm->windowTitle(), QStringLiteral("Hot Key Descriptions"));

  const QStringList titles{QStringLiteral("Main Tree Hot Keys"),
                           QStringLiteral("Assembly View Pan & Zoom"),
                           QStringLiteral("Assembly View Part Placement"),
                           QStringLiteral("Assembly View Comp. Ref. Point (CRP)"),
                           QStringLiteral("Assembly View Misc.")};
  const QList<QGroupBox *> boxes = AboutHotKeyForm->findChildren<QGroupBox *>();
  ASSERT_EQ(boxes.size(), titles.size());
  QStringList shown;
  int lines = 0;
  for (int i = 0; i < boxes.size(); ++i) {
    // A group title shows "&&" as "&".
    EXPECT_EQ(boxes[i]->title().replace(QStringLiteral("&&"), QStringLiteral("&")), titles[i]);
    for (QLabel *label : boxes[i]->findChildren<QLabel *>()) {
      shown << label->text();
      ++lines;
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
      EXPECT_TRUE(label->isVisible());
    }
  }
  EXPECT_EQ(lines, 10 + 4 + 5 + 2 + 6);
  for (const char *line : {"F4  Open Pick A Package", "^E  Open the Job Folder",
                           "^Z  Toggle Auto Zoom (Assembly View)", "^W    Mask Holes",
                           "ESC  Un-Select Tree Item", "Page Down Zoom Out",
                           "^ Alt LMB   Move CRP using Component Pickup & Drop ",
                           "^P     Enter Placement List"})
    EXPECT_TRUE(shown.contains(QLatin1String(line))) << line;
  for (const QString &line : shown)
    EXPECT_FALSE(line.contains(QLatin1String("Lauch")) || line.contains(QLatin1String("Windows")) ||
                 line.contains(QLatin1String("Cutout")))
        << line.toStdString();
}

// A new user's first session: the reminder to read the manual, a netlist
// imported, the job saved under a bare name and opened again from the
// recent files, and the manual opened from the About window.
TEST_F(InstalledProgram, NewUserFirstSession) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  EXPECT_TRUE(startMessages.contains(QStringLiteral("PLEASE Read the Manual.")));
  EXPECT_TRUE(AboutForm->isVisible());

  Choose("LoadSch1",
         TestSupport::SharedTestData("pads-netlist") + "/freepcb_SimpleTimer2.fpc.net");
  const int rows = BOMRows();
  const QString total = BoardInfoTotal();
  ASSERT_GT(rows, 0);

  Choose("SaveAsBtn", JobFolder() + QStringLiteral("timer"));
  const QString saved = JobFolder() + QStringLiteral("timer.qzv");
  ASSERT_TRUE(QFileInfo(saved).isFile());
  EXPECT_EQ(Item("FileName1")->text(), saved);

  Item("New1")->trigger();
  ASSERT_EQ(BOMRows(), 0);
  Item("FileName1")->trigger();
  EXPECT_EQ(JobFileName, saved);
  EXPECT_EQ(BOMRows(), rows);
  EXPECT_EQ(BoardInfoTotal(), total);

  launched.clear();
  QTest::mouseClick(AboutButton("ManualBtn"), Qt::LeftButton);
  ASSERT_EQ(launched, QStringList{HomeDir + QStringLiteral("Docs/TW_Manual.pdf")});
  EXPECT_TRUE(QFileInfo(launched.front()).isFile());
}
