// Every sample package of a fresh installation opened in the editor as the
// picker opens it: the form shows the package's own dimensions, the editor's
// regeneration gives back the package the record holds, and the view shows
// all of it.
#include "PackExchange.h"
#include "PackageEditorWindowSupport.h"
#include "PackageIO.h"
#include "SamplePackList.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QLineEdit>
#include <QTest>

using namespace PackTest;

namespace {

int32_t Length(const QLineEdit *field) {
  int32_t microns = 0;
  QChar unit;
  EXPECT_TRUE(ParseDimension(field->text(), microns, unit)) << field->objectName().toStdString();
  return microns;
}

struct TBox {
  int32_t XMin, YMin, XMax, YMax;
  bool operator==(const TBox &) const = default;
};

std::ostream &operator<<(std::ostream &os, const TBox &b) {
  return os << b.XMin << "," << b.YMin << " .. " << b.XMax << "," << b.YMax;
}

// The pads of the live leads, in the package's coordinates.
std::vector<TBox> LivePads(const TID_Package &p) {
  std::vector<TBox> pads;
  for (const TLeadRec &l : p.Leads) {
    if (l.Deleted || l.ShapeID < 0 || l.ShapeID >= p.Pads.UsedShapes())
      continue;
    const TID_DrawRecord &s = p.Pads.Shapes[size_t(l.ShapeID)];
    pads.push_back({s.X + s.XMin, s.Y + s.YMin, s.X + s.XMax, s.Y + s.YMax});
  }
  return pads;
}

bool Overlap(const TBox &a, const TBox &b) {
  return a.XMin < b.XMax && b.XMin < a.XMax && a.YMin < b.YMax && b.YMin < a.YMax;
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
      EXPECT_EQ(Length(F().PinPitch), s.Group.Pitch);
      EXPECT_EQ(Length(F().XSize), s.Group.XSize);
      EXPECT_EQ(Length(F().YSize), s.Group.YSize);
      if (s.Group.Rows > 1) {
        EXPECT_EQ(Length(F().RowPitch), s.Group.Span);
      }
      if (s.CenterPad > 0) {
        EXPECT_EQ(Length(F().CenterWidth), s.CenterPad);
        EXPECT_EQ(Length(F().CenterHeight), s.CenterPad);
      }

      // The editor regenerates the very package the picker draws.
      TID_Package stored;
      QString version;
      TextToPackage(rec.PackData, stored, version);
      const std::vector<TBox> pads = LivePads(Pkg());
      EXPECT_EQ(pads, LivePads(stored));
      EXPECT_EQ(int(pads.size()), rec.PinCount);
      for (size_t i = 0; i < pads.size(); ++i)
        for (size_t j = i + 1; j < pads.size(); ++j)
          EXPECT_FALSE(Overlap(pads[i], pads[j])) << "pads " << pads[i] << " and " << pads[j];

      // The view shows the whole package, not one side of it.
      const TID_Package &p = Pkg();
      const QPoint low = Pixel(std::min(p.Pads.XMin, p.CourtXMin), std::min(p.Pads.YMin, p.CourtYMin));
      const QPoint high = Pixel(std::max(p.Pads.XMax, p.CourtXMax), std::max(p.Pads.YMax, p.CourtYMax));
      const QRect image = F().PackageImage->rect();
      const QRect drawn = QRect(low, high).normalized();
      EXPECT_TRUE(image.contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width()
                                         << "x" << drawn.height();
      EXPECT_GT(std::max(double(drawn.width()) / image.width(),
                         double(drawn.height()) / image.height()),
                0.5);

      QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
      QApplication::processEvents();
      EXPECT_FALSE(F().isVisible());
    }
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

} // namespace
