/*
 * Tests the text drawing language (V, SC, A, AP, C, SR, SRR, PG, P) by rendering it and comparing
 * the pixels with the same shapes drawn through direct ID_Draw calls. It also checks the
 * interpreter's scale and offsets and the override width. It checks the writer DrawFileToCommands,
 * and that its text, read back, draws exactly what DrawFile draws. A text parsed once and drawn
 * twice must match the text drawn twice.
 */
#include "ID_Draw.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr TColor kBlue = 0xFF0000;

// Renders on a 120 x 120 image, one pixel per unit, origin shifted to (10, 10)
// so that small negative coordinates stay visible.
QImage Render(const std::function<void(TID_ViewPort &)> &draw) {
  // Every render starts from all white, so LitCount can count the pixels that drew.
  QImage image(120, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TID_ViewPort vp;
    InitViewPortBitmap(vp, image, 120, 120, 0, 0);
    SetOrigin(vp, 10, 10);
    SetColors(vp, kBlue, kBlue);
    draw(vp);
  }
  return image;
}

QImage Commands(const QString &text) {
  return Render([&](TID_ViewPort &vp) { DrawCommandString(vp, text); });
}

int LitCount(const QImage &image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += image.pixel(x, y) != qRgb(255, 255, 255);
  return n;
}

void Nothing(TID_ViewPort &) {}

} // namespace

TEST(DrawCommands, TextsDrawTheirShapes) {
  // A P list of 4000 repeated points and a tail of odd length, then SC; the expected image holds
  // only the pixel at (1, 1) and the circle, so the long list must not stop the SC after it.
  const QString many = [] {
    QString s = "P ";
    for (int i = 0; i < 4000; ++i)
      s += "1 1 ";
    return s + "50 50 50 50 50 SC 80 80 3";
  }();
  struct Row {
    QString text;
    std::function<void(TID_ViewPort &)> expected;
  } rows[] = {
      {"V 1 0 0 100 0 100 100",
       [](TID_ViewPort &vp) {
         // V takes a width and then points; each pair after the first draws a line from the
         // previous point, so the single-point "V 1 0 0" draws nothing.
         SetPenWidth(vp, 1);
         DrawLine(vp, 0, 0, 100, 0);
         DrawLine(vp, 100, 0, 100, 100);
       }},
      {"V 1 0 0", Nothing},
      {"V", Nothing},
      {"SC 10 10 5 20 20", [](TID_ViewPort &vp) { DrawSolidCircle(vp, 10, 10, 5); }},
      {"PG 0 0 10 0 SC 5 5 2", Nothing},
      {"v 1 0 0 10 10", Nothing},
      {"X 1 2 3 SC 0 0 5", [](TID_ViewPort &vp) { DrawSolidCircle(vp, 0, 0, 5); }},
      {"SC 0 0 5.5", Nothing},
      {"SC 5 5 3-4 SC 9 9 99999999999", Nothing},
      {"V1 0 0 10 10", [](TID_ViewPort &vp) { DrawLine(vp, 0, 0, 10, 10); }},
      {"SC 1,2,3", [](TID_ViewPort &vp) { DrawSolidCircle(vp, 1, 2, 3); }},
      {"SC 40 40 ; 6", Nothing}, // ";" ends the list like a command word
      {"SC\t40,\r\n40 , 6", [](TID_ViewPort &vp) { DrawSolidCircle(vp, 40, 40, 6); }},
      {"A 1 0 0 50 50 30 0 90", [](TID_ViewPort &vp) { DrawArcAngles(vp, 50, 50, 30, 0, 90); }},
      {"A 1 7 -3 50 50 30 0 90", [](TID_ViewPort &vp) { DrawArcAngles(vp, 50, 50, 30, 0, 90); }},
      {"AP 3 80 50 50 80 50 50",
       [](TID_ViewPort &vp) {
         // AP takes a width and then three points.
         SetPenWidth(vp, 3);
         DrawArcPoints(vp, 80, 50, 50, 80, 50, 50);
       }},
      {"C 1 50 50 20 60", [](TID_ViewPort &vp) { DrawCircle(vp, 50, 50, 20); }},
      {"SR 10 10 20 30 40 40 50", [](TID_ViewPort &vp) { DrawSolidRect(vp, 10, 10, 20, 30); }},
      {"SRR 10 10 50 30", [](TID_ViewPort &vp) { DrawSolidRoundRect(vp, 10, 10, 50, 30); }},
      {"PG 0 0 50 0 0 50 9",
       [](TID_ViewPort &vp) {
         // The odd trailing 9 is dropped and the three points are drawn; a PG with only two points
         // draws nothing, and the SC after it is not drawn either.
         DrawPolygon(vp, TPointArray{{0, 0}, {50, 0}, {0, 50}});
       }},
      {"P 5 5 7 7 9",
       [](TID_ViewPort &vp) {
         // Each pair draws one pixel in the current colour; the unpaired 9 is ignored.
         DrawPixel(vp, 5, 5, kBlue);
         DrawPixel(vp, 7, 7, kBlue);
       }},
      {many,
       [](TID_ViewPort &vp) {
         DrawPixel(vp, 1, 1, kBlue);
         DrawSolidCircle(vp, 80, 80, 3);
       }},
  };
  // Rules the rows fix: unknown and lower-case words are skipped up to the next known command, and
  // a bad number (5.5, 3-4, one out of range) draws nothing for its command. Commas and whitespace
  // both separate numbers, extra numbers after a complete command are ignored, and the two numbers
  // after A's width do not change the arc.
  for (const auto &r : rows) {
    const QImage expected = Render(r.expected);
    EXPECT_TRUE(Commands(r.text) == expected) << r.text.left(60).toStdString();
  }
  // Two 101-pixel lines at width 1 share their corner pixel: 101 + 101 - 1 = 201.
  EXPECT_EQ(LitCount(Commands("V 1 0 0 100 0 100 100")), 201); // corner shared
  EXPECT_EQ(LitCount(Commands("SC 0 0 5.5")), 0);
}

