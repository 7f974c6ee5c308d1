#include "DirSetup.h"
#include "GlobalData.h"
#include "Messages.h"
#include "ModalKeeper.h"
#include "OptionJob.h"
#include "Options.h"
#include "PrintOptions.h"
#include "Settings.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "Wait.h"
#include "UserInput.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QFontMetrics>
#include <gtest/gtest.h>

using TestSupport::TempHome;

namespace {

class SettingsFormsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingTargets();
    RefDesMapEdited = false;
    JobModified = false;
  }
  void TearDown() override {
    FoundationHooks.RefreshTree = nullptr;
    FoundationHooks.SetPackPdfDir = nullptr;
    ResetSettingTargets();
  }
  TempHome home;
};

const TRefDesMapRows SampleMap = {{"C", "Capacitor"}, {"R", "Resistor"}, {"U", "IC"}};

TEST_F(SettingsFormsTest, RefDesMapLoadSaveReload) {
  const QString file = home.File("Part_Type_List.txt");
  TestSupport::WriteAll(file, "C=Capacitor\nR=Resistor\nU=IC\n");
  TOptionForm form;
  form.RefDesMapFileEdit->setText(file);
  RefDesMapEdited = true;
  form.LoadRefDesMap();
  EXPECT_EQ(form.RefDesMapRows(), SampleMap);
  EXPECT_EQ(form.ListFile->text(), file);
  EXPECT_FALSE(RefDesMapEdited);

  // A click into the list counts as an edit even when nothing changes.
  QTest::mouseClick(form.RefDesMapList->viewport(), Qt::LeftButton);
  EXPECT_TRUE(RefDesMapEdited);
  form.SaveRefDesMap();
  EXPECT_FALSE(RefDesMapEdited);
  EXPECT_EQ(TestSupport::ReadAll(file), "C=Capacitor\r\nR=Resistor\r\nU=IC\r\n");

  // An edit is written by the reload and read back.
  form.RefDesMapList->item(1, 1)->setText("Resistor Network");
  EXPECT_TRUE(RefDesMapEdited);
  form.ReloadRefDesMap();
  EXPECT_FALSE(RefDesMapEdited);
  EXPECT_EQ(ReadRefDesMapFile(file)[1].second, "Resistor Network");
  EXPECT_EQ(form.RefDesMapRows()[1].second, "Resistor Network");

  // ClearJob saves and reloads through the hooks.
  form.RefDesMapList->item(0, 1)->setText("Cap");
  ClearJob();
  EXPECT_EQ(ReadRefDesMapFile(file)[0].second, "Cap");
}

TEST_F(SettingsFormsTest, EditedMapWithoutItsFileIsKept) {
  TOptionForm form;
  form.SetRefDesMapRows(SampleMap);
  form.RefDesMapFileEdit->setText(home.File("missing.txt"));
  RefDesMapEdited = true;
  TMessageRecorder recorder;
  form.SaveRefDesMap();
  ASSERT_EQ(recorder.Messages().size(), 1u);
  EXPECT_TRUE(recorder.Texts().first().startsWith("Ref Des Mapping File Not Found: "));
  EXPECT_TRUE(RefDesMapEdited);
  form.ReloadRefDesMap();
  EXPECT_TRUE(RefDesMapEdited);
  EXPECT_EQ(form.RefDesMapRows(), SampleMap);
  EXPECT_FALSE(QFile::exists(home.File("missing.txt")));

  // "Save to Default List" creates the file.
  form.show();
  UserInput::Click(form.SavePTBtn);
  EXPECT_EQ(ReadRefDesMapFile(home.File("missing.txt")), SampleMap);
}

TEST_F(SettingsFormsTest, SaveToDefaultListWithoutNameReportsError) {
  TOptionForm form;
  form.SetRefDesMapRows(SampleMap);
  TMessageRecorder recorder;
  form.show();
  UserInput::Click(form.SavePTBtn);
  EXPECT_EQ(recorder.Messages().size(), 1u);
  EXPECT_EQ(form.RefDesMapRows(), SampleMap);
}

TEST_F(SettingsFormsTest, ResetBomTypes) {
  TTW_Data data;
  TW_Data = &data;
  CreateBOMTable(*data.BOMTable);
  TDataTable &bom = *data.BOMTable;
  for (const char *ref : {"C1", "R1"}) {
    bom.Append();
    bom.FieldByName("RefStr").SetAsString(ref);
    bom.FieldByName("PartType").SetAsString("Capacitor");
    bom.Post();
  }
  int refreshed = 0;
  FoundationHooks.RefreshTree = [&] { ++refreshed; };
  TOptionForm form;
  form.show();
  UserInput::Click(form.ResetPTBtn);
  for (bom.First(); !bom.Eof(); bom.Next())
    EXPECT_EQ(bom.FieldByName("PartType").AsString(), "");
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(refreshed, 1);
  TW_Data = nullptr;
}

