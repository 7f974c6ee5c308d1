// A new user opens the installation's own sample packages in the package
// editor: Packages > Edit Packages, a click on the package's row, Edit. The
// lead-group form shows the package's real count, pitch and sizes, its pads
// stand apart, and the view shows the whole package.
#include "../packageeditor/OpenedPackageChecks.h"
#include "../packageeditor/PackageEditorWindowSupport.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "NewPackName.h"
#include "Messages.h"
#include "PackageEditor.h"
#include "PackageEditorWalkSupport.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "PickAPackage.h"
#include "PinPad.h"
#include "SamplePackList.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QListWidget>
#include <QTabBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

using namespace PackTest;

namespace {

const TSamplePack &Sample(const char *name) {
  const std::vector<TSamplePack> &list = SamplePackList();
  const auto it = std::find_if(list.begin(), list.end(),
                               [name](const TSamplePack &s) { return qstrcmp(s.Name, name) == 0; });
  EXPECT_NE(it, list.end()) << name;
  return *it;
}

// What the editor shows of the sample, checked inside its modal loop.
void CheckOpened(const TSamplePack &s) {
  TPackageEditForm &f = *PackageEditForm;
  ASSERT_TRUE(f.isVisible());
  EXPECT_EQ(f.NameEdit->text(), s.Name);
  EXPECT_EQ(f.Desc->cursorPosition(), 0) << "a long description shows its start";
  EXPECT_EQ(f.PinCount->text(), QString::number(s.Group.Pins));
  EXPECT_EQ(f.RowCount->text(), QString::number(s.Group.Rows));
  EXPECT_EQ(FieldLength(f.PinPitch), s.Group.Pitch);
  EXPECT_EQ(FieldLength(f.XSize), s.Group.XSize);
  EXPECT_EQ(FieldLength(f.YSize), s.Group.YSize);
  EXPECT_EQ(FieldLength(f.CenterWidth), s.CenterPad);
  EXPECT_TRUE(f.Ed.PackageValid);

  // One pad per pin, none over another, and the whole of them in the view.
  const std::vector<QRect> pads = LivePadBoxes(f.Ed.CurPackage);
  EXPECT_EQ(int(pads.size()), s.Group.Pins + (s.CenterPad > 0 ? 1 : 0));
  ExpectNoPadOverAnother(pads);
  ExpectTheViewShowsItAll(f.PackageViewPort, f.Ed.CurPackage, f.PackageImage->rect());
}

// Packages > Edit Packages: the picker with the installed samples, their
// names in its order.
QStringList OpenPicker() {
  WalkSupport::MenuItem("EditPackages1")->trigger();
  QCoreApplication::processEvents();
  return WalkSupport::ListLines(PickPackageForm->PackNameList);
}

// A click on the sample's row of the picker.
void PickSample(const QStringList &names, const char *name) {
  QListWidget *rows = PickPackageForm->PackDescList;
  const int row = int(names.indexOf(QString::fromLatin1(name)));
  ASSERT_GE(row, 0);
  rows->scrollToItem(rows->item(row));
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                    rows->visualItemRect(rows->item(row)).center());
  ASSERT_EQ(PickPackageForm->TargetPack->text(), name);
}

// Edit in the picker: `inside` runs in the editor's modal loop, then Cancel
// closes it. A walk that fails halfway still ends.
void EditPicked(const std::function<void()> &inside) {
  bool ran = false;
  QTimer::singleShot(0, PackageEditForm, [&] {
    inside();
    ran = true;
    QTest::mouseClick(PackageEditForm->CancelBtn, Qt::LeftButton);
  });
  QTimer stop;
  stop.setSingleShot(true);
  QObject::connect(&stop, &QTimer::timeout, PackageEditForm, [] { PackageEditForm->close(); });
  stop.start(60000);
  QTest::mouseClick(PickPackageForm->EditBtn, Qt::LeftButton);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(PackageEditForm->isVisible());
}

TEST(SamplePackageEditWalk, SamplesPickedInThePickerOpenInTheEditorAsDrawn) {
  TMessageRecorder messages;
  // The first start's reminder to read the manual comes before the walk.
  WalkSupport::TWalkSession session({.RunStartTimers = true});
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();

  const QStringList names = OpenPicker();
  ASSERT_TRUE(PickPackageForm->isVisible());
  ASSERT_EQ(names.size(), int(SamplePackList().size()));

  for (const char *name : {"LQFP-48", "SOIC-8", "QFN-24", "LQFP-48"}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(PickSample(names, name));
    messages.Clear();
    EditPicked([&] { CheckOpened(Sample(name)); });
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  }

  PickPackageForm->hide();
  MainForm->close();
}

