// The package editor window as the user drives it: styles and their
// defaults, lead groups, the form binding and its handlers.

#include "PackageEditorWindowSupport.h"

#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace PackTest;

namespace {

// One pin-1 position button as the group records it: its caption and whether it is visible,
// enabled and checked. The caption stays null in the values read back, because the group keeps
// captions as QString and they are compared on their own.
struct TPin1 {
  const char *Caption;
  bool Visible, Enabled, Checked;
};

// Each style button, clicked, fills the form with that style's defaults, and FormToPackage carries
// them into group 0 and the package. All rows run on one window in order, and the last row returns
// it to gull wing.
TEST_F(EditorWindowTest, EachStyleWritesItsDefaultsAndTheyReachThePackage) {
  struct TCase {
    // Pointer to a member of the form, so one row of the table can name its button; it is read
    // with F().*c.Button.
    QRadioButton *TPackageEditForm::*Button;
    TLeadArrayStype Style;
    // Lengths are in the package's integer units: 1270 is what "1.27" and "50" both read as in the
    // edit test below. Court is checked against the package's CourtX, not against the group.
    int32_t Pins, Rows, PinPitch, RowPitch, ColPitch, XSize, YSize, Court;
    TPinNumOrder NumberOrder;
    TPinColOrder ColumnOrder;
    TPinNameStyle NameStyle;
    TLeadStyle LeadStyle;
    TPinShape PinShape;
    const char *RowLabel;
    TPin1 A, B, C;
    // Leads is both the expected size of Pkg().Leads and the number in the "Sig. Pins" label.
    size_t Leads;
  };
  // The ptOther row has zero counts and sizes and no leads; its sizes are not checked below.
  const TCase cases[] = {
      {&TPackageEditForm::QuadBtn, ptQuad, 32, 9, 1270, 12450, 15000, 381, 508, 2540, pnoCCW,
       pcoBtoT, pnsNRow, lsSMTGW, psRectangle, "Pins in Row",
       {"Top Center", true, true, false}, {"Left Center", true, true, false},
       {"Bottom Left", true, true, true}, 32},
      {&TPackageEditForm::BGABtn, ptBGA, 64, 8, 1000, 1000, 1000, 508, 508, 4000, pnoLtoR,
       pcoTtoB, pnsARow, lsBall, psRound, "Row Count", {"Top Left", true, false, true},
       {"", false, false, false}, {"", false, false, false}, 64},
      {&TPackageEditForm::InDiscreteBtn, ptDiscrete, 2, 1, 5080, 5080, 5080, 508, 508, 635,
       pnoLtoR, pcoTtoB, pnsNRow, lsTHTStr, psRound, "Row Count", {"Left", true, false, true},
       {"", false, false, false}, {"", false, false, false}, 2},
      {&TPackageEditForm::OtherBtn, ptOther, 0, 0, 0, 0, 0, 0, 0, 254, pnoCCW, pcoBtoT, pnsNRow,
       lsSMTGW, psRound, "Row Count", {"Top Center", true, true, false},
       {"Left Center", true, true, false}, {"Bottom Left", true, true, true}, 0},
      {&TPackageEditForm::GullWingBtn, ptGW, 16, 2, 1270, 6096, 6096, 381, 508, 1270, pnoCCW,
       pcoBtoT, pnsNRow, lsSMTGW, psRectangle, "Row Count", {"Lower Left", true, false, true},
       {"", false, false, false}, {"", false, false, false}, 16},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Style);
    // A real click, so the button's toggled handlers run as they do for a user.
    QTest::mouseClick(F().*c.Button, Qt::LeftButton);
    EXPECT_TRUE((F().*c.Button)->isChecked());
    // Called here so that the group holds the fields' values whether or not the click already
    // copied them.
    F().FormToPackage();
    const TLeadGroupRec &g = Group();
    EXPECT_EQ(g.Shape, c.Style);
    // Other keeps whatever counts and sizes it finds, so only its orders, styles and courtyard are
    // compared.
    if (c.Style != ptOther) {
      EXPECT_EQ(g.PinCount, c.Pins);
      EXPECT_EQ(g.RowCount, c.Rows);
      EXPECT_EQ(g.PinPitch, c.PinPitch);
      EXPECT_EQ(g.RowPitch, c.RowPitch);
      EXPECT_EQ(g.ColPitch, c.ColPitch);
      EXPECT_EQ(g.XSize, c.XSize);
      EXPECT_EQ(g.YSize, c.YSize);
    }
    // The courtyard belongs to the package, so each style's default overwrites the one value.
    EXPECT_EQ(Pkg().CourtX, c.Court);
    EXPECT_EQ(g.PinNumOrder, c.NumberOrder);
    EXPECT_EQ(g.PinColOrder, c.ColumnOrder);
    EXPECT_EQ(g.PinNameStyle, c.NameStyle);
    EXPECT_EQ(g.LeadStyle, c.LeadStyle);
    EXPECT_EQ(g.PinShape, c.PinShape);
    EXPECT_EQ(F().RowCntLab->text(), c.RowLabel);
    // Built in the same shape as the table rows, so that each button can be compared field by
    // field.
    const TPin1 got[] = {
        {nullptr, g.Pin1PosAVisible, g.Pin1PosAEnabled, g.Pin1PosAChecked},
        {nullptr, g.Pin1PosBVisible, g.Pin1PosBEnabled, g.Pin1PosBChecked},
        {nullptr, g.Pin1PosCVisible, g.Pin1PosCEnabled, g.Pin1PosCChecked}};
    const QString captions[] = {g.Pin1PosACaption, g.Pin1PosBCaption, g.Pin1PosCCaption};
    const TPin1 want[] = {c.A, c.B, c.C};
    for (int i = 0; i < 3; ++i) {
      // The caption of a hidden button is not compared; the table leaves it empty.
      if (want[i].Visible) {
        EXPECT_EQ(captions[i], want[i].Caption) << i;
      }
      EXPECT_EQ(got[i].Visible, want[i].Visible) << i;
      EXPECT_EQ(got[i].Enabled, want[i].Enabled) << i;
      EXPECT_EQ(got[i].Checked, want[i].Checked) << i;
    }
    EXPECT_EQ(Pkg().Leads.size(), c.Leads);
    // For the BGA row this is "Sig. Pins: 64".
    EXPECT_EQ(F().TotalPinCntLbl->text(), "Sig. Pins: " + QString::number(c.Leads));
    // The pin count field is editable for every style except Other.
    EXPECT_EQ(F().PinCount->isEnabled(), c.Style != ptOther);
  }
  // None of the styles' defaults raises a message.
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

// A fresh window has one group, so index 7 names no group.
TEST_F(EditorWindowTest, DefaultsForAGroupThatDoesNotExistAreRefusedAndLeaveCountsLive) {
  F().Ed.CurLG = 7;
  F().SetupDefaultPackage();
  // SetupDefaultPackage refuses with exactly one message.
  EXPECT_EQ(messages_.Texts(), QStringList{"Bad CurLG in SetupDefaultPackage"});
  EXPECT_FALSE(F().SettingDefaults);
  F().Ed.CurLG = 0;
  // After the refusal, an edit still regenerates the leads, so the refused call leaves nothing
  // that stops regeneration.
  F().PinCount->setText("20");
  EXPECT_EQ(Pkg().Leads.size(), 20u);
}

TEST_F(EditorWindowTest, ThroughHoleLeadsShowTheirLengths) {
  // The straight through-hole style shows the lead length fields and makes the leads non-SMT. Gull
  // wing hides the fields again.
  QTest::mouseClick(F().lsTHTStrBtn, Qt::LeftButton);
  // isHidden tests the widget's own flag; isVisible would also depend on whether its tab page is
  // shown.
  EXPECT_FALSE(F().TopLenEdit->isHidden());
  EXPECT_TRUE(F().BotLenEdit->isEnabled());
  EXPECT_FALSE(Pkg().Leads[0].LeadSMT);
  QTest::mouseClick(F().lsSMTGWBtn, Qt::LeftButton);
  EXPECT_TRUE(F().TopLenEdit->isHidden());
  EXPECT_TRUE(Pkg().Leads[0].LeadSMT);
}

// Nine new groups plus the main one make ten.
TEST_F(EditorWindowTest, NewGroupsAreNumberedAndDiscrete) {
  for (int i = 0; i < 9; ++i)
    QTest::mouseClick(F().LeadGroupNewBtn, Qt::LeftButton);
  ASSERT_EQ(Pkg().LeadGroups.size(), 10u);
  // The label is "LG", the group number right-aligned in two places, a colon, a space and the
  // description, which is empty for a new group.
  EXPECT_EQ(F().LeadGroupBox->itemText(1), "LG  2: ");
  EXPECT_EQ(F().LeadGroupBox->itemText(9), "LG 10: ");
  EXPECT_EQ(Group(1).Desc, "LG  2: ");
  // The newest group becomes current: zero-based index 9.
  EXPECT_EQ(F().Ed.CurLG, 9);
  EXPECT_EQ(F().LeadGroupBox->currentText(), "LG 10: ");
  const TLeadGroupRec &second = Group(1);
  // A new group is discrete with the discrete style's defaults from the style table.
  EXPECT_EQ(second.Shape, ptDiscrete);
  EXPECT_EQ(second.PinCount, 2);
  EXPECT_EQ(second.PinPitch, 5080);
  // The main group keeps its style, pin-1 choice and courtyard.
  EXPECT_EQ(Group(0).Shape, ptGW);
  EXPECT_EQ(Group(0).Pin1PosACaption, "Lower Left");
  EXPECT_EQ(Pkg().CourtX, 1270);
  // 16 gull-wing leads plus 2 for each of the nine discrete groups gives 34.
  EXPECT_EQ(Pkg().Leads.size(), 16u + 9 * 2);
  // A later group switched to BGA leaves the main group's pin 1 and courtyard.
  QTest::mouseClick(F().BGABtn, Qt::LeftButton);
  EXPECT_EQ(Group(9).Shape, ptBGA);
  EXPECT_EQ(Pkg().CourtX, 1270);
  // The pin-1 button still shows the main group's caption, not BGA's "Top Left".
  EXPECT_EQ(F().Pin1PosABtn->text(), "Lower Left");
}

TEST_F(EditorWindowTest, ANewGroupKeepsThePackagesCentrePinAndHeight) {
  QTest::mouseClick(F().QuadBtn, Qt::LeftButton);
  // The fields are filled as a user fills them: click, select all, type.
  for (auto [field, text] : {std::pair{F().CenterWidth, "2.6"}, {F().CenterHeight, "2.6"}}) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(text));
  }
  // "2.6" is read as 2600, a thousand units to the millimetre.
  F().FormToPackage();
  ASSERT_EQ(Pkg().CenterWidth, 2600);
  // Lead count with the quad and its centre pin, before any new group.
  const size_t leads = Pkg().Leads.size();
  for (int i = 0; i < 2; ++i)
    QTest::mouseClick(F().LeadGroupNewBtn, Qt::LeftButton);
  F().FormToPackage();
  // The centre sizes are package values, so they survive the switch to the new group.
  EXPECT_EQ(F().CenterWidth->text(), "2.6");
  EXPECT_EQ(Pkg().CenterWidth, 2600);
  EXPECT_EQ(Pkg().CenterHeight, 2600);
  // Each new discrete group adds 2 leads. One lead fewer would mean the centre pin had been
  // dropped.
  EXPECT_EQ(Pkg().Leads.size(), leads + 2 * 2) << "the centre pin stays among the leads";
}

