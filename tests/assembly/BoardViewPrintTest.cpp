// The assembly drawing print: which parts are printed, the page set-up,
// the drawing on an image, on a PDF read back page by page, and through a
// printer in PDF mode; and the view given back afterwards.

#include "../mainwindow/LineItemFixture.h"

#include "BoardView.h"
#include "BoardViewPrint.h"
#include "MainScrn.h"

#include <QApplication>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTest>

namespace {

const QString ChipPins = QStringLiteral("SR -100 -50 -40 50 SR 40 -50 100 50 ");
const QString ChipOutline = QStringLiteral("V 5 -110 -60 110 -60 110 60 -110 60 -110 -60 ");

QRgb Rgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Colours of a rendered PDF are compared with a little room for smoothing.
::testing::AssertionResult Near(QRgb got, TColor want) {
  const QRgb w = Rgb(want);
  if (std::abs(qRed(got) - qRed(w)) <= 4 && std::abs(qGreen(got) - qGreen(w)) <= 4 &&
      std::abs(qBlue(got) - qBlue(w)) <= 4)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << qRed(got) << "," << qGreen(got) << ","
                                       << qBlue(got) << " want " << qRed(w) << "," << qGreen(w)
                                       << "," << qBlue(w);
}

TEST(PrintPartChosenTest, KindsOfPartsByThePrintOptions) {
  struct Case {
    const char *Name;
    TPrintParts Kinds;
    bool InPCB, InBOM, SMT, Stuffed;
    const char *Placed;
    bool Printed;
  };
  const TPrintParts all{true, true, true, true}, none{false, false, false, false};
  const TPrintParts mach{true, false, false, false}, hand{false, true, false, false};
  const TPrintParts tht{false, false, true, false}, noStuff{false, false, false, true};
  const Case cases[] = {
      {"machine SMT", mach, true, true, true, true, "U", true},
      {"machine SMT placed by hand", mach, true, true, true, true, "H", false},
      {"hand SMT", hand, true, true, true, true, "PH", true},
      {"hand SMT not marked H", hand, true, true, true, true, "P", false},
      {"through hole", tht, true, true, false, true, "", true},
      {"through hole under MachSMT", mach, true, true, false, true, "", false},
      {"not stuffed", noStuff, true, true, true, false, "", true},
      {"stuffed under No Stuff Parts alone", noStuff, true, true, true, true, "", false},
      {"not stuffed under MachSMT", mach, true, true, true, false, "", false},
      {"nothing chosen", none, true, true, true, true, "", false},
      {"not in the PCB", all, false, true, true, true, "", false},
      {"not in the bill", all, true, false, true, true, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PrintPartChosen(c.Kinds, c.InPCB, c.InBOM, c.SMT, c.Stuffed,
                              QString::fromLatin1(c.Placed)),
              c.Printed);
  }
}

TEST(PrintPageSetupTest, BoardFillsNinetyPercentOfTheLimitingSide) {
  struct Case {
    const char *Name;
    int32_t W, H;
    TBoardBounds Board;
    double Scale;
  };
  const Case cases[] = {
      {"wide board on a portrait page: by width", 8500, 11000, {0, 4000, 0, 2000},
       0.9 * 8500 / 4000},
      {"square board on a wide page: by height", 17000, 11000, {0, 1000, 0, 1000},
       0.9 * 11000 / 1000},
      {"same ratio: by height", 2000, 1000, {-500, 1500, 0, 1000}, 0.9 * 1000 / 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const TPrintPageSetup p = PrintPageSetup(c.W, c.H, c.Board);
    EXPECT_DOUBLE_EQ(p.Scale, c.Scale);
    // Centred, 30 mils lower in Y.
    EXPECT_DOUBLE_EQ(p.OffsetX, c.W / p.Scale / 2 - (c.Board.MaxX + c.Board.MinX) / 2.0);
    EXPECT_DOUBLE_EQ(p.OffsetY, c.H / p.Scale / 2 - (c.Board.MaxY + c.Board.MinY) / 2.0 - 30);
    EXPECT_EQ(p.ViewMinX, -int32_t(p.OffsetX));
    EXPECT_EQ(p.ViewMaxX, int32_t(c.W / p.Scale) + p.ViewMinX);
    EXPECT_EQ(p.ViewMaxY, int32_t(c.H / p.Scale) + p.ViewMinY);
    EXPECT_EQ(p.MarkSize, int32_t(c.W / 100.0 / p.Scale + 0.5));
  }
}

TEST(PrintPageSetupTest, DesignatorFontShrinksWithThePageSpan) {
  // A square board B on a 9000-unit square page spans trunc(B * 10 / 9) mils.
  struct Case {
    int32_t Board, Points;
  };
  const Case cases[] = {{100, 8}, {890, 8}, {910, 7}, {2750, 5}, {6290, 2}, {6310, 1}, {40000, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Board);
    EXPECT_EQ(PrintPageSetup(9000, 9000, {0, c.Board, 0, c.Board}).RefDesPoints, c.Points);
  }
  EXPECT_EQ(PrintFontPixels(8), 111);
  EXPECT_EQ(PrintFontPixels(1), 14);
}

TEST(PrintPageSetupTest, BoardWithoutSizeStillGivesAPage) {
  const TPrintPageSetup p = PrintPageSetup(1000, 1000, {500, 500, 200, 200});
  EXPECT_GT(p.Scale, 0);
  EXPECT_TRUE(std::isfinite(p.OffsetX) && std::isfinite(p.OffsetY));
}

TEST(PrintLayerColorsTest, ColorPrinterOrGreys) {
  const TPrintLayerColors colour = PrintLayerColors(true);
  EXPECT_EQ(colour.Copper, BoardRGB(192, 192, 192));
  EXPECT_EQ(colour.Paste, BoardRGB(166, 202, 240));
  EXPECT_EQ(colour.Silk, BoardRGB(255, 255, 0));
  const TPrintLayerColors grey = PrintLayerColors(false);
  EXPECT_EQ(grey.Copper, BoardRGB(128, 128, 128));
  EXPECT_EQ(grey.Paste, BoardRGB(192, 192, 192));
  EXPECT_EQ(grey.Silk, clBlack);
}

TEST(PrintHeaderTest, FileNameDateJobAndEmail) {
  EXPECT_EQ(PrintHeaderText(QStringLiteral("/jobs/one/board.qzv"), QStringLiteral("12/13/26"),
                            QStringLiteral("Driver"), QStringLiteral("a@b.example")),
            QStringLiteral("board.qzv   12/13/26   Driver  File By:  a@b.example"));
}

// ---- Whole pages ------------------------------------------------------------------

class BoardPrintTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    main_ = std::make_unique<TMainForm>();
    view_ = std::make_unique<TBoardForm>();
    view_->resize(800, 600);
    view_->show();
    QApplication::processEvents();
    InitLayerFiles();
    const std::vector<TPoint> outline{{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}};
    OutlineCount = 4;
    for (size_t i = 0; i < outline.size(); ++i) {
      OutlineX[int(i) + 1] = outline[i].X;
      OutlineY[int(i) + 1] = outline[i].Y;
    }
    CalcOutlineExtent();
    AddDecal("CHIP");
    TopCopperLayer.Color = BoardRGB(200, 40, 20);
    AddSolidRect(TopCopperLayer, 1000, 1000, -200, -200, 200, 200);
    TopPasteLayer.Color = clPaste;
    AddSolidRect(TopPasteLayer, 3000, 1000, -200, -200, 200, 200);
    TopSilkLayer.Color = clWhite;
    AddSolidRect(TopSilkLayer, 2000, 600, -150, -150, 150, 150);
    BotCopperLayer.Color = BoardRGB(250, 0, 250);
    AddSolidRect(BotCopperLayer, 500, 1500, -200, -200, 200, 200);
    for (TID_DrawFileFormat *layer : {&TopCopperLayer, &TopPasteLayer, &TopSilkLayer,
                                      &BotCopperLayer, &BotPasteLayer, &BotSilkLayer})
      BuildClipArray(*layer);
    AddPart({.Ref = QStringLiteral("R1"), .Package = QStringLiteral("CHIP"), .X = 2000,
             .Y = 2000});
    AddPart({.Ref = QStringLiteral("R2"), .Package = QStringLiteral("CHIP"),
             .Side = QStringLiteral("B"), .X = 3000, .Y = 2000});
    JobFileName = home_.File("board.qzv");
    JobOptions.UserJobName = QStringLiteral("Driver rev B");
    SystemOptions.UserEmail = QStringLiteral("print@tarnwick.example");
    SystemOptions.ColorPrinter = true;
    SystemOptions.PolyHatch = false;
  }
  void TearDown() override {
    view_.reset();
    main_.reset();
    PrintMode = false;
    JobOptions = TJobOptions();
    LineItemJobTest::TearDown();
  }

