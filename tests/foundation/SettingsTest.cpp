#include "Settings.h"
#include "StartUpWindows.h"

#include "DirSetup.h"
#include "FormPlace.h"
#include "GlobalData.h"
#include "IniFile.h"
#include "Messages.h"
#include "Options.h"
#include "TestSupport.h"
#include "FullDisk.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using TestSupport::TempHome;

namespace {

class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingTargets();
    QDir().mkpath(home.File("Data"));
    StartUpCount = 0;
    ForceResync = false;
    AutoAOT = false;
    AOTEnabled = true;
    KitLableYOffset = 0;
    FTPPassword.clear();
  }
  void TearDown() override { ResetSettingTargets(); }

  QString Ini() const { return SettingsIniPath(); }
  void WriteIni(const QString &path, const QByteArray &text) { TestSupport::WriteAll(path, text); }

  TempHome home;
};

QString Base() {
  return BaseFolder();
}

TEST_F(SettingsTest, EmptyIniGivesEveryDefault) {
  TOptionForm options;
  TDirForm dirs;
  QWidget main;
  main.setMinimumSize(300, 300);
  RegisterFormSettings("Main", &main);

  LoadSettings(Ini());

  // What a fresh installation starts with: every key here is missing.
  EXPECT_EQ(UpdateInfoURL, "https://updates.tarnwick.example/tarnwick/Tarnwick.INF");
  EXPECT_EQ(StartUpCount, 1);
  EXPECT_EQ(main.pos(), QPoint(20, 20));
  EXPECT_EQ(main.size(), QSize(300, 300)); // 0 x 0 held up by the minimum size
  EXPECT_TRUE(AutoAOT);
  EXPECT_FALSE(AOTEnabled);
  EXPECT_DOUBLE_EQ(KitLableYOffset, 0.41);
  EXPECT_EQ(dirs.DefaultDir->text(), Base() + "BOMs");
  for (QLineEdit *f : {dirs.DefGerberDir, dirs.DefInNetListDir, dirs.DefOutNetListDir})
    EXPECT_EQ(f->text(), RemoveBackslash(Base()));
  EXPECT_EQ(dirs.DefPackPdfDir->text(), Base() + "PackPDFs");
  EXPECT_EQ(options.RefDesMapFileEdit->text(), "");
  EXPECT_EQ(options.PVFile_Edit->text(), Base() + "Data/Sample.db");
  EXPECT_EQ(options.DecalVersion->text(), "90");
  EXPECT_EQ(options.RS274D_Mode->text(), "%FSLAX35Y35*MOIN*%");
  EXPECT_EQ(options.UserEmailEdit->text(), "support@tarnwick.example");
  EXPECT_TRUE(options.DispCoPNBox->isChecked());
  EXPECT_FALSE(options.ColorPrinter->isChecked()); // the form's own default gives way
  EXPECT_TRUE(options.PolyHatch->isChecked());     // not stored
  EXPECT_EQ(IniPartNumberFormat, "HLV- 3 - 3");
  EXPECT_EQ(DefaultAOT, Base() + "AOT_Files/Default.AOT");
  EXPECT_TRUE(AutoAsmView);
  EXPECT_EQ(SettingValue(SettingTargets::DecalMapFileName).toString(), Base() + "Data/*.dmf");
  EXPECT_EQ(SettingValue("Forms.PickPack_Width").toInt(), 793);
  EXPECT_EQ(SettingValue(SettingTargets::PickPackSplit).toInt(), 450);
  EXPECT_EQ(BoardImageWidth, 654);
  EXPECT_TRUE(SettingValue(SettingTargets::PinPadDetailsShow).toBool());
}