TEST_F(EditorWindowTest, DeletingAGroupSelectsTheNextAndKeepsTheOthersItems) {
  for (int i = 0; i < 3; ++i)
    QTest::mouseClick(F().LeadGroupNewBtn, Qt::LeftButton);
  // With four groups, the second one (index 1) is selected and deleted.
  F().LeadGroupSelect(1);
  ASSERT_EQ(F().Ed.CurLG, 1);
  QTest::mouseClick(F().LeadGroupDelBtn, Qt::LeftButton);
  EXPECT_EQ(Pkg().LeadGroups.size(), 3u);
  EXPECT_EQ(F().Ed.CurLG, 1);
  EXPECT_EQ(F().LeadGroupBox->currentIndex(), 1);
  const QStringList items{F().LeadGroupBox->itemText(0), F().LeadGroupBox->itemText(1),
                          F().LeadGroupBox->itemText(2)};
  // The groups left keep their labels: "LG  3" and "LG  4" are not renumbered.
  EXPECT_EQ(items, (QStringList{"LG  1: Main Group", "LG  3: ", "LG  4: "}));
  // Leads of the deleted group are gone, and no lead refers to a group index past the three left.
  for (const TLeadRec &l : Pkg().Leads)
    EXPECT_LT(l.GroupNumber, 3);
  // 16 main leads plus 2 for each of the two discrete groups left.
  EXPECT_EQ(Pkg().Leads.size(), 16u + 2 * 2);
  // The last group gone: the new last one is selected.
  F().LeadGroupSelect(2);
  QTest::mouseClick(F().LeadGroupDelBtn, Qt::LeftButton);
  EXPECT_EQ(F().Ed.CurLG, 1);
  EXPECT_EQ(F().LeadGroupBox->count(), 2);
  // The main group cannot go.
  F().LeadGroupSelect(0);
  QTest::mouseClick(F().LeadGroupDelBtn, Qt::LeftButton);
  EXPECT_EQ(Pkg().LeadGroups.size(), 2u);
}