  void AddDecal(const char *name) {
    TDataTable &t = *data_.LocalDecals;
    t.Append();
    const auto set = [&t](const char *f, const QVariant &v) { t.FieldByName(f).SetValue(v); };
    set("PackageName", QString::fromLatin1(name));
    set("MinX", -110);
    set("MaxX", 110);
    set("MinY", -60);
    set("MaxY", 60);
    for (const char *f : {"PinCount", "PinPitch", "Pin1X", "Pin1Y"})
      set(f, 0);
    set("PitchType", QString());
    set("Desc", QString::fromLatin1(name));
    set("TimeStamp", 0.0);
    set("SMTPart", true);
    set("Pins", ChipPins);
    set("Pads", ChipPins);
    set("Outline", ChipOutline);
    set("Bodyline", ChipOutline);
    t.Post();
  }

  void Show() {
    main_->RefreshTree();
    ComputeBoardExtents();
    RefreshBoardView();
  }
  QImage Picture() const { return view_->BoardImage->Picture.copy(); }

  // A page drawn on an image, the view port as the print left it.
  QImage PrintOnImage(bool top, int w = 1100, int h = 850) {
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(Qt::gray);
    QPainter painter(&page);
    DrawAssemblyPrint(&painter, w, h, top);
    painter.end();
    return page;
  }
  // The page pixel of a board point of the side printed last.
  static QPoint PagePixel(int32_t x, int32_t y, bool top) {
    const int64_t drawn = top ? x : int64_t(BoardMaxX) - x + BoardMinX;
    const TID_ViewPort &vp = BoardViewPort;
    return QPoint(int(double(drawn - vp.XMin) / vp.FS_X * vp.XMax),
                  int(vp.YMax - double(int64_t(y) - vp.YMin) / vp.FS_Y * vp.YMax));
  }

