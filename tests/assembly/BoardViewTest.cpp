// The assembly view as a real window: pixel probes on its picture for the
// board, the layers, the parts and the selection, the preview, the carried
// part, and the view's guards against bad input.

#include "../mainwindow/LineItemFixture.h"
#include "../packageeditor/DistributedPadRules.h"

#include "BoardView.h"
#include "Checked.h"
#include "MainScrn.h"
#include "MainScrnTree.h"
#include "PadRules.h"
#include "SamplePackList.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <limits>

namespace {

const QString ChipPins = QStringLiteral("SR -100 -50 -40 50 SR 40 -50 100 50 ");
const QString ChipOutline = QStringLiteral("V 5 -110 -60 110 -60 110 60 -110 60 -110 -60 ");

QRgb Rgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class BoardViewTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    FitToParts = PrintMode = false;
    main_ = std::make_unique<TMainForm>();
    view_ = std::make_unique<TBoardForm>();
    view_->resize(800, 600);
    view_->show();
    QApplication::processEvents();
    SetPreviewRefDes(QString());
    SetPreviewPackage(QString());
    InitLayerFiles();
    SetOutline({{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}});
    AddDecal("CHIP", -110, 110, -60, 60, ChipPins, ChipOutline);
  }
  void TearDown() override {
    view_.reset();
    main_.reset();
    PrintMode = false;
    LineItemJobTest::TearDown();
  }

  static void SetOutline(const std::vector<TPoint> &points) {
    OutlineCount = int32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      OutlineX[int(i) + 1] = points[i].X;
      OutlineY[int(i) + 1] = points[i].Y;
    }
    CalcOutlineExtent();
  }

  void AddDecal(const QString &name, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY,
                const QString &pins, const QString &outline) {
    TDataTable &t = *data_.LocalDecals;
    t.Append();
    const auto set = [&t](const char *f, const QVariant &v) { t.FieldByName(f).SetValue(v); };
    set("PackageName", name);
    set("MinX", minX);
    set("MaxX", maxX);
    set("MinY", minY);
    set("MaxY", maxY);
    for (const char *f : {"PinCount", "PinPitch", "Pin1X", "Pin1Y"})
      set(f, 0);
    set("PitchType", QString());
    set("Desc", name);
    set("TimeStamp", 0.0);
    set("SMTPart", true);
    set("Pins", pins);
    set("Pads", pins);
    set("Outline", outline);
    set("Bodyline", outline);
    t.Post();
  }

  // The tree and the model from the table, then the view at fit.
  void Show() {
    main_->RefreshTree();
    main_->MainTree->expandAll();
    ComputeBoardExtents();
    RefreshBoardView();
  }

  QTreeWidgetItem *NodeOf(const QString &ref) {
    if (!LocateRefStr(ref))
      return nullptr;
    return main_->NodeOfHandle(data_.BOMTable->FieldByName("NodePntr").AsInteger());
  }
  // The line-item node of a designator (the part node's parent when the
  // line item has several parts).
  QTreeWidgetItem *ItemOf(const QString &ref) {
    QTreeWidgetItem *node = NodeOf(ref);
    return node && TMainForm::NodeLevel(node) == 3 ? node->parent() : node;
  }

  // Pixel of a board point of the side shown, as the view port maps it.
  static QPoint PixelOf(int32_t x, int32_t y) {
    const int64_t drawn = ShowTopSide ? x : int64_t(BoardMaxX) - x + BoardMinX;
    const TID_ViewPort &vp = BoardViewPort;
    return QPoint(RoundToInt(double(drawn - vp.XMin) / vp.FS_X * vp.XMax),
                  RoundToInt(vp.YMax - double(int64_t(y) - vp.YMin) / vp.FS_Y * vp.YMax));
  }
  QRgb At(int32_t x, int32_t y) const { return view_->BoardImage->Picture.pixel(PixelOf(x, y)); }
  QRgb AtPixel(int px, int py) const { return view_->BoardImage->Picture.pixel(px, py); }
  QImage Picture() const { return view_->BoardImage->Picture.copy(); }

  std::unique_ptr<TMainForm> main_;
  std::unique_ptr<TBoardForm> view_;
};

// ---- Board and layers -----------------------------------------------------------

