// The assembly drawing print: one side of the board on a page canvas.

#include "BoardViewPrint.h"

#include "BoardView.h"
#include "BoardViewInternal.h"
#include "FormPlace.h"
#include "OptionData.h"
#include "SmartPdf.h"
#include "TW_Data.h"
#include "UtilGeometry.h"

#include <QDate>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

// Draws one side of the board onto a page canvas by pointing the assembly view's globals and view
// port at the page, drawing with the view's own routines, and then putting everything back.
// DrawAssemblyPrint gets a page set-up from the board extents through PrintPageSetup and writes it
// into the view globals. It then draws the outline, the side's layers in print colours, the chosen
// parts and optionally their designators, then the marks, header and legend. TViewStateKeeper
// takes a snapshot of the view state first and restores it in its destructor, so a throw still
// leaves the view as it was; TBomWalk does the same for the bill table's cursor. PrintCanvas holds
// the page painter only while a print draws.
QPainter *PrintCanvas = nullptr;

const QString PrintLegendText =
    QStringLiteral("Flags:    X=no-stuff  T=Thru Hole  H=Hand SMT  E=Error");

namespace {

// Print colours for copper, monochrome copper and monochrome paste, and silk; on a colour printer
// paste keeps clPaste.
constexpr TColor clPrintCopper = BoardRGB(192, 192, 192);
constexpr TColor clPrintCopperMono = BoardRGB(128, 128, 128);
constexpr TColor clPrintPasteMono = BoardRGB(192, 192, 192);
constexpr TColor clPrintSilk = BoardRGB(255, 255, 0);

QString S(const char *name) {
  return QString::fromLatin1(name);
}

// The view's state a print changes, put back when it ends (errors too).
class TViewStateKeeper {
public:
  // Must be built before DrawAssemblyPrint writes any of these globals, since it copies their
  // values at construction, the six layer colours included.
  TViewStateKeeper()
      : top_(ShowTopSide), valid_(BoardViewValid), print_(PrintMode), minX_(BoardMinX),
        maxX_(BoardMaxX), minY_(BoardMinY), maxY_(BoardMaxY), width_(BoardWidth),
        height_(BoardHeight), scale_(ViewScale), zoom_(ViewZoom), offsetX_(ViewOffsetX),
        offsetY_(ViewOffsetY), viewMinX_(ViewMinX), viewMinY_(ViewMinY), viewMaxX_(ViewMaxX),
        viewMaxY_(ViewMaxY), minDraw_(MinDrawSize), small_(SmallPackage) {
    for (size_t i = 0; i < Layers().size(); ++i)
      colors_[i] = Layers()[i]->Color;
  }
  // Runs on normal return and during stack unwinding, so the view is restored even when a drawing
  // step throws out of DrawAssemblyPrint.
  ~TViewStateKeeper() {
    PrintCanvas = nullptr;
    // Mapped to the page, holding no painter: the page may be gone.
    BoardViewPort.VPCanvas = nullptr;
    // Cleared together with the canvas, so the next screen drawing binds the view port to its
    // picture again.
    BoardViewPort.ViewPortActive = false;
    ShowTopSide = top_;
    BoardViewValid = valid_;
    PrintMode = print_;
    BoardMinX = minX_;
    BoardMaxX = maxX_;
    BoardMinY = minY_;
    BoardMaxY = maxY_;
    BoardWidth = width_;
    BoardHeight = height_;
    ViewScale = scale_;
    ViewZoom = zoom_;
    ViewOffsetX = offsetX_;
    ViewOffsetY = offsetY_;
    ViewMinX = viewMinX_;
    ViewMinY = viewMinY_;
    ViewMaxX = viewMaxX_;
    ViewMaxY = viewMaxY_;
    MinDrawSize = minDraw_;
    SmallPackage = small_;
    for (size_t i = 0; i < Layers().size(); ++i)
      Layers()[i]->Color = colors_[i];
  }
  // Not copyable: a copy would write the same snapshot back a second time.
  TViewStateKeeper(const TViewStateKeeper &) = delete;
  TViewStateKeeper &operator=(const TViewStateKeeper &) = delete;

private:
  // The six layers whose colours SetPrintLayerColors overrides; colors_ follows this order index
  // by index.
  static const std::array<TID_DrawFileFormat *, 6> &Layers() {
    static const std::array<TID_DrawFileFormat *, 6> layers{
        &TopCopperLayer, &TopPasteLayer, &TopSilkLayer,
        &BotCopperLayer, &BotPasteLayer, &BotSilkLayer};
    return layers;
  }
  bool top_, valid_, print_;
  int32_t minX_, maxX_, minY_, maxY_;
  double width_, height_, scale_, zoom_, offsetX_, offsetY_;
  int32_t viewMinX_, viewMinY_, viewMaxX_, viewMaxY_, minDraw_;
  QString small_;
  std::array<TColor, 6> colors_{};
};

// The bill's cursor is put back after a walk.
class TBomWalk {
public:
  // Records the table position and disables its controls for the walk; the destructor returns to
  // the bookmark and re-enables them, also when drawing throws.
  explicit TBomWalk(TDataTable &bom) : bom_(bom), mark_(bom.Bookmark()) {
    bom_.DisableControls();
  }
  ~TBomWalk() {
    bom_.GotoBookmark(mark_);
    bom_.EnableControls();
  }
  TBomWalk(const TBomWalk &) = delete;
  TBomWalk &operator=(const TBomWalk &) = delete;

private:
  TDataTable &bom_;
  int64_t mark_;
};

// Null when there is no data module, no bill table, or the table is not open; the caller then
// leaves out the parts and designators but draws the rest of the page.
TDataTable *PrintBom() {
  TDataTable *bom = TW_Data ? TW_Data->BOMTable : nullptr;
  return bom && bom->Active() ? bom : nullptr;
}

// Reads the current bill row's four flags and its Placed text and tests them against the print
// options' PrintParts.
bool CurrentRecordChosen(TDataTable &bom) {
  const auto flag = [&bom](const char *name) { return bom.FieldByName(S(name)).AsBoolean(); };
  return PrintPartChosen(PrintParts, flag("InPCB"), flag("InBOM"), flag("SMT_Part"),
                         flag("Stuffed"), bom.FieldByName(S("Placed")).AsString());
}

// Both sides get the same colours because only the drawn side matters; the keeper puts all six
// back afterwards.
void SetPrintLayerColors(const TPrintLayerColors &c) {
  TopCopperLayer.Color = BotCopperLayer.Color = c.Copper;
  TopPasteLayer.Color = BotPasteLayer.Color = c.Paste;
  TopSilkLayer.Color = BotSilkLayer.Color = c.Silk;
}

// Text at a device position given as the text's top.
void DrawTextAt(QPainter &canvas, int32_t x, int32_t top, const QString &text) {
  canvas.drawText(x, top + canvas.fontMetrics().ascent(), text);
}

// The pixel size is at least 1, so a very small point size still gives a usable font; 8 points
// gives qRound(8000 / 72.0) = 111 pixels.
void SetFontPoints(QPainter &canvas, int32_t points) {
  QFont font = canvas.font();
  font.setPixelSize(std::max(PrintFontPixels(points), 1));
  canvas.setFont(font);
}

// The designators of the chosen parts of the side, white over the drawing.
void DrawPrintRefDes(QPainter &canvas, TDataTable &bom, int32_t points) {
  // The caller's font is put back at the end, so the canvas font is the same after the designators
  // as before.
  const QFont kept = canvas.font();
  SetFontPoints(canvas, points);
  const QFontMetrics metrics = canvas.fontMetrics();
  canvas.setPen(Qt::white);
  canvas.setBackgroundMode(Qt::TransparentMode);
  TID_ViewPort &vp = BoardViewPort;
  // Designators are placed in plain board coordinates with no component-reference origin; for the
  // bottom side the mirror uses origin MinX + MaxX, summed in 64 bits.
  SetRotate(vp, 0);
  SetMirrorX(vp, !ShowTopSide);
  SetOrigin(vp, ShowTopSide ? 0 : SaturateInt(int64_t(BoardMinX) + BoardMaxX), 0);
  const QLatin1String side = ShowTopSide ? QLatin1String("T") : QLatin1String("B");
  TBomWalk walk(bom);
  // Every bill row is visited; rows that are not chosen, or whose Side is not exactly "T" or "B"
  // for the printed side, are skipped.
  for (bom.First(); !bom.Eof(); bom.Next()) {
    if (!CurrentRecordChosen(bom) || bom.FieldByName(S("Side")).AsString() != side)
      continue;
    const QString ref = bom.FieldByName(S("RefStr")).AsString();
    const int32_t w = metrics.horizontalAdvance(ref), h = metrics.height();
    // The text is centred on the part's location horizontally, and its top is raised by 7/8 of
    // half the line height; with h = 111 that is 7 * 55 / 8 = 48 device units.
    Safely([&] {
      const int32_t x = ViewPortX(vp, bom.FieldByName(S("XLocation")).AsInteger()) - w / 2;
      const int32_t y = ViewPortY(vp, bom.FieldByName(S("YLocation")).AsInteger()) -
                        (7 * (h / 2)) / 8;
      DrawTextAt(canvas, x, y, ref);
    });
  }
  canvas.setFont(kept);
}

// Each chosen row is drawn through DrawPart(-1). SmallPackage is cleared first, so no package name
// matches it during the print.
void DrawPrintedParts(TDataTable &bom) {
  TBomWalk walk(bom);
  SmallPackage.clear();
  for (bom.First(); !bom.Eof(); bom.Next())
    if (CurrentRecordChosen(bom))
      DrawPart(-1);
}

} // namespace

