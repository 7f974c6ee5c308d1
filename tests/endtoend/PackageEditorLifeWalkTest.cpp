// A new user edits packages on the installed layout, with the editor opened
// as the package picker opens it: the package written into the data folder,
// the import folder and the name set, the editor shown modally. Saved and
// cancelled edits, a package exported to Packages/ and imported again, and a
// pin wizard dropped into Data/PinWizards/ and picked from the list.
// Clicks go through the window system, where a modal window blocks the others.
#define QTEST_QPA_MOUSE_HANDLING

#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "PackExchange.h"
#include "PackageEditor.h"
#include "PackModeless.h"
#include "PackageEditorWalkSupport.h"
#include "PackageIO.h"
#include "PinPad.h"
#include "SaveDialogs.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTest>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

class PackageEditorLifeWalk : public ::testing::Test {
protected:
  void SetUp() override {
    QString output;
    ASSERT_TRUE(TestSupport::InstallIntoHome(home_.Path(), &output)) << output.toStdString();
    HomeDir = BaseFolder();
    FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
    run_ = std::make_unique<TStartUpWindows>();
    run_->Create();
    run_->PrepareRun();
    MainForm->show();
    ASSERT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes first
    QCoreApplication::processEvents();
    ASSERT_TRUE(PackageEditForm);
    data_ = QDir(HomePath(HomeDir, THomeFile::DataDir));
    packages_ = QDir(HomeDir).filePath("Packages");
    ASSERT_TRUE(QDir().mkpath(packages_));
    hook_ = SetFileChoiceHook([this](const TFileChoice &c) {
      asked_ << c.Title;
      return answer_;
    });
  }
  void TearDown() override {
    SetFileChoiceHook(hook_);
    MainForm->close();
    run_.reset();
  }

  // The picker's side of one editing run: it clears the exchange files,
  // hands over the package (or none for a new one) and shows the editor.
  void Edit(const QString &fixture, const QString &name, std::function<void()> walk) {
    for (const char *f : {PackageEditorInFile, PackageEditorOutFile, PackageViewFile})
      QFile::remove(RunScratchPath(f));
    if (!fixture.isEmpty()) {
      ASSERT_TRUE(QFile::copy(TestSupport::DataPath("package/" + fixture),
                              RunScratchPath(PackageEditorInFile)));
    }
    PackageEditForm->PackIODir = packages_;
    PackageEditForm->PackageName = name;
    bool walked = false;
    QTimer::singleShot(0, PackageEditForm, [&] {
      walk();
      walked = true;
    });
    QTimer stop; // a walk that fails halfway still ends
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, PackageEditForm, [] {
      PackageEditForm->Ed.PackageChanged = false;
      PackageEditForm->close();
    });
    stop.start(120000);
    PackageEditForm->ShowModal();
    EXPECT_TRUE(walked);
    EXPECT_FALSE(PackageEditForm->isVisible());
  }
  // What the picker takes back: the package, when the editor wrote one.
  bool Returned(TID_Package &p) {
    if (!QFile::exists(RunScratchPath(PackageEditorOutFile)))
      return false;
    EXPECT_TRUE(QFile::exists(RunScratchPath(PackageViewFile)));
    QString version;
    return ReadPackageTextFile(RunScratchPath(PackageEditorOutFile), p, version);
  }
  void TypeInto(QLineEdit *field, const QString &text) {
    PackWalk::Retype(field, text);
    UserInput::KeyIn(field, Qt::Key_Return);
  }

  TestSupport::TempHome home_;
  std::unique_ptr<TStartUpWindows> run_;
  QDir data_;
  QString packages_;
  TFileChoiceHook hook_;
  QStringList asked_;
  QString answer_;
};