TEST(DrawCommands, ScaleAndOffsetsOfTheInterpreter) {
  // Interpreter values are scaled and then shifted: SC 10 20 4 becomes (10*2+10, 20*2-4) = (30,
  // 36) with size 8, V width 2 becomes 4, and the arc centre (10, 10) becomes (30, 16) with radius
  // 10.
  const QImage scaled = Render([](TID_ViewPort &vp) {
    vp.CLI_Scale = 2.0;
    vp.CLI_XOffset = 10.0;
    vp.CLI_YOffset = -4.0;
    DrawCommandString(vp, "SC 10 20 4 V 2 0 0 10 0 A 1 0 0 10 10 5 0 180");
  });
  const QImage expected = Render([](TID_ViewPort &vp) {
    DrawSolidCircle(vp, 30, 36, 8);
    SetPenWidth(vp, 4);
    DrawLine(vp, 10, -4, 30, -4);
    SetPenWidth(vp, 2);
    DrawArcAngles(vp, 30, 16, 10, 0, 180);
  });
  EXPECT_TRUE(scaled == expected);
}

TEST(DrawCommands, OverrideWidthWins) {
  // The override width 1 replaces V's width 9, so the line across 0..100 lights 101 pixels.
  const QImage wide = Render([](TID_ViewPort &vp) {
    SetOverrideWidth(vp, 1);
    DrawCommandString(vp, "V 9 0 50 100 50");
  });
  EXPECT_EQ(LitCount(wide), 101);
}

TEST(DrawCommands, WriterText) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  // The circle added with 50 is written with 25, and the polyline keeps its width and points.
  AddSolidCircle(d, 100, 200, 50);
  AddPolyLine(d, 5, 0, 0, TPointArray{{0, 0}, {50, 0}});
  EXPECT_EQ(DrawFileToCommands(d), "SC 100 200 25 V 5 0 0 50 0 ");

  TID_DrawFileFormat all;
  InitDrawFile(all);
  // Shapes are written in drawing coordinates: SR corners -5..5 around (10, 10) become 5 5 15 15
  // and the polygon moves by (10, 0). The arc around (50, 50) is written as AP with its points
  // offset, and the deleted fifth shape, the circle, is left out.
  AddSolidRect(all, 10, 10, 5, 5, -5, -5);
  AddSolidRoundRect(all, 0, 0, 1, 2, 3, 4);
  AddPolygon(all, 1, 10, 0, TPointArray{{0, 0}, {5, 0}, {0, -5}});
  AddArc(all, 2, 50, 50, 10, 0, 0, 10);
  AddSolidCircle(all, 7, 7, 4);
  all.Shapes[4].Deleted = true;
  EXPECT_EQ(DrawFileToCommands(all),
            "SR 5 5 15 15 SRR 1 2 3 4 PG 10 0 15 0 10 -5 AP 2 60 50 50 60 50 50 ");
}