// A part must be in both the PCB and the bill. Stuffed SMT parts split on whether Placed contains
// 'H' into MachSMT and HandSMT; stuffed non-SMT parts need AllTHT; unstuffed parts need NoStuffs
// whatever their SMT flag. For example, an SMT part that is stuffed with Placed "MH" prints only
// when HandSMT is set.
bool PrintPartChosen(const TPrintParts &kinds, bool inPCB, bool inBOM, bool smt, bool stuffed,
                     const QString &placed) {
  if (!inPCB || !inBOM)
    return false;
  const bool hand = placed.contains(QLatin1Char('H'));
  return (smt && stuffed && !hand && kinds.MachSMT) || (smt && stuffed && hand && kinds.HandSMT) ||
         (!smt && stuffed && kinds.AllTHT) || (!stuffed && kinds.NoStuffs);
}

// Compares the page and board aspect ratios to find the limiting side. For a page of 8000 × 10000
// units and a board of 4000 × 2000 mils, 0.8 < 2.0, so Scale = 0.9 * 8000 / 4000 = 1.8 units per
// mil.
TPrintPageSetup PrintPageSetup(int32_t width, int32_t height, const TBoardBounds &board) {
  TPrintPageSetup p;
  // Page sizes of zero or less count as 1, so the divisions stay finite.
  const double W = std::max(width, 1), H = std::max(height, 1);
  // A board without width or height is taken as one mil across.
  const double bw = std::max(double(board.MaxX) - board.MinX, 1.0);
  const double bh = std::max(double(board.MaxY) - board.MinY, 1.0);
  p.Scale = W / H >= bw / bh ? 0.9 * H / bh : 0.9 * W / bw;
  // The offsets in mils move the board's centre to the page's centre. In the example, with the
  // board at 0..4000, OffsetX = 4444.4 / 2 - 2000 = 222.2.
  p.OffsetX = W / p.Scale / 2 - (double(board.MaxX) + board.MinX) / 2;
  p.OffsetY = H / p.Scale / 2 - (double(board.MaxY) + board.MinY) / 2 - 30;
  p.SpanX = std::max(TruncToInt(W / p.Scale), 1);
  p.SpanY = std::max(TruncToInt(H / p.Scale), 1);
  // The view window starts at minus the offset and spans the page, with the ends summed in 64
  // bits. In the example, ViewMinX = -222 and ViewMaxX = 4444 - 222 = 4222.
  p.ViewMinX = -TruncToInt(p.OffsetX);
  p.ViewMinY = -TruncToInt(p.OffsetY);
  p.ViewMaxX = SaturateInt(int64_t(p.SpanX) + p.ViewMinX);
  p.ViewMaxY = SaturateInt(int64_t(p.SpanY) + p.ViewMinY);
  // In the example, min(4444, 5555) / 1000 = 4, so designators print at 4 points; they never go
  // below 1 point.
  p.RefDesPoints = std::max(8 - std::min(p.SpanX, p.SpanY) / 1000, 1);
  // In the example, 8000 / 100 / 1.8 + 0.5 truncates to 44 mils.
  p.MarkSize = TruncToInt(W / 100 / p.Scale + 0.5);
  return p;
}

