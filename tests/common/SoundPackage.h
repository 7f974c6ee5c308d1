#pragma once
// A package text that reads, reads back the same and can be built: two
// surface-mount pads well apart. For fixtures that store a package.

#include "ID_Draw.h"
#include "PackageDetails.h"
#include "PackageIO.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace TestSupport {

// Two equal surface-mount pads, the second `pitch` to the right of the
// first; the name and the description stay InitPackage's where not given.
inline QString TwoPadPackageText(int pitch, const std::optional<QString> &name = std::nullopt,
                                 const std::optional<QString> &description = std::nullopt) {
  TID_Package p;
  InitPackage(p);
  if (name)
    p.PackageName = *name;
  if (description)
    p.Desc = *description;
  InitDrawFile(p.Pads);
  for (int i = 0; i < 2; ++i) {
    TLeadRec l;
    l.Name = QString::number(i + 1);
    l.LeadSMT = true;
    l.ShapeID = i;
    l.XPosition = pitch * i;
    p.Leads.push_back(l);
    TID_DrawRecord s;
    s.GraphicType = TID_GraphicType::SolidRect;
    s.X = pitch * i;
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

inline QString SoundPackageText(const QString &name = QStringLiteral("SOUND"),
                                const QString &description = QString()) {
  return TwoPadPackageText(2000, name, description);
}

// One package-data record of version 1.5 carrying the given package text,
// made by the package service unless another user is given; nameLine, when
// given, stands for the plain name line (a dated record).
inline QByteArray PackDataRecord(const QString &name, const QString &packageText,
                                 const QString &date = "45000.50000",
                                 const QString &user = "Quorvel",
                                 const QString &nameLine = QString()) {
  const QStringList lines = {"*PACKAGEINFO*",
                             "VER  1.5",
                             nameLine.isEmpty() ? name : nameLine,
                             "-30",
                             "-20",
                             "30",
                             "20",
                             "2",
                             "1600",
                             "Centers",
                             "-25",
                             "0",
                             "L -30 -20 30 -20",
                             "L -20 -10 20 -10",
                             "R -25 0 20 30",
                             "C -25 0 10",
                             "-25 0 25 0 ",
                             "Package " + name,
                             user,
                             "",
                             "1 2",
                             "SMT",
                             date,
                             packageText,
                             QString(QChar(27))};
  return lines.join("\r\n").toUtf8() + "\r\n";
}

// A package-data text of version 1.5 records, one for each name.
inline QByteArray PackDataText(const QStringList &names, const QString &date = "45000.50000") {
  QByteArray text = "Package data for tests\r\n";
  for (const QString &name : names)
    text += PackDataRecord(name, SoundPackageText(name), date);
  return text;
}

} // namespace TestSupport