TEST_F(SettingsTest, WrittenSettingsReadBackAndMissingKeysGiveTheirDefaults) {
  {
    TOptionForm options;
    TDirForm dirs;
    LoadSettings(Ini());
    options.DecalVersion->setText("95");
    options.RS274D_Mode->setText("%FSLAX24Y24*MOIN*%");
    options.DispCoPNBox->setChecked(false);
    options.ColorPrinter->setChecked(true);
    dirs.DefaultDir->setText("/jobs");
    AutoAOT = false;
    AOTEnabled = true;
    AutoAsmView = false;
    KitLableYOffset = 1.25;
    ASSERT_TRUE(SaveSettings());
  }
  TIniFile ini(Ini());
  for (const char *key : {"DecalVersion", "AutoAOT", "KitLableYOffset", "DefaultDir"})
    ini.DeleteKey("Defaults", key);
  ASSERT_TRUE(ini.UpdateFile());

  ResetSettingTargets();
  TOptionForm options;
  TDirForm dirs;
  LoadSettings(Ini());
  // Kept by the file.
  EXPECT_EQ(options.RS274D_Mode->text(), "%FSLAX24Y24*MOIN*%");
  EXPECT_FALSE(options.DispCoPNBox->isChecked());
  EXPECT_TRUE(options.ColorPrinter->isChecked());
  EXPECT_TRUE(AOTEnabled);
  EXPECT_FALSE(AutoAsmView);
  EXPECT_EQ(StartUpCount, 2);
  // Missing: the defaults the program starts from.
  EXPECT_EQ(options.DecalVersion->text(), "90");
  EXPECT_TRUE(AutoAOT);
  EXPECT_DOUBLE_EQ(KitLableYOffset, 0.41);
  EXPECT_EQ(dirs.DefaultDir->text(), Base() + "BOMs");
}

TEST_F(SettingsTest, SaveWritesItsKeysInOrderAndKeepsOthers) {
  WriteIni(Ini(), "[Defaults]\r\nFTPPassword=secret\r\nHandSet=keep me\r\n");
  LoadSettings(Ini());
  EXPECT_EQ(FTPPassword, "secret"); // read for the package-data server, never written

  // Reading already stored the address.
  EXPECT_TRUE(TIniFile(Ini()).ValueExists("Defaults", "UserEmail"));
  ASSERT_TRUE(SaveSettings());

  const TIniFile ini(Ini());
  const QStringList expected = {
      "FTPPassword",       "HandSet",        "UserEmail",       "DisplayCoPNTree",
      "DecalVersion",      "AdvDesignMode",  "UpdateAOTEn",     "UseVendorPNums",
      "PrintImgageRefDes", "AutoAsmView",    "AutoAsmNotes",    "IgnoreAbsentParts",
      "ForceCWTop",        "ForceCWBot",     "PrintEmptyPages", "AutoAOT",
      "AOTEnabled",        "DefaultPrinter", "DefaultAOT",      "PV_File",
      "PackData_File",     "RefDesMapFile",  "PCBDecalPath",    "DecalMapFile",
      "GerberFormat",      "IPL_FileName",   "XYRS_FileName",   "ONL_FileName",
      "MRP_FileName",      "DefaultDir",     "DefGerberDir",    "DefInNetListDir",
      "DefOutNetListDir",  "DefPackPDFDir",  "StartUpCount",    "KitLableYOffset",
      "ColorPrinter",      "MRPDataDate",    "DecalDataDate",   "ForceResync"};
  EXPECT_EQ(ini.ReadSection("Defaults"), expected);
  EXPECT_EQ(ini.ReadString("Defaults", "FTPPassword", ""), "secret");
  EXPECT_EQ(ini.ReadString("Defaults", "HandSet", ""), "keep me");
  EXPECT_EQ(ini.ReadString("Defaults", "StartUpCount", ""), "1");
  EXPECT_EQ(ini.ReadString("Defaults", "KitLableYOffset", ""), "0.41");
  const QStringList forms = ini.ReadSection("Forms");
  EXPECT_EQ(forms.first(), "TrayLabels_Top");
  EXPECT_EQ(forms.mid(forms.indexOf("PickPack_Height") + 1, 1), QStringList{"PickPack_Split"});
  EXPECT_EQ(forms.mid(forms.indexOf("BoardForm_Height") + 1, 2),
            (QStringList{"BoardImage_Width", "BoardImage_Height"}));
  EXPECT_EQ(forms.mid(forms.indexOf("PinPad_Left") + 1, 1), QStringList{"PinPad_Visible"});
  EXPECT_EQ(forms.last(), "PackName_Left");
  EXPECT_EQ(ini.ReadSection("Files"), (QStringList{"File1", "File2", "File3", "File4"}));
  for (const char *key :
       {"AutoUpdateDir", "PartNumberFormat", "ShowPDFDialog", "CountByLI", "UserName"})
    EXPECT_FALSE(ini.ValueExists("Defaults", key)) << key;
  EXPECT_TRUE(TestSupport::ReadAll(Ini()).contains("\r\n"));
}

