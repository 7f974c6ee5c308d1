// What current CAD tools write is drawn as the file means it: custom pads of
// any vertex count, rings, donut macros and single-quadrant arcs whose ends
// are level; measured by area and, where gerbv is installed and reads the
// text itself (it keeps at most 102 macro parameters), against its rendering.
#include "Read274.h"

#include "GerberRender.h"
#include "GerbvImage.h"
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const std::string Inch24 = "%FSLAX24Y24*%\n%MOIN*%\n";

// An oval pad of n vertices (inches about the macro origin), 0.2 by 0.12.
std::vector<std::pair<double, double>> PadVertices(int n) {
  std::vector<std::pair<double, double>> v;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    v.emplace_back(std::round(0.1 * std::cos(a) * 1e4) / 1e4,
                   std::round(0.06 * std::sin(a) * 1e4) / 1e4);
  }
  return v;
}

// The outline primitive of the pad: n vertices, the first repeated at the end.
std::string OutlineMacro(const std::string &name, int n) {
  const auto v = PadVertices(n);
  std::string s = "%AM" + name + "*4,1," + std::to_string(n);
  char buf[64];
  for (int i = 0; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, ",%.4f,%.4f", v[size_t(i % n)].first, v[size_t(i % n)].second);
    s += buf;
  }
  return s + ",0*%\n";
}

// Square mils of the pad's polygon.
double PadArea(int n) {
  const auto v = PadVertices(n);
  double twice = 0;
  for (int i = 0; i < n; ++i) {
    const auto &a = v[size_t(i)], &b = v[size_t((i + 1) % n)];
    twice += a.first * b.second - b.first * a.second;
  }
  return std::fabs(twice) / 2 * 1e6;
}

int64_t DarkPixels(const QImage &image) {
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += qGray(image.pixel(x, y)) < 128;
  return n;
}

// Dark pixels both images share, over those either has.
double DarkOverlap(const QImage &a, const QImage &b) {
  int64_t both = 0, either = 0;
  for (int y = 0; y < a.height() && y < b.height(); ++y)
    for (int x = 0; x < a.width() && x < b.width(); ++x) {
      const bool da = qGray(a.pixel(x, y)) < 128, db = qGray(b.pixel(x, y)) < 128;
      both += da && db;
      either += da || db;
    }
  return either == 0 ? 1.0 : double(both) / double(either);
}


struct TShapeCase {
  const char *name;
  std::string body; // after the format statement
  int shapes;
  double area; // square mils of the dark copper, 0: not measured
  bool gerbv;  // compared with gerbv's rendering
};

} // namespace

TEST(Read274Shapes, CustomPadsRingsDonutsAndLevelArcsAreDrawnAsMeant) {
  const double ringArea = M_PI / 4 * (1000.0 * 1000 - 400.0 * 400); // 1.0 inch, 0.4 hole
  const TShapeCase cases[] = {
      {"60-vertex pad and a round pad",
       OutlineMacro("PAD60", 60) + "%ADD10PAD60*%\n%ADD11C,0.05*%\nD10*\nX0Y0D03*\nD11*\nX5000Y0D03*\n",
       2, PadArea(60) + M_PI / 4 * 50 * 50, false},
      {"200-vertex pad", OutlineMacro("PAD200", 200) + "%ADD10PAD200*%\nD10*\nX0Y0D03*\n", 1,
       PadArea(200), false},
      {"1000-vertex pad", OutlineMacro("PAD1000", 1000) + "%ADD10PAD1000*%\nD10*\nX0Y0D03*\n", 1,
       PadArea(1000), false},
      {"40-vertex pad", OutlineMacro("PAD40", 40) + "%ADD10PAD40*%\nD10*\nX0Y0D03*\n", 1,
       PadArea(40), true},
      {"round aperture with a hole", "%ADD10C,1.0X0.4*%\nD10*\nX0Y0D03*\n", 1, ringArea, true},
      {"donut macro of a dark and a clear circle",
       "%AMDONUT*1,1,$1,0,0*1,0,$2,0,0*%\n%ADD10DONUT,1.0X0.4*%\nD10*\nX0Y0D03*\n", 1, ringArea,
       true},
      {"donut off the macro origin",
       "%AMDONUT*1,1,1.0,0.5,0.2*1,0,0.4,0.5,0.2*%\n%ADD10DONUT*%\nD10*\nX0Y0D03*\n", 1,
       ringArea, true},
      {"single-quadrant arc, ends level",
       "%ADD10C,0.02*%\nD10*\nG74*\nX7071Y7071D02*\nG03X-7071Y7071I7071J7071D01*\n", 1, 0, true},
      {"single-quadrant arc, ends upright",
       "%ADD10C,0.02*%\nD10*\nG74*\nX7071Y-7071D02*\nG03X7071Y7071I7071J7071D01*\n", 1, 0, true},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pad.gbr"));
  const QString png = dir.filePath(QStringLiteral("gerbv.png"));
  for (const TShapeCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::WriteAll(path, QByteArray::fromStdString(Inch24 + c.body + "M02*\n"));
    TGerberTables tables;
    TGerberReader reader(tables);
    TID_DrawFileFormat drawing;
    ASSERT_TRUE(reader.ReadFile(path, drawing, QString()));
    EXPECT_TRUE(reader.LeftOut.NothingLeftOut()) << reader.LeftOut.CommandsText().toStdString();
    ASSERT_EQ(drawing.ShapeCount, c.shapes);

    // One mil a pixel, with room for what an arc's width adds to its extent.
    const TGerberWindow w = GerberWindowOf(drawing, 1000, 400);
    const QImage ours = RenderGerberDrawing(drawing, w);
    if (c.area > 0) {
      EXPECT_NEAR(double(DarkPixels(ours)), c.area, c.area * 0.03);
    }
    if (!c.gerbv)
      continue;
    const QImage theirs = GerbvImage(path, w, png);
    if (theirs.isNull())
      continue; // gerbv not installed: the areas above still hold
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_GE(DarkOverlap(ours, theirs), 0.9);
  }
}

// The single-quadrant arc with level ends takes the centre below them, the
// one of a quarter turn; the arc is the one a multi-quadrant file states.
TEST(Read274Shapes, LevelSingleQuadrantArcHasTheCentreOfAQuarterTurn) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("arc.gbr"));
  auto read = [&](const std::string &blocks) {
    TestSupport::WriteAll(path, QByteArray::fromStdString(Inch24 + "%ADD10C,0.01*%\nD10*\n" +
                                                          blocks + "M02*\n"));
    TGerberTables tables;
    TGerberReader reader(tables);
    TID_DrawFileFormat drawing;
    reader.ReadFile(path, drawing, QString());
    EXPECT_EQ(drawing.ShapeCount, 1);
    if (drawing.ShapeCount != 1)
      return std::vector<int32_t>{};
    const TID_DrawRecord &s = drawing.Shapes[0];
    std::vector<int32_t> v{s.X, s.Y};
    v.insert(v.end(), s.XYList.begin(), s.XYList.begin() + long(s.UsedValues()));
    return v;
  };
  const auto single = read("G74*X7071Y7071D02*G03X-7071Y7071I7071J7071D01*");
  EXPECT_EQ(single, (std::vector<int32_t>{0, 0, 707, 707, -707, 707}));
  EXPECT_EQ(single, read("G75*X7071Y7071D02*G03X-7071Y7071I-7071J-7071D01*"));
  // Clockwise, the other way over the top.
  EXPECT_EQ(read("G74*X-7071Y7071D02*G02X7071Y7071I7071J7071D01*"),
            (std::vector<int32_t>{0, 0, 707, 707, -707, 707}));
}
