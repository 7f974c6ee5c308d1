// The package view rendered offscreen: its fit and zoom, the colours and
// places of pins, the grey of a package that does not draw, hollow layers,
// hidden leads and the grid.

#include "PackShapes.h"
#include "PackageEditorWindowSupport.h"

#include <QTest>
#include <QTimer>

using namespace PackTest;

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Grey = qRgb(128, 128, 128);
const QRgb PadBlue = qRgb(166, 202, 240);
const QRgb White = qRgb(255, 255, 255);

class EditorViewTest : public EditorWindowTest {
protected:
  // The extent the fit uses: pins, pads, paste and courtyard.
  QRectF Extent() {
    const TID_Package &p = Pkg();
    const double x0 = std::min({p.Pins.XMin, p.Pads.XMin, p.Paste.XMin, p.CourtXMin});
    const double x1 = std::max({p.Pins.XMax, p.Pads.XMax, p.Paste.XMax, p.CourtXMax});
    const double y0 = std::min({p.Pins.YMin, p.Pads.YMin, p.Paste.YMin, p.CourtYMin});
    const double y1 = std::max({p.Pins.YMax, p.Pads.YMax, p.Paste.YMax, p.CourtYMax});
    return QRectF(x0, y0, x1 - x0, y1 - y0);
  }
  // The package point under a pixel of the view.
  QPointF PointAt(QPointF pixel) {
    const TID_ViewPort &vp = F().PackageViewPort;
    return QPointF(pixel.x() * vp.FS_X / vp.XMax - vp.XOffset,
                   (vp.YMax - pixel.y()) * vp.FS_Y / vp.YMax - vp.YOffset);
  }
  // A pixel of the lead's pin, beside the guide lines through its centre.
  QPoint LeadPixel(int lead) {
    const TLeadRec &l = Pkg().Leads[size_t(lead)];
    return Pixel(l.XPosition, l.YPosition) + QPoint(3, 3);
  }
  bool AllGrey() {
    const QImage &img = F().PackageImage->Picture;
    for (int y = 0; y < img.height(); y += 7)
      for (int x = 0; x < img.width(); x += 7)
        if (img.pixel(x, y) != Grey)
          return false;
    return true;
  }
};

TEST_F(EditorViewTest, TheFitFillsNinetyPercentOfTheLimitingSideCentred) {
  for (const char *pins : {"16", "64"}) {
    SCOPED_TRACE(pins);
    F().PinCount->setText(QString::fromLatin1(pins));
    F().FitView();
    EXPECT_EQ(F().PackageZoomLevel, 4);
    const QRectF e = Extent();
    const double w = F().PackageImage->width(), h = F().PackageImage->height();
    const double s = F().PackageViewScale;
    const double fill = std::max(e.width() * s / w, e.height() * s / h);
    EXPECT_NEAR(fill, 0.9, 0.002);
    const QPoint centre = Pixel(int32_t(e.center().x()), int32_t(e.center().y()));
    EXPECT_NEAR(centre.x(), w / 2, 1.5);
    EXPECT_NEAR(centre.y(), h / 2, 1.5);
  }
}