TEST_F(BoardViewTest, BackgroundByOutline) {
  struct TCase {
    const char *name;
    std::vector<TPoint> outline;
    bool print;
    TColor inside, outside;
  } cases[] = {
      {"no outline", {}, false, clNoOutline, clNoOutline},
      {"three points are not drawn",
       {{0, 0}, {0, 3000}, {4000, 0}},
       false,
       clNoOutline,
       clNoOutline},
      {"board", {{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}}, false, clBoardGreen, clAroundBoard},
      {"printed board", {{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}}, true, clBoardGreen, clWhite},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    SetOutline(c.outline);
    PrintMode = c.print;
    Show();
    // The middle of the board (of the extents without an outline).
    const QPoint middle = PixelOf((BoardMinX + BoardMaxX) / 2, (BoardMinY + BoardMaxY) / 2);
    EXPECT_EQ(AtPixel(middle.x(), middle.y()), Rgb(c.inside));
    EXPECT_EQ(AtPixel(1, 1), Rgb(c.outside));
    PrintMode = false;
  }
  // A picture whose extents were computed but not painted yet is grey.
  ComputeBoardExtents();
  EXPECT_EQ(AtPixel(1, 1), Rgb(clViewGrey));
}

TEST_F(BoardViewTest, LayersPasteColoursDimAndSmallShapes) {
  TopCopperLayer.Color = BoardRGB(200, 40, 20);
  AddSolidRect(TopCopperLayer, 1000, 1000, -200, -200, 200, 200);
  TopPasteLayer.Color = BoardRGB(10, 10, 10); // whatever Read Gerbers gave it
  AddSolidRect(TopPasteLayer, 3000, 1000, -200, -200, 200, 200);
  TopSilkLayer.Color = clWhite;
  AddSolidRect(TopSilkLayer, 2000, 2500, -3, -3, 3, 3); // a few mils: below a pixel
  for (TID_DrawFileFormat *layer : {&TopCopperLayer, &TopPasteLayer, &TopSilkLayer})
    BuildClipArray(*layer);
  Show();
  EXPECT_EQ(At(1000, 1000), Rgb(BoardRGB(200, 40, 20)));
  EXPECT_EQ(At(3000, 1000), Rgb(clPaste));
  EXPECT_EQ(At(2000, 2500), Rgb(clBoardGreen)) << "too small to draw on screen";
  EXPECT_EQ(TopPasteLayer.Color, clPaste);

  // "Outlines": paste drawn as cyan outlines, light blue again afterwards.
  QTest::mouseClick(view_->OutLineBox, Qt::LeftButton);
  ASSERT_TRUE(view_->OutLineBox->isChecked());
  EXPECT_EQ(At(3000, 1000), Rgb(clBoardGreen));
  EXPECT_EQ(At(3000 - 200, 1000), Rgb(clPasteOutline));
  EXPECT_EQ(TopPasteLayer.Color, clPaste);
  QTest::mouseClick(view_->OutLineBox, Qt::LeftButton);

  // "Dim" halves the layer colours; "Paste" off hides the paste layer.
  QTest::mouseClick(view_->DM_Dim, Qt::LeftButton);
  EXPECT_EQ(At(1000, 1000), Rgb(BoardRGB(100, 20, 10)));
  QTest::mouseClick(view_->DM_Dim, Qt::LeftButton);
  QTest::mouseClick(view_->DM_Paste, Qt::LeftButton);
  EXPECT_EQ(At(3000, 1000), Rgb(clBoardGreen));
  QTest::mouseClick(view_->DM_Paste, Qt::LeftButton);

  // Printing draws every shape, however small.
  PrintMode = true;
  RefreshBoardView();
  EXPECT_EQ(At(2000 - 3, 2500 + 3), Rgb(clWhite));
}

TEST_F(BoardViewTest, BottomSideIsMirroredAndPixelToBoardGivesBoardCoordinates) {
  BotCopperLayer.Color = BoardRGB(250, 0, 250);
  AddSolidRect(BotCopperLayer, 500, 1500, -150, -150, 150, 150);
  BuildClipArray(BotCopperLayer);
  Show();
  QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
  ASSERT_FALSE(ShowTopSide);
  // The board's left edge lies at the right of the picture.
  const QPoint p = PixelOf(500, 1500);
  EXPECT_GT(p.x(), view_->BoardImage->width() / 2);
  EXPECT_EQ(AtPixel(p.x(), p.y()), Rgb(BoardRGB(250, 0, 250)));
  int32_t x = p.x(), y = p.y();
  PixelToBoard(x, y);
  EXPECT_NEAR(x, 500, 1 / ViewScale + 1);
  EXPECT_NEAR(y, 1500, 1 / ViewScale + 1);
  QTest::mouseClick(view_->TopBtn, Qt::LeftButton);
  EXPECT_TRUE(ShowTopSide);
  EXPECT_EQ(At(4000 - 500, 1500), Rgb(clBoardGreen));
}