TEST_F(EditorWindowTest, SwitchingGroupsLoadsEachGroupsOwnPasteOffsetsAndPadShape) {
  QTest::mouseClick(F().LeadGroupNewBtn, Qt::LeftButton);
  ASSERT_EQ(F().Ed.CurLG, 1);
  // These edits go to the current group, group 1.
  F().PasteGasket->setText("7");
  F().ConTopSideX->setText("3");
  F().DefThTRect->setChecked(true);
  // Fields are read as mils times 25.4, rounded: 7 gives 177.8, stored as 178; 3 gives 76.2,
  // stored as 76.
  EXPECT_EQ(Group(1).PasteGasket, 178);
  EXPECT_EQ(Group(1).ConTopX, 76);
  EXPECT_EQ(Group(1).DefTHTPadShape, dthtRect);

  F().LeadGroupSelect(0);
  // Selecting group 0 loads its own defaults into the fields: "2" is stored as 51 (50.8 rounded).
  EXPECT_EQ(F().PasteGasket->text(), "2");
  EXPECT_EQ(F().ConTopSideX->text(), "0");
  EXPECT_TRUE(F().DefThTAsPin->isChecked());
  EXPECT_EQ(Group(0).PasteGasket, 51);
  EXPECT_EQ(Group(0).ConTopX, 0);
  EXPECT_EQ(Group(0).DefTHTPadShape, dthtAsPin);

  F().LeadGroupSelect(1);
  EXPECT_EQ(F().PasteGasket->text(), "7");
  EXPECT_EQ(F().ConTopSideX->text(), "3");
  EXPECT_TRUE(F().DefThTRect->isChecked());
}

