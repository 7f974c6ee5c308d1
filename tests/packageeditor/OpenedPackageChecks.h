#pragma once
// What a user sees of a package opened in the editor: a length field read
// as the editor reads it, the pads of the live leads, and the part of the
// view the land pattern takes.

#include "PackageDetails.h"
#include "UtilText.h"

#include <QLineEdit>
#include <QRect>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace PackTest {

inline int32_t FieldLength(const QLineEdit *field) {
  int32_t microns = 0;
  QChar unit;
  EXPECT_TRUE(ParseDimension(field->text(), microns, unit)) << field->objectName().toStdString();
  return microns;
}

// The pad of each live lead in package coordinates, its far edges outside.
inline std::vector<QRect> LivePadBoxes(const TID_Package &p) {
  std::vector<QRect> pads;
  for (const TLeadRec &l : p.Leads) {
    if (l.Deleted || l.ShapeID < 0 || l.ShapeID >= p.Pads.UsedShapes())
      continue;
    const TID_DrawRecord &s = p.Pads.Shapes[size_t(l.ShapeID)];
    pads.emplace_back(s.X + s.XMin, s.Y + s.YMin, s.XMax - s.XMin, s.YMax - s.YMin);
  }
  return pads;
}

inline void ExpectNoPadOverAnother(const std::vector<QRect> &pads) {
  for (size_t i = 0; i < pads.size(); ++i)
    for (size_t j = i + 1; j < pads.size(); ++j)
      EXPECT_FALSE(pads[i].intersects(pads[j])) << "pads " << i << " and " << j;
}

// The land pattern (pads and courtyard) lies whole in the view and fills
// most of its width or height.
inline void ExpectTheViewShowsItAll(const TID_ViewPort &vp, const TID_Package &p, const QRect &image) {
  const QPoint low(ViewPortX(vp, std::min(p.Pads.XMin, p.CourtXMin)),
                   ViewPortY(vp, std::min(p.Pads.YMin, p.CourtYMin)));
  const QPoint high(ViewPortX(vp, std::max(p.Pads.XMax, p.CourtXMax)),
                    ViewPortY(vp, std::max(p.Pads.YMax, p.CourtYMax)));
  const QRect drawn = QRect(low, high).normalized();
  EXPECT_TRUE(image.contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
                                     << drawn.height();
  EXPECT_GT(std::max(double(drawn.width()) / image.width(), double(drawn.height()) / image.height()),
            0.5);
}

} // namespace PackTest