// Every sample as the picker opens it: the density and sliders it was made
// with, a slider nudged and put back, another style clicked, Cancel; then
// Write PCB Decal writes every pad with its size.
TEST(SamplePackageEditWalk, EverySampleKeepsItsPadsThroughTheRulesAndWritesItsDecal) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session({.RunStartTimers = true});
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  QTemporaryDir out;
  QStringList answers;
  const TFileChoiceHook previousChoice = SetFileChoiceHook(
      [&](const TFileChoice &) { return answers.isEmpty() ? QString() : answers.takeFirst(); });

  const QStringList names = OpenPicker();
  ASSERT_TRUE(PickPackageForm->isVisible());
  for (const TSamplePack &s : SamplePackList()) {
    SCOPED_TRACE(s.Name);
    ASSERT_NO_FATAL_FAILURE(PickSample(names, s.Name));
    messages.Clear();
    EditPicked([&] {
      TPackageEditForm &f = *PackageEditForm;
      EXPECT_TRUE(f.IPCMed->isChecked());
      const std::vector<QRect> made = LivePadBoxes(f.Ed.CurPackage);
      f.EditorTabCtrl->setCurrentWidget(f.DecalPage);
      for (QSlider *bar : {f.ToeBar, f.HeelBar, f.SideBar}) {
        EXPECT_EQ(bar->value(), 30) << bar->objectName().toStdString();
        UserInput::KeyIn(bar, Qt::Key_Right);
        UserInput::KeyIn(bar, Qt::Key_Left);
      }
      EXPECT_EQ(LivePadBoxes(f.Ed.CurPackage), made);
      f.EditorTabCtrl->setCurrentWidget(f.PackagePage);
      QRadioButton *other = f.GullWingBtn->isChecked() ? f.InDiscreteBtn : f.GullWingBtn;
      QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(4, other->height() / 2));
      EXPECT_EQ(FindSizelessPad(f.Ed.CurPackage), -1);
      // A slider step or another style's pitch may bring pads together on
      // the way: named as it happens, and nothing else is said.
      EXPECT_EQ(messages.Texts().filter(QRegularExpression(QStringLiteral("touch or overlap$"))),
                messages.Texts());
      messages.Clear();
    });

    const QString decal = QDir(out.path()).filePath(QString::fromLatin1(s.Name) + ".d");
    // A sample met again is written afresh, not over the last case's decal.
    QFile::remove(decal);
    QFile::remove(decal.chopped(2) + ".p");
    answers = {decal};
    QTest::mouseClick(PickPackageForm->WriteDecal, Qt::LeftButton);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
    const QString text = ReadTextLines(decal).join('\n');
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(^|\n)-?[0-2] +0\\.0+ "))))
        << text.toStdString();
  }
  SetFileChoiceHook(previousChoice);
  PickPackageForm->hide();
  MainForm->close();
}