  std::unique_ptr<TMainForm> main_;
  std::unique_ptr<TBoardForm> view_;
};

TEST_F(BoardPrintTest, PageShowsBoardLayersAndPartsInPrintColours) {
  Show();
  struct Case {
    const char *Name;
    bool ColorPrinter, Hatch;
    TColor Copper, Paste, Silk;
  };
  const Case cases[] = {
      {"colour printer", true, false, BoardRGB(192, 192, 192), clPaste, BoardRGB(255, 255, 0)},
      {"black and white", false, false, BoardRGB(128, 128, 128), BoardRGB(192, 192, 192),
       clBlack},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    SystemOptions.ColorPrinter = c.ColorPrinter;
    const QImage page = PrintOnImage(true);
    EXPECT_EQ(page.pixel(5, 5), Rgb(clWhite)) << "paper around the board";
    EXPECT_EQ(page.pixel(PagePixel(200, 2800, true)), Rgb(clBoardGreen));
    EXPECT_EQ(page.pixel(PagePixel(1000, 1000, true)), Rgb(c.Copper));
    EXPECT_EQ(page.pixel(PagePixel(3000, 1000, true)), Rgb(c.Paste));
    EXPECT_EQ(page.pixel(PagePixel(2000, 600, true)), Rgb(c.Silk));
    // R1's pads are drawn; R2 lies on the other side.
    EXPECT_NE(page.pixel(PagePixel(2000 - 70, 2000, true)), Rgb(clBoardGreen));
    EXPECT_EQ(page.pixel(PagePixel(3000 - 70, 2000, true)), Rgb(clBoardGreen));
    // The screen's colours come back, whatever was printed.
    EXPECT_EQ(TopCopperLayer.Color, BoardRGB(200, 40, 20));
    EXPECT_EQ(TopSilkLayer.Color, clWhite);
  }
}

TEST_F(BoardPrintTest, BottomPageIsMirroredAndShowsItsOwnParts) {
  Show();
  const QImage page = PrintOnImage(false);
  const QPoint copper = PagePixel(500, 1500, false);
  EXPECT_GT(copper.x(), page.width() / 2) << "the board's left edge at the right";
  EXPECT_EQ(page.pixel(copper), Rgb(BoardRGB(192, 192, 192)));
  EXPECT_NE(page.pixel(PagePixel(3000 - 70, 2000, false)), Rgb(clBoardGreen));
  EXPECT_EQ(page.pixel(PagePixel(2000 - 70, 2000, false)), Rgb(clBoardGreen));
}

