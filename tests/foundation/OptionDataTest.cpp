#include "OptionData.h"

#include "DirSetup.h"
#include "GlobalData.h"
#include "IniFile.h"
#include "Messages.h"
#include "OptionJob.h"
#include "Options.h"
#include "Settings.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QDir>
#include <QTableWidget>
#include <QTest>
#include <utility>
#include "UserInput.h"
#include <gtest/gtest.h>

using TestSupport::TempHome;

namespace {

class OptionDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingTargets();
    QDir().mkpath(home.File("Data"));
    AOTEnabled = false;
    AutoAOT = true;
  }
  void TearDown() override {
    FoundationHooks = TFoundationHooks();
    ResetSettingTargets();
  }

  // What LoadSettings makes of an ini without keys.
  static TSystemOptions LoadedDefaults() {
    const QString base = BaseFolder();
    TSystemOptions o;
    o.PVFile = base + "Data/Sample.db";
    o.PackDataFile = base + "Data/PackData.db";
    o.DefaultDir = base + "BOMs";
    o.DefGerberDir = o.DefInNetListDir = o.DefOutNetListDir = RemoveBackslash(base);
    o.DefPackPdfDir = base + "PackPDFs";
    return o;
  }

  // Every stored field away from its default.
  static TSystemOptions Changed() {
    TSystemOptions o;
    o.DispCoPN = false;
    o.DecalVersion = "95";
    o.UseVendPNums = o.UpdateAOTEn = o.PrintImageRefDes = true;
    o.ForceCWTop = o.ForceCWBot = o.PrintEmptyPages = o.ColorPrinter = true;
    o.RefDesMapFile = "/maps/types.txt";
    o.PVFile = "/parts/PV.db";
    o.PackDataFile = "/parts/Pack.db";
    o.UserEmail = "me@example.test";
    o.RS274D_Mode = "%FSLAX24Y24*MOIN*%";
    o.DefaultDir = "/jobs";
    o.DefGerberDir = "/gerbers";
    o.DefInNetListDir = "/nets/in";
    o.DefOutNetListDir = "NONE";
    o.DefPackPdfDir = "/pdfs";
    return o;
  }

  TempHome home;
};

// The settings ini keeps every stored field of the system options: read
// from an empty ini the record holds its defaults, and both the defaults and
// changed values come back unchanged after a save and a fresh read.
TEST_F(OptionDataTest, SystemOptionsRoundTripThroughTheIni) {
  LoadSettings(SettingsIniPath());
  EXPECT_TRUE(SystemOptions == LoadedDefaults());
  ASSERT_TRUE(SaveSettings());
  ResetOptionRecords();
  LoadSettings(SettingsIniPath());
  EXPECT_TRUE(SystemOptions == LoadedDefaults());

  const TSystemOptions changed = Changed();
  SystemOptions = changed;
  ASSERT_TRUE(SaveSettings());
  const TIniFile ini(SettingsIniPath());
  EXPECT_EQ(ini.ReadString("Defaults", "DisplayCoPNTree", ""), "0");
  EXPECT_EQ(ini.ReadString("Defaults", "GerberFormat", ""), "%FSLAX24Y24*MOIN*%");
  EXPECT_EQ(ini.ReadString("Defaults", "DefPackPDFDir", ""), "/pdfs");
  ResetOptionRecords();
  SystemOptions.PolyHatch = false; // not stored: the ini leaves it alone
  LoadSettings(SettingsIniPath());
  TSystemOptions expected = changed;
  expected.PolyHatch = false;
  EXPECT_TRUE(SystemOptions == expected);
}