// Reset BOM Types pressed while a cell of the part type list is being
// edited, without the focus leaving the cell (as a shortcut presses it):
// the text typed is stored first, so the tree rebuilt after the reset
// takes the type as it stands.
TEST_F(SettingsFormsTest, ResetBomTypesEndsTheCellEditFirst) {
  TTW_Data data;
  TW_Data = &data;
  CreateBOMTable(*data.BOMTable);
  const TRefDesMapRows heldMap = SystemOptions.RefDesMap;
  TRefDesMapRows seen;
  FoundationHooks.RefreshTree = [&] { seen = SystemOptions.RefDesMap; };
  TOptionForm form;
  form.SetRefDesMapRows(SampleMap);
  SystemOptions.RefDesMap = SampleMap;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  UserInput::EditCell(form.RefDesMapList, form.RefDesMapList->model()->index(0, 1), "Ceramic Cap");
  ASSERT_TRUE(UserInput::CellEditor(form.RefDesMapList));
  form.ResetPTBtn->animateClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return JobModified; }, 5000)) << "the reset did not run";
  EXPECT_FALSE(UserInput::CellEditor(form.RefDesMapList)) << "the cell edit stayed open";
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], (std::pair<QString, QString>{"C", "Ceramic Cap"}));
  SystemOptions.RefDesMap = heldMap;
  TW_Data = nullptr;
}

TEST_F(SettingsFormsTest, DefaultDirCheckNamesMissingFolders) {
  TDirForm form;
  QDir().mkpath(home.File("Jobs"));
  form.DefaultDir->setText(home.File("NoJobs"));
  form.DefGerberDir->setText("none");
  form.DefInNetListDir->setText("NONEXISTENT");
  form.DefOutNetListDir->setText(home.File("NoOut"));
  form.DefPackPdfDir->setText(home.File("NoPdf")); // never checked
  TMessageRecorder recorder;
  form.DefaultDirCheck();
  EXPECT_EQ(
      recorder.Texts(),
      QStringList{"Warning: One or More Default Dirs Not Valid\n\rDefaultDir; DefOutNetListDir"});

  recorder.Clear();
  form.DefaultDir->setText(home.File("Jobs"));
  form.DefOutNetListDir->setText(home.File("Jobs"));
  form.DefaultDirCheck();
  EXPECT_TRUE(recorder.Texts().isEmpty());
}

TEST_F(SettingsFormsTest, FolderChooserAndPdfFolder) {
  TDirForm form;
  QStringList pdfDirs;
  FoundationHooks.SetPackPdfDir = [&](const QString &d) { pdfDirs << d; };
  QString offered;
  form.ChooseFolder = [&](const QString &start) {
    offered = start;
    return QString("/chosen/folder/");
  };
  form.DefGerberDir->setText("/start");
  QTest::mouseDClick(form.DefGerberDir, Qt::LeftButton);
  EXPECT_EQ(offered, "/start");
  EXPECT_EQ(form.DefGerberDir->text(), "/chosen/folder");
  EXPECT_TRUE(pdfDirs.isEmpty());

  // Cancelling still hands the unchanged folder to the PDF window.
  form.ChooseFolder = [](const QString &) { return QString(); };
  form.DefPackPdfDir->setText("/pdfs");
  QTest::mouseDClick(form.DefPackPdfDir, Qt::LeftButton);
  EXPECT_EQ(form.DefPackPdfDir->text(), "/pdfs");
  EXPECT_EQ(pdfDirs, QStringList{"/pdfs/"});
}

TEST_F(SettingsFormsTest, PrintOptionsAndWaitNote) {
  TPrintOptionForm print;
  for (QCheckBox *b : {print.MachSMT, print.HandSMT, print.AllTHT, print.NoStuffs})
    EXPECT_TRUE(b->isChecked());
  print.HandSMT->setChecked(false);
  print.NoStuffs->setChecked(false);
  print.SetAll();
  EXPECT_TRUE(print.HandSMT->isChecked() && print.NoStuffs->isChecked());
  // Wide enough for its whole caption in a bold title font and the title
  // bar's buttons.
  print.show();
  QFont bold = print.font();
  bold.setBold(true);
  EXPECT_GE(print.width(), QFontMetrics(bold).horizontalAdvance("Print Options") + 120);
  print.hide();

  QWidget owner;
  owner.resize(400, 300);
  TWaitForm wait(&owner);
  EXPECT_TRUE(wait.windowFlags() & Qt::FramelessWindowHint);
  wait.ShowNote("old note");
  wait.show();
  EXPECT_EQ(wait.WaitNoteLbl->text(), ""); // emptied on every showing
  wait.ShowNote("Reading parts");
  EXPECT_EQ(wait.WaitNoteLbl->text(), "Reading parts");
  wait.hide();
}