TEST_F(BoardPrintTest, PrintOptionsChooseThePartsAndTheViewsSwitchesDoNot) {
  Show();
  AddPart({.Ref = QStringLiteral("R3"), .Package = QStringLiteral("CHIP"), .Stuffed = false,
           .X = 1000, .Y = 2000});
  // "Dim" and a package preview are the view's own; the paper shows the job.
  QTest::mouseClick(view_->DM_Dim, Qt::LeftButton);
  ASSERT_TRUE(view_->DM_Dim->isChecked());
  ASSERT_FALSE(view_->NoStuffBox->isChecked());
  struct Case {
    const char *Name;
    TPrintParts Kinds;
    bool R1, R3;
  };
  const Case cases[] = {
      {"all four", {true, true, true, true}, true, true},
      {"No Stuff Parts alone", {false, false, false, true}, false, true},
      {"none", {false, false, false, false}, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    PrintParts = c.Kinds;
    const QImage page = PrintOnImage(true);
    EXPECT_EQ(page.pixel(PagePixel(2000 - 70, 2000, true)) != Rgb(clBoardGreen), c.R1);
    EXPECT_EQ(page.pixel(PagePixel(1000 - 70, 2000, true)) != Rgb(clBoardGreen), c.R3);
    // Layers, outline and paper are printed whatever parts are chosen.
    EXPECT_EQ(page.pixel(PagePixel(1000, 1000, true)), Rgb(BoardRGB(192, 192, 192)));
  }
}

TEST_F(BoardPrintTest, DesignatorsOnlyWhenAsked) {
  Show();
  // A bare board point where R1's designator goes: above the middle
  // between its pads.
  const auto white = [this](bool refDes) {
    SystemOptions.PrintImageRefDes = refDes;
    const QImage page = PrintOnImage(true, 4400, 3400);
    const QPoint at = PagePixel(2000, 2000, true);
    int count = 0;
    for (int y = at.y() - 45; y < at.y() + 45; ++y) // inside the outline's long sides
      for (int x = at.x() - 50; x < at.x() + 50; ++x)
        count += page.pixel(x, y) == Rgb(clWhite);
    return count;
  };
  EXPECT_EQ(white(false), 0);
  EXPECT_GT(white(true), 0);
}

TEST_F(BoardPrintTest, ViewIsGivenBackAfterThePrint) {
  Show();
  QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
  ASSERT_FALSE(ShowTopSide);
  const QImage before = Picture();
  const double scale = ViewScale, zoom = ViewZoom, ox = ViewOffsetX, oy = ViewOffsetY;
  const int32_t minX = BoardMinX, maxX = BoardMaxX, vminX = ViewMinX, vmaxY = ViewMaxY;

  const QImage page = PrintOnImage(true);
  // The page's mapping stays for the smart PDF's buttons, without a painter.
  EXPECT_EQ(BoardViewPort.XMax, page.width());
  EXPECT_EQ(BoardViewPort.VPCanvas, nullptr);
  EXPECT_FALSE(ShowTopSide);
  EXPECT_TRUE(BoardViewValid);
  EXPECT_FALSE(PrintMode);
  EXPECT_EQ(ViewScale, scale);
  EXPECT_EQ(ViewZoom, zoom);
  EXPECT_EQ(ViewOffsetX, ox);
  EXPECT_EQ(ViewOffsetY, oy);
  EXPECT_EQ(BoardMinX, minX);
  EXPECT_EQ(BoardMaxX, maxX);
  EXPECT_EQ(ViewMinX, vminX);
  EXPECT_EQ(ViewMaxY, vmaxY);
  EXPECT_EQ(Picture(), before) << "the print does not touch the picture";

  // The parts drawn again onto a spoilt picture: the view port is bound to
  // the picture first, with the view's own mapping.
  view_->BoardImage->Picture.fill(Qt::black);
  RedrawBoardParts();
  EXPECT_EQ(Picture(), before);
  PrintOnImage(false);
  RefreshBoardView();
  EXPECT_EQ(Picture(), before);
}

// A page that keeps where its discs go, in the order they come, with their
// colour (filled ellipses in their brush's, points stroked with a round cap
// in their pen's), and counts the engine's drawing calls and the shapes in
// them: a canvas that records drawing commands, as a PDF does.
class TPageRecorder : public QPaintDevice {
public:
  struct TFill {
    QRgb Color;
    QPointF Centre;
  };
  std::vector<TFill> Fills;
  int Ellipses = 0, PointCalls = 0, Points = 0, RectCalls = 0, Rects = 0, Paths = 0;

  QPaintEngine *paintEngine() const override { return &engine_; }

protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
    case PdmWidth:
      return 11000;
    case PdmHeight:
      return 8500;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return 1000;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return int(devicePixelRatioFScale());
    default:
      return QPaintDevice::metric(m);
    }
  }