TEST_F(SettingsTest, ForceResyncActsForOneStart) {
  WriteIni(Ini(), "[Defaults]\r\nForceResync=1\r\nStartUpCount=7\r\n");
  LoadSettings(Ini());
  EXPECT_TRUE(ForceResync);
  EXPECT_EQ(StartUpCount, 8);
  SaveSettings();
  EXPECT_EQ(TIniFile(Ini()).ReadString("Defaults", "ForceResync", ""), "0");
  EXPECT_EQ(TIniFile(Ini()).ReadString("Defaults", "StartUpCount", ""), "8");
}

TEST_F(SettingsTest, PreviousIniReadOverFreshInstallKeepsNewSettings) {
  TOptionForm options;
  WriteIni(Ini(), "[Defaults]\r\nDecalVersion=95\r\nAutoAsmView=0\r\nStartUpCount=0\r\n"
                  "[Forms]\r\nMain_Top=5\r\n");
  const QString old = home.File("Data/Tarnwick_ini_old.txt");
  WriteIni(old, "[Defaults]\r\nDecalVersion=88\r\nStartUpCount=41\r\nAutoUpdateDir=http://old/\r\n"
                "[Forms]\r\nMain_Left=9\r\n");
  LoadSettings(Ini());
  LoadSettings(old, true);
  EXPECT_EQ(options.DecalVersion->text(), "88");
  EXPECT_FALSE(AutoAsmView); // not reset to the built-in default
  EXPECT_EQ(StartUpCount, 42);
  EXPECT_EQ(UpdateInfoURL, "http://old/Tarnwick.INF");
  EXPECT_EQ(SettingValue("Forms.Main_Top").toInt(), 5);
  EXPECT_EQ(SettingValue("Forms.Main_Left").toInt(), 9);
}

TEST_F(SettingsTest, FormGeometryRoundTrip) {
  WriteIni(Ini(), "[Forms]\r\nPickPack_Top=55\r\nPickPack_Left=66\r\nPickPack_Width=700\r\n"
                  "PickPack_Height=500\r\nPlaceSequ_Left=123\r\nJobOption_Top=77\r\n");
  QWidget pick, sequence, jobOptions;
  RegisterFormSettings("PickPack", &pick);
  LoadSettings(Ini());
  // Windows created after the settings were read take their place too.
  RegisterFormSettings("PlaceSequ", &sequence);
  RegisterFormSettings("JobOption", &jobOptions);
  EXPECT_EQ(pick.geometry().topLeft(), QPoint(66, 55));
  EXPECT_EQ(pick.size(), QSize(700, 500));
  EXPECT_EQ(sequence.pos(), QPoint(123, 40));
  EXPECT_EQ(jobOptions.pos(), QPoint(100, 77));

  pick.move(10, 11);
  pick.resize(640, 480);
  sequence.move(3, 4);
  SaveSettings();
  const TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadInteger("Forms", "PickPack_Left", 0), 10);
  EXPECT_EQ(ini.ReadInteger("Forms", "PickPack_Top", 0), 11);
  EXPECT_EQ(ini.ReadInteger("Forms", "PickPack_Width", 0), 640);
  EXPECT_EQ(ini.ReadInteger("Forms", "PickPack_Height", 0), 480);
  EXPECT_EQ(ini.ReadInteger("Forms", "PlaceSequ_Left", 0), 3);
  EXPECT_EQ(ini.ReadInteger("Forms", "PlaceSequ_Top", 0), 4);
}