TEST_F(BoardViewTest, ReferencePointsAndMaskHolesAreDrawn) {
  TopCompRef = {100, 100};
  TopCompRefSet = true;
  TopMaskHoles.push_back(TID_Rect{0, 2000, 1000, 2600, 1600});
  Show();
  // The reference point lies at the view's origin: a magenta plus there.
  EXPECT_EQ(At(0, 0), Rgb(clMagenta));
  EXPECT_EQ(At(2000, 1300), Rgb(clBlack));
  EXPECT_EQ(At(2300, 1300), Rgb(clBoardGreen));
}

// ---- Parts ----------------------------------------------------------------------

TEST_F(BoardViewTest, PartsShowPinsOutlinesAndFlagLetters) {
  AddPart({.Ref = "R1", .PartNum = "PN-1", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R2", .PartNum = "PN-2", .Package = "CHIP", .Side = "B", .X = 3000, .Y = 2000});
  AddPart(
      {.Ref = "R3", .PartNum = "PN-3", .Package = "CHIP", .Stuffed = false, .X = 2000, .Y = 1000});
  AddPart({.Ref = "R4", .PartNum = "PN-4", .Package = "NONE", .X = 3000, .Y = 1000});
  Show();
  const int32_t t = std::max(RoundToInt(10 / ViewScale), 4);
  EXPECT_EQ(At(1000 - 70, 1000), Rgb(clRed)) << "top pins";
  EXPECT_EQ(At(1000, 1000 + 60), Rgb(clWhite)) << "outline";
  EXPECT_EQ(At(1000, 1000), Rgb(clBoardGreen)) << "machine SMT: no letter";
  // Not stuffed: no pins and no outline without "N.S.", an X.
  EXPECT_EQ(At(2000 - 70, 1000 + 30), Rgb(clBoardGreen));
  EXPECT_EQ(At(2000 + t / 2, 1000 + t / 2), Rgb(clMagenta));
  for (size_t i = 0; i < BOMArray.size(); ++i)
    if (BOMArray[i].RefStr == "R3") {
      BoardViewPort.OR_Width = 0;
      DrawPart(int32_t(i));
      EXPECT_EQ(BoardViewPort.OR_Width, 0) << "fixed width back to 0 after the X";
    }
  // SMT without a package: an E.
  EXPECT_EQ(At(3000 - t, 1000 + t / 2), Rgb(clMagenta));
  // "N.S.": the unstuffed part's outline and pins in lime.
  QTest::mouseClick(view_->NoStuffBox, Qt::LeftButton);
  EXPECT_EQ(At(2000 - 70, 1000 + 30), Rgb(clLime));
  EXPECT_EQ(At(2000, 1000 + 60), Rgb(clLime));
  // "Dim" without a shown node: no letters.
  QTest::mouseClick(view_->DM_Dim, Qt::LeftButton);
  EXPECT_EQ(At(3000 - t, 1000 + t / 2), Rgb(clBoardGreen));
  QTest::mouseClick(view_->DM_Dim, Qt::LeftButton);
  // The bottom part in blue on the bottom side.
  EXPECT_EQ(At(3000 - 70, 2000), Rgb(clBoardGreen));
  QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
  EXPECT_EQ(At(3000 - 70, 2000), Rgb(clBlue));
}

// The installation's sample packages carry their bodies: a capacitor whose
// 8 mm body reaches far beyond its narrow pads shows the body's edge, whether
// or not its line item is the one selected.
TEST_F(BoardViewTest, SamplePackagesShowTheirBodiesSelectedOrNot) {
  QTemporaryDir rules;
  ASSERT_TRUE(PackTest::CopyDistributedPadRules(rules.path()));
  const auto sample = [](const char *name) -> const TSamplePack & {
    for (const TSamplePack &s : SamplePackList())
      if (qstrcmp(s.Name, name) == 0)
        return s;
    ADD_FAILURE() << name;
    return SamplePackList().front();
  };
  TPackageRec rec;
  QString error;
  ASSERT_TRUE(MakeSamplePackage(sample("CAE-8X10"), rules.path(), rec, error))
      << error.toStdString();
  AddDecal(rec.Package, rec.MinX, rec.MaxX, rec.MinY, rec.MaxY, rec.Pins, rec.BodyLine);
  AddPart({.Ref = "C1", .PartNum = "PN-C", .Package = rec.Package, .X = 1000, .Y = 1500});
  AddPart({.Ref = "C2", .PartNum = "PN-D", .Package = rec.Package, .X = 3000, .Y = 1500});
  Show();
  // The body's top edge, 4.15 mm (163 mils) above the middle; the pads
  // reach 0.55 mm only.
  const int32_t edge = RoundToInt(sample("CAE-8X10").BodyY / 2 / 25.4);
  ASSERT_GT(edge, 100);
  for (int32_t x : {1000, 3000}) {
    EXPECT_NE(At(x, 1500 + edge), Rgb(clBoardGreen)) << "body of the part at " << x;
    EXPECT_EQ(At(x, 1500 + edge + 25), Rgb(clBoardGreen)) << "nothing beyond the body at " << x;
  }
  ShowTreeNodeInView(ItemOf("C1"));
  for (int32_t x : {1000, 3000})
    EXPECT_NE(At(x, 1500 + edge), Rgb(clBoardGreen)) << "body with C1 selected, part at " << x;
}

TEST_F(BoardViewTest, UpdatePartCacheGivesWhatTheModelBuilt) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 1000, .Y = 1000, .Rot = 90});
  AddPart({.Ref = "R2", .Package = "CHIP", .Side = "B", .X = 3000, .Y = 2000, .Rot = 45});
  AddPart({.Ref = "R3", .Package = "NONE", .X = 10, .Y = 20});
  Show();
  for (size_t i = 0; i < BOMArray.size(); ++i) {
    const TBOM_Rec built = BOMArray[i];
    BOMArray[i].PartRect = TID_Rect();
    BOMArray[i].PinStr.clear();
    UpdatePartCache(int32_t(i));
    EXPECT_EQ(BOMArray[i].PartRect, built.PartRect) << built.RefStr.toStdString();
    EXPECT_EQ(BOMArray[i].PinStr, built.PinStr);
    EXPECT_EQ(BOMArray[i].OutLineStr, built.OutLineStr);
  }
  UpdatePartCache(-1); // outside: nothing
  UpdatePartCache(int32_t(BOMArray.size()));
}