private:
  class TEngine : public QPaintEngine {
  public:
    explicit TEngine(TPageRecorder &page) : QPaintEngine(AllFeatures), page_(page) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState &state) override {
      if (state.state() & DirtyBrush)
        brush_ = state.brush().color().rgb();
      if (state.state() & DirtyPen)
        pen_ = state.pen().color().rgb();
    }
    void drawEllipse(const QRectF &r) override {
      ++page_.Ellipses;
      page_.Fills.push_back({brush_, r.center()});
    }
    void drawPoints(const QPointF *points, int count) override {
      ++page_.PointCalls;
      page_.Points += count;
      for (int i = 0; i < count; ++i)
        page_.Fills.push_back({pen_, points[i]});
    }
    void drawRects(const QRectF *, int count) override {
      ++page_.RectCalls;
      page_.Rects += count;
    }
    void drawPath(const QPainterPath &) override { ++page_.Paths; }
    void drawLines(const QLineF *, int) override { ++page_.Paths; }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}

  private:
    TPageRecorder &page_;
    QRgb brush_ = 0, pen_ = 0;
  };
  mutable TEngine engine_{*this};
};

TEST_F(BoardPrintTest, ALayersShapesArePrintedNeighbourByNeighbour) {
  // Pads stored far apart in turn, as a layer may hold them: on the page's
  // commands the neighbours follow each other, which keeps a PDF of a large
  // board small and quick to write. The picture is the same in any order,
  // the layer being all of one colour.
  const int pairs = 40;
  for (int i = 0; i < pairs; ++i) {
    AddSolidCircle(TopCopperLayer, 400 + 4 * i, 2600, 20);
    AddSolidCircle(TopCopperLayer, 3600 - 4 * i, 2600, 20);
  }
  BuildClipArray(TopCopperLayer);
  Show();
  TPageRecorder page;
  {
    QPainter painter(&page);
    DrawAssemblyPrint(&painter, 11000, 8500, true);
  }
  const QRgb copper = Rgb(BoardRGB(192, 192, 192));
  std::vector<bool> leftHalf; // of the pads, in the order printed
  for (const TPageRecorder::TFill &f : page.Fills)
    if (f.Color == copper)
      leftHalf.push_back(f.Centre.x() < 11000 / 2);
  ASSERT_EQ(leftHalf.size(), size_t(2 * pairs));
  int turns = 0;
  for (size_t k = 1; k < leftHalf.size(); ++k)
    turns += leftHalf[k] != leftHalf[k - 1];
  EXPECT_EQ(turns, 1) << "every pad of one end, then every pad of the other";
}

TEST_F(BoardPrintTest, ALayerGoesToAPageAPathPerSizeNotAPathPerShape) {
  // Two million shapes made a PDF page of hundreds of megabytes: each pad,
  // rectangle and line came with a path, a pen and a brush of its own.
  for (int i = 0; i < 60; ++i) {
    AddSolidCircle(TopCopperLayer, 300 + 50 * i, 500, 20);
    AddSolidCircle(TopCopperLayer, 300 + 50 * i, 700, 40);
    AddSolidRect(TopCopperLayer, 300 + 50 * i, 1000, -10, -5, 10, 5);
    AddPolyLine(TopCopperLayer, 6, 300 + 50 * i, 1500, {{0, 0}, {0, 40}, {20, 40}});
  }
  BuildClipArray(TopCopperLayer);
  Show();
  TPageRecorder page;
  {
    QPainter painter(&page);
    DrawAssemblyPrint(&painter, 11000, 8500, true);
  }
  EXPECT_EQ(page.Ellipses, 0) << "pads go out as points stroked with a round cap";
  EXPECT_EQ(page.PointCalls, 2) << "one call per pad size";
  EXPECT_EQ(page.Points, 120);
  // The layer's sixty rectangles in one call; the page's background and
  // the board's outline add a few of their own, as do the paths of the
  // marks and the legend besides the traces' one.
  EXPECT_LT(page.RectCalls, 10);
  EXPECT_GE(page.Rects, 60);
  EXPECT_LT(page.Paths, 20);
}