// The main window and the assembly view left maximised come back maximised
// at every restart, and keep the place and size they have when they are
// not; a window left normal comes back normal.
TEST_F(SettingsTest, AMaximisedWindowComesBackMaximisedWithItsNormalPlace) {
  for (const char *prefix : {"Main", "BoardForm"}) {
    SCOPED_TRACE(prefix);
    const QString p = QLatin1String(prefix);
    WriteIni(Ini(), "");
    for (int start = 0; start < 4; ++start) {
      SCOPED_TRACE(start);
      ResetSettingTargets();
      QWidget window;
      window.setMinimumSize(300, 300); // the main window's default size is none
      RegisterFormSettings(p, &window);
      LoadSettings(Ini());
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      if (start == 0) {
        EXPECT_FALSE(window.isMaximized());
        window.move(60, 70);
        window.resize(500, 400);
        QCoreApplication::processEvents();
        window.showMaximized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.isMaximized());
      } else if (start < 3) {
        EXPECT_TRUE(window.isMaximized());
      } else {
        // Left normal at the last start: it comes back normal, where it was.
        EXPECT_FALSE(window.isMaximized());
        EXPECT_EQ(window.pos(), QPoint(60, 70));
        EXPECT_EQ(window.size(), QSize(500, 400));
      }
      if (start == 2) {
        window.showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), QSize(500, 400));
      }
      ASSERT_TRUE(SaveSettings());
      const TIniFile ini(Ini());
      EXPECT_EQ(ini.ReadBool("Forms", p + "_Maximized", false), start < 2);
      EXPECT_EQ(ini.ReadInteger("Forms", p + "_Left", 0), 60);
      EXPECT_EQ(ini.ReadInteger("Forms", p + "_Top", 0), 70);
      EXPECT_EQ(ini.ReadInteger("Forms", p + "_Width", 0), 500);
      EXPECT_EQ(ini.ReadInteger("Forms", p + "_Height", 0), 400);
    }
  }
}

// A window shown, moved, hidden and saved opens where it stood, at every
// restart. A window manager moves a withdrawn window's client to where its
// frame stood; the place written is still the place shown.
TEST_F(SettingsTest, WindowPlacesReadBackWhereTheyWereShown) {
  WriteIni(Ini(), "[Forms]\r\nBuildInfo_Top=140\r\nBuildInfo_Left=150\r\n");
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    ResetSettingTargets();
    QWidget info;
    info.resize(300, 200);
    RegisterFormSettings("BuildInfo", &info);
    LoadSettings(Ini());
    info.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    EXPECT_EQ(info.pos(), QPoint(150, 140));
    info.hide();
    // What the window manager does to a withdrawn window (here the frame
    // and the client coincide, so the client moves by a title bar's height).
    TestSupport::WindowManagerMoves(info.windowHandle(), info.geometry().translated(-1, -20));
    ASSERT_EQ(info.pos(), QPoint(149, 120)); // where Qt now reads the hidden window
    ASSERT_TRUE(SaveSettings());
  }
  const TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadInteger("Forms", "BuildInfo_Top", 0), 140);
  EXPECT_EQ(ini.ReadInteger("Forms", "BuildInfo_Left", 0), 150);
}