TEST_F(EditorWindowTest, AGroupWithBadValuesStillLetsTheHandlersBack) {
  // A group whose stored pitch does not read, as from a damaged package text.
  QTest::mouseClick(F().LeadGroupNewBtn, Qt::LeftButton);
  // Group 0 is selected first, so that selecting group 1 again is a real switch that loads its
  // stored text.
  F().LeadGroupSelect(0);
  // The bad text is written straight into the stored group, without going through the field.
  Group(1).PinPitchText = "x";
  F().LeadGroupSelect(1);
  EXPECT_EQ(F().PinPitch->text(), "x");
  EXPECT_FALSE(F().Ed.PackageValid);
  // The handlers must be on again after the failed load, or the next edit would not be read.
  EXPECT_TRUE(F().Ed.EventsEnabled);
  // Typing a good pitch regenerates at once.
  F().PinPitch->setText("100");
  EXPECT_TRUE(F().Ed.PackageValid);
  // "100" in mils is stored as 2540.
  EXPECT_EQ(Group(1).PinPitch, 2540);
}

TEST_F(EditorWindowTest, EditsAreReadAsTypedAndAFailureShowsItsField) {
  // One row per field edit: the text typed, whether the package then reads, the tab in front
  // afterwards, and the group member or package member that is expected to hold Value.
  struct TCase {
    QLineEdit *TPackageEditForm::*Field;
    const char *Text;
    bool Valid;
    const char *Tab;
    int32_t TLeadGroupRec::*GroupValue;
    int32_t TID_Package::*PackageValue;
    int32_t Value;
  };
  // The PasteGasket row shows that expressions are read: "1+1" is 2, which is stored as 51.
  const TCase cases[] = {
      {&TPackageEditForm::PinPitch, "1.27", true, "Package", &TLeadGroupRec::PinPitch, nullptr,
       1270},
      {&TPackageEditForm::PinPitch, "50", true, "Package", &TLeadGroupRec::PinPitch, nullptr, 1270},
      {&TPackageEditForm::PinPitch, "0", false, "Package", &TLeadGroupRec::PinPitch, nullptr, 5},
      {&TPackageEditForm::XSize, "5", true, "Package", &TLeadGroupRec::XSize, nullptr, 127},
      {&TPackageEditForm::LineWidth, "0", true, "Package", nullptr, &TID_Package::LineWidth, 0},
      {&TPackageEditForm::P1DotDia, "0", false, "OutLine", nullptr, &TID_Package::P1DotDia, 5},
      {&TPackageEditForm::CourtX, "x", false, "PCB Pads", nullptr, &TID_Package::CourtX, 1270},
      {&TPackageEditForm::PasteGasket, "1+1", true, "Package", &TLeadGroupRec::PasteGasket,
       nullptr, 51},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Text);
    QLineEdit *field = F().*c.Field;
    const QString before = field->text();
    // Every case starts on the Package tab, so a tab switch caused by a failure can be seen.
    F().EditorTabCtrl->setCurrentWidget(F().PackagePage);
    // QLineEdit::setText emits textChanged, which is enough to run the field's handling here.
    field->setText(QString::fromLatin1(c.Text));
    EXPECT_EQ(F().Ed.PackageValid, c.Valid);
    EXPECT_EQ(c.GroupValue ? Group().*c.GroupValue : Pkg().*c.PackageValue, c.Value);
    // A failure brings its tab to the front; a good value leaves the tab shown.
    EXPECT_EQ(F().EditorTabCtrl->tabText(F().EditorTabCtrl->currentIndex()), QString(c.Tab));
    // A failure also puts the focus on its field and stops the refresh timer.
    if (!c.Valid) {
      EXPECT_EQ(QApplication::focusWidget(), field);
      EXPECT_FALSE(F().RefreshTimer->isActive());
    }
    // Restoring the old text must make the package read again, so each case starts from a valid
    // package.
    field->setText(before);
    EXPECT_TRUE(F().Ed.PackageValid);
  }
}