TPrintLayerColors PrintLayerColors(bool colorPrinter) {
  if (colorPrinter)
    return {clPrintCopper, clPaste, clPrintSilk};
  // A monochrome print uses two greys for copper and paste and black for silk, so the layers still
  // differ.
  return {clPrintCopperMono, clPrintPasteMono, clBlack};
}

int32_t PrintFontPixels(int32_t points) {
  // The int product points * 1000 is formed before the floating division; 4 points gives
  // qRound(55.56) = 56.
  return qRound(points * 1000 / 72.0);
}

QString PrintHeaderText(const QString &jobFileName, const QString &date, const QString &jobName,
                        const QString &email) {
  // Only the file-name part of the job path is printed, with three spaces between the fields.
  return QFileInfo(jobFileName).fileName() + QLatin1String("   ") + date + QLatin1String("   ") +
         jobName + QLatin1String("  File By:  ") + email;
}

TBoardBounds PrintBoardExtents() {
  // Passes the FitToParts option to JobBoardExtents, along with a look-up that fills a package's
  // box from BoardPackages().
  return JobBoardExtents(FitToParts, [](const QString &name, TID_Rect &box) {
    return BoardPackages().BoxOf(name, box);
  });
}

void DrawAssemblyPrint(QPainter *canvas, int32_t width, int32_t height, bool topSide) {
  // Returns before anything is saved or changed when the canvas is null or inactive, or the page
  // is empty.
  if (!canvas || !canvas->isActive() || width <= 0 || height <= 0)
    return;
  TViewStateKeeper keeper;
  // The painter state is saved here and restored after the legend, separately from the view
  // globals the keeper restores.
  canvas->save();

  // Page set-up.
  BoardViewValid = false;
  ShowTopSide = topSide;
  const TBoardBounds board = PrintBoardExtents();
  BoardMinX = board.MinX;
  BoardMaxX = board.MaxX;
  BoardMinY = board.MinY;
  BoardMaxY = board.MaxY;
  BoardWidth = double(BoardMaxX) - BoardMinX;
  BoardHeight = double(BoardMaxY) - BoardMinY;
  const TPrintPageSetup page = PrintPageSetup(width, height, board);
  ViewScale = page.Scale;
  ViewOffsetX = page.OffsetX;
  ViewOffsetY = page.OffsetY;
  ViewZoom = 1.0;
  ViewMinX = page.ViewMinX;
  ViewMinY = page.ViewMinY;
  ViewMaxX = page.ViewMaxX;
  ViewMaxY = page.ViewMaxY;
  // Six device units expressed in mils: at Scale 1.8, TruncToInt(3.33) = 3.
  MinDrawSize = TruncToInt(6 / ViewScale);
  InitViewPort(BoardViewPort, canvas, width, height, page.SpanX, page.SpanY, page.ViewMinX,
               page.ViewMinY);
  PrintCanvas = canvas;
  BoardViewValid = true;
  SetFontPoints(*canvas, 4);
  TID_ViewPort &vp = BoardViewPort;

  // Board, layers, parts.
  PrintMode = true;
  Safely(DrawBoardOutline);
  // Set after the outline, so only the layers use the print colours.
  SetPrintLayerColors(PrintLayerColors(SystemOptions.ColorPrinter));
  SetRotate(vp, 0);
  SetMirrorX(vp, !topSide);
  // Layers are placed relative to the side's component reference point; the bottom origin adds
  // MinX + MaxX for the mirror, summed in 64 bits.
  Safely([&] {
    if (topSide)
      SetOrigin(vp, SaturateInt(-int64_t(TopCompRef.X)), SaturateInt(-int64_t(TopCompRef.Y)));
    else
      SetOrigin(vp, SaturateInt(int64_t(BotCompRef.X) + BoardMinX + BoardMaxX),
                SaturateInt(-int64_t(BotCompRef.Y)));
  });
  SetOutLineMode(vp, false);
  SetOverrideWidth(vp, 0);
  // Only copper follows the hatch option; paste and silk are filled solid.
  SetPolyBrushStyle(vp, SystemOptions.PolyHatch ? Qt::DiagCrossPattern : Qt::SolidPattern);
  DrawGerberLayer(topSide ? TopCopperLayer : BotCopperLayer);
  SetPolyBrushStyle(vp, Qt::SolidPattern);
  DrawGerberLayer(topSide ? TopPasteLayer : BotPasteLayer);
  DrawGerberLayer(topSide ? TopSilkLayer : BotSilkLayer);
  SetRotate(vp, 0);

  TDataTable *bom = PrintBom();
  if (bom)
    DrawPrintedParts(*bom);
  if (bom && SystemOptions.PrintImageRefDes)
    DrawPrintRefDes(*canvas, *bom, page.RefDesPoints);

  PrintMode = false;
  DrawOriMarks();
  DrawReferencePoints(page.MarkSize);
  // Leaves the view port unmirrored at origin zero after the marks; the header and legend below
  // are drawn in device units straight on the canvas.
  SetMirrorX(vp, false);
  SetOrigin(vp, 0, 0);

  // Header and legend.
  canvas->setPen(Qt::black);
  canvas->setBackgroundMode(Qt::TransparentMode);
  SetFontPoints(*canvas, 8);
  // Header at device position (100, 100) and legend at (100, 220); with an 8-point font of 111
  // pixels the two lines do not overlap.
  DrawTextAt(*canvas, 100, 100,
             PrintHeaderText(JobFileName,
                             QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat),
                             JobOptions.UserJobName, SystemOptions.UserEmail));
  DrawTextAt(*canvas, 100, 220, PrintLegendText);
  canvas->restore();
  // The keeper gives the view back here; the carried part keeps the
  // sprite of the screen's scale.
}