// A new user changes the turned SOIC-8 as shipped: a new pitch is refused
// with what to unlock and the package is not stored; unlocked as told, the
// pitch is laid out; a courtyard spacing of -9999 is refused at once and at
// Save. The picker still shows the sample as shipped, and the header's pads
// follow the shipped ring rules.
TEST(SamplePackageEditWalk, ATurnedSampleSaysWhatToUnlockAndNoBrokenPackageIsStored) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session({.RunStartTimers = true});
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QStringList names = OpenPicker();
  ASSERT_TRUE(PickPackageForm->isVisible());

  ASSERT_NO_FATAL_FAILURE(PickSample(names, "SOIC-8"));
  const QString shippedPitch = PickPackageForm->Pitch->text();
  ASSERT_TRUE(shippedPitch.startsWith(QStringLiteral("1.27mm"))) << shippedPitch.toStdString();
  messages.Clear();
  EditPicked([&] {
    TPackageEditForm &f = *PackageEditForm;
    const std::vector<QRect> pads = LivePadBoxes(f.Ed.CurPackage);
    PackWalk::Retype(f.PinPitch, QStringLiteral("0.65"));
    UserInput::KeyIn(f.PinPitch, Qt::Key_Return);
    ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
    const QString said = messages.Texts()[0];
    EXPECT_TRUE(said.contains(QStringLiteral("click Unlock Pins, Unlock Decal and Unlock Outline "
                                             "to change the pin pitch")))
        << said.toStdString();
    EXPECT_EQ(LivePadBoxes(f.Ed.CurPackage), pads);
    messages.Clear();
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(messages.Texts(), QStringList{said});

    for (QPushButton *b : {f.ClearLockPins, f.CleaLockDecal, f.ClearlockOutline})
      QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(f.Ed.PackageValid);
    EXPECT_EQ(f.Ed.CurPackage.LeadGroups[0].PinPitch, 650);

    f.EditorTabCtrl->setCurrentWidget(f.DecalPage);
    messages.Clear();
    PackWalk::Retype(f.CourtX, QStringLiteral("-9999"));
    UserInput::KeyIn(f.CourtX, Qt::Key_Return);
    EXPECT_EQ(messages.Texts(), QStringList{"Courtyard has no size"});
    EXPECT_FALSE(f.CourtyardXLab->text().startsWith(QLatin1Char('-'))) << f.CourtyardXLab->text().toStdString();
    messages.Clear();
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(messages.Texts(), QStringList{"Courtyard has no size"});
  });
  ASSERT_NO_FATAL_FAILURE(PickSample(names, "SOIC-8"));
  EXPECT_EQ(PickPackageForm->Pitch->text(), shippedPitch);

  // The header's pads: 1.70 mm round on their 1.0 mm holes, as ThruRules.txt rules.
  ASSERT_NO_FATAL_FAILURE(PickSample(names, "HDR-2X5"));
  EditPicked([&] {
    for (const QRect &pad : LivePadBoxes(PackageEditForm->Ed.CurPackage)) {
      EXPECT_EQ(pad.width(), 1700);
      EXPECT_EQ(pad.height(), 1700);
    }
  });
  PickPackageForm->hide();
  MainForm->close();
}

// The view's pixel of a package point, as the editor last drew it.
QPoint ViewPixel(int32_t x, int32_t y) {
  const TPackageEditForm &f = *PackageEditForm;
  return QPoint(ViewPortX(f.PackageViewPort, x), ViewPortY(f.PackageViewPort, y));
}

// Pin 1 Ctrl+clicked into the pin and pad window, its tab clicked, the
// value typed and Save Edits clicked.
void SaveInPinWindow(int tab, QLineEdit *TPinPadForm::*field, const QString &typed) {
  TPackageEditForm &f = *PackageEditForm;
  if (!f.PinShapeDetails->isChecked())
    QTest::mouseClick(f.PinShapeDetails, Qt::LeftButton, {}, QPoint(5, f.PinShapeDetails->height() / 2));
  ASSERT_TRUE(PinPadForm && PinPadForm->isVisible());
  const TLeadRec first = f.Ed.CurPackage.Leads[0];
  const QPoint at = ViewPixel(first.XPosition, first.YPosition);
  f.PackageImageMouseMove(at);
  QTest::mouseClick(f.PackageImage, Qt::LeftButton, Qt::ControlModifier, at);
  ASSERT_EQ(PinPadForm->CurPinEdit->text(), QLatin1String("P:1"));
  QTabBar *tabs = PinPadForm->PinPadTabs->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
  PackWalk::Retype(PinPadForm->*field, typed);
  ASSERT_TRUE(PinPadForm->SaveBtn->isEnabled());
  QTest::mouseClick(PinPadForm->SaveBtn, Qt::LeftButton);
}