// The options window and the default folders window show the record, follow
// changes made elsewhere, and write every change of a control straight back.
TEST_F(OptionDataTest, SystemOptionWindowsShowAndWriteBackTheRecord) {
  SystemOptions = Changed();
  SystemOptions.RefDesMap = {{"C", "Capacitor"}};
  TOptionForm options;
  TDirForm dirs;
  EXPECT_FALSE(options.DispCoPNBox->isChecked());
  EXPECT_TRUE(options.ColorPrinter->isChecked());
  EXPECT_EQ(options.PVFile_Edit->text(), "/parts/PV.db");
  EXPECT_EQ(options.RS274D_Mode->text(), "%FSLAX24Y24*MOIN*%");
  EXPECT_EQ(options.RefDesMapRows(), (TRefDesMapRows{{"C", "Capacitor"}}));
  EXPECT_EQ(dirs.DefInNetListDir->text(), "/nets/in");

  SystemOptions.DecalVersion = "70";
  SystemOptions.DefaultDir = "/elsewhere";
  SystemOptions.RefDesMap = {{"R", "Resistor"}, {"C", "Capacitor"}};
  SystemOptionsChanged();
  EXPECT_EQ(options.DecalVersion->text(), "70");
  EXPECT_EQ(dirs.DefaultDir->text(), "/elsewhere");
  EXPECT_EQ(options.RefDesMapRows().size(), 2u);

  // A change without notice shows when the window is shown.
  SystemOptions.UserEmail = "quiet@example.test";
  options.show();
  EXPECT_EQ(options.UserEmailEdit->text(), "quiet@example.test");

  QTest::mouseClick(options.DispCoPNBox, Qt::LeftButton, {},
                    QPoint(4, options.DispCoPNBox->height() / 2));
  EXPECT_TRUE(SystemOptions.DispCoPN);
  options.RS274D_Mode->clear();
  QTest::keyClicks(options.RS274D_Mode, "%FSLAX25Y25*MOMM*%");
  EXPECT_EQ(SystemOptions.RS274D_Mode, "%FSLAX25Y25*MOMM*%");
  options.RefDesMapList->item(0, 1)->setText("RES");
  EXPECT_EQ(SystemOptions.RefDesMap.front(), (std::pair<QString, QString>{"R", "RES"}));
  EXPECT_TRUE(RefDesMapEdited);
  options.RefDesMapList->setCurrentCell(1, 0);
  QTest::keyClick(options.RefDesMapList, Qt::Key_Insert);
  ASSERT_EQ(SystemOptions.RefDesMap.size(), 3u);
  options.RefDesMapList->setItem(2, 0, new QTableWidgetItem("U"));
  EXPECT_EQ(SystemOptions.RefDesMap.back(), (std::pair<QString, QString>{"U", ""}));
  // A letter with "=" would read back from the list file as another letter:
  // refused, the cell keeps its letter.
  {
    TMessageRecorder messages;
    options.RefDesMapList->item(0, 0)->setText("Z=Q");
    EXPECT_EQ(messages.Texts(), QStringList{"A Part Type Letter Cannot Contain \"=\"."});
    EXPECT_EQ(options.RefDesMapList->item(0, 0)->text(), "R");
    EXPECT_EQ(SystemOptions.RefDesMap.front(), (std::pair<QString, QString>{"R", "RES"}));
  }
  dirs.DefGerberDir->setText("/g");
  EXPECT_EQ(SystemOptions.DefGerberDir, "/g");
  RefDesMapEdited = false;
}

