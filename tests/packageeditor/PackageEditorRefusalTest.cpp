// What the editor refuses because no user can mean it, worked with real
// clicks and keys: two pins of one name, a part larger than any real one,
// a size of the wrong sense, a count or pitch no locked pin can show, an
// incomplete package thrown away by one Enter, a pad ruled to nothing said
// late, and a view showing a value only half typed.
#include "FileChoice.h"
#include "OpenedPackageChecks.h"
#include "PackageChecks.h"
#include "PackExchange.h"
#include "PackageEditorWindowSupport.h"
#include "PadsDecal.h"
#include "PinPad.h"
#include "SamplePackList.h"
#include "UtilFiles.h"

#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

using namespace PackTest;

namespace {

QWidget *Focused(QWidget *fallback) {
  return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

class EditorRefusalTest : public EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    F().hide();
  }
  // The sample opened as the picker opens it.
  void Open(const char *name) {
    const auto it = std::find_if(SamplePackList().begin(), SamplePackList().end(),
                                 [&](const TSamplePack &s) { return qstrcmp(s.Name, name) == 0; });
    ASSERT_NE(it, SamplePackList().end());
    TPackageRec rec;
    QString error;
    ASSERT_TRUE(MakeSamplePackage(*it, dir_.path(), rec, error)) << error.toStdString();
    WriteTextFile(QDir(dir_.path()).filePath(QLatin1String(PackageEditorInFile)), rec.PackData);
    F().PackageName = rec.Package;
    F().show();
    QApplication::processEvents();
    ASSERT_TRUE(F().isVisible());
  }
  // Re-Number Pins from the view's menu, the text typed, the pin clicked, Esc.
  void Renumber(const QString &typed, int lead) {
    F().EditorTabCtrl->setCurrentWidget(F().PinsPage);
    QTest::mouseClick(F().PackageImage, Qt::RightButton, {}, Pixel(0, 0));
    QMenu *menu = F().PackagePopUp;
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(F().RenamePin).center());
    QApplication::processEvents();
    ASSERT_EQ(F().Ed.EditMode, emRenumber);
    QTest::keyClicks(Focused(&F()), typed);
    const TLeadRec &l = Pkg().Leads[size_t(lead)];
    const QPoint at = Pixel(l.XPosition, l.YPosition);
    F().PackageImageMouseMove(at);
    QTest::mouseClick(F().PackageImage, Qt::LeftButton, {}, at);
    QTest::keyClick(Focused(&F()), Qt::Key_Escape);
    QApplication::processEvents();
  }
  QStringList LiveNames() {
    QStringList names;
    for (const TLeadRec &l : Pkg().Leads)
      if (!l.Deleted)
        names << l.Name;
    return names;
  }
  bool HasOutput() {
    return QFileInfo::exists(QDir(dir_.path()).filePath(QLatin1String(PackageEditorOutFile)));
  }
  QString DecalError() {
    TPadsDecalText text;
    QString error;
    EXPECT_FALSE(BuildPADSDecal(QStringLiteral("P"), Pkg(), 90, true, 45000, text, error));
    return error;
  }
  // The sample's pins, pads and outline given back to the rules, as the
  // manual tells a user to before changing a turned sample's layout.
  void UnlockAll() {
    // The Package tab clicked, as a refused value elsewhere sends the user there.
    QTabBar *tabs = F().EditorTabCtrl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(F().EditorTabCtrl->indexOf(F().PackagePage)).center());
    ASSERT_EQ(F().EditorTabCtrl->currentWidget(), F().PackagePage);
    for (QPushButton *b : {F().ClearLockPins, F().CleaLockDecal, F().ClearlockOutline}) {
      ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
      QTest::mouseClick(b, Qt::LeftButton);
    }
  }
  // Export and Save: the window stays and nothing is written (the export
  // question, should it come, is answered with a file in the data folder).
  void ExpectNotSavedOrExported() {
    const QString exported = QDir(dir_.path()).filePath(QStringLiteral("refused.pkg"));
    const TFileChoiceHook previous = SetFileChoiceHook([&](const TFileChoice &) { return exported; });
    F().PackIODir = dir_.path();
    QTest::mouseClick(F().ExportPkgBtn, Qt::LeftButton);
    QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    SetFileChoiceHook(previous);
    EXPECT_TRUE(F().isVisible());
    EXPECT_FALSE(HasOutput());
    EXPECT_FALSE(QFileInfo::exists(exported));
  }
  // The pin and pad window shown by the view's tick box, pin 1 Ctrl+clicked into it.
  void PickPin1In(TPinPadForm &window) {
    F().PinShapeDetails->setChecked(true);
    ASSERT_EQ(PinPadForm, &window);
    const TLeadRec first = Pkg().Leads[0];
    const QPoint at = Pixel(first.XPosition, first.YPosition);
    F().PackageImageMouseMove(at);
    QTest::mouseClick(F().PackageImage, Qt::LeftButton, Qt::ControlModifier, at);
    ASSERT_EQ(window.CurPinEdit->text(), QLatin1String("P:1"));
  }
  // The place of the live pin of that name.
  QPoint PinAt(const char *name) {
    for (const TLeadRec &l : Pkg().Leads)
      if (!l.Deleted && l.Name == QLatin1String(name))
        return {l.XPosition, l.YPosition};
    ADD_FAILURE() << "no pin " << name;
    return {};
  }
};

