// The board image and the smart PDF without their windows: page set-up,
// sides, button boxes and tool tips, the PDF as qpdf reads it, the view
// restored on every way out.

#include "SmartPdf.h"

#include "LineItemFixture.h"
#include "PdfJson.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace {

// Each case gives a board's width and height in mils and the page SmartPdfPageSetup must choose,
// in thousandths of an inch: Letter is 8500 x 11000 and Tabloid 11000 x 17000, swapped when
// landscape. BoardOrientation must agree with the page's orientation in every case.
TEST(SmartPdfPageSetupTest, PaperAndOrientationFollowTheBoard) {
  struct Case {
    double W, H;
    QPageSize::PageSizeId Paper;
    QPageLayout::Orientation Orientation;
    int32_t Width, Height;
  };
  // A square board stays portrait. A board 11000 high still fits Letter, but 11001 moves it to
  // Tabloid. 12000 x 8000 needs landscape Tabloid, and a 0 x 0 board falls to portrait Letter.
  const Case cases[] = {
      {12000, 8000, QPageSize::Tabloid, QPageLayout::Landscape, 17000, 11000},
      {8000, 11000, QPageSize::Letter, QPageLayout::Portrait, 8500, 11000},
      {11000, 11000, QPageSize::Letter, QPageLayout::Portrait, 8500, 11000},
      {11000, 4000, QPageSize::Letter, QPageLayout::Landscape, 11000, 8500},
      {5000, 11001, QPageSize::Tabloid, QPageLayout::Portrait, 11000, 17000},
      {0, 0, QPageSize::Letter, QPageLayout::Portrait, 8500, 11000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.W << " x " << c.H);
    const TSmartPdfPage p = SmartPdfPageSetup(c.W, c.H);
    EXPECT_EQ(p.PaperSize, c.Paper);
    EXPECT_EQ(p.Orientation, c.Orientation);
    EXPECT_EQ(p.Width, c.Width);
    EXPECT_EQ(p.Height, c.Height);
    EXPECT_EQ(BoardOrientation(c.W, c.H), c.Orientation);
  }
}