void BindBoardPrintHooks(THookBinder &hooks) {
  // Each Bind gets a factory that builds a hook struct. Its lambdas reach the view through globals
  // and BoardForm at call time, and every use of BoardForm is checked for null first.
  hooks.Bind(BoardPrintHooks.Drawing, [] {
    TBoardDrawing d;
    d.ComputeBoardExtents = [] {
      const TBoardBounds b = PrintBoardExtents();
      // Width and height in mils are taken in double, so a wide extent cannot overflow int32.
      return TBoardExtents{double(b.MaxX) - b.MinX, double(b.MaxY) - b.MinY, b.MinX, b.MaxX};
    };
    d.DrawAssemblyPrint = [](QPainter &canvas, int32_t w, int32_t h, bool top) {
      DrawAssemblyPrint(&canvas, w, h, top);
    };
    // The lambda's deduced return type is a value, so callers get a copy of the view port as it is
    // mapped to the page.
    d.BoardViewPort = [] { return BoardViewPort; };
    return d;
  });
  hooks.Bind(BoardPrintHooks.ViewControl, [] {
    TAssemblyViewControl c;
    c.TimerActive = [] { return BoardForm && BoardForm->RefreshTimer->isActive(); };
    c.StopTimer = [] {
      if (BoardForm)
        BoardForm->RefreshTimer->stop();
    };
    c.StartTimer = [] {
      if (BoardForm)
        BoardForm->RefreshTimer->start();
    };
    c.Visible = [] { return BoardForm && BoardForm->isVisible(); };
    // A window shown again is placed afresh by the window manager unless
    // it is asked for its place: the view comes back where its frame stood.
    auto place = std::make_shared<std::optional<QPoint>>();
    c.Hide = [place] {
      if (!BoardForm)
        return;
      // Uses the native window's frame position when a native window exists, and the widget
      // position otherwise.
      const QWindow *window = BoardForm->windowHandle();
      *place = window ? window->framePosition() : BoardForm->pos();
      BoardForm->HideForPrint();
    };
    c.Show = [place] {
      if (!BoardForm)
        return;
      if (*place)
        MoveFrameTo(BoardForm, **place);
      BoardForm->ShowAfterPrint();
    };
    return c;
  });
}