TEST_F(PackageEditorLifeWalk, EditSaveCancelExchangeAndAPinWizard) {
  TMessageRecorder messages;
  TPackageEditForm &f = *PackageEditForm;

  // Edit a package, rename it and widen its pitch, Save.
  Edit("package_0.52.txt", "SOIC-8 Test", [&] {
    EXPECT_EQ(f.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(f.NameEdit->text(), "SOIC-8 Test");
    EXPECT_FALSE(f.CloseBtn->isEnabled()); // nothing to save yet
    TypeInto(f.NameEdit, "SOIC-8 Wide");
    // Pin 1 stands locked where it was: a pitch that keeps pin 2's pad off it.
    TypeInto(f.PinPitch, "1.3");
    // The new pitch applies the lead type's rules through the fixture's
    // sliders (up to ten times the goals): pads over each other, which Save
    // refuses. Pads as large as their leads instead.
    f.EditorTabCtrl->setCurrentWidget(f.DecalPage);
    for (QLineEdit *e : {f.ToeSize, f.HeelSize, f.SideSize})
      TypeInto(e, "0");
    EXPECT_TRUE(f.CloseBtn->isEnabled());
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
  });
  TID_Package saved;
  ASSERT_TRUE(Returned(saved)) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(saved.PackageName, "SOIC-8 Wide");
  EXPECT_EQ(saved.LeadGroups[0].PinPitch, 1300);
  EXPECT_EQ(f.PackageName, "SOIC-8 Wide"); // the name the picker confirms

  // Another edit, cancelled: nothing comes back.
  Edit("package_0.52.txt", "SOIC-8 Test", [&] {
    TypeInto(f.NameEdit, "Throw Away");
    QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
  });
  TID_Package none;
  EXPECT_FALSE(Returned(none));

  // Export to Packages/, then import it into a new package and save that.
  const QString pkg = QDir(packages_).filePath("SOIC-8 Test.pkg");
  QString exported;
  TLeadArray exportedLeads;
  Edit("package_0.52.txt", "SOIC-8 Test", [&] {
    answer_ = pkg;
    QTest::mouseClick(f.ExportPkgBtn, Qt::LeftButton);
    f.FormToPackage();
    QString view;
    PackageToText(f.Ed.CurPackage, exported, view);
    exportedLeads = f.Ed.CurPackage.Leads;
    f.close(); // nothing edited: closing writes nothing
  });
  ASSERT_TRUE(QFile::exists(pkg));
  EXPECT_FALSE(Returned(none));
  Edit(QString(), "NEW-1", [&] {
    EXPECT_TRUE(f.GullWingBtn->isChecked());
    EXPECT_EQ(f.Ed.CurPackage.Leads.size(), 16u);
    answer_ = pkg;
    QTest::mouseClick(f.ImportPkgBtn, Qt::LeftButton);
    EXPECT_EQ(f.NameEdit->text(), "SOIC-8 Test");
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
  });
  TID_Package imported;
  ASSERT_TRUE(Returned(imported));
  // The same package: its name and every pin where it was.
  EXPECT_EQ(imported.PackageName, "SOIC-8 Test");
  ASSERT_EQ(imported.Leads.size(), exportedLeads.size());
  for (size_t i = 0; i < exportedLeads.size(); ++i) {
    EXPECT_EQ(imported.Leads[i].Name, exportedLeads[i].Name);
    EXPECT_EQ(imported.Leads[i].XPosition, exportedLeads[i].XPosition);
    EXPECT_EQ(imported.Leads[i].YPosition, exportedLeads[i].YPosition);
    EXPECT_EQ(imported.Leads[i].XSize, exportedLeads[i].XSize);
    EXPECT_EQ(imported.Leads[i].YSize, exportedLeads[i].YSize);
  }
  EXPECT_TRUE(ReadTextFile(pkg).startsWith(exported.left(exported.indexOf("Main Body"))));
  EXPECT_EQ(asked_, (QStringList{"Select Package File for Output", "Select Package File for Import"}));

  // Export in the real chooser, "mypkg" typed over the user's mypkg.pkg: the
  // question names mypkg.pkg, and Enter's No keeps the file as it was.
  const QString mine = QDir(packages_).filePath("mypkg.pkg");
  TestSupport::WriteAll(mine, "the user's own package 27\n");
  Edit("package_0.52.txt", "SOIC-8 Test", [&] {
    const TFileChoiceHook hook = SetFileChoiceHook(nullptr);
    TMessageRecorder asked;
    {
      SaveDialogs::TTypeIntoFileDialog typing(QStringLiteral("mypkg"));
      QTest::mouseClick(f.ExportPkgBtn, Qt::LeftButton);
      EXPECT_TRUE(typing.Typed);
      EXPECT_TRUE(typing.StayedOpen);
    }
    SetFileChoiceHook(hook);
    EXPECT_EQ(asked.Texts(), QStringList{mine + " already exists.\nDo you want to replace it?"});
    f.close();
  });
  EXPECT_EQ(TestSupport::ReadAll(mine), "the user's own package 27\n");

  // A small wizard script in Data/PinWizards/, picked from the list.
  const QString wizard = data_.filePath("PinWizards/FourPads.sh");
  TestSupport::WriteAll(wizard, QByteArray("#!/bin/sh\nprintf 'UNIT M\\r\\n") +
                                    "1 0 0 RECT 0.6 1.0 NONE SMT TOP 0 0 0 F P\\r\\n"
                                    "2 1.27 0 RECT 0.6 1.0 NONE SMT TOP 0 0 0 F P\\r\\n"
                                    "3 1.27 3 RECT 0.6 1.0 NONE SMT TOP 0 0 0 F P\\r\\n"
                                    "4 0 3 RECT 0.6 1.0 NONE SMT TOP 0 0 0 F P\\r\\n' > PinWizards/PINDATA.TXT\n");
  QFile::setPermissions(wizard, QFile::permissions(wizard) | QFileDevice::ExeOwner);
  // The wizard writes beside itself: it runs in the editor's current folder.
  const QString oldCurrent = QDir::currentPath();
  QDir::setCurrent(data_.path());
  Edit(QString(), "QFN-4", [&] {
    ASSERT_EQ(f.PinWizBox->findText("FourPads.sh"), 0);
    UserInput::KeyIn(f.PinWizBox, Qt::Key_Down); // choose the first entry
    ASSERT_EQ(f.PinWizBox->currentIndex(), 0);
    EXPECT_TRUE(f.OtherBtn->isChecked());
    EXPECT_EQ(f.Ed.CurPackage.Leads.size(), 4u);
    EXPECT_EQ(f.LeadGroupBox->currentText(), "LG 1 Pin Wizard");
    EXPECT_TRUE(f.PackageBackValid);
    TypeInto(f.NameEdit, "QFN-4");
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
  });
  QDir::setCurrent(oldCurrent);
  TID_Package wizardPins;
  ASSERT_TRUE(Returned(wizardPins));
  ASSERT_EQ(wizardPins.Leads.size(), 4u);
  EXPECT_EQ(wizardPins.LeadGroups[0].Shape, ptOther);
  EXPECT_EQ(wizardPins.LeadGroups[0].PinWizAppName, "FourPads.sh");
  EXPECT_EQ(wizardPins.LeadGroups[0].PinPitch, 1270);
  EXPECT_FALSE(PinWizardRunning);

  for (const QString &m : messages.Texts())
    EXPECT_FALSE(m.startsWith("Bad") || m.startsWith("Failed") || m.startsWith("Invalid"))
        << m.toStdString();
}

// Every control state a user sees, by object name.
QStringList ControlStates(const QWidget &w) {
  QStringList states;
  // The window's own controls, not those of the windows it holds.
  for (const QAbstractButton *b : w.findChildren<QAbstractButton *>())
    if (b->isCheckable() && b->window() == &w)
      states << b->objectName() + "=" + (b->isChecked() ? "on" : "off");
  for (const QSlider *s : w.findChildren<QSlider *>())
    states << s->objectName() + "=" + QString::number(s->value());
  for (const QLineEdit *e : w.findChildren<QLineEdit *>())
    if (!e->objectName().isEmpty() && e->window() == &w)
      states << e->objectName() + "=" + e->text();
  states.sort();
  return states;
}

using PackWalk::Command;

TEST_F(PackageEditorLifeWalk, OpenedAgainItStartsAsAtFirstAndThePinWindowAnswers) {
  TMessageRecorder messages;
  TPackageEditForm &f = *PackageEditForm;
  ASSERT_TRUE(PinPadForm);

  // A new package: other pad rules, THT leads with square pads, then Cancel.
  QStringList first;
  Edit("", "NEW-1", [&] {
    first = ControlStates(f);
    QTest::mouseClick(f.lsTHTStrBtn, Qt::LeftButton);
    QTest::mouseClick(f.DefThTRect, Qt::LeftButton);
    QTabBar *tabs = f.EditorTabCtrl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(f.EditorTabCtrl->indexOf(f.DecalPage)).center());
    // From 30, one step a key.
    for (auto [bar, steps] : {std::pair{f.ToeBar, 10}, {f.HeelBar, 20}, {f.SideBar, 30}})
      for (int i = 0; i < steps; ++i)
        UserInput::KeyIn(bar, Qt::Key_Right);
    EXPECT_EQ(f.ToeBar->value(), 40);
    QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
  });
  // The next new package starts as the first did, with the rule file's pads.
  Edit("", "NEW-2", [&] {
    EXPECT_EQ(ControlStates(f), first);
    EXPECT_EQ(f.ToeBar->value(), 30);
    QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
  });

  // A pin edited in the pin and pad window by clicks and typed text, then saved.
  int edited = -1;
  Edit("package_0.52.txt", "SOIC-8 Test", [&] {
    if (!f.PinShapeDetails->isChecked())
      QTest::mouseClick(f.PinShapeDetails, Qt::LeftButton);
    ASSERT_TRUE(PinPadForm->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PinPadForm));
    // Ctrl+click pin 2 in the view, type its new X into the pin window, save.
    const auto lead = std::find_if(f.Ed.CurPackage.Leads.begin(), f.Ed.CurPackage.Leads.end(),
                                   [](const TLeadRec &l) { return l.Name == "2"; });
    ASSERT_NE(lead, f.Ed.CurPackage.Leads.end());
    const QPoint at(ViewPortX(f.PackageViewPort, lead->XPosition),
                    ViewPortY(f.PackageViewPort, lead->YPosition));
    f.PackageImageMouseMove(at);
    QTest::mouseClick(f.PackageImage, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(PinPadForm->CurPinEdit->text(), "P:2");
    edited = PinPadForm->CurrentLead;
    QTest::mouseClick(PinPadForm->PinXPosEdit, Qt::LeftButton);
    ASSERT_EQ(PinPadForm->focusWidget(), PinPadForm->PinXPosEdit);
    QWindow *window = PinPadForm->windowHandle();
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("3.5mm"))
      QTest::keyClick(window, c);
    EXPECT_EQ(PinPadForm->PinXPosEdit->text(), "3.5mm");
    EXPECT_FALSE(PackModelessForm->isVisible());
    QTest::mouseClick(PinPadForm->SaveBtn, Qt::LeftButton);
    // Save lights up at the next refresh tick.
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.CloseBtn->isEnabled(); }, 60000));
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
  });
  TID_Package saved;
  ASSERT_TRUE(Returned(saved));
  ASSERT_TRUE(edited >= 0 && edited < int(saved.Leads.size()));
  EXPECT_EQ(saved.Leads[size_t(edited)].Name, "2");
  EXPECT_EQ(saved.Leads[size_t(edited)].XPosition, 3500);
  EXPECT_TRUE(saved.Leads[size_t(edited)].LockedPos);

  // Pins sent thousands of metres apart: each move is refused with one
  // message and the editor, the main window and the next opening go on.
  messages.Clear();
  Edit("package_0.52.txt", "SOIC-8 Test", [&] {
    for (const QString &pin : {QStringLiteral("1"), QStringLiteral("2")}) {
      const int before = int(messages.Texts().size());
      Command("p " + pin);
      ASSERT_TRUE(f.PickActive);
      Command(pin == "1" ? "s 80000000 0" : "s -80000000 0");
      PackWalk::EditorKey(Qt::Key_Space);
      // The refresh tick refuses it.
      EXPECT_TRUE(QTest::qWaitFor([&] { return int(messages.Texts().size()) > before; }, 60000));
      EXPECT_EQ(int(messages.Texts().size()), before + 1) << messages.Texts().join('|').toStdString();
    }
    EXPECT_TRUE(f.RefreshTimer->isActive());
    QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(MainForm->isVisible());
  Edit("", "NEW-3", [&] { QTest::mouseClick(f.CancelBtn, Qt::LeftButton); });
  EXPECT_EQ(messages.Texts().size(), 2);
  for (const QString &m : messages.Texts())
    EXPECT_TRUE(m.startsWith("Position Out of Range")) << m.toStdString();
}

} // namespace