// Evidence reads as top parts, bottom parts, then the three top and three bottom layer values.
// Once either side has parts, the layer values are ignored, and PrintEmpty turns both sides on
// whatever the evidence says.
TEST(SmartPdfSidesTest, PartsDecideAndLayersStandInOnlyWithoutParts) {
  struct Case {
    const char *Name;
    TSideEvidence Evidence;
    bool PrintEmpty;
    bool Top, Bottom;
  };
  // In these cases a value of 1 in every layer of a side marks nothing, while a 2 or 9 in any
  // layer of a side without parts marks that side.
  const Case cases[] = {
      {"top parts", {true, false, {}, {}}, false, true, false},
      {"bottom parts", {false, true, {}, {}}, false, false, true},
      {"both", {true, true, {}, {}}, false, true, true},
      {"top parts, full bottom layers", {true, false, {}, {9, 9, 9}}, false, true, false},
      {"no parts, top copper 1 and paste 2", {false, false, {1, 2, 0}, {1, 1, 1}}, false, true,
       false},
      {"no parts, bottom silk 2", {false, false, {0, 0, 0}, {0, 0, 2}}, false, false, true},
      {"nothing", {false, false, {1, 1, 1}, {1, 1, 1}}, false, false, false},
      {"nothing, print empty pages", {false, false, {}, {}}, true, true, true},
      {"top parts, print empty pages", {true, false, {}, {}}, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const TPrintSides s = ChoosePrintSides(c.Evidence, c.PrintEmpty);
    EXPECT_EQ(s.Top, c.Top);
    EXPECT_EQ(s.Bottom, c.Bottom);
  }
}

// The tip is the reference, two blanks, the part number, CRLF, then the description. The value
// replaces an empty or exactly "UNASSIGNED" part number, and a description that upper-cases to
// "DESC", so lower-case "unassigned" and "descr" stay as given.
TEST(SmartPdfToolTipTest, PartNumberAndDescriptionFallBackToTheValue) {
  struct Case {
    const char *PartNum, *Value, *Desc, *Expected;
  };
  const Case cases[] = {
      {"PN-7", "10K", "RES 10K 0603", "R5  PN-7\r\nRES 10K 0603"},
      {"UNASSIGNED", "10K", "desc", "R5  10K\r\n10K"},
      {"", "4u7", "DeSc", "R5  4u7\r\n4u7"},
      {"unassigned", "10K", "descr", "R5  unassigned\r\ndescr"},
      {"PN-Ω", "µF", "Kondensator Überlast 中文", "R5  PN-Ω\r\nKondensator Überlast 中文"},
      // Only a to z are upper-cased: an accented "désc" is a description.
      {"PN-1", "1n", "désc", "R5  PN-1\r\ndésc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Expected);
    // Literals are UTF-8 bytes, so each goes through QString::fromUtf8 to keep the Greek, umlaut
    // and CJK characters intact for the comparison.
    EXPECT_EQ(SmartPdfToolTip(QStringLiteral("R5"), QString::fromUtf8(c.PartNum),
                              QString::fromUtf8(c.Value), QString::fromUtf8(c.Desc)),
              QString::fromUtf8(c.Expected));
  }
}

// The assembly view's view port on a page: 1 mil per canvas unit, drawing
// from x = 1000, 10000 units high.
TID_ViewPort PageViewPort() {
  TID_ViewPort vp;
  InitViewPort(vp, nullptr, 10000, 10000, 10000, 10000, 1000, 0);
  return vp;
}

// Traced for 0 degrees: part x 1200 gives column 200, and the box -20..20 makes left 180 and right
// 220. Row is 10000 - 2000 = 8000, and Y -10..10 makes top 7990 and bottom 8010.
TEST(SmartPdfButtonBoxTest, BoxesAreTheTurnedPackageThroughThePageViewPort) {
  // The board spans x from 1000 to 5000, so the mirror sum is 6000.
  const TBoardExtents board{4000, 3000, 1000, 5000};
  // Box fields are MinX, MaxX, MinY, MaxY, as the zero-width case with MinX = MaxX = 5 shows.
  const TPackageBox box{-20, 20, -10, 10};
  struct Case {
    const char *Name;
    bool Top;
    int32_t Rotation;
    std::optional<TPackageBox> Box; // none: no LocalDecals row
    std::optional<TPdfFormButton> Expected;
  };
  // Part at (1200, 2000): top column x - 1000, row 10000 - y; bottom column
  // (BoardMinX + BoardMaxX - 1000) - x = 5000 - x.
  const Case cases[] = {
      {"0 degrees", true, 0, box, TPdfFormButton{180, 7990, 220, 8010, {}}},
      {"90 degrees: X+-20/Y+-10 becomes X+-10/Y+-20", true, 90, box,
       TPdfFormButton{190, 7980, 210, 8020, {}}},
      {"450 degrees as 90", true, 450, box, TPdfFormButton{190, 7980, 210, 8020, {}}},
      {"45 degrees covers all four corners", true, 45, box,
       TPdfFormButton{179, 7979, 221, 8021, {}}},
      {"no package row: 100-mil square", true, 0, std::nullopt,
       TPdfFormButton{150, 7950, 250, 8050, {}}},
      {"zero width: no button", true, 0, TPackageBox{5, 5, -10, 10}, std::nullopt},
      {"zero height: no button", true, 0, TPackageBox{-5, 5, 3, 3}, std::nullopt},
      {"bottom page mirrored", false, 0, box, TPdfFormButton{3780, 7990, 3820, 8010, {}}},
      {"bottom page, lopsided box", false, 0, TPackageBox{-30, 40, -10, 10},
       TPdfFormButton{3760, 7990, 3830, 8010, {}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TSmartPdfPart part;
    part.RefStr = QStringLiteral("U1");
    part.Package = QStringLiteral("PKG");
    part.Side = c.Top ? QStringLiteral("T") : QStringLiteral("B");
    part.InPCB = part.InBOM = true;
    part.XLocation = 1200;
    part.YLocation = 2000;
    part.Rotation = c.Rotation;
    // Leaving the hash empty means the package has no row, which gives the 100-mil square, plus or
    // minus 50 around the centre.
    QHash<QString, TPackageBox> boxes;
    if (c.Box)
      boxes.insert(QStringLiteral("PKG"), *c.Box);
    // SmartPdfButtons is a shared list that AddSmartPdfPartButtons appends to. It is cleared
    // before each case so the single-button checks see only this part, and after the loop so later
    // tests start empty.
    SmartPdfButtons.clear();
    // The third argument is the page index the buttons are filed under, 0 here for the only page.
    AddSmartPdfPartButtons(PageViewPort(), c.Top, 0, board, {part}, boxes);
    if (!c.Expected) {
      EXPECT_TRUE(SmartPdfButtons.empty());
      continue;
    }
    ASSERT_EQ(SmartPdfButtons.size(), 1u);
    const TPdfFormButton &b = SmartPdfButtons[0].Button;
    EXPECT_EQ(b.Left, c.Expected->Left);
    EXPECT_EQ(b.Top, c.Expected->Top);
    EXPECT_EQ(b.Right, c.Expected->Right);
    EXPECT_EQ(b.Bottom, c.Expected->Bottom);
  }
  SmartPdfButtons.clear();
}

// All seven parts sit at one spot and differ only in side and in the PCB and bill flags. Only R1
// on the top page, and R2 and R7 ("Bottom") on the bottom page, pass. "X" and an empty side match
// neither page.
TEST(SmartPdfButtonBoxTest, OnlyPartsOfThePageSideInPcbAndBillGetButtons) {
  const TBoardExtents board{4000, 3000, 1000, 5000};
  std::vector<TSmartPdfPart> parts;
  const auto add = [&](const char *ref, const char *side, bool inPcb, bool inBom) {
    TSmartPdfPart p;
    p.RefStr = QString::fromLatin1(ref);
    p.Side = QString::fromLatin1(side);
    p.InPCB = inPcb;
    p.InBOM = inBom;
    p.XLocation = 2000;
    p.YLocation = 2000;
    parts.push_back(p);
  };
  add("R1", "T", true, true);
  add("R2", "B", true, true);
  add("R3", "T", false, true);
  add("R4", "T", true, false);
  add("R5", "X", true, true);
  add("R6", "", true, true);
  add("R7", "Bottom", true, true);
  SmartPdfButtons.clear();
  AddSmartPdfPartButtons(PageViewPort(), true, 0, board, parts, {});
  // The bottom pass files its buttons under page index 1, after the top page's.
  AddSmartPdfPartButtons(PageViewPort(), false, 1, board, parts, {});
  QStringList seen;
  for (const TSmartPdfButton &b : SmartPdfButtons)
    seen << QString::number(b.Page) + b.Button.ToolTip.left(2);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("0R1"), QStringLiteral("1R2"),
                               QStringLiteral("1R7")}));
  // SmartPdfPageButtons splits the shared list into one list per page index, here one button on
  // page 0 and two on page 1.
  const std::vector<TPdfPageButtons> pages = SmartPdfPageButtons(2);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 1u);
  EXPECT_EQ(pages[1].size(), 2u);
  SmartPdfButtons.clear();
}