TEST_F(EditorWindowTest, AnUnreadableFormRebuildsNothing) {
  const TLeadArray leads = Pkg().Leads;
  // After setup the package reads, so the refresh timer runs.
  EXPECT_TRUE(F().RefreshTimer->isActive());
  F().RowCount->setText("4");
  EXPECT_NE(Pkg().Leads.size(), 0u);
  const TLeadArray fourRows = Pkg().Leads;
  EXPECT_NE(fourRows, leads);
  // The C++ literal is the text 1.0\x, which does not read.
  F().RowPitch->setText("1.0\\x");
  EXPECT_FALSE(F().Ed.PackageValid);
  EXPECT_FALSE(F().RefreshTimer->isActive());
  F().PinCount->setText("4");
  // The pin count edit is not applied while the row pitch does not read.
  EXPECT_EQ(Pkg().Leads, fourRows); // nothing rebuilt while the form does not read
  EXPECT_FALSE(F().RefreshTimer->isActive());
  F().RowPitch->setText("240");
  // Once the form reads, all pending edits apply together: 4 leads, from the pin count typed
  // earlier.
  EXPECT_EQ(Pkg().Leads.size(), 4u);
  EXPECT_TRUE(F().RefreshTimer->isActive());
}

TEST_F(EditorWindowTest, OldPackageTextsKeepThePickersName) {
  struct TCase {
    const char *Version, *Shown, *WindowName;
  };
  // Texts with an empty version, or version 0.42, show the window's picked name. From 0.43 on, the
  // name stored in the text is used.
  for (const TCase &c : {TCase{"", "PICKED", "PICKED"}, TCase{"0.42", "PICKED", "PICKED"},
                         TCase{"0.43", "IN-TEXT", "IN-TEXT"}, TCase{"0.52", "IN-TEXT", "IN-TEXT"}}) {
    SCOPED_TRACE(c.Version);
    F().PackageName = "PICKED";
    Pkg().PackageName = "IN-TEXT";
    Pkg().Desc = "A part";
    F().PackageToForm(QString::fromLatin1(c.Version));
    EXPECT_EQ(F().NameEdit->text(), c.Shown);
    EXPECT_EQ(F().PackageName, c.WindowName);
    // Loading a package never marks it changed, and it leaves the handlers on.
    EXPECT_FALSE(F().Ed.PackageChanged);
    EXPECT_TRUE(F().Ed.EventsEnabled);
  }
}

