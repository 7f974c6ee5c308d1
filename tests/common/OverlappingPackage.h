#pragma once
// A package text whose two pads lie over each other on one side: no board
// can take it, so every store and writer must refuse it.

#include "ID_Draw.h"
#include "PackageDetails.h"
#include "PackageIO.h"

#include <QString>

namespace TestSupport {

inline QString OverlappingPackageText() {
  TID_Package p;
  InitPackage(p);
  InitDrawFile(p.Pads);
  for (int i = 0; i < 2; ++i) {
    TLeadRec l;
    l.Name = QString::number(i + 1);
    l.LeadSMT = true;
    l.ShapeID = i;
    l.XPosition = 300 * i;
    p.Leads.push_back(l);
    TID_DrawRecord s;
    s.GraphicType = TID_GraphicType::SolidRect;
    s.X = 300 * i;
    s.XYList = {-300, -500, 300, 500};
    s.XYCount = 4;
    CalcShapeExtent(s);
    AddShape(p.Pads, s);
  }
  CalcFileExtent(p.Pads);
  QString packageText, viewText;
  PackageToText(p, packageText, viewText);
  return packageText;
}

} // namespace TestSupport
