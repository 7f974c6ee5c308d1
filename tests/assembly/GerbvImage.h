#pragma once
// gerbv's rendering of a Gerber file over the window our renderer draws, for
// comparing the two drawings.

#include "GerberRender.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

// A null image when gerbv is not installed.
inline QImage GerbvImage(const QString &file, const TGerberWindow &w, const QString &png) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty())
    return {};
  QFile::remove(png);
  QProcess p;
  p.start(gerbv, {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"),
                  QString::number(w.Dpi), QStringLiteral("-B"), QStringLiteral("0"),
                  QStringLiteral("-O"),
                  QStringLiteral("%1x%2").arg(w.XMin / 1000.0, 0, 'f', 3).arg(w.YMin / 1000.0, 0, 'f', 3),
                  QStringLiteral("-w"), QStringLiteral("%1x%2").arg(w.Width).arg(w.Height),
                  QStringLiteral("-b"), QStringLiteral("#FFFFFF"), QStringLiteral("-f"),
                  QStringLiteral("#000000FF"), QStringLiteral("-o"), png, file});
  EXPECT_TRUE(p.waitForFinished(120000));
  return QImage(png);
}