// A field's base colour is this blue while its text equals the text loaded.
TEST_F(EditorWindowTest, NameAndDescriptionShowWhetherTheyChangedSinceTheLoad) {
  Pkg().PackageName = "SOIC16";
  Pkg().Desc = "Small outline";
  F().PackageToForm("0.52");
  const QColor blue(0xA6, 0xCA, 0xF0);
  auto base = [](QLineEdit *e) { return e->palette().color(QPalette::Base); };
  EXPECT_EQ(base(F().NameEdit), blue);
  EXPECT_EQ(base(F().Desc), blue);
  F().NameEdit->setFocus();
  // Without Shift, the key types a lowercase "w".
  QTest::keyClick(F().NameEdit, Qt::Key_W);
  EXPECT_EQ(F().NameEdit->text(), "SOIC16w");
  EXPECT_NE(base(F().NameEdit), blue);
  EXPECT_EQ(base(F().Desc), blue);
  EXPECT_TRUE(F().Ed.PackageChanged);
  // Back to the loaded text, so back to blue.
  QTest::keyClick(F().NameEdit, Qt::Key_Backspace);
  EXPECT_EQ(base(F().NameEdit), blue);
  F().Desc->clear();
  // An empty field counts as unchanged and keeps the blue.
  EXPECT_EQ(base(F().Desc), blue); // empty counts as unchanged
}

TEST_F(EditorWindowTest, NumericFieldsTakeNumbersAndCommandLetters) {
  F().PinCount->setFocus();
  F().PinCount->selectAll();
  // The field keeps the expression as typed, and the group stores its value, 2×9 = 18.
  QTest::keyClicks(F().PinCount, "2*9");
  EXPECT_EQ(F().PinCount->text(), "2*9");
  EXPECT_EQ(Group().PinCount, 18);
  // Editing keys stay the field's.
  F().PinCount->setCursorPosition(0);
  QTest::keyClick(F().PinCount, Qt::Key_Delete);
  EXPECT_EQ(F().PinCount->text(), "*9");
  QTest::keyClick(F().PinCount, Qt::Key_2);
  EXPECT_EQ(F().PinCount->text(), "2*9");
  // A command letter opens the command window and leaves the field.
  F().CommandKeysActive = false;
  // G counts as a command letter. It is not typed into the field; the command keys turn on and the
  // focus leaves.
  QTest::keyClick(F().PinCount, Qt::Key_G);
  EXPECT_EQ(F().PinCount->text(), "2*9");
  EXPECT_TRUE(F().CommandKeysActive);
  EXPECT_NE(QApplication::focusWidget(), F().PinCount);
  // A unit letter is refused; the field keeps the focus.
  F().PinCount->setFocus();
  F().CommandKeysActive = false;
  // M is a unit letter: it is not typed, it does not turn on the command keys, and the field keeps
  // the focus.
  QTest::keyClick(F().PinCount, Qt::Key_M);
  EXPECT_EQ(F().PinCount->text(), "2*9");
  EXPECT_FALSE(F().CommandKeysActive);
  EXPECT_EQ(QApplication::focusWidget(), F().PinCount);
  // Enter hands the keys to the view.
  QTest::keyClick(F().PinCount, Qt::Key_Return);
  EXPECT_TRUE(F().CommandKeysActive);
  EXPECT_EQ(QApplication::focusWidget(), &F());
  // A click into a field gives it the letters and changes nothing.
  F().Ed.PackageChanged = false;
  // The button is disabled first, so the check below shows the click did not enable it.
  F().CloseBtn->setEnabled(false);
  QTest::mouseClick(F().XSize, Qt::LeftButton);
  EXPECT_FALSE(F().CommandKeysActive);
  EXPECT_FALSE(F().Ed.PackageChanged);
  EXPECT_FALSE(F().CloseBtn->isEnabled());
}