// An existing job file gives its own folder and its name less the last suffix plus "_SMT.pdf", so
// "my.board.qzv" becomes "my.board_SMT.pdf". A missing or empty job name gives the default folder
// without its trailing slash, with "*.pdf".
TEST(SmartPdfSaveNameTest, JobFileOrDefaultFolder) {
  QTemporaryDir dir;
  // The job file is created empty because only an existing file leads to the job's folder.
  const QString job = dir.filePath(QStringLiteral("my.board.qzv"));
  QFile f(job);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QString def = QStringLiteral("/jobs/default/");
  TSmartPdfSaveName n = SmartPdfSaveName(job, def);
  EXPECT_EQ(n.Folder, dir.path());
  EXPECT_EQ(n.FileName, QStringLiteral("my.board_SMT.pdf"));
  n = SmartPdfSaveName(dir.filePath(QStringLiteral("gone.qzv")), def);
  EXPECT_EQ(n.Folder, QStringLiteral("/jobs/default"));
  EXPECT_EQ(n.FileName, QStringLiteral("*.pdf"));
  n = SmartPdfSaveName(QString(), def);
  EXPECT_EQ(n.FileName, QStringLiteral("*.pdf"));
}

// ---- The assembly view while output runs ----------------------------------

struct TFakeView {
  QWidget Window;
  QTimer Timer;
  // The six callbacks answer, in order: is the timer running, stop it, start it, is the window
  // visible, hide it, show it. They give the freeze control of this fake view only.
  TAssemblyViewControl Control() {
    return {[this] { return Timer.isActive(); }, [this] { Timer.stop(); },
            [this] { Timer.start(); },           [this] { return Window.isVisible(); },
            [this] { Window.hide(); },           [this] { Window.show(); }};
  }
};