// A drawing with every shape type is written to text, and the text must render pixel for pixel
// like DrawFile, first plainly and then with rotation, X mirroring and a moved origin.
TEST(DrawCommands, WriterReaderRoundTrip) {
  TID_DrawFileFormat d;
  InitDrawFile(d);
  d.Color = kBlue;
  AddSolidCircle(d, 20, 20, 15);
  AddSolidRect(d, 60, 20, -10, -5, 10, 5);
  AddSolidRoundRect(d, 60, 60, -15, -10, 15, 10);
  AddPolyLine(d, 3, 0, 90, TPointArray{{0, 0}, {40, 10}, {80, -5}});
  AddPolygon(d, 1, 90, 0, TPointArray{{0, 0}, {20, 0}, {10, 25}});
  AddArc(d, 2, 30, 60, 15, 0, -15, 0);
  AddArc(d, 1, 90, 90, 0, 10, 0, 10);
  const QString text = DrawFileToCommands(d);
  const QImage direct = Render([&](TID_ViewPort &vp) { DrawFile(vp, d); });
  const QImage read = Render([&](TID_ViewPort &vp) { DrawCommandString(vp, text); });
  // Guards against both images being blank and so trivially equal.
  EXPECT_GT(LitCount(direct), 1000);
  EXPECT_TRUE(direct == read) << text.toStdString();

  const QImage turned = Render([&](TID_ViewPort &vp) {
    SetRotate(vp, 30000);
    SetMirrorX(vp, true);
    SetOrigin(vp, 90, 10);
    DrawFile(vp, d);
  });
  const QImage turnedRead = Render([&](TID_ViewPort &vp) {
    SetRotate(vp, 30000);
    SetMirrorX(vp, true);
    SetOrigin(vp, 90, 10);
    DrawCommandString(vp, text);
  });
  EXPECT_TRUE(turned == turnedRead);
}

TEST(DrawCommands, ParsedOnceDrawsTheSamePixelsAsTheText) {
  const QString texts[] = {
      "V 5 -20 -20 60 -20 60 40 -20 40 -20 -20 SR 0 0 20 10 SRR 30 30 50 45",
      "SC 10 10 8 C 0 30 30 12 AP 3 40 40 60 40 50 40 A 0 0 20 20 15 0 270",
      "PG 0 0 40 0 40 40 SR 50 50 60 60", // a short polygon ends the text
      "PG 0 0 40 0 40 40 0 40 P 5 5 6 6 7 7",
      "XYZ 1 2 3 V 2 0 0 30 30 Q 9 SC 5,5,4\t SC -- 1.2.3 20 20 3",
      "V 2147483647 0 0 10 10 SR 99999999999 1 2 3 4 SC 0 0 -5",
      "",
  };
  for (const QString &text : texts) {
    SCOPED_TRACE(text.toStdString());
    for (const int32_t rotate : {0, 90000, 33000}) {
      for (const bool mirror : {false, true}) {
        const auto setUp = [&](TID_ViewPort &vp) {
          SetRotate(vp, rotate);
          SetMirrorX(vp, mirror);
          if (mirror)
            SetOrigin(vp, 100, 10);
          SetOverrideWidth(vp, rotate == 33000 ? 3 : 0);
        };
        // The parse is redone for each setting; drawing it twice must equal drawing the text
        // twice, so one parse can be drawn again with the same result.
        const TDrawCommands parsed = ParseDrawCommands(text);
        const QImage fromText = Render([&](TID_ViewPort &vp) {
          setUp(vp);
          DrawCommandString(vp, text);
        });
        const QImage fromParsed = Render([&](TID_ViewPort &vp) {
          setUp(vp);
          DrawParsedCommands(vp, parsed);
          DrawParsedCommands(vp, parsed); // drawn again from the same parse
        });
        const QImage twice = Render([&](TID_ViewPort &vp) {
          setUp(vp);
          DrawCommandString(vp, text);
          DrawCommandString(vp, text);
        });
        EXPECT_EQ(fromParsed, twice) << rotate << " " << mirror;
        // Every text that is not empty must light something, except the one led by the oversized V
        // width.
        EXPECT_TRUE(text.isEmpty() || LitCount(fromText) > 0 || text.startsWith("V 2147483647"));
      }
    }
  }
  // Texts with no command, or only numbers and unknown words, parse to an empty result.
  EXPECT_TRUE(ParseDrawCommands("").IsEmpty());
  EXPECT_TRUE(ParseDrawCommands("12 34 WHAT 5").IsEmpty());
}