TEST_F(EditorWindowTest, TabsChangeOnlyWhileThePackageReads) {
  QTabBar *tabs = F().EditorTabCtrl->tabBar();
  // Clicks the centre of the tab's rectangle, as a user would.
  auto clickTab = [&](int i) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center()); };
  clickTab(1);
  EXPECT_EQ(F().EditorTabCtrl->currentWidget(), F().PinsPage);
  // "?" makes the package unreadable.
  F().ConTopSideX->setText("?");
  EXPECT_FALSE(F().Ed.PackageValid);
  // While the package does not read, the click is ignored and the Pins page stays.
  clickTab(2);
  EXPECT_EQ(F().EditorTabCtrl->currentWidget(), F().PinsPage);
  F().ConTopSideX->setText("0");
  // With "0" the package reads again, and the same click now switches to the outline tab.
  clickTab(2);
  EXPECT_EQ(F().EditorTabCtrl->currentWidget(), F().OutLinePage);
}

TEST_F(EditorWindowTest, UnlockButtonsClearTheirLocks) {
  QTest::mouseClick(F().LeadGroupNewBtn, Qt::LeftButton);
  F().LeadGroupSelect(0);
  // Every lock is set on every lead of both groups.
  for (TLeadRec &l : Pkg().Leads) {
    l.LockedPos = l.LockedSize = l.LockedName = l.LockedPAD = l.LockedPADPos = true;
    l.LockedPaste = l.LockedPastePos = l.LockedHole = l.LockedAnnuRing = true;
  }
  // Lead 3 lies among the main group's 16 leads.
  Pkg().Leads[3].Deleted = true;
  // Counts the leads that have the given flag set, within one group, or in every group when group
  // is negative. Each bool adds 0 or 1.
  auto count = [&](bool TLeadRec::*lock, int group) {
    int n = 0;
    for (const TLeadRec &l : Pkg().Leads)
      n += l.*lock && (group < 0 || l.GroupNumber == group);
    return n;
  };
  QTest::mouseClick(F().ClearLockPins, Qt::LeftButton);
  EXPECT_EQ(count(&TLeadRec::LockedPos, 0), 0);
  // Clearing the pin locks also restores the main group's deleted lead.
  EXPECT_EQ(count(&TLeadRec::Deleted, 0), 0);
  // The new discrete group's two leads keep their locks.
  EXPECT_EQ(count(&TLeadRec::LockedPos, 1), 2); // other groups keep theirs
  QTest::mouseClick(F().ClearLockNames, Qt::LeftButton);
  EXPECT_EQ(count(&TLeadRec::LockedName, 0), 0);
  EXPECT_EQ(count(&TLeadRec::LockedName, 1), 2);
  QTest::mouseClick(F().CleaLockDecal, Qt::LeftButton);
  // The decal and paste buttons clear their locks in every group.
  EXPECT_EQ(count(&TLeadRec::LockedPAD, -1) + count(&TLeadRec::LockedPADPos, -1), 0);
  QTest::mouseClick(F().ClearLockPaste, Qt::LeftButton);
  EXPECT_EQ(count(&TLeadRec::LockedPaste, -1) + count(&TLeadRec::LockedPastePos, -1), 0);
  Pkg().OutlineLock = true;
  // DrawPackage is called so that the outline button's enabled state follows the lock.
  F().DrawPackage(-1, 0, 0);
  EXPECT_TRUE(F().ClearlockOutline->isEnabled());
  QTest::mouseClick(F().ClearlockOutline, Qt::LeftButton);
  EXPECT_FALSE(Pkg().OutlineLock);
  EXPECT_FALSE(F().ClearlockOutline->isEnabled());
}