// What a new user may do to a shipped sample that leaves a package no board
// can take: a ring or drill below 0 in the pin and pad window of the header,
// "All on Bottom" on the turned QFN-24 and SOIC-8, a paste minimum that runs
// the QFN-24's openings together. Each is said as it is done and again by
// Save, which keeps the window open; the library keeps the sample as
// shipped, and Write PCB Decal writes it.
// The terminal block with Slot ticked, saved as SLOTSQ: opened again it
// shows the slot, and the decal written from it drills the slot upright in
// its upright pad, from the base folder the chooser starts in. A name that
// would reach into other folders is refused, back in the editor.
TEST(SamplePackageEditWalk, ASlotSavedReopensAndIsWrittenInsideItsPad) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session({.RunStartTimers = true});
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  QStringList names = OpenPicker();
  ASSERT_NO_FATAL_FAILURE(PickSample(names, "TB-2-508"));
  bool edited = false;
  QTimer::singleShot(0, PackageEditForm, [&] {
    TPackageEditForm &f = *PackageEditForm;
    f.EditorTabCtrl->setCurrentWidget(f.PackagePage);
    QTest::mouseClick(f.LeadShapeSlot, Qt::LeftButton, {},
                      QPoint(6, f.LeadShapeSlot->height() / 2));
    EXPECT_TRUE(f.Ed.CurPackage.Leads[0].Slot);
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
    // The refused name brings the editor back with the slot; saved again.
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.Ed.CurPackage.Leads[0].Slot);
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
    if (f.isVisible()) {
      ADD_FAILURE() << "Save refused the package";
      QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
    }
    edited = true;
  });
  QStringList typed{"../HDR/OFF", "SLOTSQ"};
  QTimer answerName; // the name dialog comes once the editor has closed
  QObject::connect(&answerName, &QTimer::timeout, [&] {
    if (!PackNameForm->isVisible() || typed.isEmpty())
      return;
    PackNameForm->PackName->setText(typed.takeFirst());
    QTest::mouseClick(PackNameForm->SaveBtn, Qt::LeftButton);
  });
  answerName.start(20);
  messages.Clear();
  QTest::mouseClick(PickPackageForm->EditBtn, Qt::LeftButton);
  answerName.stop();
  EXPECT_TRUE(edited);
  EXPECT_EQ(messages.Texts(),
            QStringList{"Package Name May Not Hold \"/\" or \"..\", Not Saved: ../HDR/OFF"});
  TPackageRec saved;
  PackFind(*PVData, "SLOTSQ", saved);
  ASSERT_EQ(saved.Package, "SLOTSQ");

  names = OpenPicker();
  ASSERT_NO_FATAL_FAILURE(PickSample(names, "SLOTSQ"));
  EditPicked([&] {
    TPackageEditForm &f = *PackageEditForm;
    EXPECT_TRUE(f.LeadShapeSlot->isChecked());
    for (const TLeadRec &l : f.Ed.CurPackage.Leads)
      EXPECT_TRUE(l.Slot) << l.Name.toStdString();
    EXPECT_FALSE(f.CloseBtn->isEnabled()); // opening is no change
  });

  std::vector<TFileChoice> asked;
  QTemporaryDir out;
  const TFileChoiceHook previousChoice = SetFileChoiceHook([&](const TFileChoice &c) {
    asked.push_back(c);
    return QDir(out.path()).filePath("SLOTSQ.d");
  });
  messages.Clear();
  QTest::mouseClick(PickPackageForm->WriteDecal, Qt::LeftButton);
  SetFileChoiceHook(previousChoice);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Folder, RemoveBackslash(HomeDir));
  // The slot (drill, angle, length) stands upright and is shorter than the
  // upright pad's length.
  const QStringList lines = ReadTextLines(QDir(out.path()).filePath("SLOTSQ.d"));
  const QStringList pad = lines.filter(QRegularExpression("^PAD 0 "));
  ASSERT_EQ(pad.size(), 1) << lines.join('\n').toStdString();
  const QStringList drill = pad[0].split(' ', Qt::SkipEmptyParts);
  ASSERT_EQ(drill.size(), 8) << pad[0].toStdString();
  EXPECT_EQ(drill[5], "90");
  const qsizetype at = lines.indexOf(pad[0]);
  const QStringList top = lines.value(at + 1).split(' ', Qt::SkipEmptyParts);
  // "-2 width RF corner angle length offset": the pad upright too.
  ASSERT_GE(top.size(), 7) << lines.value(at + 1).toStdString();
  EXPECT_EQ(top[2], "RF");
  EXPECT_EQ(top[4], "90") << lines.value(at + 1).toStdString();
  EXPECT_LT(drill[6].toDouble(), top[5].toDouble());
  EXPECT_LT(drill[4].toDouble(), top[1].toDouble());
  PickPackageForm->hide();
  MainForm->close();
}