// Every modal window of the program, also one no window of its own makes (a
// question box, a file or printer chooser), comes straight back when it is
// minimised: the other windows ignore the user while it is open.
TEST_F(SettingsFormsTest, EveryModalWindowComesBackWhenMinimised) {
  KeepModalWindowsUp();
  KeepModalWindowsUp(); // once is enough
  QMessageBox box(QMessageBox::Question, "Confirm", "Delete?", QMessageBox::Yes | QMessageBox::No);
  QFileDialog files(nullptr, "Open Input QZV File");
  files.setOption(QFileDialog::DontUseNativeDialog);
  QPrinter printer;
  QPrintDialog printers(&printer);
  for (QDialog *dialog : std::initializer_list<QDialog *>{&box, &files, &printers}) {
    SCOPED_TRACE(dialog->metaObject()->className());
    bool minimised = false, back = false;
    QTimer::singleShot(0, dialog, [&] {
      dialog->setWindowState(dialog->windowState() | Qt::WindowMinimized);
      minimised = dialog->isMinimized();
      QDeadlineTimer limit(60000);
      while (dialog->isMinimized() && !limit.hasExpired())
        QTest::qWait(10);
      back = !dialog->isMinimized() && dialog->isVisible();
      QTest::keyClick(dialog, Qt::Key_Escape);
      if (dialog->isVisible())
        dialog->reject();
    });
    dialog->exec();
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(back);
  }
}

// A click on the box itself (a box stretched by its layout takes no click
// right of its caption).
void ClickBox(QCheckBox *box) {
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  const QRect hit = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, hit.center());
  QCoreApplication::processEvents();
}

// Cancel, Esc and the title bar's X leave the boxes as they were when the
// window opened; Print takes them.
TEST_F(SettingsFormsTest, PrintOptionsCancelLeavesTheBoxesAsTheyWere) {
  TPrintOptionForm print;
  enum class TEnd { CancelButton, Escape, TitleBarX, Print };
  for (const TEnd end : {TEnd::CancelButton, TEnd::Escape, TEnd::TitleBarX, TEnd::Print}) {
    SCOPED_TRACE(int(end));
    print.SetAll();
    QTimer::singleShot(0, &print, [&] {
      EXPECT_TRUE(print.isVisible());
      ClickBox(print.HandSMT);
      ClickBox(print.NoStuffs);
      EXPECT_FALSE(print.HandSMT->isChecked());
      switch (end) {
      case TEnd::CancelButton:
        UserInput::Click(print.CancelBtn);
        break;
      case TEnd::Escape:
        QTest::keyClick(&print, Qt::Key_Escape);
        break;
      case TEnd::TitleBarX:
        print.close(); // what the window manager's close asks for
        break;
      case TEnd::Print:
        UserInput::Click(print.PrintBtn);
        break;
      }
    });
    const int result = print.exec();
    const bool printed = end == TEnd::Print;
    EXPECT_EQ(result, printed ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(print.HandSMT->isChecked(), !printed);
    EXPECT_EQ(print.NoStuffs->isChecked(), !printed);
    EXPECT_TRUE(print.MachSMT->isChecked() && print.AllTHT->isChecked());
    EXPECT_EQ(PrintParts, (TPrintParts{true, !printed, true, !printed}));
  }
  // A box unticked and printed stays unticked through a later Cancel.
  QTimer::singleShot(0, &print, [&] {
    ClickBox(print.AllTHT);
    UserInput::Click(print.CancelBtn);
  });
  print.exec();
  EXPECT_FALSE(print.HandSMT->isChecked());
  EXPECT_TRUE(print.AllTHT->isChecked());
}

// The program's note has no parent: it is centred on the shown main window
// and kept above it, and on the screen before the main window is shown.
TEST_F(SettingsFormsTest, WaitNoteWithoutOwnerCentresOnTheMainWindow) {
  TWaitForm wait;
  wait.show();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((wait.geometry().center() - screen.center()).manhattanLength(), 2);
  wait.hide();

  QWidget main;
  main.setObjectName("MainForm");
  main.setGeometry(100, 100, 500, 350); // room for the note on an 800x600 screen
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  wait.show();
  EXPECT_LE((wait.geometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
  EXPECT_EQ(wait.windowHandle()->transientParent(), main.windowHandle());
  wait.hide();
}

} // namespace

namespace {

TEST_F(SettingsFormsTest, SettingsWindowsCloseWithEscape) {
  TOptionForm options;
  TDirForm dirs;
  TJobOptionForm jobOptions;
  for (QWidget *w : std::initializer_list<QWidget *>{&options, &dirs, &jobOptions}) {
    SCOPED_TRACE(w->objectName().toStdString());
    w->show();
    ASSERT_TRUE(w->isVisible());
    QWidget *field = w->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
  }
}

TEST_F(SettingsFormsTest, SavedPlaceOffEveryScreenGivesWayToTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TDirForm dirs;
  // Saved on a larger display than the current one.
  SetSettingValue("Forms.DirSetup_Left", area.right() - 20);
  SetSettingValue("Forms.DirSetup_Top", area.bottom() - 20);
  dirs.show();
  EXPECT_TRUE(area.contains(QRect(dirs.pos(), dirs.size()))) << dirs.x() << "," << dirs.y();
  dirs.hide();
  // A place that fits is kept as saved.
  SetSettingValue("Forms.DirSetup_Left", area.left() + 10);
  SetSettingValue("Forms.DirSetup_Top", area.top() + 15);
  dirs.show();
  EXPECT_EQ(dirs.pos(), QPoint(area.left() + 10, area.top() + 15));
}

} // namespace