// ---- On paper: a PDF and a printer in PDF mode ----------------------------

// The two pages of the job: through a PDF writer at 1000 units per inch, and
// through a printer writing a PDF file.
class BoardPrintPdfTest : public BoardPrintTest {
protected:
  static QString BuildTreeFile(const char *name) {
    return QStringLiteral(TARNWICK_BUILD_DIR "/") + QString::fromLatin1(name);
  }

  void CheckPdf(const QString &file) {
    QPdfDocument doc;
    ASSERT_EQ(doc.load(file), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 2);
    for (int pageNo = 0; pageNo < 2; ++pageNo) {
      SCOPED_TRACE(pageNo);
      const QString text = doc.getAllText(pageNo).text();
      EXPECT_TRUE(text.contains(QStringLiteral("board.qzv"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("Driver rev B"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("File By:"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("print@tarnwick.example"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("X=no-stuff"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("E=Error"))) << text.toStdString();
    }
  }

  // A board point's place on a rendered page, from the page's own mapping.
  static QPoint Rendered(const QImage &image, QPoint pagePixel, QSize pageSize, QPoint margin = {}) {
    return QPoint(int((pagePixel.x() + margin.x()) * double(image.width()) / pageSize.width()),
                  int((pagePixel.y() + margin.y()) * double(image.height()) / pageSize.height()));
  }
};

TEST_F(BoardPrintPdfTest, TwoPagePdfReadBackHasHeaderLegendAndColours) {
  Show();
  const QString file = BuildTreeFile("assembly_print.pdf");
  QFile::remove(file);
  std::vector<std::pair<QPoint, QPoint>> probes; // copper and board of each page
  {
    QPdfWriter writer(file);
    writer.setResolution(1000);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    DrawAssemblyPrint(&painter, 11000, 8500, true);
    probes.push_back({PagePixel(1000, 1000, true), PagePixel(200, 2800, true)});
    writer.newPage();
    DrawAssemblyPrint(&painter, 11000, 8500, false);
    probes.push_back({PagePixel(500, 1500, false), PagePixel(3800, 200, false)});
    painter.end();
  }
  CheckPdf(file);
  QPdfDocument doc;
  ASSERT_EQ(doc.load(file), QPdfDocument::Error::None);
  for (int pageNo = 0; pageNo < 2; ++pageNo) {
    SCOPED_TRACE(pageNo);
    const QImage image = doc.render(pageNo, QSize(1100, 850)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(Near(image.pixel(5, 845), clWhite)) << "paper";
    EXPECT_TRUE(Near(image.pixel(Rendered(image, probes[size_t(pageNo)].first, {11000, 8500})),
                     BoardRGB(192, 192, 192)))
        << "copper";
    EXPECT_TRUE(Near(image.pixel(Rendered(image, probes[size_t(pageNo)].second, {11000, 8500})),
                     clBoardGreen))
        << "board";
  }
  // The screen is as it was.
  EXPECT_EQ(TopCopperLayer.Color, BoardRGB(200, 40, 20));
}

TEST_F(BoardPrintPdfTest, PrinterInPdfModeGivesTheSamePages) {
  Show();
  const QString file = BuildTreeFile("assembly_print_printer.pdf");
  QFile::remove(file);
  QPoint copper;
  QSize page;
  QPoint margin;
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    const QRect r = printer.pageRect(QPrinter::DevicePixel).toRect();
    margin = r.topLeft();
    page = printer.paperRect(QPrinter::DevicePixel).toRect().size();
    DrawAssemblyPrint(&painter, r.width(), r.height(), true);
    copper = PagePixel(1000, 1000, true);
    printer.newPage();
    DrawAssemblyPrint(&painter, r.width(), r.height(), false);
    painter.end();
  }
  CheckPdf(file);
  QPdfDocument doc;
  ASSERT_EQ(doc.load(file), QPdfDocument::Error::None);
  const QImage image = doc.render(0, QSize(1100, 850)).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(Near(image.pixel(Rendered(image, copper, page, margin)), BoardRGB(192, 192, 192)));
}

} // namespace
