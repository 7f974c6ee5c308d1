// What the editor takes from its fields and from a pin wizard's file, typed
// and clicked as a user does: a decimal comma, junk behind a number, a pad
// ruled down to nothing, and the wizard's plating and lead types.
#include "PackageEditorWindowSupport.h"
#include "PadsDecal.h"
#include "PinPad.h"
#include "UtilFiles.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace PackTest;

namespace {

TEST_F(EditorWindowTest, ADecimalCommaTypedIsTheDecimalPoint) {
  Retype(F().PinPitch, QStringLiteral("1,27"));
  QTest::keyClick(F().PinPitch, Qt::Key_Return);
  EXPECT_EQ(F().PinPitch->text(), QStringLiteral("1.27"));
  EXPECT_EQ(Group().PinPitch, 1270);
  EXPECT_TRUE(F().Ed.PackageValid);
}

// Ctrl+A in a number field selects its text, as in any field, even where
// the window system gives the key the letter as its text (not a command
// letter typed): the number typed next replaces the old one.
TEST_F(EditorWindowTest, CtrlKeysInANumberFieldAreTheFieldsOwn) {
  QLineEdit *pitch = F().PinPitch;
  Retype(pitch, QStringLiteral("1.27"));
  ASSERT_TRUE(QTest::qWaitForWindowActive(&F()));
  ASSERT_EQ(F().focusWidget(), pitch);
  QTest::keyClick(F().windowHandle(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(pitch->selectedText(), QStringLiteral("1.27"));
  for (const char c : {'2', '.', '5'})
    QTest::keyClick(F().windowHandle(), c);
  QTest::keyClick(F().windowHandle(), Qt::Key_Return);
  EXPECT_EQ(pitch->text(), QStringLiteral("2.5"));
  EXPECT_EQ(Group().PinPitch, 2500);
}

TEST_F(EditorWindowTest, ThePinAndPadWindowTakesOnlyANumberWithAUnit) {
  TPinPadForm window;
  window.show();
  F().PinShapeDetails->setChecked(true);
  ASSERT_EQ(PinPadForm, &window);
  window.PinSelect(0);
  QLineEdit *size = PinPadForm->PinXSizeEdit;
  ASSERT_TRUE(size->isEnabled());
  const int32_t before = Pkg().Leads[size_t(PinPadForm->CurrentLead)].XSize;
  for (const char *junk : {"1,5x", "1e9", "1,5", "2mmx", "1.5 m m"}) {
    SCOPED_TRACE(junk);
    Retype(size, QString::fromLatin1(junk));
    EXPECT_FALSE(PinPadForm->SaveBtn->isEnabled());
    QTest::mouseClick(PinPadForm->SaveBtn, Qt::LeftButton);
    EXPECT_EQ(Pkg().Leads[size_t(PinPadForm->CurrentLead)].XSize, before);
  }
  Retype(size, QStringLiteral("1.5 mm"));
  ASSERT_TRUE(PinPadForm->SaveBtn->isEnabled());
  QTest::mouseClick(PinPadForm->SaveBtn, Qt::LeftButton);
  EXPECT_EQ(Pkg().Leads[size_t(PinPadForm->CurrentLead)].XSize, 1500);
}

// Rules that leave a pad nothing are said as the value is entered, and Save
// and the decal refuse the package; the window stays with the edit.
TEST_F(EditorWindowTest, APadOfNoSizeIsNamedAndRefused) {
  F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
  Retype(F().SideSize, QStringLiteral("-5MM"));
  QTest::keyClick(F().SideSize, Qt::Key_Return);
  const QRegularExpression named(QStringLiteral("^Pad of pin \\S+ has no size$"));
  ASSERT_FALSE(messages_.Texts().filter(named).isEmpty())
      << messages_.Texts().join('|').toStdString();
  ASSERT_GE(FindSizelessPad(Pkg()), 0);

  TPadsDecalText text;
  QString error;
  EXPECT_FALSE(BuildPADSDecal(QStringLiteral("P"), Pkg(), 90, true, 45000, text, error));
  EXPECT_TRUE(named.match(error).hasMatch()) << error.toStdString();

  messages_.Clear();
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_TRUE(F().isVisible());
  EXPECT_EQ(messages_.Texts().filter(named).size(), 1) << messages_.Texts().join('|').toStdString();
  EXPECT_FALSE(
      QFileInfo::exists(QDir(dir_.path()).filePath(QLatin1String("PackageEditorOut.txt"))));
  Retype(F().SideSize, QStringLiteral("0.05"));
  EXPECT_EQ(FindSizelessPad(Pkg()), -1);
}

// "Refresh from Wizard": each lead has the type and plating of its line; a
// line with a size of 0 or below is skipped like one with letters.
TEST_F(EditorWindowTest, WizardLinesKeepTheirPlatingAndLeadType) {
  const QDir wizards(QDir(dir_.path()).filePath(QStringLiteral("PinWizards")));
  ASSERT_TRUE(QDir().mkpath(wizards.path()));
  WriteTextFile(wizards.filePath(QStringLiteral("PINDATA.TXT")),
                QStringLiteral("UNIT M\r\n"
                               "1 0 0 RND 0.8 0.8 NONE THT TOP 0 0 0 F P\r\n"
                               "2 2.0 0 RND 0.8 0.8 NONE THT TOP 0 0 1 F P\r\n"
                               "3 0 2.0 RND 0.8 0.8 NONE THT TOP 0 0 0 F P\r\n"
                               "4 2.0 2.0 RND 1.2 1.2 NONE THT TOP 0 0 1 F N\r\n"
                               "5 4.0 2.0 RND 0 0.8 NONE THT TOP 0 0 0 F P\r\n"
                               "6 4.0 0 RECT 1.0 -1.0 NONE SMT TOP 0 0 0 F N\r\n"));
  QTest::mouseClick(F().WizardRefBtn, Qt::LeftButton);
  QApplication::processEvents();
  F().ReGenPackage();
  ASSERT_EQ(Pkg().Leads.size(), 4u);
  const struct {
    const char *Name;
    bool Plated;
    TLeadType Type;
  } expected[] = {
      {"1", true, ltSignal}, {"2", true, ltMount}, {"3", true, ltSignal}, {"4", false, ltMount}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.Name);
    const auto it = std::find_if(Pkg().Leads.begin(), Pkg().Leads.end(), [&](const TLeadRec &l) {
      return l.Name == QLatin1String(e.Name);
    });
    ASSERT_NE(it, Pkg().Leads.end());
    EXPECT_EQ(it->Plated, e.Plated);
    EXPECT_EQ(it->LType, e.Type);
  }
  TPadsDecalText text;
  QString error;
  ASSERT_TRUE(BuildPADSDecal(QStringLiteral("W"), Pkg(), 90, true, 45000, text, error))
      << error.toStdString();
  // One non-plated stack: the mounting hole of pin 4.
  EXPECT_EQ(text.DecalText.count(QStringLiteral(" 3 N ")), 1) << text.DecalText.toStdString();
}

// A package larger than any real part (a pitch of 99999 mil) is refused
// with the limit named, and the view keeps the package it showed; a pin
// count beyond what a package holds is refused in its field.
TEST_F(EditorWindowTest, APackageTooLargeToDrawAndTooManyPinsAreSaid) {
  const QImage &picture = F().PackageImage->Picture;
  const QImage before = picture.copy();
  Retype(F().PinPitch, QStringLiteral("99999"));
  QTest::keyClick(F().PinPitch, Qt::Key_Return);
  EXPECT_TRUE(messages_.Texts().contains(QStringLiteral("Package is larger than 500 mm")))
      << messages_.Texts().join('|').toStdString();
  EXPECT_FALSE(F().Ed.PackageValid);
  EXPECT_TRUE(picture == before);
  const QRgb grey = qRgb(128, 128, 128);

  Retype(F().PinPitch, QStringLiteral("50"));
  QTest::keyClick(F().PinPitch, Qt::Key_Return);
  EXPECT_NE(picture.pixel(Pixel(Pkg().Leads[0].XPosition, Pkg().Leads[0].YPosition)), grey);
  Retype(F().PinCount, QStringLiteral("99999"));
  EXPECT_FALSE(F().Ed.PackageValid);
  EXPECT_NE(Group().PinCount, 99999);
  EXPECT_LE(int(Pkg().Leads.size()), MaxPackagePins);
  EXPECT_EQ(QApplication::focusWidget(), F().PinCount);
  Retype(F().PinCount, QStringLiteral("16"));
  EXPECT_TRUE(F().Ed.PackageValid);
  EXPECT_EQ(Pkg().Leads.size(), 16u);
}

// A 22 x 22 ball grid fitted into the view: no pin name runs into another.
TEST_F(EditorWindowTest, TheNamesOfALargeGridDoNotOverlap) {
  QTest::mouseClick(F().BGABtn, Qt::LeftButton, {}, QPoint(4, F().BGABtn->height() / 2));
  ASSERT_TRUE(F().BGABtn->isChecked());
  Retype(F().RowCount, QStringLiteral("22"));
  Retype(F().PinCount, QStringLiteral("484"));
  ASSERT_TRUE(F().Ed.PackageValid);
  ASSERT_EQ(Pkg().Leads.size(), 484u);
  F().setFocus();
  QTest::keyClick(&F(), Qt::Key_Home);
  const std::vector<QRect> &boxes = F().PinNameBoxes;
  ASSERT_FALSE(boxes.empty());
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j)
      ASSERT_FALSE(boxes[i].intersects(boxes[j])) << i << " " << j;
  // Pin 1's name is always written.
  const TLeadRec &first = Pkg().Leads[0];
  EXPECT_EQ(boxes.front().topLeft(),
            Pixel(first.XPosition + first.ConOffsetX, first.YPosition + first.ConOffsetY));
}

} // namespace
