// Every sample package of a fresh installation opened in the editor as the
// picker opens it: the form shows the package's own dimensions, the editor's
// regeneration gives back the package the record holds, and the view shows
// all of it.
#include "OpenedPackageChecks.h"
#include "PackExchange.h"
#include "PackageEditorWindowSupport.h"
#include "PackageIO.h"
#include "SamplePackList.h"
#include "UtilFiles.h"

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
      EXPECT_EQ(int(pads.size()), rec.PinCount);
      ExpectNoPadOverAnother(pads);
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

} // namespace