// A name of letters gives the pin it was on a number, as a number does;
// no two pins keep one name through the rebuild and the decal.
TEST_F(EditorRefusalTest, RenumberWithLettersTwiceLeavesNoNameTwice) {
  Open("SOIC-8");
  Renumber(QStringLiteral("x"), 0);
  EXPECT_EQ(Pkg().Leads[0].Name, QLatin1String("X"));
  Renumber(QStringLiteral("x"), 1);
  F().PackageBuildDraw();
  const QStringList names = LiveNames();
  EXPECT_EQ(Pkg().Leads[1].Name, QLatin1String("X"));
  EXPECT_EQ(names.count(QLatin1String("X")), 1) << names.join(' ').toStdString();
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size())
      << names.join(' ').toStdString();
  TPadsDecalText text;
  QString error;
  EXPECT_TRUE(BuildPADSDecal(QStringLiteral("SOIC-8"), Pkg(), 90, true, 45000, text, error))
      << error.toStdString();
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// Two pins of one name (here from a pin wizard's file) are refused by Save,
// Export and the decal, each naming the name.
TEST_F(EditorRefusalTest, TwoPinsOfOneNameAreNotSavedExportedOrWritten) {
  const QDir wizards(QDir(dir_.path()).filePath(QStringLiteral("PinWizards")));
  ASSERT_TRUE(QDir().mkpath(wizards.path()));
  WriteTextFile(wizards.filePath(QStringLiteral("PINDATA.TXT")),
                QStringLiteral("UNIT M\r\n"
                               "1 0 0 RECT 0.8 0.8 NONE SMT TOP 0 0 0 F N\r\n"
                               "A 2.0 0 RECT 0.8 0.8 NONE SMT TOP 0 0 0 F N\r\n"
                               "a 4.0 0 RECT 0.8 0.8 NONE SMT TOP 0 0 0 F N\r\n"));
  F().show();
  QApplication::processEvents();
  QTest::mouseClick(F().WizardRefBtn, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(LiveNames().size(), 3) << LiveNames().join(' ').toStdString();
  const QString said = QStringLiteral("Two pins are named A");
  EXPECT_EQ(DecalError(), said);

  F().PackIODir = dir_.path();
  QTest::mouseClick(F().ExportPkgBtn, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(), QStringList{said});
  messages_.Clear();
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_TRUE(F().isVisible());
  EXPECT_EQ(messages_.Texts(), QStringList{said});
  EXPECT_FALSE(HasOutput());
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// Toe 99999 mil and Enter: refused at once with the limit named, the view
// keeps the package it showed; Save and the decal refuse what the form
// holds until a real toe is typed.
TEST_F(EditorRefusalTest, ASizeBeyondAnyRealPartIsRefusedWhenTypedAndAtSave) {
  Open("SOIC-8");
  F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
  const QImage before = F().PackageImage->Picture.copy();
  Retype(F().ToeSize, QStringLiteral("99999"));
  QTest::keyClick(F().ToeSize, Qt::Key_Return);
  const QRegularExpression limit(QStringLiteral("larger than 500 mm$"));
  EXPECT_FALSE(messages_.Texts().filter(limit).isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_TRUE(F().PackageImage->Picture == before) << "the view shows the refused toe";
  EXPECT_TRUE(limit.match(DecalError()).hasMatch());

  messages_.Clear();
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_TRUE(F().isVisible());
  ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
  EXPECT_TRUE(limit.match(messages_.Texts()[0]).hasMatch()) << messages_.Texts()[0].toStdString();
  EXPECT_FALSE(HasOutput());

  messages_.Clear();
  Retype(F().ToeSize, QStringLiteral("0.5"));
  QTest::keyClick(F().ToeSize, Qt::Key_Return);
  EXPECT_TRUE(F().Ed.PackageValid);
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_FALSE(F().isVisible());
  EXPECT_TRUE(HasOutput());
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// A field left unreadable and Save: the question's default is No, so one
// Enter keeps the window and the edits.
TEST_F(EditorRefusalTest, OneEnterAtTheIncompletePackageQuestionKeepsTheEdits) {
  Open("SOIC-8");
  Retype(F().PinPitch, QString());
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton); // the recorder answers the default
  // Said with what keeps it incomplete.
  ASSERT_EQ(messages_.Texts(),
            QStringList{"Incomplete Package (Pin Pitch is empty) - Delete Package?"});
  EXPECT_EQ(messages_.Messages()[0].Answer, mrNo);
  EXPECT_TRUE(F().isVisible());
  EXPECT_FALSE(QFileInfo::exists(QDir(dir_.path()).filePath(QLatin1String(AutoPackErrorFile))));
  Retype(F().PinPitch, QStringLiteral("1.27"));
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
  EXPECT_FALSE(F().isVisible());
}

// Side 0.3-1 (-0.7 mm) typed: the pads it leaves without a size are named
// as the value is entered, not first at Save.
TEST_F(EditorRefusalTest, ARebuildThatLeavesAPadNoSizeSaysSoAtOnce) {
  Open("SOIC-8");
  F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
  Retype(F().SideSize, QStringLiteral("0.3-1"));
  QTest::keyClick(F().SideSize, Qt::Key_Return);
  EXPECT_GE(FindSizelessPad(Pkg()), 0);
  EXPECT_EQ(messages_.Texts().filter(QRegularExpression(QStringLiteral("^Pad of pin \\S+ has no size$"))).size(), 1)
      << messages_.Texts().join('|').toStdString();
  Retype(F().SideSize, QStringLiteral("0.05"));
  EXPECT_EQ(FindSizelessPad(Pkg()), -1);
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// A value typed only in part ("1e9", "1,5", "0,5") leaves the view as it
// was before the field was touched, whatever a prefix of it would read as.
TEST_F(EditorRefusalTest, AValueReadInPartDoesNotChangeTheView) {
  Open("SOIC-8");
  F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
  for (const auto &[field, typed] : {std::pair{F().ToeSize, "1e9"}, std::pair{F().ToeSize, "1,5"},
                                     std::pair{F().CourtX, "0,5"}}) {
    SCOPED_TRACE(typed);
    const QString was = field->text();
    const QImage before = F().PackageImage->Picture.copy();
    Retype(field, QLatin1String(typed));
    EXPECT_EQ(field->text(), QLatin1String(typed));
    EXPECT_TRUE(F().PackageImage->Picture == before) << "the view shows a part of the value";
    Retype(field, was);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(F().Ed.PackageValid);
  }
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// Re-numbering leaves a next name; the next opening starts with none.
TEST_F(EditorRefusalTest, TheNextNameOfReNumberingDoesNotOutliveTheOpening) {
  Open("SOIC-8");
  Renumber(QStringLiteral("x"), 0);
  EXPECT_EQ(F().Pk.RenumberText, QLatin1String("X1"));
  F().RefreshTimerTimer();
  EXPECT_EQ(F().RenameLbl->text(), QLatin1String("X1"));
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
  Open("SOIC-8");
  EXPECT_TRUE(F().Pk.RenumberText.isEmpty());
  EXPECT_TRUE(F().RenameLbl->text().isEmpty());
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// The pin and pad window showing pin 1, which is renamed: it shows the
// renamed pin, by its new name, with its own place; a pin that is gone it
// names no more, and shows no values of it.
TEST_F(EditorRefusalTest, ThePinWindowFollowsARenamedPinAndNamesNoPinThatIsGone) {
  TPinPadForm window;
  window.show();
  Open("SOIC-8");
  UnlockAll(); // its pin count may change
  ASSERT_NO_FATAL_FAILURE(PickPin1In(window));
  const QString x = window.PinXPosEdit->text();
  Renumber(QStringLiteral("x"), 0);
  F().PackageBuildDraw();
  EXPECT_EQ(window.CurPinEdit->text(), QLatin1String("P:X")) << window.CurPinEdit->text().toStdString();
  EXPECT_EQ(window.CurrentLead, 0);
  EXPECT_EQ(window.PinXPosEdit->text(), x);

  // Fewer pins than the one shown (pin 8, renamed Y): it is gone, and so
  // are its values; no pin is named 1 to show instead.
  int eight = -1;
  for (size_t i = 0; i < Pkg().Leads.size(); ++i)
    if (Pkg().Leads[i].Name == QLatin1String("8"))
      eight = int(i);
  ASSERT_GE(eight, 0);
  Renumber(QStringLiteral("y"), eight);
  const TLeadRec y = Pkg().Leads[size_t(eight)];
  F().PackageImageMouseMove(Pixel(y.XPosition, y.YPosition));
  QTest::mouseClick(F().PackageImage, Qt::LeftButton, Qt::ControlModifier,
                    Pixel(y.XPosition, y.YPosition));
  ASSERT_EQ(window.CurPinEdit->text(), QLatin1String("P:Y"));
  Retype(F().PinCount, QStringLiteral("6"));
  QTest::keyClick(F().PinCount, Qt::Key_Return);
  EXPECT_TRUE(window.CurPinEdit->text().isEmpty()) << window.CurPinEdit->text().toStdString();
  EXPECT_EQ(window.CurrentLead, -1);
  EXPECT_TRUE(window.PinXPosEdit->text().isEmpty());
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// A new gull-wing package of 8 pins: pin 2 renamed A, then Pin Count 10 and
// back to 8, typed as a user types them (passing "1" on the way to "10"): A
// keeps its name, its lock and its place, pin 1 stays at its corner; a
// renamed pin that a lower count takes away is named, and comes back with
// the count.
TEST_F(EditorRefusalTest, RenamedPinsKeepTheirNamesAndPin1ItsPlaceThroughThePinCount) {
  F().show();
  QApplication::processEvents();
  Retype(F().PinCount, QStringLiteral("8"));
  QTest::keyClick(F().PinCount, Qt::Key_Return);
  ASSERT_EQ(Pkg().Leads.size(), 8u);
  const auto lead = [&](const QString &name) -> const TLeadRec * {
    for (const TLeadRec &l : Pkg().Leads)
      if (l.Name == name && !l.Deleted)
        return &l;
    return nullptr;
  };
  const auto indexOf = [&](const QString &name) {
    return int(lead(name) - Pkg().Leads.data());
  };
  const auto pin1 = [&] {
    const TLeadRec *one = lead(QStringLiteral("1"));
    return one ? QPoint(one->XPosition, one->YPosition) : QPoint();
  };
  const QPoint firstPin1 = pin1();
  ASSERT_NE(lead(QStringLiteral("2")), nullptr);
  const int32_t secondX = lead(QStringLiteral("2"))->XPosition;
  Renumber(QStringLiteral("a"), indexOf(QStringLiteral("2")));
  ASSERT_NE(lead(QStringLiteral("A")), nullptr);
  messages_.Clear();

  for (const char *count : {"10", "8"}) {
    SCOPED_TRACE(count);
    Retype(F().PinCount, QLatin1String(count));
    QTest::keyClick(F().PinCount, Qt::Key_Return);
    const TLeadRec *a = lead(QStringLiteral("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->LockedName);
    EXPECT_EQ(lead(QStringLiteral("2")), nullptr);
    // The second pin of pin 1's row, beside pin 1.
    const QPoint one = pin1();
    EXPECT_EQ(a->YPosition, one.y());
    EXPECT_GT(a->XPosition, one.x());
    EXPECT_EQ(a->XPosition - one.x(), secondX - firstPin1.x());
    EXPECT_LT(one.x(), 0);
    EXPECT_LT(one.y(), 0);
  }
  EXPECT_EQ(pin1(), firstPin1);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();

  // Pin 8 renamed VCC; Pin Count 6 takes it away and says so; 8 brings it back.
  Renumber(QStringLiteral("vcc"), indexOf(QStringLiteral("8")));
  const TLeadRec vccWas = *lead(QStringLiteral("VCC"));
  Retype(F().PinCount, QStringLiteral("6"));
  QTest::keyClick(F().PinCount, Qt::Key_Return);
  EXPECT_EQ(messages_.Texts(), QStringList{"The pin count took away the pin named VCC"});
  EXPECT_EQ(lead(QStringLiteral("VCC")), nullptr);
  Retype(F().PinCount, QStringLiteral("8"));
  QTest::keyClick(F().PinCount, Qt::Key_Return);
  ASSERT_NE(lead(QStringLiteral("VCC")), nullptr);
  EXPECT_EQ(lead(QStringLiteral("VCC"))->XPosition, vccWas.XPosition);
  EXPECT_EQ(lead(QStringLiteral("VCC"))->YPosition, vccWas.YPosition);
  EXPECT_EQ(messages_.Texts().size(), 1);
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// A courtyard spacing, a paste gasket or a minimum paste aperture beyond any
// real part: refused as typed, the view and its side labels keep what they
// showed, and Save, Export and the decal refuse what the form holds.
TEST_F(EditorRefusalTest, EveryLayerBeyondAnyRealPartIsRefused) {
  const struct {
    QLineEdit *TPackageEditForm::*Field;
    QWidget *TPackageEditForm::*Page;
    const char *Typed;
    const char *Said;
  } cases[] = {
      {&TPackageEditForm::CourtX, &TPackageEditForm::DecalPage, "99999", "Courtyard is larger than 500 mm"},
      {&TPackageEditForm::PasteGasket, &TPackageEditForm::PastePage, "-99999", "Paste of pin 1 is larger than 500 mm"},
      {&TPackageEditForm::PasteMinApp, &TPackageEditForm::PastePage, "99999", "Paste of pin 1 is larger than 500 mm"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Typed);
    Open("SOIC-8");
    F().PackIODir = dir_.path();
    F().EditorTabCtrl->setCurrentWidget(F().*c.Page);
    QLineEdit *field = F().*c.Field;
    const QString courtX = F().CourtyardXLab->text(), courtY = F().CourtyardYLab->text();
    const QImage before = F().PackageImage->Picture.copy();
    messages_.Clear();
    Retype(field, QLatin1String(c.Typed));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(messages_.Texts(), QStringList{c.Said});
    EXPECT_TRUE(F().PackageImage->Picture == before) << "the view shows the refused value";
    EXPECT_EQ(F().CourtyardXLab->text(), courtX);
    EXPECT_EQ(F().CourtyardYLab->text(), courtY);
    EXPECT_EQ(DecalError(), QLatin1String(c.Said));
    for (QPushButton *button : {F().ExportPkgBtn, F().CloseBtn}) {
      messages_.Clear();
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_EQ(messages_.Texts(), QStringList{c.Said});
    }
    EXPECT_TRUE(F().isVisible());
    EXPECT_FALSE(HasOutput());
    QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
  }
}

// A toe typed "1e9" passes "1" (a toe of 1 mm, shown) on the way: the
// courtyard labels speak of the package the view shows, the one before the
// field was touched.
TEST_F(EditorRefusalTest, SideLabelsShowNoValueTheViewRefused) {
  Open("SOIC-8");
  F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
  const QString courtX = F().CourtyardXLab->text(), courtY = F().CourtyardYLab->text();
  for (const char *typed : {"1e9", "99999"}) {
    SCOPED_TRACE(typed);
    Retype(F().ToeSize, QLatin1String(typed));
    EXPECT_EQ(F().CourtyardXLab->text(), courtX);
    EXPECT_EQ(F().CourtyardYLab->text(), courtY);
  }
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// A package switched to Quad and given a fine pitch takes the fine-pitch
// gull-wing lead type, and the wide one again for a wide pitch.
TEST_F(EditorRefusalTest, TheLeadTypeFollowsThePitchAndTheStyle) {
  Open("SOIC-8");
  UnlockAll(); // its pitch may change
  const QString wide = QStringLiteral("Gull Wing Leads, Pitch > 0.625 mm");
  const QString fine = QStringLiteral("Gull Wing Leads, Pitch <= 0.625 mm");
  ASSERT_EQ(F().IPCLeadType->currentText(), wide);
  Retype(F().PinPitch, QStringLiteral("0.5"));
  QTest::keyClick(F().PinPitch, Qt::Key_Return);
  EXPECT_EQ(F().IPCLeadType->currentText(), fine);
  EXPECT_EQ(Group().DecalRuleName, fine);
  EXPECT_EQ(Group().SideSizeText, QLatin1String("-0.02"));
  QTest::mouseClick(F().QuadBtn, Qt::LeftButton); // its own default pitch: 50 mil
  EXPECT_EQ(F().IPCLeadType->currentText(), wide);
  Retype(F().PinPitch, QStringLiteral("0.4"));
  QTest::keyClick(F().PinPitch, Qt::Key_Return);
  EXPECT_EQ(F().IPCLeadType->currentText(), fine);
  EXPECT_EQ(Group().DecalRuleName, fine);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// A size of the wrong sense in every size field of a sample given back to
// the rules (-9999 mil, 254 mm below zero): a courtyard turned inside out,
// pads and paste of no size, a body of no size, a negative minimum. Each is
// refused as typed, the view and its side labels keep what they showed, and
// Save and Export refuse the package until the value is typed back.
TEST_F(EditorRefusalTest, ANegativeSizeInEveryFieldIsRefused) {
  using F_ = TPackageEditForm;
  const struct {
    QLineEdit *F_::*Field;
    QWidget *F_::*Page;
  } cases[] = {
      {&F_::CourtX, &F_::DecalPage},       {&F_::CourtY, &F_::DecalPage},
      {&F_::ToeSize, &F_::DecalPage},      {&F_::HeelSize, &F_::DecalPage},
      {&F_::SideSize, &F_::DecalPage},     {&F_::PasteGasket, &F_::PastePage},
      {&F_::PasteMinApp, &F_::PastePage},  {&F_::PasteMinSpace, &F_::PastePage},
      {&F_::OLWidth, &F_::OutLinePage},    {&F_::OLHeight, &F_::OutLinePage},
      {&F_::LineWidth, &F_::OutLinePage},  {&F_::OutlineRound, &F_::OutLinePage},
      {&F_::P1DotDia, &F_::OutLinePage},   {&F_::CenterWidth, &F_::PinsPage},
      {&F_::CenterHeight, &F_::PinsPage},
  };
  Open("SOIC-8");
  UnlockAll();
  ASSERT_TRUE(F().Ed.PackageValid);
  ASSERT_EQ(UnbuildablePackageText(Pkg()), QString());
  for (const auto &c : cases) {
    QLineEdit *field = F().*c.Field;
    SCOPED_TRACE(field->objectName().toStdString());
    F().EditorTabCtrl->setCurrentWidget(F().*c.Page);
    const QString was = field->text();
    const QString courtX = F().CourtyardXLab->text(), courtY = F().CourtyardYLab->text();
    const QImage before = F().PackageImage->Picture.copy();
    Retype(field, QStringLiteral("-9999"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(F().Ed.PackageValid);
    EXPECT_TRUE(F().PackageImage->Picture == before) << "the view shows the refused value";
    EXPECT_EQ(F().CourtyardXLab->text(), courtX);
    EXPECT_EQ(F().CourtyardYLab->text(), courtY);
    ExpectNotSavedOrExported();
    messages_.Clear();
    Retype(field, was);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(F().Ed.PackageValid);
    EXPECT_EQ(UnbuildablePackageText(Pkg()), QString());
  }
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// The shipped samples stand turned, their pins locked: a new count, pitch,
// row pitch, pin size or centre pad is refused with what to unlock, the
// pads and the stored values stay as they were and Save says it again.
// Unlocked as the refusal says, the same value is laid out by the rules:
// every pin there, the pitch the pads show, no pad over another.
TEST_F(EditorRefusalTest, ALayoutChangeOnATurnedSampleIsRefusedUntilItIsUnlocked) {
  using F_ = TPackageEditForm;
  const struct {
    const char *Sample;
    QLineEdit *F_::*Field;
    const char *Typed;
    QWidget *F_::*Page = &F_::PackagePage;
  } cases[] = {
      {"SOIC-8", &F_::PinCount, "10"},   {"SOIC-8", &F_::PinPitch, "0.65"},
      {"SOIC-8", &F_::RowPitch, "5.0"},  {"SOIC-8", &F_::XSize, "0.4"},
      {"LQFP-48", &F_::PinCount, "44"},  {"LQFP-48", &F_::PinPitch, "0.4"},
      {"QFN-24", &F_::PinCount, "20"},   {"QFN-24", &F_::PinPitch, "0.4"},
      {"QFN-24", &F_::CenterWidth, "2.0", &F_::PinsPage},
  };
  const QString unlock = QStringLiteral("click Unlock Pins, Unlock Decal and Unlock Outline to change ");
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Sample) + " " + c.Typed);
    Open(c.Sample);
    QLineEdit *field = F().*c.Field;
    F().EditorTabCtrl->setCurrentWidget(F().*c.Page);
    const std::vector<QRect> pads = LivePadBoxes(Pkg());
    const TLeadGroupRec group = Group();
    const int32_t center = Pkg().CenterWidth;
    const QImage before = F().PackageImage->Picture.copy();
    messages_.Clear();
    Retype(field, QLatin1String(c.Typed));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
    const QString said = messages_.Texts()[0];
    EXPECT_TRUE(said.startsWith(QStringLiteral("The pins stand locked ")) && said.contains(unlock))
        << said.toStdString();
    EXPECT_EQ(LivePadBoxes(Pkg()), pads);
    EXPECT_TRUE(F().PackageImage->Picture == before);
    EXPECT_EQ(Group().PinCount, group.PinCount);
    EXPECT_EQ(Group().PinPitch, group.PinPitch);
    EXPECT_EQ(Group().RowPitch, group.RowPitch);
    EXPECT_EQ(Group().XSize, group.XSize);
    EXPECT_EQ(Pkg().CenterWidth, center);
    messages_.Clear();
    QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    EXPECT_EQ(messages_.Texts(), QStringList{said});
    EXPECT_TRUE(F().isVisible());
    EXPECT_FALSE(HasOutput());

    UnlockAll();
    EXPECT_TRUE(F().Ed.PackageValid);
    EXPECT_EQ(UnbuildablePackageText(Pkg()), QString());
    EXPECT_EQ(field->text(), QLatin1String(c.Typed));
    if (c.Field == &F_::PinCount) {
      int live = 0;
      for (const TLeadRec &l : Pkg().Leads)
        live += !l.Deleted && l.PinType == ptAuto;
      EXPECT_EQ(live, QString::fromLatin1(c.Typed).toInt());
    } else if (c.Field == &F_::PinPitch) {
      const QPoint step = PinAt("2") - PinAt("1");
      EXPECT_EQ(std::max(std::abs(step.x()), std::abs(step.y())), FieldLength(field));
      EXPECT_EQ(Group().PinPitch, FieldLength(field));
    }
    messages_.Clear();
    QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    EXPECT_FALSE(F().isVisible());
    EXPECT_TRUE(HasOutput());
    QFile::remove(QDir(dir_.path()).filePath(QLatin1String(PackageEditorOutFile)));
  }
}

// Row Pitch 0 on a package of two rows beeps and is refused, as the manual
// says: the rows do not come to lie on each other.
TEST_F(EditorRefusalTest, ARowPitchOf0IsRefused) {
  F().show();
  QApplication::processEvents();
  ASSERT_EQ(Group().RowCount, 2);
  const std::vector<QRect> pads = LivePadBoxes(Pkg());
  Retype(F().RowPitch, QStringLiteral("0"));
  EXPECT_FALSE(F().Ed.PackageValid);
  EXPECT_EQ(F().focusWidget(), F().RowPitch);
  EXPECT_EQ(LivePadBoxes(Pkg()), pads);
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(),
            (QStringList{"Row Pitch \"0\" must be above 0",
                         "Incomplete Package (Row Pitch \"0\" must be above 0) - Delete Package?"}));
  EXPECT_TRUE(F().isVisible());
  Retype(F().RowPitch, QStringLiteral("240"));
  EXPECT_TRUE(F().Ed.PackageValid);
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// A toe of 99999 mil saved in the pin and pad window: said at once, the
// view and its side labels keep the last good picture, Save refuses it.
TEST_F(EditorRefusalTest, APinWindowSizeBeyondAnyPartKeepsTheLastGoodPicture) {
  TPinPadForm window;
  window.show();
  Open("SOIC-8");
  ASSERT_NO_FATAL_FAILURE(PickPin1In(window));
  F().PackageBuildDraw(); // the picture without the pointer's marks
  const QString courtX = F().CourtyardXLab->text(), courtY = F().CourtyardYLab->text();
  const QImage before = F().PackageImage->Picture.copy();
  messages_.Clear();
  Retype(window.ToeSizeEdit, QStringLiteral("99999"));
  QTest::mouseClick(window.SaveBtn, Qt::LeftButton);
  const QStringList said{"Pad of pin 1 is larger than 500 mm"};
  EXPECT_EQ(messages_.Texts(), said);
  EXPECT_TRUE(F().PackageImage->Picture == before) << "the view draws the refused pad";
  EXPECT_EQ(F().CourtyardXLab->text(), courtX);
  EXPECT_EQ(F().CourtyardYLab->text(), courtY);
  messages_.Clear();
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(), said);
  EXPECT_FALSE(HasOutput());
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// Every shipped sample, opened and then given back to the rules to be
// rebuilt from its own values: no pad touches another. (Between the clicks
// a turned quad's pins lie unturned under toes still turned: those pads are
// named as they touch.)
TEST_F(EditorRefusalTest, EverySampleRebuiltFromItsOwnValuesHasNoPadsOverlapping) {
  for (const TSamplePack &s : SamplePackList()) {
    SCOPED_TRACE(s.Name);
    messages_.Clear();
    Open(s.Name);
    EXPECT_EQ(OverlappingPadsText(Pkg()), QString());
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    for (QPushButton *b : {F().ClearLockPins, F().ClearLockNames, F().CleaLockDecal,
                           F().ClearLockPaste, F().ClearlockOutline})
      if (b->isEnabled())
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(messages_.Texts().filter(QRegularExpression(QStringLiteral("touch or overlap$"))),
              messages_.Texts());
    EXPECT_TRUE(F().Ed.PackageValid);
    EXPECT_EQ(UnbuildablePackageText(Pkg()), QString());
    messages_.Clear();
    F().ReGenPackage();
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
  }
}

} // namespace

namespace {

// On an unlocked sample a value typed key by key passes through others on
// the way ("1", a pitch of 1 mil, before "1.5"), which may take another lead
// type and bring pads together. The value typed is laid out as when it is
// pasted whole: the same pads, the toe typed by hand kept, nothing said
// while typing, and Save takes it.
TEST_F(EditorRefusalTest, AValueTypedKeyByKeyIsLaidOutAsWhenPastedWhole) {
  using F_ = TPackageEditForm;
  const struct {
    const char *Sample;
    QLineEdit *F_::*Field;
    const char *Typed;
    bool SameLeadType; // the value stays in the lead type's pitch range
  } cases[] = {
      {"SOIC-8", &F_::PinPitch, "1.5", true},   {"SOIC-8", &F_::PinPitch, "0.8", true},
      {"SOIC-8", &F_::PinPitch, "0.5", false},  {"LQFP-48", &F_::PinPitch, "0.4", true},
      {"LQFP-48", &F_::PinPitch, "0.45", true}, {"QFN-24", &F_::PinPitch, "0.4", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Sample) + " " + c.Typed);
    // Unlocked, a toe of its own typed, then the value: pasted, or key by key.
    const auto type = [&](bool keyByKey) {
      Open(c.Sample);
      UnlockAll();
      F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
      Retype(F().ToeSize, QStringLiteral("0.1"));
      QTest::keyClick(F().ToeSize, Qt::Key_Return);
      F().EditorTabCtrl->setCurrentWidget(F().PackagePage);
      QLineEdit *field = F().*c.Field;
      field->setFocus();
      field->selectAll();
      messages_.Clear();
      if (keyByKey)
        QTest::keyClicks(field, QLatin1String(c.Typed));
      else
        field->insert(QLatin1String(c.Typed));
      EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
      QTest::keyClick(field, Qt::Key_Return);
    };
    type(false);
    const std::vector<QRect> pasted = LivePadBoxes(Pkg());
    const TLeadGroupRec whole = Group();
    QTest::mouseClick(F().CancelBtn, Qt::LeftButton);

    type(true);
    EXPECT_EQ(LivePadBoxes(Pkg()), pasted);
    if (c.SameLeadType) {
      EXPECT_EQ(Group().ToeSize, 100);
    }
    EXPECT_EQ(Group().ToeSize, whole.ToeSize);
    EXPECT_EQ(Group().HeelSize, whole.HeelSize);
    EXPECT_EQ(Group().SideSize, whole.SideSize);
    EXPECT_EQ(Group().DecalRuleName, whole.DecalRuleName);
    EXPECT_EQ(F().IPCLeadType->currentText(), whole.DecalRuleName);
    EXPECT_EQ(Group().PinPitch, FieldLength(F().*c.Field));
    EXPECT_EQ(OverlappingPadsText(Pkg()), QString());
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    EXPECT_FALSE(F().isVisible());
    EXPECT_TRUE(HasOutput());
    if (F().isVisible())
      QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
    QFile::remove(QDir(dir_.path()).filePath(QLatin1String(PackageEditorOutFile)));
  }
}

// What a typed value leaves is said once its edit ends (Enter), not at a
// key on the way: "0" on the way to "0.5" leaves no body, "1" (a width of
// 1 mil) no pad, "1" a pin count no locked pin can show.
TEST_F(EditorRefusalTest, WhatATypedValueLeavesIsSaidWhenTheEditEnds) {
  using F_ = TPackageEditForm;
  const struct {
    const char *Sample;
    bool Unlocked;
    QLineEdit *F_::*Field;
    const char *Typed;
    const char *Said; // the start of what Enter says, empty for nothing
  } cases[] = {
      {"SOIC-8", true, &F_::XSize, "1.3", "The pads of pins 1 and 2"}, // wider than the pitch
      {"SOIC-8", true, &F_::OLWidth, "0.5", ""},
      {"SOIC-8", true, &F_::CenterWidth, "-0.1", "Large Center Pin Width is below 0"},
      {"QFN-24", true, &F_::XSize, "1.5", "The pads of pins 1 and 2"},
      {"QFN-24", true, &F_::XSize, "0.05", "Pad of pin 1 has no size"},
      {"SOIC-8", false, &F_::PinCount, "10", "The pins stand locked in place"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.Sample) + " " + c.Typed);
    Open(c.Sample);
    if (c.Unlocked)
      UnlockAll();
    QLineEdit *field = F().*c.Field;
    F().EditorTabCtrl->setCurrentWidget(field->parentWidget());
    messages_.Clear();
    Retype(field, QLatin1String(c.Typed));
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    QTest::keyClick(field, Qt::Key_Return);
    const QString said = QLatin1String(c.Said);
    if (said.isEmpty()) {
      EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
      EXPECT_TRUE(F().Ed.PackageValid);
    } else {
      ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
      EXPECT_TRUE(messages_.Texts()[0].startsWith(said)) << messages_.Texts()[0].toStdString();
      messages_.Clear();
      QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
      EXPECT_TRUE(F().isVisible());
      EXPECT_FALSE(HasOutput());
    }
    messages_.QueueAnswer(mrYes); // the changes are given up
    QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
    ASSERT_FALSE(F().isVisible());
  }
}

} // namespace

namespace {

// The header's pin 1 in the pin and pad window: a ring or drill below 0, a
// drill of no size, a ring that leaves the hole no copper, a pad moved off
// its hole. Each Save Edits is said at once naming the pin; Save, Export
// and the decal refuse it; opened again the header is as shipped.
TEST_F(EditorRefusalTest, AHoleOutsideItsPadIsRefusedInThePinWindow) {
  TPinPadForm window;
  window.show();
  const QString outside = QStringLiteral("Hole of pin 1 does not lie inside its pad with copper round it");
  const struct {
    int Tab; // of the pin and pad window
    QLineEdit *TPinPadForm::*Field;
    const char *Typed; // "+" adds 1.5 mm to the pin's place
    QString Said;
  } cases[] = {
      {1, &TPinPadForm::AnnRingEdit, "-0.3 mm", "Annular Ring of pin 1 is below 0"},
      {0, &TPinPadForm::DrillSizeEdit, "-0.2 mm", "Drill of pin 1 is below 0"},
      {0, &TPinPadForm::DrillSizeEdit, "0 mm", "Drill of pin 1 has no size"},
      {1, &TPinPadForm::AnnRingEdit, "0 mm", outside},
      {1, &TPinPadForm::PadXPosEdit, "+", outside},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Said.toStdString() + " " + c.Typed);
    Open("HDR-2X5");
    ASSERT_NO_FATAL_FAILURE(PickPin1In(window));
    ASSERT_EQ(UnbuildablePackageText(Pkg()), QString());
    const TLeadRec shipped = Pkg().Leads[0];
    QTabBar *tabs = window.PinPadTabs->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.Tab).center());
    QString typed = QLatin1String(c.Typed);
    if (typed == QLatin1String("+"))
      typed = QString::number((shipped.XPosition + 1500) / 1000.0, 'f', 3) + QStringLiteral(" mm");
    messages_.Clear();
    Retype(window.*c.Field, typed);
    QTest::mouseClick(window.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(messages_.Texts(), QStringList{c.Said});
    EXPECT_EQ(DecalError(), c.Said);
    messages_.Clear();
    ExpectNotSavedOrExported();
    EXPECT_TRUE(messages_.Texts().contains(c.Said)) << messages_.Texts().join('|').toStdString();
    QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
    ASSERT_FALSE(F().isVisible());
  }
  // Opened again, the header is as shipped.
  Open("HDR-2X5");
  EXPECT_EQ(UnbuildablePackageText(Pkg()), QString());
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

// "All on Bottom" on the samples as shipped, their pins locked: refused
// with what to unlock, no pad changes side and Save refuses; unlocked as
// told, every pad goes to the bottom and the package is saved.
TEST_F(EditorRefusalTest, ASideChangeOnATurnedSampleMovesEveryPadOrNone) {
  for (const char *sample : {"QFN-24", "SOIC-8"}) {
    SCOPED_TRACE(sample);
    Open(sample);
    F().EditorTabCtrl->setCurrentWidget(F().PinsPage);
    const std::vector<QRect> pads = LivePadBoxes(Pkg());
    messages_.Clear();
    QRadioButton *bottom = F().AllBot;
    QTest::mouseClick(bottom, Qt::LeftButton, {}, QPoint(4, bottom->height() / 2));
    ASSERT_TRUE(bottom->isChecked());
    ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
    const QString said = messages_.Texts()[0];
    EXPECT_EQ(said, QStringLiteral("The pins stand locked on their side: click Unlock Pins, "
                                   "Unlock Decal and Unlock Outline to change the side assignment"));
    for (const TLeadRec &l : Pkg().Leads)
      EXPECT_TRUE(l.Deleted || l.OnTop) << l.Name.toStdString();
    EXPECT_EQ(LivePadBoxes(Pkg()), pads);
    messages_.Clear();
    QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    EXPECT_EQ(messages_.Texts(), QStringList{said});
    EXPECT_TRUE(F().isVisible());
    EXPECT_FALSE(HasOutput());

    UnlockAll();
    EXPECT_TRUE(F().Ed.PackageValid);
    for (const TLeadRec &l : Pkg().Leads)
      EXPECT_TRUE(l.Deleted || !l.OnTop) << l.Name.toStdString();
    messages_.Clear();
    QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    EXPECT_FALSE(F().isVisible());
    EXPECT_TRUE(HasOutput());
    QFile::remove(QDir(dir_.path()).filePath(QLatin1String(PackageEditorOutFile)));
  }
}

// A paste minimum that runs the openings of the quad together: named at
// once as touching pads are, and refused by Save, Export and the decal.
TEST_F(EditorRefusalTest, PasteOpeningsThatRunTogetherAreRefused) {
  Open("QFN-24");
  F().EditorTabCtrl->setCurrentWidget(F().PastePage);
  messages_.Clear();
  Retype(F().PasteMinApp, QStringLiteral("1.0"));
  QTest::keyClick(F().PasteMinApp, Qt::Key_Return);
  ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
  const QString said = messages_.Texts()[0];
  EXPECT_TRUE(said.startsWith(QStringLiteral("The paste openings of pins ")) &&
              said.endsWith(QStringLiteral(" touch or overlap")))
      << said.toStdString();
  EXPECT_EQ(DecalError(), said);
  messages_.Clear();
  ExpectNotSavedOrExported();
  EXPECT_TRUE(messages_.Texts().contains(said)) << messages_.Texts().join('|').toStdString();
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

} // namespace

namespace {

// A pitch of 99999 refused (passing 999, laid out, on the way): the pin and
// pad window shows the numbers of the picture the view keeps.
TEST_F(EditorRefusalTest, APinWindowShowsTheNumbersOfThePictureKeptAfterARefusal) {
  TPinPadForm window;
  window.show();
  Open("SOIC-8");
  UnlockAll();
  ASSERT_NO_FATAL_FAILURE(PickPin1In(window));
  const QString x = window.PinXPosEdit->text(), y = window.PinYPosEdit->text();
  F().EditorTabCtrl->setCurrentWidget(F().PackagePage);
  messages_.Clear();
  Retype(F().PinPitch, QStringLiteral("99999"));
  QTest::keyClick(F().PinPitch, Qt::Key_Return);
  ASSERT_FALSE(messages_.Texts().filter(QRegularExpression(QStringLiteral("larger than 500 mm$"))).isEmpty())
      << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(window.CurPinEdit->text(), QLatin1String("P:1"));
  EXPECT_EQ(window.PinXPosEdit->text(), x);
  EXPECT_EQ(window.PinYPosEdit->text(), y);
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

} // namespace