// A move the window system reports while the window is shown (the user
// dragged it) is saved where it ended, also a drag by just the frame's size.
TEST_F(SettingsTest, WindowPlaceAfterAReportedMove) {
  for (const bool byFrame : {false, true}) {
    SCOPED_TRACE(byFrame);
    ResetSettingTargets();
    WriteIni(Ini(), "[Forms]\r\nBuildInfo_Top=140\r\nBuildInfo_Left=150\r\n");
    QWidget info;
    info.resize(300, 200);
    RegisterFormSettings("BuildInfo", &info);
    LoadSettings(Ini());
    info.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    const QPoint frameToClient = info.geometry().topLeft() - info.pos();
    ASSERT_NE(frameToClient, QPoint(0, 0));
    const QPoint place = byFrame ? QPoint(150, 140) - frameToClient : QPoint(310, 260);
    TestSupport::WindowManagerMoves(info.windowHandle(), QRect(place + frameToClient, info.size()));
    info.hide();
    ASSERT_TRUE(SaveSettings());
    const TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadInteger("Forms", "BuildInfo_Left", 0), place.x());
    EXPECT_EQ(ini.ReadInteger("Forms", "BuildInfo_Top", 0), place.y());
  }
}

// The same three starts on a real display under a real window manager
// (started by WindowPlacesUnderARealWindowManager below; skipped elsewhere):
// windows made at start-up, shown and closed, the settings saved at the end.
// Like the program's windows, the dialogs are laid out as they are shown,
// growing to what their controls need; one dialog's native window is made
// before the settings place it, the other places itself as it is shown:
// either way the frame stands where it was asked for, at every opening.
// Moves a window to a fixed place as it is shown.
class TPlaceOnShow : public QObject {
public:
  TPlaceOnShow(QWidget *form, const QPoint &place) : form_(form), place_(place) {
    form->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == form_ && event->type() == QEvent::Show)
      MoveFrameTo(form_, place_);
    return false;
  }

private:
  QWidget *form_;
  QPoint place_;
};

// A control that needs more room than the window has until it is laid out.
void LayOutAtLeast(QWidget *form, const QSize &size) {
  auto *label = new QLabel(QStringLiteral("Counts"), form);
  label->setMinimumSize(size);
  (new QVBoxLayout(form))->addWidget(label);
}

TEST_F(SettingsTest, WindowPlacesOnARealDisplay) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display with a window manager";
  WriteIni(Ini(), "[Forms]\r\nBuildInfo_Top=140\r\nBuildInfo_Left=150\r\n"
                  "Main_Top=20\r\nMain_Left=20\r\nMain_Width=400\r\nMain_Height=300\r\n");
  // The display, the window manager and this program may share a busy
  // machine with other tests: wait for what the window manager does, with
  // generous limits, never for a fixed time.
  const auto open = [](QWidget &form, const QPoint &frameAt) {
    form.show();
    return TestSupport::WaitForFrameAt(&form, frameAt);
  };
  const auto close = [](QDialog &form) {
    form.reject();
    EXPECT_TRUE(TestSupport::WaitForUnmanaged(&form)) << "the window manager kept the window";
  };
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    ResetSettingTargets();
    QWidget main;
    main.resize(400, 300);
    SetUpStartUpWindow(&main, "MainForm", QStringLiteral("Main"), "Main");
    QDialog info;
    info.resize(300, 200);
    LayOutAtLeast(&info, QSize(400, 250));
    SetUpStartUpWindow(&info, "BuildInfoForm", QStringLiteral("Board Information"), "BuildInfo");
    info.winId();
    QDialog about;
    about.resize(200, 100);
    LayOutAtLeast(&about, QSize(250, 150));
    TPlaceOnShow placeOnShow(&about, QPoint(400, 300));
    LoadSettings(Ini());
    EXPECT_TRUE(open(main, QPoint(20, 20)));
    ASSERT_TRUE(TestSupport::KnowsFrame(&main)) << "no frame";
    EXPECT_EQ(TestSupport::FrameOf(&main).topLeft(), QPoint(20, 20));
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening);
      EXPECT_TRUE(open(info, QPoint(150, 140)));
      ASSERT_TRUE(TestSupport::KnowsFrame(&info)) << "no frame";
      EXPECT_EQ(TestSupport::FrameOf(&info).topLeft(), QPoint(150, 140));
      close(info);
      EXPECT_TRUE(open(about, QPoint(400, 300)));
      ASSERT_TRUE(TestSupport::KnowsFrame(&about)) << "no frame";
      EXPECT_EQ(TestSupport::FrameOf(&about).topLeft(), QPoint(400, 300));
      close(about);
    }
    ASSERT_TRUE(SaveSettings());
  }
  const TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadInteger("Forms", "BuildInfo_Top", 0), 140);
  EXPECT_EQ(ini.ReadInteger("Forms", "BuildInfo_Left", 0), 150);
  EXPECT_EQ(ini.ReadInteger("Forms", "Main_Top", 0), 20);
  EXPECT_EQ(ini.ReadInteger("Forms", "Main_Left", 0), 20);
}

