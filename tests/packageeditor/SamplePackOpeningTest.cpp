// Every sample package of a fresh installation opened in the editor as the
// picker opens it: the form shows the package's own dimensions, the editor's
// regeneration gives back the package the record holds, and the view shows
// all of it.
#include "OpenedPackageChecks.h"
#include "PackExchange.h"
#include "PackageEditorWindowSupport.h"
#include "PackageChecks.h"
#include "PackageIO.h"
#include "PadsDecal.h"
#include "SamplePackList.h"
#include "UtilFiles.h"

#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

using namespace PackTest;

namespace {

// The live figures of a drawing, each by its box in package coordinates.
std::vector<QRect> FigureBoxes(const TID_DrawFileFormat &drawing) {
  std::vector<QRect> boxes;
  for (int32_t i = 0; i < drawing.UsedShapes(); ++i)
    if (const TID_DrawRecord &s = drawing.Shapes[size_t(i)]; !s.Deleted)
      boxes.emplace_back(QPoint(s.X + s.XMin, s.Y + s.YMin), QPoint(s.X + s.XMax, s.Y + s.YMax));
  return boxes;
}

class SamplePackOpeningTest : public EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    F().hide();
  }
  // Opens the sample as the picker does: its record's package text as the
  // editor's input, the picked name beside it.
  void Open(const TSamplePack &s, TPackageRec &rec) {
    QString error;
    ASSERT_TRUE(MakeSamplePackage(s, dir_.path(), rec, error)) << error.toStdString();
    WriteTextFile(QDir(dir_.path()).filePath(QLatin1String(PackageEditorInFile)), rec.PackData);
    F().PackageName = rec.Package;
    F().show();
    QApplication::processEvents();
  }
};