// The freeze must stop the timer as soon as it is built. It hides the window only when HideView is
// called, and on leaving its scope, normally or through an exception, it puts both back as they
// were, not simply on.
TEST(AssemblyViewFreezeTest, ViewIsRestoredOnEveryWayOut) {
  struct Case {
    const char *Name;
    bool Visible, TimerRunning, Hides, Throws;
  };
  const Case cases[] = {
      {"cancelled in the save dialog", true, true, false, false},
      {"written", true, true, true, false},
      {"failed while writing", true, true, true, true},
      {"view was hidden", false, true, true, false},
      {"timer was stopped", true, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeView view;
    view.Timer.setInterval(1000);
    if (c.Visible)
      view.Window.show();
    if (c.TimerRunning)
      view.Timer.start();
    bool frozen = false, hiddenDuring = false;
    try {
      // The freeze is built inside the try, so when "disk full" is thrown its destructor runs
      // during unwinding, before the catch.
      TAssemblyViewFreeze freeze(view.Control());
      // In the "timer was stopped" case the timer is already idle, so this holds without the
      // freeze doing anything.
      frozen = !view.Timer.isActive();
      if (c.Hides) {
        freeze.HideView();
        hiddenDuring = !view.Window.isVisible();
      }
      if (c.Throws)
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(frozen);
    if (c.Hides) {
      EXPECT_TRUE(hiddenDuring);
    }
    EXPECT_EQ(view.Window.isVisible(), c.Visible);
    EXPECT_EQ(view.Timer.isActive(), c.TimerRunning);
  }
}

// ---- Whole outputs on a job ------------------------------------------------

class SmartPdfJobTest : public LineItemJobTest {
protected:
  // Without qpdf the written PDFs cannot be read back, so each job test is skipped instead of
  // failing.
  void SetUp() override {
    LineItemJobTest::SetUp();
    if (!QpdfToolPresent())
      GTEST_SKIP() << "the qpdf tool is not installed (scripts/setup installs it)";
    ASSERT_TRUE(dir_.isValid());
    // The assembly view's part, as it behaves: the board outline drawn at a
    // fixed scale, the view port bound to the page.
    drawing_.ComputeBoardExtents = [this] { return board_; };
    // Each page drawn records its size and side and binds vp_ to the page at one canvas unit per
    // mil, starting at BoardMinX and mirrored for the bottom. BoardViewPort then hands the buttons
    // the same mapping the drawing used.
    drawing_.DrawAssemblyPrint = [this](QPainter &canvas, int32_t w, int32_t h, bool top) {
      InitViewPort(vp_, &canvas, w, h, w, h, board_.BoardMinX, 0);
      SetMirrorX(vp_, !top);
      drawn_.push_back({w, h, top});
      canvas.drawRect(QRect(100, 100, w - 200, h - 200));
    };
    drawing_.BoardViewPort = [this] { return vp_; };
  }

  // Appends one LocalDecals row whose MinX..MaxY become the package box for parts of that package.
  // The other fields are filled with zeros or fixed values, and Post stores the row.
  void AddDecal(const QString &name, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) {
    TDataTable &t = *data_.LocalDecals;
    t.Append();
    const auto set = [&t](const char *field, const QVariant &v) {
      t.FieldByName(QString::fromLatin1(field)).SetValue(v);
    };
    set("PackageName", name);
    set("MinX", minX);
    set("MaxX", maxX);
    set("MinY", minY);
    set("MaxY", maxY);
    for (const char *f : {"PinCount", "PinPitch", "Pin1X", "Pin1Y"})
      set(f, 0);
    set("PitchType", QString());
    set("Desc", name);
    set("TimeStamp", QDateTime::currentDateTime());
    set("SMTPart", true);
    t.Post();
  }

  struct Drawn {
    int32_t W, H;
    bool Top;
  };
  // 4000 by 3000 mils, wider than tall, gives landscape Letter; x runs from 0 to 4000.
  TBoardExtents board_{4000, 3000, 0, 4000};
  TBoardDrawing drawing_;
  TID_ViewPort vp_;
  std::vector<Drawn> drawn_;
  QTemporaryDir dir_;
};

// R4 is left out of the bill, so four of the five parts get a field. C1's package has no decal
// row, so it gets the default square. C1 is on the bottom and appears on the second page, the
// others on the first.
TEST_F(SmartPdfJobTest, SampleJobGivesOneFieldPerEligiblePartOnItsSidesPage) {
  AddDecal(QStringLiteral("R0603"), -30, 30, -15, 15);
  AddPart({.Ref = QStringLiteral("R1"), .PartNum = QStringLiteral("PN-(1)"), .X = 1000, .Y = 1000});
  AddPart({.Ref = QStringLiteral("R2"), .Side = QStringLiteral("T"), .X = 2000, .Y = 1000,
           .Rot = 45});
  AddPart({.Ref = QStringLiteral("R3"), .PartNum = QStringLiteral("UNASSIGNED"),
           .Desc = QStringLiteral("desc"), .X = 3000, .Y = 1000});
  AddPart({.Ref = QStringLiteral("R4"), .X = 3000, .Y = 2000, .InBOM = false});
  AddPart({.Ref = QStringLiteral("C1"), .Value = QStringLiteral("100n"),
           .Package = QStringLiteral("NOROW"), .Side = QStringLiteral("B"),
           .Desc = QStringLiteral("Kondensator µF \"X7R\""), .X = 500, .Y = 2500, .Rot = 90});

  const TPrintSides sides = ChoosePrintSides(JobSideEvidence(), false);
  ASSERT_TRUE(sides.Top && sides.Bottom);
  const QString file = dir_.filePath(QStringLiteral("board_SMT.pdf"));
  ASSERT_TRUE(WriteSmartPdf(file, sides, drawing_));

  ASSERT_EQ(drawn_.size(), 2u);
  EXPECT_TRUE(drawn_[0].Top);
  EXPECT_FALSE(drawn_[1].Top);
  EXPECT_EQ(drawn_[0].W, 11000); // 4000 x 3000 mils: landscape Letter
  EXPECT_EQ(drawn_[0].H, 8500);

  const TPdfJson pdf = ReadPdfJson(file);
  ASSERT_TRUE(pdf.Ok) << pdf.Error.toStdString();
  ASSERT_EQ(pdf.PageSizes.size(), 2u);
  // PDF pages are measured in points, 72 per inch, so landscape Letter is 11 x 8.5 inches, or 792
  // x 612.
  for (const QSizeF &s : pdf.PageSizes) {
    EXPECT_NEAR(s.width(), 792, 0.5);
    EXPECT_NEAR(s.height(), 612, 0.5);
  }
  const std::vector<TExpectedButton> expected = {
      {QStringLiteral("R1  PN-(1)\r\nRES 10K"), 1},
      {QStringLiteral("R2  PN-1\r\nRES 10K"), 1},
      {QStringLiteral("R3  10K\r\n10K"), 1},
      {QStringLiteral("C1  PN-1\r\nKondensator µF \"X7R\""), 2},
  };
  ASSERT_EQ(pdf.Fields.size(), expected.size());
  const QSet<QString> names = ExpectPartButtons(pdf, expected);
  // No field is named by the bare reference; the reference only heads the tool tip, the field's
  // alternative name.
  EXPECT_FALSE(names.contains(QStringLiteral("R1")));

  // At one mil per canvas unit R1 (1000, 1000) with its box X+-30/Y+-15
  // lies 970..1030 mils from the left and 985..1015 from the bottom.
  const auto r1 = std::find_if(pdf.Fields.begin(), pdf.Fields.end(), [](const TPdfJsonField &f) {
    return f.AlternativeName.startsWith(QStringLiteral("R1 "));
  });
  ASSERT_NE(r1, pdf.Fields.end());
  const QJsonArray rect = PdfJsonRect(pdf, r1->Object);
  ASSERT_EQ(rect.size(), 4);
  // One mil is 72 / 1000 = 0.072 points, so 970 mils lies at 69.84 points. The rectangle runs
  // lower-left x and y, then upper-right x and y.
  const double mils[] = {970, 985, 1030, 1015};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(rect.at(i).toDouble(), mils[i] * 0.072, 0.01) << i;
}

// Parts are laid 30 to a row, 120 mils apart across and 180 apart up, from (100, 100) to (3580,
// 2620). All 450 lie inside the 4000 x 3000 board and must give distinct field names on page 1.
TEST_F(SmartPdfJobTest, FourHundredFiftyTopPartsGiveFourHundredFiftyFieldsOnPageOne) {
  for (int i = 0; i < 450; ++i)
    AddPart({.Ref = QStringLiteral("R%1").arg(i + 1), .X = 100 + (i % 30) * 120,
             .Y = 100 + (i / 30) * 180});
  const TPrintSides sides = ChoosePrintSides(JobSideEvidence(), false);
  ASSERT_TRUE(sides.Top);
  ASSERT_FALSE(sides.Bottom);
  const QString file = dir_.filePath(QStringLiteral("top.pdf"));
  ASSERT_TRUE(WriteSmartPdf(file, sides, drawing_));
  const TPdfJson pdf = ReadPdfJson(file);
  ASSERT_TRUE(pdf.Ok) << pdf.Error.toStdString();
  EXPECT_EQ(pdf.PageSizes.size(), 1u);
  ASSERT_EQ(pdf.Fields.size(), 450u);
  QSet<QString> names;
  for (const TPdfJsonField &f : pdf.Fields) {
    EXPECT_EQ(f.Page, 1);
    names.insert(f.FullName);
  }
  EXPECT_EQ(names.size(), 450);
}

TEST_F(SmartPdfJobTest, EmptyPagesOptionGivesTwoPagesTopFirstOnTabloidForALargeBoard) {
  // At 12000 x 8000 mils the board needs landscape Tabloid: 17000 x 11000 thousandths, or 1224 x
  // 792 points.
  board_ = {12000, 8000, 0, 12000};
  AddPart({.Ref = QStringLiteral("R1"), .X = 1000, .Y = 1000});
  // Only the top has parts, but the empty-pages option adds the bottom page, which carries no
  // field.
  const TPrintSides sides = ChoosePrintSides(JobSideEvidence(), true);
  const QString file = dir_.filePath(QStringLiteral("both.pdf"));
  ASSERT_TRUE(WriteSmartPdf(file, sides, drawing_));
  ASSERT_EQ(drawn_.size(), 2u);
  EXPECT_TRUE(drawn_[0].Top);
  EXPECT_EQ(drawn_[0].W, 17000);
  EXPECT_EQ(drawn_[0].H, 11000);
  const TPdfJson pdf = ReadPdfJson(file);
  ASSERT_EQ(pdf.PageSizes.size(), 2u);
  EXPECT_NEAR(pdf.PageSizes[0].width(), 1224, 0.5); // landscape Tabloid
  EXPECT_NEAR(pdf.PageSizes[0].height(), 792, 0.5);
  ASSERT_EQ(pdf.Fields.size(), 1u);
  EXPECT_EQ(pdf.Fields[0].Page, 1);
}

TEST_F(SmartPdfJobTest, NoSideWritesNoFile) {
  // The stale entry must be gone after the write, even though no side is chosen and nothing is
  // drawn or written.
  SmartPdfButtons.push_back({});
  const QString file = dir_.filePath(QStringLiteral("none.pdf"));
  const TPrintSides sides = ChoosePrintSides(JobSideEvidence(), false);
  EXPECT_FALSE(sides.Any());
  EXPECT_FALSE(WriteSmartPdf(file, sides, drawing_));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(drawn_.empty());
  EXPECT_TRUE(SmartPdfButtons.empty()) << "emptied at the run's start";
}

TEST_F(SmartPdfJobTest, SidesFromRowsAndFromLayerDrawingsWithoutParts) {
  // These layer counts are shared, so the test sets them to zero at its end for the tests that
  // follow.
  TopCopperLayer.ShapeCount = 1;
  TopPasteLayer.ShapeCount = 2;
  BotSilkLayer.ShapeCount = 1;
  TPrintSides s = ChoosePrintSides(JobSideEvidence(), false);
  EXPECT_TRUE(s.Top);
  EXPECT_FALSE(s.Bottom);
  AddPart({.Ref = QStringLiteral("R1"), .Side = QStringLiteral("B")});
  s = ChoosePrintSides(JobSideEvidence(), false);
  EXPECT_FALSE(s.Top) << "parts decide once there are any";
  EXPECT_TRUE(s.Bottom);
  TopCopperLayer.ShapeCount = TopPasteLayer.ShapeCount = BotSilkLayer.ShapeCount = 0;
}

// PrintBoardImage gets a printer set for PDF output and draws one page per chosen side. The
// landscape check compares each page's drawn width and height, then each page of the written file.
TEST_F(SmartPdfJobTest, BoardImagePrintsOnePagePerSideTurnedAsTheBoard) {
  struct Case {
    const char *Name;
    TBoardExtents Board;
    TPrintSides Sides;
    size_t Pages;
    bool Landscape;
  };
  const Case cases[] = {
      {"wide board, both sides", {12000, 8000, 0, 12000}, {true, true}, 2, true},
      {"tall board, top only", {8000, 11000, 0, 8000}, {true, false}, 1, false},
      {"bottom only", {4000, 3000, 0, 4000}, {false, true}, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    board_ = c.Board;
    drawn_.clear();
    const QString file = dir_.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".pdf"));
    {
      // The printer lives in its own block, so it is destroyed before qpdf reads the file it
      // wrote.
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(file);
      PrintBoardImage(printer, c.Sides, drawing_);
    }
    ASSERT_EQ(drawn_.size(), c.Pages);
    EXPECT_EQ(drawn_[0].Top, c.Sides.Top);
    EXPECT_EQ(drawn_[0].W > drawn_[0].H, c.Landscape);
    const TPdfJson pdf = ReadPdfJson(file);
    ASSERT_TRUE(pdf.Ok) << pdf.Error.toStdString();
    ASSERT_EQ(pdf.PageSizes.size(), c.Pages);
    for (const QSizeF &s : pdf.PageSizes)
      EXPECT_EQ(s.width() > s.height(), c.Landscape);
  }
}

} // namespace