TEST_F(EditorWindowTest, ThePinOneDotFollowsPinOneWhenTheNumberingMovesIt) {
  // The new gull wing with its dot at the centre of pin 1's side; then top
  // to bottom counter-clockwise, which starts at the top right; then back.
  QTabBar *tabs = F().EditorTabCtrl->tabBar();
  auto clickTab = [&](int i) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center()); };
  clickTab(2);
  ASSERT_EQ(F().EditorTabCtrl->currentWidget(), F().OutLinePage);
  QTest::mouseClick(F().P1DotCenter, Qt::LeftButton);
  ASSERT_TRUE(F().P1DotCenter->isChecked());
  clickTab(0);
  ASSERT_EQ(F().EditorTabCtrl->currentWidget(), F().PackagePage);
  QTest::mouseClick(F().PinCCWBtn, Qt::LeftButton);
  ASSERT_TRUE(F().PinCCWBtn->isChecked());
  // Top to bottom, bottom to top, then top to bottom again, so the return is checked too.
  for (QRadioButton *columns : {F().PinTopBotBtn, F().PinBotTopBtn, F().PinTopBotBtn}) {
    SCOPED_TRACE(columns->objectName().toStdString());
    QTest::mouseClick(columns, Qt::LeftButton);
    ASSERT_TRUE(columns->isChecked());
    int32_t pin1 = -1;
    ASSERT_TRUE(FindPin1Lead(Pkg(), pin1));
    const TID_DrawRecord &pin = Pkg().Pins.Shapes[size_t(Pkg().Leads[size_t(pin1)].ShapeID)];
    // With counter-clockwise numbering, top-to-bottom columns put pin 1 at positive X, and
    // bottom-to-top puts it at negative X.
    const bool right = columns == F().PinTopBotBtn;
    EXPECT_EQ(pin.X > 0, right);
    // The dot is the last outline shape: beside pin 1, outside its row's end.
    const TID_DrawFileFormat &outline = Pkg().Outline;
    ASSERT_GT(outline.ShapeCount, 1);
    // The dot shares pin 1's Y and lies further out than the pin on the same side.
    const TID_DrawRecord &dot = outline.Shapes[size_t(outline.ShapeCount - 1)];
    EXPECT_EQ(dot.Y, pin.Y);
    EXPECT_EQ(dot.X > pin.X, right) << dot.X << " beside " << pin.X;
  }
}

TEST_F(EditorWindowTest, OriginCommandsMoveThePackage) {
  // Pin 1 of the default gull-wing: its pin shape's bottom edge.
  int32_t id = -1, lg = -1, px = 0, py = 0;
  // Pin "1" has pin shape 0.
  F().PackageGetPinInfo("1", id, lg, px, py);
  ASSERT_EQ(id, 0);
  // A copy is taken because moving the origin moves the shapes.
  const TID_DrawRecord pin = Pkg().Pins.Shapes[0];
  int32_t x = 0, y = 0;
  QChar unit;
  F().PackageSetOriginPin("1", QLatin1Char('B'), x, y, unit);
  // The 'B' origin is the middle of the pin's bottom edge: X at the centre of its extent, Y at
  // YMin.
  EXPECT_EQ(x, pin.X + (pin.XMax + pin.XMin) / 2);
  EXPECT_EQ(y, pin.Y + pin.YMin);
  EXPECT_EQ(unit, QLatin1Char('M')); // set up in millimetres
  // The group offset is the negative of that point, so the point lands on 0,0.
  EXPECT_EQ(Group().XOffset, -x);
  EXPECT_EQ(Group().YOffset, -y);
  EXPECT_EQ(Pkg().Pins.Shapes[0].Y + Pkg().Pins.Shapes[0].YMin, 0);
  // The offset survives the next regeneration and shows in the label.
  F().PinPitch->setText("60");
  EXPECT_EQ(Pkg().Pins.Shapes[0].Y + Pkg().Pins.Shapes[0].YMin, 0);
  EXPECT_TRUE(F().OffsetLbl->text().startsWith("Group Offset: X Y =  ")) << F().OffsetLbl->text().toStdString();
  // With the same point and unit 'I', the offsets come out zero and the label switches to mils.
  F().PackageSetOriginXY(x, y, QLatin1Char('I'));
  EXPECT_EQ(Group().XOffset, 0);
  EXPECT_EQ(Group().YOffset, 0);
  EXPECT_TRUE(F().OffsetLbl->text().endsWith(" Mils"));
  // Clicking the label switches it to millimetres.
  QTest::mouseClick(F().OffsetLbl, Qt::LeftButton);
  EXPECT_EQ(F().OffsetLbl->text(), "Group Offset: X Y =  0.0  0.0 mm");
  // A pin moved by command stays where it was put.
  F().PackageMovePin("3", 100, 200);
  EXPECT_EQ(Pkg().Leads[2].XPosition, 100);
  F().PinPitch->setText("50");
  EXPECT_EQ(Pkg().Leads[2].XPosition, 100);
  EXPECT_TRUE(Pkg().Leads[2].LockedPos);
  // Aligning a pin of the main group changes nothing.
  F().PackageAlignPin("4", 0, 500, 500);
  EXPECT_EQ(Group().XOffset, 0);
}

} // namespace