// The part type list's keys act on the highlighted row: Ctrl+Delete asks,
// naming the row, No first, and with no row highlighted (a Ctrl+click took
// the highlight away) says why and deletes nothing; Insert adds below the
// highlighted row, or at the end when none is. Real clicks and keys.
TEST_F(OptionDataTest, PartTypeListKeysActOnTheHighlightedRow) {
  SystemOptions = TSystemOptions();
  SystemOptions.RefDesMap = {{"C", "Capacitor"}, {"R", "Resistor"}, {"U", "IC"}};
  TOptionForm options;
  options.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
  QTableWidget *list = options.RefDesMapList;
  const auto click = [list](int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    list->scrollToItem(list->item(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods,
                      list->visualItemRect(list->item(row, 0)).center());
  };
  const auto letters = [] {
    QStringList l;
    for (const auto &[letter, type] : SystemOptions.RefDesMap)
      l << letter;
    return l.join(' ');
  };
  TMessageRecorder messages;
  click(1);
  click(1, Qt::ControlModifier); // the highlight taken away, R still current
  QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(messages.Texts(), QStringList{"Select a row of the part type list first."});
  EXPECT_EQ(letters(), "C R U");
  messages.Clear();
  QTest::keyClick(list, Qt::Key_Insert);
  EXPECT_EQ(list->rowCount(), 4);
  EXPECT_EQ(letters(), "C R U ");
  messages.QueueAnswer(mrYes); // the new row is highlighted: Ctrl+Delete takes it
  QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(messages.Texts(), QStringList{"Delete part type (blank) = (blank)?"});
  EXPECT_EQ(letters(), "C R U");
  messages.Clear();

  click(1);
  messages.QueueAnswer(mrNo);
  QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(messages.Texts(), QStringList{"Delete part type R = Resistor?"});
  EXPECT_EQ(messages.Messages().at(0).DefaultButton, unsigned(mbNo));
  EXPECT_EQ(letters(), "C R U");
  messages.Clear();
  click(2);
  messages.QueueAnswer(mrYes);
  QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(messages.Texts(), QStringList{"Delete part type U = IC?"});
  EXPECT_EQ(letters(), "C R");
  RefDesMapEdited = false;
  SystemOptions = TSystemOptions();
}

// A key the cell editor passes on (Insert, Down on the last row) ends the
// edit first: the type typed is stored on its row before the row is added.
TEST_F(OptionDataTest, PartTypeListKeysEndTheCellEditFirst) {
  for (const int key : {int(Qt::Key_Insert), int(Qt::Key_Down)}) {
    SCOPED_TRACE(key);
    SystemOptions = TSystemOptions();
    SystemOptions.RefDesMap = {{"C", "Capacitor"}, {"R", "Resistor"}, {"U", "IC"}};
    TOptionForm options;
    options.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
    QTableWidget *list = options.RefDesMapList;
    TMessageRecorder messages;
    UserInput::EditCell(list, list->model()->index(2, 1), "Chip");
    ASSERT_NE(UserInput::CellEditor(list), nullptr);
    QTest::keyClick(UserInput::CellEditor(list), Qt::Key(key));
    QCoreApplication::processEvents();
    EXPECT_EQ(UserInput::CellEditor(list), nullptr);
    ASSERT_EQ(SystemOptions.RefDesMap.size(), 4u);
    EXPECT_EQ(SystemOptions.RefDesMap[2], (std::pair<QString, QString>{"U", "Chip"}));
    EXPECT_EQ(SystemOptions.RefDesMap[3], (std::pair<QString, QString>{"", ""}));
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  }
  RefDesMapEdited = false;
  SystemOptions = TSystemOptions();
}

// A letter the list refuses ("X=Y") typed in its cell, then Insert or Down
// on the last row: the question comes, No first. No keeps the letter in
// its editor and adds no row; Yes drops it and the row is added.
TEST_F(OptionDataTest, PartTypeListKeysAfterARefusedLetterAsk) {
  for (const int key : {int(Qt::Key_Insert), int(Qt::Key_Down)})
    for (const TModalResult answer : {mrNo, mrYes}) {
      SCOPED_TRACE(std::to_string(key) + (answer == mrNo ? " No" : " Yes"));
      SystemOptions = TSystemOptions();
      SystemOptions.RefDesMap = {{"C", "Capacitor"}, {"R", "Resistor"}, {"U", "IC"}};
      TOptionForm options;
      options.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
      QTableWidget *list = options.RefDesMapList;
      TMessageRecorder messages;
      UserInput::EditCell(list, list->model()->index(2, 0), "X=Y");
      messages.QueueAnswer(answer);
      QTest::keyClick(UserInput::CellEditor(list), Qt::Key(key));
      QCoreApplication::processEvents();
      EXPECT_EQ(messages.Texts(),
                QStringList{"The text typed in the cell was not stored: X=Y\nA Part Type Letter "
                            "Cannot Contain \"=\".\nDrop it and go on?"});
      ASSERT_EQ(messages.Messages().size(), 1u);
      EXPECT_EQ(messages.Messages()[0].DefaultButton, mbNo);
      EXPECT_EQ(SystemOptions.RefDesMap[2], (std::pair<QString, QString>{"U", "IC"}));
      if (answer == mrNo) {
        ASSERT_NE(UserInput::CellEditor(list), nullptr);
        EXPECT_EQ(UserInput::CellEditor(list)->text(), "X=Y");
        EXPECT_EQ(SystemOptions.RefDesMap.size(), 3u);
      } else {
        EXPECT_EQ(UserInput::CellEditor(list), nullptr);
        EXPECT_EQ(SystemOptions.RefDesMap.size(), 4u);
      }
    }
  RefDesMapEdited = false;
  SystemOptions = TSystemOptions();
}

// The job options window shows the job options record and writes back what
// the user changes; the job file and the imports change the record alone.
TEST_F(OptionDataTest, JobOptionWindowShowsAndWritesBackTheRecord) {
  TJobOptionForm window;
  EditJobOptions([](TJobOptions &o) {
    o.TopCopperFileName = "/jobs/top.gbr";
    o.GerberOffsetsValid = true;
    o.ForceCWBot = true;
    o.IPL_FileStamp = "parts.txt 2026";
  });
  EXPECT_EQ(window.TopCopperFileName->text(), "/jobs/top.gbr");
  EXPECT_TRUE(window.GerberOffsetsValid->isChecked());
  EXPECT_TRUE(window.ForceCWBot->isChecked());
  EXPECT_EQ(window.IPL_FileStamp->text(), "parts.txt 2026");

  window.UserJobName->setText("Board A");
  window.ForceCWBot->setChecked(false);
  EXPECT_EQ(JobOptions.UserJobName, "Board A");
  EXPECT_FALSE(JobOptions.ForceCWBot);

  // Clearing the job takes the Gerber format and the switches from the
  // system options into the record, and the window follows.
  SystemOptions.RS274D_Mode = "%FSLAX24Y24*MOIN*%";
  SystemOptions.ForceCWTop = true;
  // The plug-ins configured since the last job show in the new one.
  const QString ipl = std::exchange(IPL_FileName, "IPL_Parts.so");
  const QString onl = std::exchange(ONL_FileName, "ONL_Pads.so");
  const QString xyrs = std::exchange(XYRS_FileName, "XYRS_Place.so");
  CallHook(FoundationHooks.ResetJobOptions);
  EXPECT_EQ(window.ONL_Proc->text(), "ONL_Pads.so");
  EXPECT_EQ(window.InputProc->text(), "IPL_Parts.so");
  EXPECT_EQ(window.XYRS_Proc->text(), "XYRS_Place.so");
  IPL_FileName = ipl;
  ONL_FileName = onl;
  XYRS_FileName = xyrs;
  EXPECT_EQ(JobOptions.RS274D_Mode, "%FSLAX24Y24*MOIN*%");
  EXPECT_TRUE(JobOptions.ForceCWTop);
  EXPECT_EQ(JobOptions.TopCopperFileName, "");
  EXPECT_EQ(window.RS274D_Mode->text(), "%FSLAX24Y24*MOIN*%");
  EXPECT_TRUE(window.ForceCWTop->isChecked());

  TJobOptions plain;
  CallHook(FoundationHooks.ResetJobOptions);
  ResetJobOptions(plain, SystemOptions);
  EXPECT_TRUE(plain == JobOptions);
}

// The map routines work on the record: loading fills it from the map file,
// an edited map is written back, a missing file keeps the edits.
TEST_F(OptionDataTest, RefDesMapLivesInTheRecord) {
  const QString file = home.File("Data/types.txt");
  WriteRefDesMapFile(file, {{"C", "Capacitor"}, {"R", "Resistor"}});
  SystemOptions.RefDesMapFile = file;
  LoadRefDesMap();
  EXPECT_EQ(SystemOptions.RefDesMap, (TRefDesMapRows{{"C", "Capacitor"}, {"R", "Resistor"}}));
  EXPECT_EQ(SystemOptions.RefDesMapListFile, file);

  SystemOptions.RefDesMap.emplace_back("U", "IC");
  RefDesMapEdited = true;
  SaveRefDesMap();
  EXPECT_FALSE(RefDesMapEdited);
  EXPECT_EQ(ReadRefDesMapFile(file).size(), 3u);

  SystemOptions.RefDesMapFile = home.File("Data/missing.txt");
  SystemOptions.RefDesMap.emplace_back("Q", "Transistor");
  RefDesMapEdited = true;
  TMessageRecorder messages;
  ReloadRefDesMap();
  EXPECT_TRUE(RefDesMapEdited);
  EXPECT_EQ(SystemOptions.RefDesMap.size(), 4u);
  RefDesMapEdited = false;
}

} // namespace