TEST(WindowManagerDisplay, WindowPlacesUnderARealWindowManager) {
  const TestSupport::TRealDisplayRun run =
      TestSupport::RunUnderWindowManager(QStringLiteral("SettingsTest.WindowPlacesOnARealDisplay"));
  if (!run.Skipped.isEmpty())
    GTEST_SKIP() << run.Skipped.toStdString();
  EXPECT_TRUE(run.PassedOne()) << run.Output.toStdString();
}

TEST_F(SettingsTest, StoredPathsAndFolders) {
  TDirForm dirs;
  WriteIni(
      Ini(),
      "[Defaults]\r\nDefaultDir=D:\\Jobs\\\r\nPV_File=E:\\Parts\\Data\\PV.mdb\r\n"
      "DefGerberDir=c:\\TARNWICK\\Gerbers\\\r\n[Files]\r\nFile2=C:\\Tarnwick\\BOMs\\a.qzv\r\n");
  LoadSettings(Ini());
  EXPECT_EQ(dirs.DefaultDir->text(), "D:/Jobs");
  EXPECT_EQ(dirs.DefPackPdfDir->text(), "E:/Parts/PackPDFs");
  EXPECT_EQ(dirs.DefGerberDir->text(), Base() + "Gerbers");
  EXPECT_EQ(SettingValue(SettingTargets::RecentFile(2)).toString(), Base() + "BOMs/a.qzv");
  SaveSettings();
  const TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadString("Defaults", "DefaultDir", ""), "D:/Jobs");
  EXPECT_EQ(ini.ReadString("Files", "File2", ""), Base() + "BOMs/a.qzv");
}

TEST_F(SettingsTest, ValuesOutliveTheirWindows) {
  WriteIni(Ini(), "[Defaults]\r\nDecalMapFile=/maps/x.dmf\r\nColorPrinter=1\r\n");
  LoadSettings(Ini());
  {
    QLineEdit decalMap;
    RegisterSettingControl(SettingTargets::DecalMapFileName, &decalMap);
    EXPECT_EQ(decalMap.text(), "/maps/x.dmf");
    decalMap.setText("/maps/y.dmf");
    UnregisterSettingTarget(SettingTargets::DecalMapFileName);
  }
  {
    TOptionForm options;
    EXPECT_TRUE(options.ColorPrinter->isChecked());
    options.ColorPrinter->setChecked(false);
  }
  SaveSettings();
  const TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadString("Defaults", "DecalMapFile", ""), "/maps/y.dmf");
  EXPECT_EQ(ini.ReadString("Defaults", "ColorPrinter", ""), "0");
}