TEST_F(BoardViewTest, PanAndZoomReadNoTable) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R2", .PartNum = "PN-2", .Package = "CHIP", .X = 2000, .Y = 1500, .Rot = 90});
  Show();
  PaintBoardView(300, 200, 2.0);
  const QImage zoomed = Picture();
  PaintBoardView(0, 0, 1.0);
  const QImage fitted = Picture();
  data_.LocalDecals->Close();
  data_.BOMTable->Close();
  PaintBoardView(0, 0, 1.0);
  EXPECT_EQ(Picture(), fitted);
  PaintBoardView(300, 200, 2.0);
  EXPECT_EQ(Picture(), zoomed);
}

// ---- Selection ------------------------------------------------------------------

TEST_F(BoardViewTest, LineItemOnBothSidesCountsSwitchesAndLoadsTheCursorPart) {
  // One line item: 2 bottom and 3 top parts, the first on the bottom.
  AddPart({.Ref = "R1", .Package = "CHIP", .Side = "B", .Desc = "first", .X = 500, .Y = 500});
  AddPart({.Ref = "R2", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R3", .Package = "CHIP", .X = 1500, .Y = 1500});
  AddPart({.Ref = "R4", .Package = "CHIP", .Side = "B", .X = 2000, .Y = 2000});
  AddPart({.Ref = "R5", .Package = "CHIP", .X = 2500, .Y = 2500});
  Show();
  QTreeWidgetItem *item = ItemOf("R1");
  ASSERT_TRUE(item);
  ASSERT_EQ(TMainForm::NodeLevel(item), 2);
  ShowTreeNodeInView(item);
  EXPECT_EQ(view_->TopCount->text(), "3");
  EXPECT_EQ(view_->BotCount->text(), "2");
  EXPECT_EQ(view_->TopMarker->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(view_->BottomMarker->palette().color(QPalette::Base), QColor(0, 0, 255));
  EXPECT_FALSE(ShowTopSide);
  EXPECT_TRUE(view_->BotBtn->isChecked());
  EXPECT_EQ(CurRefStr, "R1");
  // The labels name the whole line item, whose parts F4 to F8 act on.
  EXPECT_EQ(view_->CursorRefDes->text(), "R1 R2 R3 R4 R5");
  EXPECT_TRUE(view_->CursorXLocation->isHidden());
  EXPECT_EQ(view_->CursorPartNum->text(), "first"); // "Show Description" is on
  EXPECT_TRUE(BothSidesNode);
  EXPECT_TRUE(IsPartInSelectedNode("R4"));
  // At fit, the magenta box round the bottom parts, 50 mils out.
  EXPECT_EQ(ViewZoom, 1.0);
  EXPECT_EQ(At(500 - 110 - 50, 1000), Rgb(clMagenta));
  // The cross-hair through the first part of the side shown.
  EXPECT_EQ(AtPixel(2, PixelOf(500, 500).y()), Rgb(clBlack));
  // The highlighted part has its pins; the other side's parts are not drawn.
  EXPECT_EQ(At(2000 - 70, 2000), Rgb(clBlue));

  // To the top: the first top part becomes the cursor part.
  QTest::mouseClick(view_->TopBtn, Qt::LeftButton);
  EXPECT_TRUE(ShowTopSide);
  EXPECT_EQ(CurRefStr, "R2");
  EXPECT_EQ(view_->CursorRefDes->text(), "R1 R2 R3 R4 R5");
  EXPECT_EQ(At(1500 - 70, 1500), Rgb(clRed));

  // A part node: its side, one count, only its marker.
  ShowTreeNodeInView(NodeOf("R4"));
  EXPECT_FALSE(ShowTopSide);
  EXPECT_EQ(view_->BotCount->text(), "1");
  EXPECT_EQ(view_->TopCount->text(), "");
  EXPECT_EQ(view_->TopMarker->palette().color(QPalette::Base),
            view_->palette().color(QPalette::Window));
  EXPECT_TRUE(IsPartInSelectedNode("R4"));
  EXPECT_FALSE(IsPartInSelectedNode("R1"));

  // A type node clears the shown node and puts back the last picture.
  const QImage before = Picture();
  ShowTreeNodeInView(item->parent());
  EXPECT_EQ(ShownNode, nullptr);
  EXPECT_FALSE(IsPartInSelectedNode("R4"));
  EXPECT_EQ(Picture(), ViewBitmap.copy(0, 0, before.width(), before.height()));
}

// A selection that turns the view over at the fit takes the side's board
// from the picture kept when that side was last drawn; whatever changed in
// between must show as a full repaint shows it.
// A top part selected, then the bottom shown with the side button: the part
// is not drawn there, and neither the cross-hair nor the magenta box marks
// its mirrored place; back on top both show again.
TEST_F(BoardViewTest, TheOtherSidesPartIsNotMarked) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R2", .Package = "CHIP", .Side = "B", .X = 3000, .Y = 2000});
  Show();
  ShowTreeNodeInView(NodeOf("R1"));
  ASSERT_TRUE(ShowTopSide);
  const auto marked = [this] {
    const QImage &picture = view_->BoardImage->Picture;
    int magenta = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        magenta += picture.pixel(x, y) == Rgb(clMagenta);
    const QPoint at = PixelOf(1000, 1000);
    const bool crossHair = AtPixel(2, at.y()) == Rgb(clBlack);
    return std::pair{magenta > 0, crossHair};
  };
  EXPECT_EQ(marked(), std::pair(true, true));
  QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
  ASSERT_FALSE(ShowTopSide);
  EXPECT_EQ(marked(), std::pair(false, false));
  QTest::mouseClick(view_->TopBtn, Qt::LeftButton);
  ASSERT_TRUE(ShowTopSide);
  EXPECT_EQ(marked(), std::pair(true, true));
}

TEST_F(BoardViewTest, TurningOverBySelectionDrawsWhatAFullRepaintDraws) {
  AddPart({.Ref = "R1", .PartNum = "PN-T", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R2", .PartNum = "PN-B", .Package = "CHIP", .Side = "B", .X = 3000, .Y = 2000});
  AddPart({.Ref = "R3", .PartNum = "PN-B", .Package = "CHIP", .Side = "B", .X = 1200, .Y = 900});
  for (TID_DrawFileFormat *layer : {&TopCopperLayer, &BotCopperLayer}) {
    layer->Color = BoardRGB(140, 140, 140);
    AddSolidRect(*layer, 2000, 1500, -150, -100, 150, 100);
    AddSolidCircle(*layer, 600, 2400, 120);
    AddArc(*layer, 20, 2600, 600, 100, 0, 0, 100);
    AddPolyLine(*layer, 30, 0, 0, {{200, 200}, {1800, 400}, {1800, 2800}});
  }
  AddSolidRect(TopPasteLayer, 1000, 2500, -80, -80, 80, 80);
  AddSolidRect(BotSilkLayer, 3500, 500, -40, -40, 40, 40);
  for (TID_DrawFileFormat *layer : {&TopCopperLayer, &TopPasteLayer, &TopSilkLayer, &BotCopperLayer,
                                    &BotPasteLayer, &BotSilkLayer})
    BuildClipArray(*layer);
  BotCompRef = {50, 50};
  BotCompRefSet = true;
  Show();
  QTreeWidgetItem *top = ItemOf("R1"), *bottom = ItemOf("R2");
  ASSERT_TRUE(top && bottom);

  struct TCase {
    const char *name;
    std::function<void()> change;
  } cases[] = {
      {"nothing", [] {}},
      {"a bottom part moved",
       [] {
         for (size_t i = 0; i < BOMArray.size(); ++i)
           if (BOMArray[i].RefStr == "R2") {
             BOMArray[i].XLocation = 2500;
             UpdatePartCache(int32_t(i));
           }
       }},
      {"a shape added to the bottom copper",
       [] {
         AddSolidRect(BotCopperLayer, 3200, 2600, -100, -100, 100, 100);
         BuildClipArray(BotCopperLayer);
       }},
      {"the bottom copper's colour", [] { BotCopperLayer.Color = BoardRGB(200, 40, 20); }},
      {"a bottom mask hole",
       [] {
         BotMaskHoles.push_back(TID_Rect{0, 300, 300, 900, 700});
       }},
      {"a bottom fiducial",
       [] {
         BotFid1 = {3000, 300};
         BotFid1Set = true;
       }},
      {"the bottom reference point moved",
       [] {
         BotCompRef = {-50, 80};
       }},
      {"the board outline", [] { OutlineX[2] = 400; }},
      {"outlines", [this] { view_->OutLineBox->setChecked(true); }},
      {"dimmed", [this] { view_->DM_Dim->setChecked(true); }},
      {"silk hidden", [this] { view_->DM_Silk->setChecked(false); }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides drawn by selections, then the change, then the bottom again.
    ShowTreeNodeInView(top);
    ASSERT_TRUE(ShowTopSide);
    ShowTreeNodeInView(bottom);
    ASSERT_FALSE(ShowTopSide);
    ShowTreeNodeInView(top);
    c.change();
    ShowTreeNodeInView(bottom);
    ASSERT_FALSE(ShowTopSide);
    const QImage turned = Picture();
    const QImage back = BackBitmap.copy();
    PaintBoardView(0, 0, 1.0);
    EXPECT_EQ(turned, Picture());
    EXPECT_EQ(back, BackBitmap);
  }

  BotMaskHoles.clear();
  for (auto [point, set] : {std::pair{&BotCompRef, &BotCompRefSet}, {&BotFid1, &BotFid1Set}}) {
    *point = TPoint();
    *set = false;
  }
}

TEST_F(BoardViewTest, AutoZoomCentresThePartAndAZeroSizePartKeepsTheZoom) {
  AddDecal("FLAT", -100, 100, 0, 0, QStringLiteral("V 5 -100 0 100 0 "), QString());
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R2", .PartNum = "PN-2", .Package = "FLAT", .X = 3000, .Y = 2000});
  Show();
  AutoZoom = true;
  AutoZoomToggled = true;
  ShowTreeNodeInView(NodeOf("R1"));
  const double w = view_->BoardImage->width(), h = view_->BoardImage->height();
  // The part (220 x 120 mils) spans half the picture.
  EXPECT_NEAR(ViewScale, std::min(w / 220, h / 120) / 2, 1e-9);
  EXPECT_EQ(At(1000 - 70, 1000 + 30), Rgb(clRed));
  const QPoint centre = PixelOf(1000, 1000);
  EXPECT_NEAR(centre.x(), w / 2, 2);
  EXPECT_NEAR(centre.y(), h / 2, 2);
  const double scale = ViewScale, zoom = ViewZoom;
  ShowTreeNodeInView(NodeOf("R2"));
  EXPECT_EQ(ViewScale, scale);
  EXPECT_EQ(ViewZoom, zoom);
  EXPECT_TRUE(std::isfinite(ViewOffsetX));
  AutoZoom = false;
}

// ---- Preview --------------------------------------------------------------------

TEST_F(BoardViewTest, PreviewStateMachine) {
  OpenPackLibrary({});
  TPackageRec big;
  big.Package = QStringLiteral("BIG");
  big.MinX = big.MinY = -300;
  big.MaxX = big.MaxY = 300;
  big.Pins = QStringLiteral("SR -300 -300 -200 300 ");
  big.BodyLine = QStringLiteral("V 5 -300 -300 300 -300 ");
  ASSERT_TRUE(PackRecWrite(*pv_, big));
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R2", .Package = "CHIP", .X = 3000, .Y = 1000});
  AddPart({.Ref = "C1", .PartNum = "PN-2", .Package = "CHIP", .X = 2000, .Y = 2000});
  Show();
  ShowTreeNodeInView(ItemOf("R1"));

  // As the main window and the picker call it.
  ClearPreviewPackage();
  SetPreviewRefDes(QStringLiteral("R1 R2"));
  EXPECT_TRUE(IsPreviewRefDes("R1"));
  EXPECT_TRUE(IsPreviewRefDes("R2"));
  EXPECT_FALSE(IsPreviewRefDes("C1"));
  EXPECT_EQ(At(1000 - 250, 1000 + 30), Rgb(clBoardGreen));
  SetPreviewPackage(QStringLiteral("BIG"));
  EXPECT_EQ(At(1000 - 250, 1000 + 30), Rgb(clLime)) << "the preview's pins in lime";
  EXPECT_EQ(At(3000 - 250, 1000 + 30), Rgb(clLime));
  EXPECT_EQ(At(2000 - 70, 2000), Rgb(clBoardGreen)) << "other parts: outline only";

  NudgePreviewPackage(500, 0, 0);
  EXPECT_EQ(At(1500 - 250, 1000 + 30), Rgb(clLime));
  EXPECT_EQ(PreviewDecal.X, 500);
  for (int i = 0; i < 4; ++i)
    NudgePreviewPackage(0, 0, 90);
  EXPECT_EQ(PreviewDecal.Rot, 360);
  EXPECT_EQ(At(1500 - 250, 1000 + 30), Rgb(clLime));

  // An empty name turns the preview off and keeps the designators.
  SetPreviewPackage(QString());
  EXPECT_EQ(PreviewDecal.X, 0);
  EXPECT_EQ(PreviewDecal.RefDes, "R1 R2");
  EXPECT_NE(At(1000 - 250, 1000 + 30), Rgb(clLime));
  SetPreviewPackage(QStringLiteral("BIG"));
  EXPECT_EQ(At(1000 - 250, 1000 + 30), Rgb(clLime)) << "shows at once";

  // A name the library lacks: the parts keep their own packages.
  SetPreviewPackage(QStringLiteral("NOT THERE"));
  EXPECT_EQ(At(1000 - 70, 1000 + 30), Rgb(clRed));

  SetPreviewPackage(QStringLiteral("BIG"));
  NudgePreviewPackage(7, 8, 9);
  ClearPreviewPackage();
  EXPECT_TRUE(PreviewDecal.Name.isEmpty());
  EXPECT_EQ(PreviewDecal.X, 0);
  EXPECT_EQ(PreviewDecal.Y, 0);
  EXPECT_EQ(PreviewDecal.Rot, 0);
  EXPECT_EQ(PreviewDecal.RefDes, "R1 R2");
  EXPECT_EQ(At(1000 - 70, 1000 + 30), Rgb(clRed));
}

// ---- Carried part ---------------------------------------------------------------

TEST_F(BoardViewTest, SpriteIsDrawnWithExclusiveOrAndNeverExceedsThePicture) {
  AddDecal("HUGE", -20000, 20000, -20000, 20000, ChipPins, ChipOutline);
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R2", .PartNum = "PN-2", .Package = "HUGE", .X = 2000, .Y = 1000});
  AddPart(
      {.Ref = "R3", .PartNum = "PN-3", .Package = "NONE", .Stuffed = false, .X = 3000, .Y = 1000});
  Show();
  LoadCursorPart("R1");
  ASSERT_EQ(CurRefStr, "R1");
  MakePartSprite();
  EXPECT_TRUE(PartCarried);
  EXPECT_EQ(SpriteBitmap.width() % 2, 0);
  const QImage before = Picture();
  SpriteX = 200;
  SpriteY = 150;
  DrawPartSprite();
  EXPECT_NE(Picture(), before);
  DrawPartSprite();
  EXPECT_EQ(Picture(), before) << "twice at one place erases it";

  // A package far larger than the picture at this zoom.
  PaintBoardView(100, 100, 64.0);
  LoadCursorPart("R2");
  MakePartSprite();
  EXPECT_LE(SpriteBitmap.width(), view_->BoardImage->width());
  EXPECT_LE(SpriteBitmap.height(), view_->BoardImage->height());

  // No package, not stuffed: the letter sprite, 26 x 26 pixels.
  LoadCursorPart("R3");
  MakePartSprite();
  EXPECT_EQ(SpriteBitmap.size(), QSize(26, 26));
  HideCursorPartLabels();
  EXPECT_FALSE(PartCarried);
  EXPECT_FALSE(view_->CursorRefDes->isVisible());
}

// ---- Guards ---------------------------------------------------------------------

TEST_F(BoardViewTest, NothingPaintsSelectsOrConvertsBeforeTheExtents) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 1000, .Y = 1000});
  main_->RefreshTree();
  ComputeBoardExtents();
  view_.reset();
  view_ = std::make_unique<TBoardForm>(); // not valid until it computes
  view_->resize(800, 600);
  QApplication::processEvents();
  ASSERT_FALSE(BoardViewValid);
  const QImage before = Picture();
  RefreshBoardView();
  PaintBoardView(10, 10, 2.0);
  RedrawBoardParts();
  DrawPart(0);
  ShowTreeNodeInView(NodeOf("R1"));
  EXPECT_EQ(Picture(), before);
  EXPECT_EQ(ShownNode, nullptr);
  int32_t x = 12, y = 34;
  PixelToBoard(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
  // The first zoom step after the extents fits instead of dividing by zero.
  ComputeBoardExtents();
  PaintBoardView(100, 100, 2.0);
  EXPECT_EQ(ViewZoom, 1.0);
  EXPECT_TRUE(std::isfinite(ViewOffsetX) && std::isfinite(ViewOffsetY));
}

TEST_F(BoardViewTest, DrawingALayerLeavesItsShapeCount) {
  AddSolidCircle(TopCopperLayer, 1000, 1000, 100);
  BuildClipArray(TopCopperLayer);
  TopCopperLayer.ShapeCount = TopCopperLayer.AllocatedCount; // as a damaged job may hold it
  const int32_t count = TopCopperLayer.ShapeCount;
  Show();
  EXPECT_EQ(TopCopperLayer.ShapeCount, count);
  EXPECT_EQ(At(1000, 1000), Rgb(TopCopperLayer.Color));
}

TEST_F(BoardViewTest, OutsideJobsDrawWhatTheyCan) {
  const int32_t big = std::numeric_limits<int32_t>::max() - 5;
  AddDecal("GARBAGE", -50, 50, -50, 50,
           QStringLiteral("SR 99999999999 -- 1.2.3 PG 1 2 3 V 2147483647 -2147483648 0 0 xyz SC"),
           QStringLiteral("AP 1 2 3 4 5 6 7 A 0 0 0 0 2147483647 0 360 C -1 -1 -1"));
  AddDecal("EMPTY", 0, 0, 0, 0, QString(), QString());
  AddDecal("VAST", -big, big, -big, big, ChipPins, ChipOutline);
  AddPart({.Ref = "R1", .Package = "GARBAGE", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R2", .Package = "EMPTY", .X = 1500, .Y = 1000, .Rot = -2147483647});
  AddPart({.Ref = "R3", .Package = "VAST", .X = big, .Y = -big, .Rot = 45});
  AddPart({.Ref = "R4", .Package = "CHIP", .Side = "B", .X = -big, .Y = big});
  AddPart({.Ref = "R5", .Package = "CHIP", .X = 2000, .Y = 1000});
  AddSolidCircle(TopCopperLayer, big - 100, big - 100, 40);
  AddPolyLine(TopSilkLayer, 50, 0, 0, {{-big / 2, 0}, {big / 2, 10}});
  BuildClipArray(TopCopperLayer);
  BuildClipArray(TopSilkLayer);
  TopCompRef = {big, -big};
  TopCompRefSet = true;
  OriMarks.push_back({big, big, true});
  TopMaskHoles.push_back(TID_Rect{0, -big, -big, big, big});
  ASSERT_NO_THROW(Show());
  for (const char *ref : {"R1", "R2", "R3", "R4", "R5"}) {
    SCOPED_TRACE(ref);
    ASSERT_NO_THROW(ShowTreeNodeInView(NodeOf(ref)));
    ASSERT_NO_THROW(PaintBoardView(50, 50, 64.0));
    ASSERT_NO_THROW(MakePartSprite());
  }
  AutoZoom = true;
  AutoZoomToggled = true;
  for (const char *ref : {"R1", "R2", "R3"})
    ASSERT_NO_THROW(ShowTreeNodeInView(NodeOf(ref)));
  AutoZoom = false;
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("; ").toStdString();
}

} // namespace