TEST(SamplePackageEditWalk, NoEditABoardCanNotTakeIsStoredOrWritten) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session({.RunStartTimers = true});
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  QTemporaryDir out;
  QStringList answers;
  const TFileChoiceHook previousChoice = SetFileChoiceHook(
      [&](const TFileChoice &) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
  const QString sideRefusal =
      QStringLiteral("The pins stand locked on their side: click Unlock Pins, Unlock Decal and "
                     "Unlock Outline to change the side assignment");
  const auto allOnBottom = [] {
    TPackageEditForm &f = *PackageEditForm;
    f.EditorTabCtrl->setCurrentWidget(f.PinsPage);
    QTest::mouseClick(f.AllBot, Qt::LeftButton, {}, QPoint(4, f.AllBot->height() / 2));
    ASSERT_TRUE(f.AllBot->isChecked());
  };
  const struct {
    const char *Sample;
    std::function<void()> Edit;
    QString Said; // or its start, ending in "…"
  } cases[] = {
      {"HDR-2X5", [] { SaveInPinWindow(1, &TPinPadForm::AnnRingEdit, "-0.3 mm"); },
       "Annular Ring of pin 1 is below 0"},
      {"HDR-2X5", [] { SaveInPinWindow(0, &TPinPadForm::DrillSizeEdit, "-0.2 mm"); },
       "Drill of pin 1 is below 0"},
      {"HDR-2X5", [] { SaveInPinWindow(1, &TPinPadForm::AnnRingEdit, "0 mm"); },
       "Hole of pin 1 does not lie inside its pad with copper round it"},
      {"QFN-24", allOnBottom, sideRefusal},
      {"SOIC-8", allOnBottom, sideRefusal},
      {"QFN-24",
       [] {
         TPackageEditForm &f = *PackageEditForm;
         f.EditorTabCtrl->setCurrentWidget(f.PastePage);
         PackWalk::Retype(f.PasteMinApp, QStringLiteral("1.0"));
         UserInput::KeyIn(f.PasteMinApp, Qt::Key_Return);
       },
       "The paste openings of pins …"},
  };
  const QStringList names = OpenPicker();
  ASSERT_TRUE(PickPackageForm->isVisible());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Said.toStdString());
    ASSERT_NO_FATAL_FAILURE(PickSample(names, c.Sample));
    TPackageRec shipped;
    PackFind(*PVData, QString::fromLatin1(c.Sample), shipped);
    messages.Clear();
    EditPicked([&] {
      TPackageEditForm &f = *PackageEditForm;
      ASSERT_NO_FATAL_FAILURE(c.Edit());
      const auto said = [&](const QString &text) {
        return c.Said.endsWith(QChar(0x2026)) ? text.startsWith(c.Said.chopped(1)) : text == c.Said;
      };
      ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
      EXPECT_TRUE(said(messages.Texts()[0])) << messages.Texts()[0].toStdString();
      const QString first = messages.Texts()[0];
      if (c.Sample != std::string("HDR-2X5")) {
        for (const TLeadRec &l : f.Ed.CurPackage.Leads)
          EXPECT_TRUE(l.Deleted || l.OnTop) << l.Name.toStdString();
      }
      messages.Clear();
      QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(messages.Texts(), QStringList{first});
      messages.Clear();
    });
    // Cancel leaves a package refused on locked pins as it leaves any
    // incomplete one: "Bad Package on Close", and nothing stored.
    EXPECT_TRUE(messages.Texts().isEmpty() ||
                messages.Texts() == QStringList{"Bad Package on Close: " + QString::fromLatin1(c.Sample)})
        << messages.Texts().join('|').toStdString();
    messages.Clear();
    TPackageRec stored;
    PackFind(*PVData, QString::fromLatin1(c.Sample), stored);
    EXPECT_EQ(stored.PackData, shipped.PackData);
    const QString decal = QDir(out.path()).filePath(QString::fromLatin1(c.Sample) + ".d");
    // A sample met again is written afresh, not over the last case's decal.
    QFile::remove(decal);
    QFile::remove(decal.chopped(2) + ".p");
    answers = {decal};
    QTest::mouseClick(PickPackageForm->WriteDecal, Qt::LeftButton);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(decal));
  }
  SetFileChoiceHook(previousChoice);
  if (PinPadForm)
    PinPadForm->hide();
  PickPackageForm->hide();
  MainForm->close();
}

} // namespace