TEST_F(SettingsTest, BadValuesGiveDefaults) {
  WriteIni(Ini(), "[Defaults]\r\nKitLableYOffset=abc\r\nAutoAOT=x\r\nStartUpCount=2147483647\r\n");
  LoadSettings(Ini());
  EXPECT_DOUBLE_EQ(KitLableYOffset, 0.41);
  EXPECT_TRUE(AutoAOT);
  EXPECT_EQ(StartUpCount, 1);
}

TEST_F(SettingsTest, UnwritableIniIsReported) {
  QDir().mkpath(Ini()); // a folder where the file should be
  TMessageRecorder recorder;
  EXPECT_FALSE(SaveSettings());
  ASSERT_EQ(recorder.Messages().size(), 1u);
  EXPECT_EQ(recorder.Messages()[0].Type, TMsgDlgType::mtError);
}

// The settings written at exit on a full disk: the old file stays byte for
// byte (every setting of the next start with it) and the user is told why.
TEST_F(SettingsTest, AFullDiskKeepsTheIniAndSaysWhy) {
  TestSupport::TFullDisk disk(home.File("Data"), 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  StartUpCount = 7;
  ASSERT_TRUE(SaveSettings());
  const QByteArray saved = TestSupport::ReadAll(Ini());
  ASSERT_TRUE(saved.contains("StartUpCount=7"));
  StartUpCount = 8;
  ASSERT_TRUE(disk.Fill());
  TMessageRecorder recorder;
  EXPECT_FALSE(SaveSettings());
  EXPECT_EQ(recorder.Texts(),
            QStringList{QStringLiteral("Cannot write the settings file ") + Ini() +
                        QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOSPC))});
  EXPECT_EQ(TestSupport::ReadAll(Ini()), saved);
  EXPECT_EQ(QDir(home.File("Data")).entryList(QDir::Files | QDir::Hidden),
            QStringList({".filler", "Tarnwick.ini"}));
}

} // namespace

// A run with no display (offscreen, as scripted runs and batch exports use)
// has a small screen and no window manager. A window it moves or shrinks to
// fit that screen keeps the place the user gave it on a real display; a
// place the window is given afterwards is saved as usual.
TEST_F(SettingsTest, AWindowFittedToAScreenWithoutWindowManagerKeepsItsSavedPlace) {
  if (!IsHeadless())
    GTEST_SKIP() << "needs a platform without a display";
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect userPlace(available.right() - 200, 30, available.width() + 170,
                        available.height() + 100);
  for (const bool movedAfter : {false, true}) {
    SCOPED_TRACE(movedAfter);
    ResetSettingTargets();
    WriteIni(Ini(), QStringLiteral("[Forms]\r\nBoardForm_Top=%1\r\nBoardForm_Left=%2\r\n"
                                   "BoardForm_Width=%3\r\nBoardForm_Height=%4\r\n")
                        .arg(userPlace.top())
                        .arg(userPlace.left())
                        .arg(userPlace.width())
                        .arg(userPlace.height())
                        .toLatin1());
    QWidget board;
    board.setMinimumSize(300, 200);
    RegisterFormSettings("BoardForm", &board);
    LoadSettings(Ini());
    board.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
    ASSERT_TRUE(available.contains(board.frameGeometry())) << "not fitted to the screen";
    QRect expected = userPlace;
    if (movedAfter) {
      MoveFrameTo(&board, QPoint(10, 20));
      board.resize(400, 300);
      QCoreApplication::processEvents();
      expected = QRect(10, 20, 400, 300);
    }
    ASSERT_TRUE(SaveSettings());
    const TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadInteger("Forms", "BoardForm_Left", 0), expected.left());
    EXPECT_EQ(ini.ReadInteger("Forms", "BoardForm_Top", 0), expected.top());
    EXPECT_EQ(ini.ReadInteger("Forms", "BoardForm_Width", 0), expected.width());
    EXPECT_EQ(ini.ReadInteger("Forms", "BoardForm_Height", 0), expected.height());
  }
}