TEST_F(SamplePackOpeningTest, EachSampleOpensWithItsDimensionsItsPadsApartAndTheViewFitted) {
  // Two openings: the second starts as the first did.
  for (int opening = 0; opening < 2; ++opening) {
    for (const TSamplePack &s : SamplePackList()) {
      SCOPED_TRACE(std::string(s.Name) + " opening " + std::to_string(opening + 1));
      TPackageRec rec;
      Open(s, rec);
      ASSERT_TRUE(F().isVisible());
      EXPECT_TRUE(F().Ed.PackageValid);

      // The lead-group form shows the sample's own dimensions.
      EXPECT_EQ(F().PinCount->text(), QString::number(s.Group.Pins));
      EXPECT_EQ(F().RowCount->text(), QString::number(s.Group.Rows));
      EXPECT_EQ(FieldLength(F().PinPitch), s.Group.Pitch);
      EXPECT_EQ(FieldLength(F().XSize), s.Group.XSize);
      EXPECT_EQ(FieldLength(F().YSize), s.Group.YSize);
      if (s.Group.Rows > 1) {
        EXPECT_EQ(FieldLength(F().RowPitch), s.Group.Span);
      }
      EXPECT_EQ(FieldLength(F().CenterWidth), s.CenterPad);
      EXPECT_EQ(FieldLength(F().CenterHeight), s.CenterPad);

      // The editor regenerates the very package the picker draws.
      TID_Package stored;
      QString version;
      TextToPackage(rec.PackData, stored, version);
      const std::vector<QRect> pads = LivePadBoxes(Pkg());
      EXPECT_EQ(pads, LivePadBoxes(stored));
      EXPECT_EQ(int(pads.size()), SampleLiveLeads(s));
      ExpectNoPadOverAnother(pads);
      // Its pins are named 1 to N, each name once.
      std::vector<int> numbers;
      for (const TLeadRec &l : Pkg().Leads)
        if (!l.Deleted)
          numbers.push_back(l.Name.toInt());
      std::sort(numbers.begin(), numbers.end());
      for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], int(i) + 1) << "names 1.." << numbers.size();
      EXPECT_TRUE(DoubledPinNameText(Pkg()).isEmpty());
      // Its body outline, pin-1 mark and courtyard too.
      EXPECT_EQ(FigureBoxes(Pkg().Outline), FigureBoxes(stored.Outline));
      EXPECT_GT(stored.Outline.UsedShapes(), 0);
      const auto court = [](const TID_Package &p) {
        return QRect(QPoint(p.CourtXMin, p.CourtYMin), QPoint(p.CourtXMax, p.CourtYMax));
      };
      EXPECT_EQ(court(Pkg()), court(stored));
      ExpectTheViewShowsItAll(F().PackageViewPort, Pkg(), F().PackageImage->rect());

      QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
      QApplication::processEvents();
      EXPECT_FALSE(F().isVisible());
    }
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// The sample as the editor shows it: its density and sliders as made, so
// that applying the rules again (a slider nudged and put back, another style
// and back) gives back its pads, none of them without a size; its decal
// carries those pads.
TEST_F(SamplePackOpeningTest, EachSampleKeepsItsPadsThroughTheRulesAStyleChangeAndItsDecal) {
  for (const TSamplePack &s : SamplePackList()) {
    SCOPED_TRACE(s.Name);
    TPackageRec rec;
    Open(s, rec);
    ASSERT_TRUE(F().isVisible());
    EXPECT_TRUE(F().IPCMed->isChecked());
    for (QSlider *bar : {F().ToeBar, F().HeelBar, F().SideBar})
      EXPECT_EQ(bar->value(), 30) << bar->objectName().toStdString();
    const std::vector<QRect> made = LivePadBoxes(Pkg());
    EXPECT_EQ(FindSizelessPad(Pkg()), -1);
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();

    // Each slider one step right and back, by keys as on the tab. (A step
    // may bring a small part's pads together: that is named as it happens.)
    F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
    for (QSlider *bar : {F().ToeBar, F().HeelBar, F().SideBar}) {
      bar->setFocus();
      QTest::keyClick(bar, Qt::Key_Right);
      QTest::keyClick(bar, Qt::Key_Left);
      EXPECT_EQ(bar->value(), 30);
    }
    EXPECT_EQ(LivePadBoxes(Pkg()), made);
    EXPECT_EQ(UnbuildablePackageText(Pkg()), QString());
    EXPECT_EQ(messages_.Texts().filter(QRegularExpression(QStringLiteral("touch or overlap$"))),
              messages_.Texts());
    messages_.Clear();

    // Written as a decal: every pad with its size.
    TPadsDecalText text;
    QString error;
    ASSERT_TRUE(BuildPADSDecal(rec.Package, Pkg(), 90, true, 45000, text, error))
        << error.toStdString();
    EXPECT_FALSE(text.DecalText.contains(QRegularExpression(QStringLiteral("\n-?[0-2] 0\\.0+ "))))
        << text.DecalText.toStdString();


    // Another style on the Package tab, clicked: still no pad without a size.
    // (The style's own pitch under the sample's lead type may bring pads
    // together: that is named, as every rebuild names it.)
    F().EditorTabCtrl->setCurrentWidget(F().PackagePage);
    QRadioButton *other = F().GullWingBtn->isChecked() ? F().InDiscreteBtn : F().GullWingBtn;
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(4, other->height() / 2));
    ASSERT_TRUE(other->isChecked());
    EXPECT_EQ(FindSizelessPad(Pkg()), -1);
    EXPECT_EQ(messages_.Texts().filter(QRegularExpression(QStringLiteral("touch or overlap$"))),
              messages_.Texts());
    messages_.Clear();

    QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(F().isVisible());
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// Re-Number Pins from the view's menu, a number typed, a pin clicked and
// Esc: the clicked pin alone bears the name, after the rebuild too.
TEST_F(SamplePackOpeningTest, RenumberWithANumberByTheViewLeavesNoNameTwice) {
  for (const auto &[name, typed, pin] :
       {std::tuple{"SOIC-8", "3", 0}, std::tuple{"HDR-2X5", "5", 0},
        std::tuple{"SOIC-8", "8", 2}}) {
    SCOPED_TRACE(std::string(name) + " " + typed);
    const auto it = std::find_if(SamplePackList().begin(), SamplePackList().end(),
                                 [&, name = name](const TSamplePack &s) { return qstrcmp(s.Name, name) == 0; });
    ASSERT_NE(it, SamplePackList().end());
    TPackageRec rec;
    Open(*it, rec);
    F().EditorTabCtrl->setCurrentWidget(F().PinsPage);
    const TLeadRec target = Pkg().Leads[size_t(pin)];

    // The menu at a right-click on the view, its item clicked.
    const QPoint at = Pixel(0, 0);
    QTest::mouseClick(F().PackageImage, Qt::RightButton, {}, at);
    QMenu *menu = F().PackagePopUp;
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(F().RenamePin).center());
    QApplication::processEvents();
    ASSERT_FALSE(menu->isVisible());
    ASSERT_EQ(F().Ed.EditMode, emRenumber);

    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &F();
    QTest::keyClicks(focus, QLatin1String(typed));
    const QPoint pinAt = Pixel(target.XPosition, target.YPosition);
    F().PackageImageMouseMove(pinAt);
    QTest::mouseClick(F().PackageImage, Qt::LeftButton, {}, pinAt);
    focus = QApplication::focusWidget() ? QApplication::focusWidget() : &F();
    QTest::keyClick(focus, Qt::Key_Escape);
    QApplication::processEvents();

    QStringList names;
    for (const TLeadRec &l : Pkg().Leads)
      if (!l.Deleted)
        names << l.Name;
    EXPECT_EQ(Pkg().Leads[size_t(pin)].Name, QLatin1String(typed));
    EXPECT_EQ(names.count(QLatin1String(typed)), 1) << names.join(' ').toStdString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size())
        << names.join(' ').toStdString();

    // The decal's terminals bear each name once.
    TPadsDecalText text;
    QString error;
    ASSERT_TRUE(BuildPADSDecal(rec.Package, Pkg(), 90, true, 45000, text, error));
    QStringList terminals;
    for (const QString &line : text.DecalText.split('\n'))
      if (line.startsWith('T'))
        terminals << line.section(' ', -1);
    EXPECT_EQ(QSet<QString>(terminals.begin(), terminals.end()).size(), terminals.size());

    QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
    QApplication::processEvents();
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// Looking at the PCB Pads and Paste tabs changes nothing: Save stays grey.
TEST_F(SamplePackOpeningTest, ClickingThePadAndPasteTabsLeavesThePackageUnchanged) {
  TPackageRec rec;
  Open(SamplePackList().front(), rec);
  ASSERT_FALSE(F().Ed.PackageChanged);
  QTabBar *bar = F().EditorTabCtrl->tabBar();
  for (QWidget *page : {F().DecalPage, F().PastePage, F().PackagePage}) {
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->tabRect(F().EditorTabCtrl->indexOf(page)).center());
    ASSERT_EQ(F().EditorTabCtrl->currentWidget(), page);
    F().RefreshTimerTimer();
    EXPECT_FALSE(F().Ed.PackageChanged);
    EXPECT_FALSE(F().CloseBtn->isEnabled());
  }
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

} // namespace