TEST_F(EditorViewTest, ZoomKeepsThePointUnderTheMouse) {
  const QPoint mouse(F().PackageImage->width() / 4, F().PackageImage->height() / 3);
  const QPointF before = PointAt(mouse);
  F().PackageMouseX = mouse.x();
  F().PackageMouseY = mouse.y();
  QWheelEvent down(QPointF(mouse), QPointF(), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(F().PackageImage, &down);
  EXPECT_EQ(F().PackageZoomLevel, 8);
  const QPointF centre(F().PackageImage->width() / 2.0, F().PackageImage->height() / 2.0);
  const QPointF after = PointAt(centre);
  const double pixel = 1 / F().PackageViewScale;
  EXPECT_NEAR(after.x(), before.x(), 2 * pixel);
  EXPECT_NEAR(after.y(), before.y(), 2 * pixel);
  // Page Up doubles up to 64 and stays there; Page Down halves down to 1.
  // The keys come through the window as the window system gives them.
  struct TCase {
    int From;
    bool In;
    int To;
  };
  for (const TCase &c : {TCase{32, true, 64}, TCase{64, true, 64}, TCase{2, false, 1},
                         TCase{1, false, 1}, TCase{16, false, 8}}) {
    F().PackageZoomLevel = c.From;
    QTest::keyClick(F().windowHandle(), c.In ? Qt::Key_PageUp : Qt::Key_PageDown);
    EXPECT_EQ(F().PackageZoomLevel, c.To) << c.From;
  }
  // Home fits again.
  F().setFocus();
  QTest::keyClick(&F(), Qt::Key_Home);
  EXPECT_EQ(F().PackageZoomLevel, 4);
}

TEST_F(EditorViewTest, TopPinsRedBottomPinsBlueAtTheirPlaces) {
  F().ShowPinNums->setChecked(false);
  QTest::mouseClick(F().OddTop, Qt::LeftButton); // pin 1 on top, pin 2 below
  ASSERT_TRUE(Pkg().Leads[0].OnTop);
  ASSERT_FALSE(Pkg().Leads[1].OnTop);
  ASSERT_LT(Pkg().Leads[0].YPosition, 0); // pin 1 in the lower row
  EXPECT_EQ(PixelAt(LeadPixel(0)), Red);
  EXPECT_EQ(PixelAt(LeadPixel(1)), Blue);
  EXPECT_GT(LeadPixel(0).y(), F().PackageImage->height() / 2); // lower row drawn low
  // The last pin (16, upper row, even) is on the bottom side.
  EXPECT_EQ(PixelAt(LeadPixel(15)), Blue);
  EXPECT_LT(LeadPixel(15).y(), F().PackageImage->height() / 2);
  // Another group's pins are drawn darker.
  QTest::mouseClick(F().LeadGroupNewBtn, Qt::LeftButton);
  ASSERT_EQ(F().Ed.CurLG, 1);
  EXPECT_EQ(PixelAt(LeadPixel(0)), qRgb(144, 0, 0));
}

TEST_F(EditorViewTest, APackageThatDoesNotDrawShowsGreyAndOneMessage) {
  // A form that does not read leaves the view as it was.
  const QImage drawn = F().PackageImage->Picture;
  F().PinPitch->setText("?");
  EXPECT_EQ(F().PackageImage->Picture, drawn);
  F().PinPitch->setText("50");
  // One pin of 6 by 6 µm: too small to draw, the view turns grey.
  for (auto [field, text] : {std::pair{F().PinCount, "1"}, std::pair{F().RowCount, "1"},
                             std::pair{F().XSize, "0.006"}, std::pair{F().YSize, "0.006"}})
    field->setText(QString::fromLatin1(text));
  EXPECT_TRUE(AllGrey());
  EXPECT_FALSE(F().PackageBackValid);
  EXPECT_FALSE(F().Ed.PackageValid);
  EXPECT_FALSE(F().RefreshTimer->isActive());
  F().XSize->setText("15");
  EXPECT_TRUE(AllGrey()); // still only 6 µm high
  F().YSize->setText("20");
  EXPECT_FALSE(AllGrey());
  EXPECT_TRUE(F().PackageBackValid);
  EXPECT_TRUE(F().RefreshTimer->isActive());
  // A courtyard of three metres around it: beyond any real part, refused
  // and said once; the view keeps the package it showed.
  const QImage shown = F().PackageImage->Picture.copy();
  F().CourtX->setText("3000mm");
  EXPECT_EQ(messages_.Texts(), QStringList{"Courtyard is larger than 500 mm"});
  F().CourtY->setText("3000mm");
  EXPECT_EQ(messages_.Texts().size(), 1);
  EXPECT_FALSE(AllGrey());
  EXPECT_EQ(F().PackageImage->Picture, shown);
  EXPECT_FALSE(F().Ed.PackageValid);
  F().CourtX->setText("50");
  F().CourtY->setText("50");
  EXPECT_TRUE(F().Ed.PackageValid);
  EXPECT_FALSE(F().PackageDrawErrorShown);
  F().CourtX->setText("3000mm");
  EXPECT_EQ(messages_.Texts().size(), 2);
}

TEST_F(EditorViewTest, ClearedDecalBoxDrawsPadsHollowOverThePins) {
  F().ShowPinNums->setChecked(false);
  const TID_DrawRecord &pad = Pkg().Pads.Shapes[0];
  const QPoint centre = Pixel(pad.X, pad.Y) + QPoint(3, 3);
  const QPoint edge = Pixel(pad.X + (pad.XMin + pad.XMax) / 2, pad.Y + pad.YMax);
  EXPECT_EQ(PixelAt(centre), Red);
  F().ShowPADs->setChecked(false);
  EXPECT_EQ(PixelAt(centre), Red);
  bool outlined = false; // the pad's upper edge, give or take a pixel
  for (int dy = -1; dy <= 1; ++dy)
    outlined = outlined || PixelAt(edge + QPoint(3, dy)) == PadBlue;
  EXPECT_TRUE(outlined);
  // A polygon pad is hatched with vertical lines.
  TID_DrawRecord &first = Pkg().Pads.Shapes[0];
  PolygonFromPoints({-800, -800, 800, -800, 800, 800, -800, 800}, 8, first);
  first.X = 0;
  first.Y = 0;
  CalcShapeExtent(first);
  F().DrawPackage(-1, 0, 0);
  const QPoint middle = Pixel(0, 0);
  int hatch = 0, gaps = 0;
  for (int dx = -8; dx <= 8; ++dx) {
    const QRgb above = PixelAt(middle + QPoint(dx, -4)), below = PixelAt(middle + QPoint(dx, 4));
    EXPECT_EQ(above == PadBlue, below == PadBlue) << dx; // the same column both rows
    (above == PadBlue ? hatch : gaps)++;
  }
  EXPECT_GT(hatch, 1);
  EXPECT_GT(gaps, 4);
}

TEST_F(EditorViewTest, HiddenSidesHideSurfaceMountLeadsOnly) {
  F().ShowPinNums->setChecked(false);
  QTest::mouseClick(F().OddTop, Qt::LeftButton);
  const QPoint bottomPin = LeadPixel(1);
  EXPECT_EQ(PixelAt(bottomPin), Blue);
  F().ShowBotPinsBox->click();
  EXPECT_FALSE(F().LeadVisible(1));
  EXPECT_TRUE(F().LeadVisible(0));
  EXPECT_EQ(PixelAt(bottomPin), Grey);
  EXPECT_EQ(PixelAt(LeadPixel(0)), Red);
  // Through-hole leads stay whatever the boxes say.
  QTest::mouseClick(F().InDiscreteBtn, Qt::LeftButton);
  F().ShowTopPinsBox->click();
  ASSERT_FALSE(Pkg().Leads[0].LeadSMT);
  EXPECT_TRUE(F().LeadVisible(0));
  EXPECT_FALSE(F().LeadVisible(int(Pkg().Leads.size())));
}

TEST_F(EditorViewTest, GridDotsAndTheDragIcon) {
  // One-millimetre dots: a white pixel at a dot inside the view, none beside it.
  Pkg().UserGridDotUnits = "M";
  Pkg().UserGridDot = 1000;
  F().DrawPackage(-1, 0, 0);
  const QPoint dot = Pixel(-2000, 2000);
  EXPECT_EQ(PixelAt(dot), White);
  EXPECT_NE(PixelAt(dot + QPoint(0, 5)), White);
  // Too many dots for a row: none.
  Pkg().UserGridDot = 10;
  F().DrawPackage(-1, 0, 0);
  EXPECT_NE(PixelAt(dot), White);
  // The centre icon turns the corner's marks white over the grey.
  EXPECT_EQ(PixelAt(QPoint(7, 8)), White);
  EXPECT_EQ(PixelAt(QPoint(0, 0)), Grey);
}

TEST_F(EditorViewTest, PitchGuidesNeedAnExistingGroup) {
  F().Ed.CurLG = 5; // below the lead count, beyond the groups
  F().DrawPackage(-1, 0, 0);
  EXPECT_TRUE(F().PackageBackValid);
  F().Ed.CurLG = 0;
}

} // namespace
