// Real Gerber files from public projects (outside the repository): every one
// must read, and renderings must agree with gerbv's.

#include "Read274.h"

#include "GerberRender.h"
#include "GerbvImage.h"
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString DefaultRs274d = QStringLiteral("%FSLAX35Y35*MOIN*%");

QStringList SampleFiles(const QString &folder) {
  QStringList files;
  const QDir dir(folder);
  for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
    if (!name.endsWith(QLatin1String(".md")) && !name.endsWith(QLatin1String(".gap")))
      files << dir.filePath(name);
  return files;
}

bool Dark(QRgb c) {
  return qGray(c) < 128;
}

// Dark pixels both images share, over those either has.
double DarkOverlap(const QImage &a, const QImage &b) {
  int64_t both = 0, either = 0;
  for (int y = 0; y < a.height() && y < b.height(); ++y)
    for (int x = 0; x < a.width() && x < b.width(); ++x) {
      const bool da = Dark(a.pixel(x, y)), db = Dark(b.pixel(x, y));
      both += da && db;
      either += da || db;
    }
  return either == 0 ? 1.0 : double(both) / double(either);
}

} // namespace

TEST(Read274Samples, EverySampleReads) {
  SKIP_WITHOUT_SHARED("gerber");
  QStringList files = SampleFiles(TestSupport::SharedTestData("gerber"));
  if (!TestSupport::SharedTestData("gerber-d").isEmpty())
    files << SampleFiles(TestSupport::SharedTestData("gerber-d"));
  ASSERT_FALSE(files.isEmpty());
  for (const QString &file : files) {
    SCOPED_TRACE(file.toStdString());
    TGerberTables tables;
    TGerberReader reader(tables);
    TID_DrawFileFormat drawing;
    bool complete = false;
    EXPECT_NO_THROW(complete = reader.ReadFile(file, drawing, DefaultRs274d));
    EXPECT_GT(drawing.ShapeCount, 0);
    // RS-274-D files carry neither format nor apertures.
    EXPECT_EQ(complete, !file.contains(QLatin1String("/gerber-d/")));
  }
}

// Files whose content lies within what the reader draws: no clear polarity,
// step and repeat, image polarity or thermals.
TEST(Read274Samples, RenderingMatchesGerbv) {
  SKIP_WITHOUT_SHARED("gerber");
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty())
    GTEST_SKIP() << "gerbv not installed";
  const QDir samples(TestSupport::SharedTestData("gerber"));
  QTemporaryDir tmp;
  const char *names[] = {
      "altium_x2_PCB1_Copper_Signal_Top.gbr", // flashes, mm
      "eagle9_x2_copper_top.gbr",             // polygon apertures, obrounds
      "kicad7_x2_simple_2layer-F_Cu.gbr",     // macros with expressions, regions
      "mentor_EtchLayerBottom.gdo",           // regions, single-quadrant arcs
      "pads92_Bottom.pho",                    // macros, both quadrant modes
      "gerbv_cslk.gbx",                       // multi-quadrant full circles
  };
  for (const char *name : names) {
    SCOPED_TRACE(name);
    const QString file = samples.filePath(QString::fromLatin1(name));
    TGerberTables tables;
    TGerberReader reader(tables);
    TID_DrawFileFormat drawing;
    reader.ReadFile(file, drawing, DefaultRs274d);
    ASSERT_FALSE(GerberDrawingEmpty(drawing));

    const QString png = tmp.filePath(QStringLiteral("gerbv.png"));
    const auto renderGerbv = [&](const TGerberWindow &w) { return GerbvImage(file, w, png); };
    // gerbv's own extent, from a rendering over a window well beyond ours,
    // so that geometry our reader leaves out still counts in the comparison.
    const int32_t reach = std::max(drawing.XMax - drawing.XMin, drawing.YMax - drawing.YMin);
    const TGerberWindow wide = GerberWindowOf(drawing, 100, reach + 100);
    const QImage overview = renderGerbv(wide);
    ASSERT_FALSE(overview.isNull()) << "gerbv wrote no image";
    int32_t xMin = drawing.XMin, yMin = drawing.YMin, xMax = drawing.XMax, yMax = drawing.YMax;
    int32_t gx0, gy0, gx1, gy1;
    if (DarkExtentOf(overview, wide, gx0, gy0, gx1, gy1)) {
      xMin = std::min(xMin, gx0);
      yMin = std::min(yMin, gy0);
      xMax = std::max(xMax, gx1);
      yMax = std::max(yMax, gy1);
    }

    const TGerberWindow w = GerberWindowOfExtent(xMin, yMin, xMax, yMax, 200, 20);
    const QImage ours = RenderGerberDrawing(drawing, w);
    const QImage theirs = renderGerbv(w);
    ASSERT_FALSE(theirs.isNull()) << "gerbv wrote no image";
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_GE(DarkOverlap(ours, theirs), 0.9);
  }
}

// Single-quadrant quarter circles whose ends share neither an X nor a Y,
// both ways round: every one is checked against its circle and kept, and
// drawn where gerbv draws it.
TEST(Read274Samples, SingleQuadrantArcsMatchGerbv) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty())
    GTEST_SKIP() << "gerbv not installed";
  const QString file = TestSupport::DataPath(QStringLiteral("gerber/single_quadrant_arcs.gbr"));
  TGerberTables tables;
  TGerberReader reader(tables);
  TID_DrawFileFormat drawing;
  reader.ReadFile(file, drawing, DefaultRs274d);
  EXPECT_EQ(drawing.ShapeCount, 8);
  EXPECT_EQ(reader.LeftOut.CommandsText(), QString());
  QTemporaryDir tmp;
  const TGerberWindow w = GerberWindowOf(drawing, 200, 20);
  const QImage ours = RenderGerberDrawing(drawing, w);
  const QImage theirs = GerbvImage(file, w, tmp.filePath(QStringLiteral("gerbv.png")));
  ASSERT_FALSE(theirs.isNull()) << "gerbv wrote no image";
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_GE(DarkOverlap(ours, theirs), 0.9);
}
