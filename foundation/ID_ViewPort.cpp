// The view port: maps drawing coordinates (y up) onto a QPainter (y down),
// with origin shift, rotation and mirror, and the primitives that draw through
// it. The canvas calls keep the old canvas's habits: rectangles, ellipses,
// rounded rectangles and arcs cover the pixels from their left/top edge up to
// but not including their right/bottom edge; pen width 0 is the thinnest pen.

#include "Checked.h"
#include "ID_Draw.h"
#include "ID_StrokeFont.h"

#include <QColor>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Primitives switch the pen width and the brush style all the time, and a
// pen or brush changed in place allocates a fresh copy each time; so the last
// pen of each width and brush of each style are kept and handed over when
// they match the canvas's in everything else.
constexpr int kCachedPens = 65;

void SetCanvasPen(QPainter &p, int32_t px, Qt::PenCapStyle cap) {
  px = std::max(px, 0);
  const QPen &current = p.pen();
  if (current.width() == px && current.capStyle() == cap)
    return;
  static std::array<QPen, kCachedPens> roundPens, flatPens;
  if (px < kCachedPens && (cap == Qt::RoundCap || cap == Qt::FlatCap)) {
    QPen &cached = (cap == Qt::RoundCap ? roundPens : flatPens)[size_t(px)];
    if (cached.width() != px || cached.capStyle() != cap || cached.color() != current.color() ||
        cached.style() != current.style() || cached.joinStyle() != current.joinStyle()) {
      cached = current;
      cached.setWidth(px);
      cached.setCapStyle(cap);
    }
    p.setPen(cached);
    return;
  }
  QPen pen(current);
  pen.setWidth(px);
  pen.setCapStyle(cap);
  p.setPen(pen);
}

void SetCanvasPenWidth(QPainter &p, int32_t px) {
  SetCanvasPen(p, px, p.pen().capStyle());
}

void SetBrush(QPainter &p, const QColor &color, Qt::BrushStyle style) {
  const QBrush &current = p.brush();
  if (current.style() == style && current.color() == color)
    return;
  static std::array<QBrush, Qt::DiagCrossPattern + 1> brushes;
  if (style <= Qt::DiagCrossPattern) {
    QBrush &cached = brushes[size_t(style)];
    if (cached.style() != style || cached.color() != color)
      cached = QBrush(color, style);
    p.setBrush(cached);
    return;
  }
  QBrush brush(current);
  brush.setStyle(style);
  brush.setColor(color);
  p.setBrush(brush);
}

void SetBrushStyle(QPainter &p, Qt::BrushStyle style) {
  SetBrush(p, p.brush().color(), style);
}

void SetSolidBrush(QPainter &p, TColor color) {
  SetBrush(p, ColorToQColor(color), Qt::SolidPattern);
}

QRect ClipRect(const QPainter &p) {
  if (p.hasClipping())
    return p.clipBoundingRect().toAlignedRect();
  if (const QPaintDevice *device = p.device())
    return QRect(0, 0, device->width(), device->height());
  return QRect();
}

[[gnu::always_inline]] inline int32_t Col(const TID_ViewPort &vp, int32_t x) {
  const int32_t shifted = vp.MirrorX ? CheckedSub(vp.XOffset, x) : CheckedAdd(x, vp.XOffset);
  return RoundToInt(double(shifted) / vp.FS_X * vp.XMax);
}

[[gnu::always_inline]] inline int32_t Row(const TID_ViewPort &vp, int32_t y) {
  return RoundToInt(vp.YMax - double(CheckedAdd(y, vp.YOffset)) / vp.FS_Y * vp.YMax);
}

[[gnu::always_inline]] inline void Turn(const TID_ViewPort &vp, int32_t &x, int32_t &y) {
  if (vp.Rotate != 0)
    RotatePoint(vp.Rotate, 0, 0, x, y, x, y);
}

[[gnu::always_inline]] inline QPoint Map(const TID_ViewPort &vp, int32_t x, int32_t y) {
  Turn(vp, x, y);
  return QPoint(Col(vp, x), Row(vp, y));
}

// Pixel box of the canvas's ellipse, arc and rounded-rectangle calls for the
// edges (left, top) .. (right, bottom), right and bottom excluded.
QRect CanvasBox(int32_t l, int32_t t, int32_t r, int32_t b) {
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  return QRect(l, t, std::max(r - l - 1, 0), std::max(b - t - 1, 0));
}

// Square of radius r around the (already turned) centre, in pixels.
QRect CircleBox(const TID_ViewPort &vp, int32_t cx, int32_t cy, int32_t r) {
  return CanvasBox(Col(vp, CheckedSub(cx, r)), Row(vp, CheckedAdd(cy, r)),
                   Col(vp, CheckedAdd(cx, r)), Row(vp, CheckedSub(cy, r)));
}

// Angle of a pixel as seen from the box's centre, in sixteenths of a degree,
// counter-clockwise on the screen.
int PixelAngle16(const QRect &box, QPoint p) {
  const double cx = box.x() + box.width() / 2.0, cy = box.y() + box.height() / 2.0;
  double dx = p.x() - cx, dy = cy - p.y();
  if (box.width() > 0 && box.height() > 0) {
    dx /= box.width() / 2.0;
    dy /= box.height() / 2.0;
  }
  return int(std::lround(std::atan2(dy, dx) * 180.0 / std::numbers::pi * 16.0));
}

// Start angle and span of the canvas arc: counter-clockwise on the screen
// from the start pixel's direction to the end pixel's; the same direction
// gives the full circle.
std::pair<int, int> ArcAngles16(const QRect &box, QPoint start, QPoint end) {
  const int a = PixelAngle16(box, start);
  int span = PixelAngle16(box, end) - a;
  while (span <= 0)
    span += 360 * 16;
  return {a, span};
}

void StampedArc(QPainter &p, const QRect &box, QPoint start, QPoint end);

void CanvasArc(QPainter &p, const QRect &box, QPoint start, QPoint end) {
  StampedArc(p, box, start, end);
}

// ---- Raster fast paths -----------------------------------------------------
//
// A dense layer is tens of thousands of small pads and wide round-ended
// tracks, and drawing each through the general painter path costs far more
// than its few pixels: round caps and curved outlines go through curve
// flattening. On raster canvases these shapes are drawn as rows of pixels
// taken once per size from the raster engine's own rendering of the shape
// (line bodies are sampled as the engine samples them), and written straight
// into the image when nothing (clipping, transform, composition) stands
// between the painter and its pixels. Other canvases (printer, PDF) get the
// general path.

// What a painter cannot change while it paints on one device: the engine
// and the image under it. Asked for on every small shape, so the answer for
// the last painter and device is kept; the state that can change (render
// hints, transform, clipping, opacity, composition) is asked each time.
struct TCanvasKind {
  const QPainter *Painter = nullptr;
  const QPaintDevice *Device = nullptr;
  const QPaintEngine *Engine = nullptr;
  int DevType = 0;
  bool Raster = false;
  QImage *Image = nullptr; // an image the rows may be written into, or null
};

const TCanvasKind &CanvasKind(const QPainter &p) {
  static TCanvasKind kind;
  // Painters, devices and engines live on the stack or are freed and made
  // again, so one address may stand for another object since the answer was
  // kept: the device's kind and the engine are compared too.
  const QPaintDevice *device = p.device();
  const QPaintEngine *engine = p.paintEngine();
  const int devType = device ? device->devType() : 0;
  if (kind.Painter == &p && kind.Device == device && device && kind.Engine == engine &&
      kind.DevType == devType)
    return kind;
  kind = TCanvasKind{&p, device, engine, devType, false, nullptr};
  kind.Raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
  if (kind.Raster && device && device->devType() == QInternal::Image) {
    auto *image = static_cast<QImage *>(const_cast<QPaintDevice *>(device));
    const QImage::Format f = image->format();
    if ((f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied) &&
        image->devicePixelRatio() == 1.0)
      kind.Image = image;
  }
  return kind;
}

bool IsRaster(const QPainter &p) {
  return !p.testRenderHint(QPainter::Antialiasing) && CanvasKind(p).Raster &&
         p.worldTransform().isIdentity();
}

QImage *DirectImage(QPainter &p) {
  QImage *image = CanvasKind(p).Image;
  if (!image || p.testRenderHint(QPainter::Antialiasing) || !p.worldTransform().isIdentity() ||
      p.hasClipping() || p.opacity() != 1.0 ||
      p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return nullptr;
  // The same address may hold another image since the answer was kept.
  const QImage::Format f = image->format();
  if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
       f != QImage::Format_ARGB32_Premultiplied) ||
      image->devicePixelRatio() != 1.0)
    return nullptr;
  return image;
}

// Solid rectangles (offset by `at`) written straight into the image.
void FillImageRects(QImage &image, const QRect *rects, size_t count, QPoint at, QRgb pixel) {
  const int width = image.width(), height = image.height();
  // The painter writes into this same buffer; no detach.
  uchar *bits = const_cast<uchar *>(image.constBits());
  const qsizetype stride = image.bytesPerLine();
  for (const QRect &r : std::span(rects, count)) {
    const int left = std::max(r.left() + at.x(), 0);
    const int right = std::min(r.right() + at.x(), width - 1);
    const int top = std::max(r.top() + at.y(), 0);
    const int bottom = std::min(r.bottom() + at.y(), height - 1);
    if (left > right)
      continue;
    for (int y = top; y <= bottom; ++y) {
      auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
      std::fill(line + left, line + right + 1, pixel);
    }
  }
}

// Solid rectangles (offset by `at`) in an opaque colour.
void FillRects(QPainter &p, const QRect *rects, size_t count, QPoint at, const QColor &color) {
  QImage *image = color.alpha() == 255 ? DirectImage(p) : nullptr;
  if (!image) {
    for (const QRect &r : std::span(rects, count))
      p.fillRect(r.translated(at), color);
    return;
  }
  FillImageRects(*image, rects, count, at, color.rgba());
}

void FillRects(QPainter &p, const std::vector<QRect> &rects, QPoint at, const QColor &color) {
  FillRects(p, rects.data(), rects.size(), at, color);
}

// Pixel rows of a painted mask, relative to `origin`.
std::vector<QRect> MaskRows(const QImage &mask, QPoint origin) {
  std::vector<QRect> rows;
  for (int y = 0; y < mask.height(); ++y) {
    int x0 = -1, x1 = -1;
    for (int x = 0; x < mask.width(); ++x)
      if (qAlpha(mask.pixel(x, y)) != 0) {
        if (x0 < 0)
          x0 = x;
        x1 = x;
      }
    if (x0 >= 0)
      rows.emplace_back(x0 - origin.x(), y - origin.y(), x1 - x0 + 1, 1);
  }
  return rows;
}

struct TSpanTable {
  bool Made = false;
  std::vector<QRect> Rows;
};

constexpr int kMaxSpanSize = 64;

// The round cap of a pen `width` pixels wide, centred on (0, 0).
const std::vector<QRect> &CapRows(int width) {
  static std::array<TSpanTable, kMaxSpanSize + 1> cache;
  TSpanTable &table = cache[size_t(width)];
  if (!table.Made) {
    const int c = width / 2 + 3;
    QImage mask(2 * c + 1, 2 * c + 1, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      QPainter p(&mask);
      QPen pen(Qt::black);
      pen.setWidth(width);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      p.drawPoint(c, c);
    }
    table.Rows = MaskRows(mask, QPoint(c, c));
    table.Made = true;
  }
  return table.Rows;
}

// The canvas ellipse of the box (0, 0, w, h) with a 1-pixel pen and a brush
// of the same colour.
const std::vector<QRect> &EllipseRows(int w, int h) {
  static std::vector<TSpanTable> cache((kMaxSpanSize + 1) * (kMaxSpanSize + 1));
  TSpanTable &table = cache[size_t(w * (kMaxSpanSize + 1) + h)];
  if (!table.Made) {
    QImage mask(w + 5, h + 5, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      QPainter p(&mask);
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::black);
      p.drawEllipse(QRect(2, 2, w, h));
    }
    table.Rows = MaskRows(mask, QPoint(2, 2));
    table.Made = true;
  }
  return table.Rows;
}

// A thin pen of the brush's colour over a solid brush: the filled shapes of
// the drawings.
bool SolidThin(const QPainter &p) {
  const QPen &pen = p.pen();
  const QBrush &brush = p.brush();
  return pen.width() <= 1 && pen.style() == Qt::SolidLine && brush.style() == Qt::SolidPattern &&
         pen.color() == brush.color() && IsRaster(p);
}

// The body of a line `w` pixels wide from a to b without its caps (the
// rectangle along it), row by row straight into the image.
void LineBodyRows(QImage *image, QPoint a, QPoint b, int w, QRgb pixel) {
  if (a == b)
    return; // no body
  const double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
  const double len = std::hypot(bx - ax, by - ay);
  const double nx = -(by - ay) / len * w / 2.0, ny = (bx - ax) / len * w / 2.0;
  const double px[4] = {ax + nx, bx + nx, bx - nx, ax - nx};
  const double py[4] = {ay + ny, by + ny, by - ny, ay - ny};
  const double top = std::min({py[0], py[1], py[2], py[3]});
  const double bottom = std::max({py[0], py[1], py[2], py[3]});
  uchar *bits = const_cast<uchar *>(image->constBits());
  const qsizetype stride = image->bytesPerLine();
  const int width = image->width();
  // Pixels are sampled a little above and left of their centres, as the
  // raster engine's aliased fills do.
  constexpr double kSample = 0.5 - 1.0 / 64;
  const int y0 = std::max(int(std::ceil(top - kSample)), 0);
  const int y1 = std::min(int(std::ceil(bottom - kSample)) - 1, image->height() - 1);
  // A level or upright line crosses every row it covers between the same two
  // edges: its body is one span repeated, found once.
  const bool upright = a.x() == b.x() || a.y() == b.y();
  int spanFrom = 0, spanTo = -1;
  bool spanKnown = false;
  for (int y = y0; y <= y1; ++y) {
    auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
    if (spanKnown) {
      if (spanFrom <= spanTo)
        std::fill(row + spanFrom, row + spanTo + 1, pixel);
      continue;
    }
    const double yc = y + kSample;
    double xl = 1e300, xr = -1e300;
    for (int e = 0; e < 4; ++e) {
      const double x1 = px[e], y1e = py[e], x2 = px[(e + 1) % 4], y2 = py[(e + 1) % 4];
      if ((yc < y1e) == (yc < y2))
        continue;
      const double x = x1 + (yc - y1e) * (x2 - x1) / (y2 - y1e);
      xl = std::min(xl, x);
      xr = std::max(xr, x);
    }
    if (xl > xr)
      continue;
    const int x0 = std::max(int(std::ceil(xl - kSample)), 0);
    const int x1 = std::min(int(std::ceil(xr - kSample)) - 1, width - 1);
    spanFrom = x0;
    spanTo = x1;
    spanKnown = upright;
    if (x0 > x1)
      continue;
    std::fill(row + x0, row + x1 + 1, pixel);
  }
}

void StampedLine(QPainter &p, QPoint a, QPoint b);

// A stroke of no length is its pen's cap alone: a disc or a square of the
// pen's width. Qt draws nothing for such a line, so a round pad written as a
// zero-length stroke would vanish once the pen outgrows the span tables.
void StrokeDot(QPainter &p, QPoint a) {
  const QPen pen = p.pen();
  const QBrush brush = p.brush();
  const int w = std::max(pen.width(), 1);
  const QRect box(a.x() - w / 2, a.y() - w / 2, w, w);
  p.setPen(Qt::NoPen);
  p.setBrush(pen.color());
  if (pen.capStyle() == Qt::RoundCap)
    p.drawEllipse(box);
  else
    p.drawRect(box);
  p.setPen(pen);
  p.setBrush(brush);
}

// startCap false: the line goes on from where the last one ended, whose cap
// covers its start already.
void CanvasLine(QPainter &p, QPoint a, QPoint b, bool startCap = true) {
  const QPen &pen = p.pen();
  const int w = pen.width();
  if (w < 2) {
    StampedLine(p, a, b);
    return;
  }
  if (w > kMaxSpanSize || pen.capStyle() != Qt::RoundCap || pen.style() != Qt::SolidLine ||
      !IsRaster(p)) {
    if (a == b && pen.style() == Qt::SolidLine && pen.capStyle() != Qt::FlatCap)
      StrokeDot(p, a);
    else
      p.drawLine(a, b);
    return;
  }
  const QColor color = pen.color();
  QImage *image = color.alpha() == 255 ? DirectImage(p) : nullptr;
  const std::vector<QRect> &cap = CapRows(w);
  if (!image) {
    if (a != b) {
      SetCanvasPen(p, w, Qt::FlatCap);
      p.drawLine(a, b);
      SetCanvasPen(p, w, Qt::RoundCap);
    }
    FillRects(p, cap, a, color);
    if (b != a)
      FillRects(p, cap, b, color);
    return;
  }
  LineBodyRows(image, a, b, w, color.rgba());
  if (startCap)
    FillImageRects(*image, cap.data(), cap.size(), a, color.rgba());
  if (b != a)
    FillImageRects(*image, cap.data(), cap.size(), b, color.rgba());
}

// Joined lines through the points, as CanvasLine gives them one by one.
void CanvasLines(QPainter &p, const QPoint *points, size_t count) {
  const QPen &pen = p.pen();
  const int w = pen.width();
  if (count >= 2 && w >= 2 && w <= kMaxSpanSize && pen.capStyle() == Qt::RoundCap &&
      pen.style() == Qt::SolidLine && IsRaster(p)) {
    const QColor color = pen.color();
    if (QImage *image = color.alpha() == 255 ? DirectImage(p) : nullptr) {
      const std::vector<QRect> &cap = CapRows(w);
      const QRgb pixel = color.rgba();
      FillImageRects(*image, cap.data(), cap.size(), points[0], pixel);
      for (size_t k = 1; k < count; ++k) {
        LineBodyRows(image, points[k - 1], points[k], w, pixel);
        if (points[k] != points[k - 1])
          FillImageRects(*image, cap.data(), cap.size(), points[k], pixel);
      }
      return;
    }
  }
  for (size_t k = 1; k < count; ++k)
    CanvasLine(p, points[k - 1], points[k], k == 1);
}

void CanvasEllipse(QPainter &p, const QRect &box) {
  if (box.width() <= kMaxSpanSize && box.height() <= kMaxSpanSize && SolidThin(p))
    FillRects(p, EllipseRows(box.width(), box.height()), box.topLeft(), p.brush().color());
  else
    p.drawEllipse(box);
}

// Rows of the canvas's rounded rectangle over the pixels 0..w-1, 0..h-1 with
// corner ellipses `corner` pixels wide, as runs of equal rows.
void RoundRectRows(int32_t w, int32_t h, int32_t corner, std::vector<QRect> &rows) {
  rows.clear();
  const double rad = corner / 2.0;
  auto inset = [&](int32_t row) {
    const double yc = row + 0.5;
    const double dy = std::max({rad - yc, yc - (h - rad), 0.0});
    if (dy == 0.0)
      return 0;
    const double in = rad - std::sqrt(std::max(rad * rad - dy * dy, 0.0));
    return int(std::ceil(in - 0.5));
  };
  int32_t runStart = 0;
  int runInset = inset(0);
  for (int32_t row = 1; row <= h; ++row) {
    const int rowInset = row < h ? inset(row) : -1;
    if (rowInset == runInset)
      continue;
    if (w - 2 * runInset > 0)
      rows.emplace_back(runInset, runStart, w - 2 * runInset, row - runStart);
    runStart = row;
    runInset = rowInset;
  }
}

// The canvas's rounded rectangle over the pixels l..r-1, t..b-1 with corner
// ellipses `corner` pixels wide; for the drawings' pads as runs of equal rows,
// kept per size for the small ones.
void CanvasRoundRect(QPainter &p, int32_t l, int32_t t, int32_t r, int32_t b, int32_t corner) {
  if (!SolidThin(p)) {
    p.drawRoundedRect(CanvasBox(l, t, r, b), corner / 2.0, corner / 2.0);
    return;
  }
  const int32_t w = r - l, h = b - t;
  if (w > 0 && h > 0 && w <= kMaxSpanSize && h <= kMaxSpanSize) {
    struct TRoundRows {
      int32_t Corner = -1;
      std::vector<QRect> Rows;
    };
    static std::vector<TRoundRows> cache((kMaxSpanSize + 1) * (kMaxSpanSize + 1));
    TRoundRows &entry = cache[size_t(w * (kMaxSpanSize + 1) + h)];
    if (entry.Corner != corner) {
      RoundRectRows(w, h, corner, entry.Rows);
      entry.Corner = corner;
    }
    FillRects(p, entry.Rows, QPoint(l, t), p.brush().color());
    return;
  }
  static std::vector<QRect> rows; // room kept between calls
  RoundRectRows(w, h, corner, rows);
  FillRects(p, rows, QPoint(l, t), p.brush().color());
}

// ---- Stamps: shapes drawn again and again ----------------------------------
//
// A board repeats its shapes: the same pad outline, the same arc at every pad
// of a kind. The raster engine's pixels of such a shape are taken once, the
// second time it is seen, as runs relative to an anchor pixel, and written
// straight into the image from then on; a shape seen once costs one look-up.
// Only where the pixels cannot depend on the position: an opaque solid pen
// and a solid or no brush of the same colour, whole inside the image, drawn
// straight into it (integer corners; the engine's shapes move with them).

enum class TStampKind : int32_t { Arc = 1, EllipseOutline = 2, Polygon = 3, Line = 4 };

struct TStamp {
  bool Made = false;
  std::vector<QRect> Runs; // relative to the anchor
};

constexpr size_t kMaxStamps = 8192;
constexpr int kMaxStampSide = 256;
constexpr size_t kMaxStampPoints = 64;

// Every run of painted pixels of a mask, relative to `origin`.
void MaskRuns(const QImage &mask, QPoint origin, std::vector<QRect> &runs) {
  runs.clear();
  for (int y = 0; y < mask.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
    int x = 0;
    while (x < mask.width()) {
      if (qAlpha(line[x]) == 0) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < mask.width() && qAlpha(line[x]) != 0)
        ++x;
      runs.emplace_back(from - origin.x(), y - origin.y(), x - from, 1);
    }
  }
  // Equal runs on consecutive rows become one rectangle.
  std::vector<QRect> merged;
  for (const QRect &run : runs) {
    bool joined = false;
    for (auto it = merged.rbegin(); it != merged.rend() && it->bottom() + 1 >= run.top(); ++it)
      if (it->bottom() + 1 == run.top() && it->left() == run.left() && it->width() == run.width()) {
        it->setBottom(run.top());
        joined = true;
        break;
      }
    if (!joined)
      merged.push_back(run);
  }
  runs.swap(merged);
}

// The image a stamp may go into and the stamp's colour, or null.
QImage *StampCanvas(QPainter &p, QRgb &pixel) {
  const QPen &pen = p.pen();
  const QBrush &brush = p.brush();
  const bool penOn = pen.style() == Qt::SolidLine, brushOn = brush.style() == Qt::SolidPattern;
  if ((!penOn && pen.style() != Qt::NoPen) || (!brushOn && brush.style() != Qt::NoBrush))
    return nullptr;
  if (!penOn && !brushOn)
    return nullptr;
  const QColor color = penOn ? pen.color() : brush.color();
  if (color.alpha() != 255 || (penOn && brushOn && brush.color() != color))
    return nullptr;
  if (penOn && !pen.isSolid()) // a pen filled with a pattern or gradient
    return nullptr;
  QImage *image = DirectImage(p);
  if (image)
    pixel = color.rgba();
  return image;
}

// The key's start: the kind and everything of the pen and brush that shapes
// the pixels.
void BeginStampKey(std::string &key, const QPainter &p, TStampKind kind) {
  const QPen &pen = p.pen();
  const int32_t head[] = {int32_t(kind),
                          int32_t(pen.style()),
                          int32_t(std::lround(pen.widthF() * 256)),
                          int32_t(pen.capStyle()),
                          int32_t(pen.joinStyle()),
                          int32_t(std::lround(pen.miterLimit() * 256)),
                          int32_t(pen.isCosmetic()),
                          int32_t(p.brush().style())};
  key.assign(reinterpret_cast<const char *>(head), sizeof(head));
}

void AddStampKey(std::string &key, std::initializer_list<int32_t> values) {
  for (const int32_t v : values)
    key.append(reinterpret_cast<const char *>(&v), sizeof(v));
}

// Draws the stamp of `key` at `anchor` and returns true, or false when the
// caller must draw the shape itself. `box` is the shape's pixel box relative
// to the anchor, pen included; `draw` paints the shape with the anchor at
// the given point.
template <typename TDraw>
bool DrawStamp(QPainter &p, const std::string &key, QPoint anchor, QRect box, TDraw draw) {
  if (box.width() > kMaxStampSide || box.height() > kMaxStampSide)
    return false;
  QRgb pixel = 0;
  QImage *image = StampCanvas(p, pixel);
  if (!image || !image->rect().adjusted(1, 1, -1, -1).contains(box.translated(anchor)))
    return false;
  static std::unordered_map<std::string, TStamp> stamps;
  auto found = stamps.find(key);
  if (found == stamps.end()) {
    if (stamps.size() >= kMaxStamps)
      stamps.clear();
    stamps.emplace(key, TStamp{});
    return false; // seen once: drawn by the engine
  }
  TStamp &stamp = found->second;
  if (!stamp.Made) {
    QImage mask(box.width() + 4, box.height() + 4, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    const QPoint origin(2 - box.left(), 2 - box.top());
    {
      QPainter m(&mask);
      QPen pen(p.pen());
      pen.setColor(Qt::black);
      m.setPen(pen);
      m.setBrush(p.brush().style() == Qt::NoBrush ? QBrush() : QBrush(Qt::black));
      draw(m, origin);
    }
    MaskRuns(mask, origin, stamp.Runs);
    stamp.Made = true;
  }
  FillImageRects(*image, stamp.Runs.data(), stamp.Runs.size(), anchor, pixel);
  return true;
}

// Room around a shape for its pen.
int PenMargin(const QPainter &p) {
  return p.pen().style() == Qt::NoPen ? 1 : int(std::ceil(p.pen().widthF())) + 2;
}

// Keyed by the end pixels relative to the box rather than by the angles:
// equal ends give equal angles, and a stamp found needs no arc tangent.
void StampedArc(QPainter &p, const QRect &box, QPoint start, QPoint end) {
  static std::string key;
  BeginStampKey(key, p, TStampKind::Arc);
  const QPoint s = start - box.topLeft(), e = end - box.topLeft();
  AddStampKey(key, {box.width(), box.height(), s.x(), s.y(), e.x(), e.y()});
  const int m = PenMargin(p);
  const QRect around(-m, -m, box.width() + 2 * m, box.height() + 2 * m);
  if (!DrawStamp(p, key, box.topLeft(), around, [&](QPainter &m, QPoint at) {
        const auto [a, span] = ArcAngles16(box, start, end);
        m.drawArc(QRect(at, box.size()), a, span);
      })) {
    const auto [a, span] = ArcAngles16(box, start, end);
    p.drawArc(box, a, span);
  }
}

// An ellipse drawn with the canvas's pen and no brush.
void CanvasEllipseOutline(QPainter &p, const QRect &box) {
  static std::string key;
  BeginStampKey(key, p, TStampKind::EllipseOutline);
  AddStampKey(key, {box.width(), box.height()});
  const int m = PenMargin(p);
  const QRect around(-m, -m, box.width() + 2 * m, box.height() + 2 * m);
  if (!DrawStamp(p, key, box.topLeft(), around,
                 [&](QPainter &m, QPoint at) { m.drawEllipse(QRect(at, box.size())); }))
    p.drawEllipse(box);
}

// A thin line: the engine's pixels of a line move with its ends.
void StampedLine(QPainter &p, QPoint a, QPoint b) {
  static std::string key;
  BeginStampKey(key, p, TStampKind::Line);
  const QPoint d = b - a;
  AddStampKey(key, {d.x(), d.y()});
  const int m = PenMargin(p);
  const QRect around = QRect(QPoint(std::min(d.x(), 0), std::min(d.y(), 0)),
                             QPoint(std::max(d.x(), 0), std::max(d.y(), 0)))
                           .adjusted(-m, -m, m, m);
  if (!DrawStamp(p, key, a, around, [&](QPainter &m, QPoint at) { m.drawLine(at, at + d); }))
    p.drawLine(a, b);
}

void StampedPolygon(QPainter &p, const QPolygon &poly) {
  if (poly.size() < 1 || size_t(poly.size()) > kMaxStampPoints) {
    p.drawPolygon(poly);
    return;
  }
  static std::string key;
  BeginStampKey(key, p, TStampKind::Polygon);
  const QPoint first = poly[0];
  QRect bounds(0, 0, 1, 1);
  for (const QPoint &pt : poly) {
    const QPoint d = pt - first;
    AddStampKey(key, {d.x(), d.y()});
    bounds |= QRect(d, QSize(1, 1));
  }
  const int m = PenMargin(p);
  const QRect around = bounds.adjusted(-m, -m, m, m);
  if (!DrawStamp(p, key, first, around,
                 [&](QPainter &m, QPoint at) { m.drawPolygon(poly.translated(at - first)); }))
    p.drawPolygon(poly);
}

void CanvasPolygon(TID_ViewPort &vp, const QPolygon &poly) {
  QPainter &p = *vp.VPCanvas;
  SetCanvasPenWidth(p, 1);
  SetBrushStyle(p, vp.PolyBrushStyle);
  StampedPolygon(p, poly);
}

// Override width set for the length of a scope through the field only (the
// pen stays as it is).
class TOverrideField {
public:
  TOverrideField(TID_ViewPort &vp, int32_t pixels) : vp_(vp), saved_(vp.OR_Width) {
    vp.OR_Width = pixels;
  }
  ~TOverrideField() { vp_.OR_Width = saved_; }

private:
  TID_ViewPort &vp_;
  int32_t saved_;
};

void InitFields(TID_ViewPort &vp, QPainter *canvas, int32_t XMax, int32_t YMax, int32_t FS_X,
                int32_t FS_Y, int32_t XMin, int32_t YMin) {
  vp.VPCanvas = canvas;
  vp.ImageScale = canvas ? ClipRect(*canvas).width() / double(FS_X) : 0.0;
  vp.XMax = XMax;
  vp.YMax = YMax;
  vp.FS_X = FS_X;
  vp.FS_Y = FS_Y;
  vp.XMin = XMin;
  vp.YMin = YMin;
  SetOrigin(vp, 0, 0);
  vp.Rotate = 0;
  vp.Width = 1;
  vp.OR_Width = 0;
  vp.MirrorX = false;
  vp.LastX = vp.LastY = 0;
  vp.PolyBrushStyle = Qt::SolidPattern;
  vp.ViewPortActive = true;
  vp.OutLineMode = false;
  vp.RoundRect = false;
  vp.CLI_Scale = 1.0;
  vp.CLI_XOffset = vp.CLI_YOffset = 0.0;
  vp.CLI_Rotate = 0;
  if (canvas) {
    // Wide lines end and join round, as the old canvas's pens did.
    QPen pen(canvas->pen());
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    canvas->setPen(pen);
  }
}

} // namespace

QColor ColorToQColor(TColor color) {
  // The primitives ask for a colour on every shape, and a drawing uses a
  // few: the last one is kept (user-interface thread only, as all drawing).
  static bool known = false;
  static TColor last = 0;
  static QColor lastColor;
  if (!known || color != last) {
    lastColor = QColor(qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    last = color;
    known = true;
  }
  return lastColor;
}

TColor QColorToColor(const QColor &color) {
  return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// ---- Set-up ---------------------------------------------------------------

void InitViewPort(TID_ViewPort &vp, QPainter *canvas, int32_t XMax, int32_t YMax, int32_t FS_X,
                  int32_t FS_Y, int32_t XMin, int32_t YMin) {
  if (vp.BitmapCanvas.get() != canvas)
    vp.BitmapCanvas.reset();
  InitFields(vp, canvas, XMax, YMax, FS_X, FS_Y, XMin, YMin);
}

void InitViewPortBitmap(TID_ViewPort &vp, QImage &bitmap, int32_t FS_X, int32_t FS_Y, int32_t XMin,
                        int32_t YMin) {
  vp.BitmapCanvas.reset(); // a device takes one painter at a time
  vp.BitmapCanvas = std::make_shared<QPainter>(&bitmap);
  InitFields(vp, vp.BitmapCanvas.get(), bitmap.width(), bitmap.height(), FS_X, FS_Y, XMin, YMin);
}

void ReleaseViewPortBitmap(TID_ViewPort &vp) {
  if (!vp.BitmapCanvas)
    return;
  if (vp.VPCanvas == vp.BitmapCanvas.get()) {
    vp.VPCanvas = nullptr;
    vp.ViewPortActive = false;
  }
  vp.BitmapCanvas.reset();
}

void SetOrigin(TID_ViewPort &vp, int32_t X, int32_t Y) {
  vp.XOffset = CheckedSub(X, vp.XMin);
  vp.YOffset = CheckedSub(Y, vp.YMin);
}

void SetRotate(TID_ViewPort &vp, int32_t rotate) {
  vp.Rotate = rotate;
}
void SetMirrorX(TID_ViewPort &vp, bool mirror) {
  vp.MirrorX = mirror;
}
void SetOutLineMode(TID_ViewPort &vp, bool outline) {
  vp.OutLineMode = outline;
}

void SetColors(TID_ViewPort &vp, TColor fore, TColor back) {
  vp.ForeColor = fore;
  vp.BackColor = back;
  QPainter &p = *vp.VPCanvas;
  const QColor f = ColorToQColor(fore), b = ColorToQColor(back);
  if (p.pen().color() != f) {
    QPen pen(p.pen());
    pen.setColor(f);
    p.setPen(pen);
  }
  if (p.brush().color() != b) {
    QBrush brush(p.brush());
    brush.setColor(b);
    p.setBrush(brush);
  }
}

Qt::BrushStyle SetPolyBrushStyle(TID_ViewPort &vp, Qt::BrushStyle style) {
  const Qt::BrushStyle previous = vp.VPCanvas ? vp.VPCanvas->brush().style() : Qt::SolidPattern;
  vp.PolyBrushStyle = style;
  return previous;
}

void SetPenWidth(TID_ViewPort &vp, int32_t width) {
  vp.Width = width;
  if (vp.OR_Width == 0)
    SetCanvasPenWidth(*vp.VPCanvas, std::max(ScaleWidth(vp, width), 1));
}

void SetOverrideWidth(TID_ViewPort &vp, int32_t pixels) {
  vp.OR_Width = pixels;
  SetCanvasPenWidth(*vp.VPCanvas, pixels != 0 ? pixels : ScaleWidth(vp, vp.Width));
}

double GetImageScale(const TID_ViewPort &vp) {
  return vp.ImageScale;
}

// ---- Transforms -----------------------------------------------------------

int32_t WorldToScreenX(const TID_ViewPort &vp, int32_t x) {
  return Col(vp, x);
}
int32_t WorldToScreenY(const TID_ViewPort &vp, int32_t y) {
  return Row(vp, y);
}

int32_t ScaleWidth(const TID_ViewPort &vp, int32_t length) {
  return RoundToInt(double(int64_t(length) * vp.XMax) / vp.FS_X);
}

void ScreenToWorld(const TID_ViewPort &vp, int32_t px, int32_t py, int32_t &x, int32_t &y) {
  if (!vp.VPCanvas || vp.ImageScale == 0.0 || !vp.ViewPortActive)
    return;
  const int32_t h = ClipRect(*vp.VPCanvas).height();
  x = RoundToInt(px / vp.ImageScale + vp.XMin);
  y = RoundToInt((double(h) - py) / vp.ImageScale + vp.YMin);
}

void RotatePoint(int32_t angle, int32_t CX, int32_t CY, int32_t X, int32_t Y, int32_t &RX,
                 int32_t &RY) {
  RotateAbout(angle, CX, CY, X, Y, RX, RY);
}

bool RectVisible(const TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  auto shiftX = [&](int32_t x) {
    return vp.MirrorX ? int64_t(vp.XOffset) - x : int64_t(x) + vp.XOffset;
  };
  const int64_t xa = shiftX(X1), xb = shiftX(X2);
  const int64_t ya = int64_t(Y1) + vp.YOffset, yb = int64_t(Y2) + vp.YOffset;
  return std::max(xa, xb) >= 0 && std::min(xa, xb) <= vp.FS_X && std::max(ya, yb) >= 0 &&
         std::min(ya, yb) <= vp.FS_Y;
}

void MakeRoundRectPoints(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TPointArray &P) {
  if (X1 > X2)
    std::swap(X1, X2);
  if (Y1 > Y2)
    std::swap(Y1, Y2);
  const int32_t e = std::min(CheckedSub(X2, X1), CheckedSub(Y2, Y1)) / 4;
  const int32_t s1 = RoundToInt(e * 0.309), s2 = RoundToInt(e * 0.588);
  const int32_t s3 = RoundToInt(e * 0.809), s4 = RoundToInt(e * 0.9511);
  const int32_t l = CheckedAdd(X1, e), r = CheckedSub(X2, e);
  const int32_t b = CheckedAdd(Y1, e), t = CheckedSub(Y2, e);
  P = {{l, Y2},          {r, Y2},          {r + s1, t + s4}, {r + s2, t + s3}, {r + s3, t + s2},
       {r + s4, t + s1}, {X2, t},          {X2, b},          {r + s4, b - s1}, {r + s3, b - s2},
       {r + s2, b - s3}, {r + s1, b - s4}, {r, Y1},          {l, Y1},          {l - s1, b - s4},
       {l - s2, b - s3}, {l - s3, b - s2}, {l - s4, b - s1}, {X1, b},          {X1, t},
       {l - s4, t + s1}, {l - s3, t + s2}, {l - s2, t + s3}, {l - s1, t + s4}, {l, Y2}};
}

// ---- Primitives -----------------------------------------------------------

void DrawPixel(TID_ViewPort &vp, int32_t X, int32_t Y, TColor color) {
  const QPoint p = Map(vp, X, Y);
  vp.VPCanvas->fillRect(QRect(p, QSize(1, 1)), ColorToQColor(color));
}

void DrawLine(TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (vp.OutLineMode && vp.OR_Width == 0) {
    DrawThickLine(vp, vp.Width, X1, Y1, X2, Y2);
    return;
  }
  CanvasLine(*vp.VPCanvas, Map(vp, X1, Y1), Map(vp, X2, Y2));
  vp.LastX = X2;
  vp.LastY = Y2;
}

void DrawThickLine(TID_ViewPort &vp, int32_t W, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (X1 > X2) {
    std::swap(X1, X2);
    std::swap(Y1, Y2);
  }
  if (X1 == X2 && Y1 == Y2)
    return;
  const int32_t saved = vp.OR_Width;
  SetOverrideWidth(vp, 1);
  const int32_t h = W / 2;
  if (Y1 == Y2) {
    DrawLine(vp, X1, CheckedAdd(Y1, h), X2, CheckedAdd(Y2, h));
    DrawLine(vp, X1, CheckedSub(Y1, h), X2, CheckedSub(Y2, h));
    DrawArcPoints(vp, X1, Y1 + h, X1, Y1 - h, X1, Y1);
    DrawArcPoints(vp, X2, Y2 - h, X2, Y2 + h, X2, Y2);
  } else if (X1 == X2) {
    const int32_t y1 = std::min(Y1, Y2), y2 = std::max(Y1, Y2);
    DrawLine(vp, CheckedAdd(X1, h), y1, CheckedAdd(X2, h), y2);
    DrawLine(vp, CheckedSub(X1, h), y1, CheckedSub(X2, h), y2);
    DrawArcPoints(vp, X1 - h, y1, X1 + h, y1, X1, y1);
    DrawArcPoints(vp, X2 + h, y2, X2 - h, y2, X2, y2);
  } else {
    const double t = std::atan((double(Y2) - Y1) / (double(X2) - X1));
    const int32_t dx = RoundToInt(-h * std::sin(t)), dy = RoundToInt(h * std::cos(t));
    const int32_t ax1 = CheckedAdd(X1, dx), ay1 = CheckedAdd(Y1, dy);
    const int32_t bx1 = CheckedSub(X1, dx), by1 = CheckedSub(Y1, dy);
    const int32_t ax2 = CheckedAdd(X2, dx), ay2 = CheckedAdd(Y2, dy);
    const int32_t bx2 = CheckedSub(X2, dx), by2 = CheckedSub(Y2, dy);
    DrawLine(vp, ax1, ay1, ax2, ay2);
    DrawLine(vp, bx1, by1, bx2, by2);
    DrawArcPoints(vp, ax1, ay1, bx1, by1, X1, Y1);
    DrawArcPoints(vp, bx2, by2, ax2, ay2, X2, Y2);
  }
  SetOverrideWidth(vp, saved);
}

void DrawRectOutline(TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (X1 > X2)
    std::swap(X1, X2);
  if (Y1 > Y2)
    std::swap(Y1, Y2);
  DrawLine(vp, X1, Y1, X1, Y2);
  DrawLine(vp, X1, Y1, X2, Y1);
  DrawLine(vp, X1, Y2, X2, Y2);
  DrawLine(vp, X2, Y1, X2, Y2);
}

void FillBackground(TID_ViewPort &vp, TColor color) {
  QPainter &p = *vp.VPCanvas;
  SetSolidBrush(p, color);
  p.fillRect(QRect(0, 0, vp.XMax, vp.YMax), p.brush());
}

void DrawSolidRect(TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (vp.OutLineMode) {
    TOverrideField thin(vp, 1);
    DrawRectOutline(vp, X1, Y1, X2, Y2);
    return;
  }
  QPainter &p = *vp.VPCanvas;
  SetSolidBrush(p, vp.ForeColor);
  const int32_t rot = vp.Rotate;
  if (rot == 0 || rot == 90000 || rot == 180000 || rot == 270000) {
    Turn(vp, X1, Y1);
    Turn(vp, X2, Y2);
    if (X1 > X2)
      std::swap(X1, X2);
    if (Y1 > Y2)
      std::swap(Y1, Y2);
    int32_t l = Col(vp, X1), r = Col(vp, X2), t = Row(vp, Y2), b = Row(vp, Y1);
    if (l > r) // mirrored
      std::swap(l, r);
    if (r == l)
      r = l + 1;
    if (b == t)
      b = t + 1;
    if (vp.RoundRect) {
      CanvasRoundRect(p, l, t, r, b, std::min(r - l, b - t) / 2);
    } else {
      const QRect rect(l, t, r - l, b - t);
      FillRects(p, &rect, 1, QPoint(0, 0), p.brush().color());
    }
    return;
  }
  DrawPolygon(vp, TPointArray{{X1, Y1}, {X1, Y2}, {X2, Y2}, {X2, Y1}});
}

void DrawSolidRoundRect(TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (vp.OutLineMode) {
    TOverrideField thin(vp, 1);
    SetBrushStyle(*vp.VPCanvas, Qt::NoBrush);
    TPointArray points;
    MakeRoundRectPoints(X1, Y1, X2, Y2, points);
    DrawPolygon(vp, points);
    return;
  }
  const bool saved = vp.RoundRect;
  vp.RoundRect = true;
  DrawSolidRect(vp, X1, Y1, X2, Y2);
  vp.RoundRect = saved;
}

void DrawCircle(TID_ViewPort &vp, int32_t X, int32_t Y, int32_t r) {
  Turn(vp, X, Y);
  QPainter &p = *vp.VPCanvas;
  SetBrushStyle(p, Qt::NoBrush);
  CanvasEllipseOutline(p, CircleBox(vp, X, Y, r));
}

void DrawSolidCircle(TID_ViewPort &vp, int32_t X, int32_t Y, int32_t r) {
  if (vp.OutLineMode) {
    DrawCircle(vp, X, Y, r);
    return;
  }
  Turn(vp, X, Y);
  QPainter &p = *vp.VPCanvas;
  const int savedWidth = p.pen().width();
  SetCanvasPenWidth(p, 1);
  SetSolidBrush(p, vp.ForeColor);
  CanvasEllipse(p, CircleBox(vp, X, Y, r));
  SetCanvasPenWidth(p, savedWidth);
}

void DrawArcPoints(TID_ViewPort &vp, int32_t SX, int32_t SY, int32_t EX, int32_t EY, int32_t CX,
                   int32_t CY) {
  if (vp.MirrorX) { // the mirror reverses the turning sense
    std::swap(SX, EX);
    std::swap(SY, EY);
  }
  const bool full = SX == EX && SY == EY;
  const int32_t r = RoundToInt(std::hypot(double(SX) - CX, double(SY) - CY));
  Turn(vp, CX, CY);
  Turn(vp, SX, SY);
  Turn(vp, EX, EY);
  const QRect box = CircleBox(vp, CX, CY, r);
  const QPoint start(Col(vp, SX), Row(vp, SY)), end(Col(vp, EX), Row(vp, EY));
  // A short arc whose ends meet in one pixel would come out as a full circle.
  if (!full && start == end && CompareArcPoints(CX, CY, SX, SY, EX, EY))
    return;
  QPainter &p = *vp.VPCanvas;
  SetBrushStyle(p, Qt::NoBrush);
  if (full)
    CanvasEllipseOutline(p, box);
  else
    CanvasArc(p, box, start, end);
  vp.LastX = EX;
  vp.LastY = EY;
}

void DrawArcAngles(TID_ViewPort &vp, int32_t CX, int32_t CY, int32_t r, int32_t A1, int32_t A2) {
  if (vp.MirrorX) {
    std::swap(A1, A2);
  } else {
    A1 %= 360;
    A2 %= 360;
  }
  QPainter &p = *vp.VPCanvas;
  if (A1 == 0 && A2 == 360) {
    Turn(vp, CX, CY);
    SetBrushStyle(p, Qt::NoBrush);
    CanvasEllipseOutline(p, CircleBox(vp, CX, CY, r));
    return;
  }
  const double rad = std::numbers::pi / 180.0;
  int32_t SX = CheckedAdd(CX, RoundToInt(r * std::cos(A1 * rad)));
  int32_t SY = CheckedAdd(CY, RoundToInt(r * std::sin(A1 * rad)));
  int32_t EX = CheckedAdd(CX, RoundToInt(r * std::cos(A2 * rad)));
  int32_t EY = CheckedAdd(CY, RoundToInt(r * std::sin(A2 * rad)));
  Turn(vp, CX, CY);
  Turn(vp, SX, SY);
  Turn(vp, EX, EY);
  SetBrushStyle(p, Qt::NoBrush);
  CanvasArc(p, CircleBox(vp, CX, CY, r), QPoint(Col(vp, SX), Row(vp, SY)),
            QPoint(Col(vp, EX), Row(vp, EY)));
  vp.LastX = EX;
  vp.LastY = EY;
}

void DrawPolygon(TID_ViewPort &vp, const TPointArray &P) {
  if (P.size() < 3)
    return;
  if (vp.OutLineMode) {
    const int32_t saved = vp.OR_Width;
    SetOverrideWidth(vp, 1);
    for (size_t i = 1; i < P.size(); ++i)
      DrawLine(vp, P[i - 1].X, P[i - 1].Y, P[i].X, P[i].Y);
    SetOverrideWidth(vp, saved);
    return;
  }
  QPolygon poly(int(P.size()));
  for (size_t i = 0; i < P.size(); ++i)
    poly[int(i)] = Map(vp, P[i].X, P[i].Y);
  CanvasPolygon(vp, poly);
}

void DrawStrokeText(TID_ViewPort &vp, const QString &text, int32_t X, int32_t Y, int32_t size) {
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c >= 32 && c <= 127) {
      const char *glyph = ID_StrokeGlyphs[c - 32];
      if (vp.OR_Width == 0)
        SetPenWidth(vp, CheckedMul(size, 3) / 20);
      bool penDown = false;
      int32_t lastX = 0, lastY = 0;
      for (const char *g = glyph + 2; g[0] && g[1]; g += 2) {
        if (g[0] == ' ' && g[1] == 'R') {
          penDown = false;
          continue;
        }
        const int32_t x = CheckedAdd(X, CheckedMul(g[0] - 'R' + 10, size) / 21);
        const int32_t y = CheckedAdd(Y, CheckedMul(10 - (g[1] - 'R'), size) / 21);
        if (penDown)
          DrawLine(vp, lastX, lastY, x, y);
        lastX = x;
        lastY = y;
        penDown = true;
      }
    }
    X = CheckedAdd(X, CheckedMul(size, 20) / 20);
  }
}

void DrawShape(TID_ViewPort &vp, const TID_DrawRecord &S) {
  if (S.Deleted)
    return;
  const TID_XYList &L = S.XYList;
  const int32_t X = S.X, Y = S.Y;
  const size_t n = S.UsedValues();
  auto px = [&](size_t i) { return CheckedAdd(X, L[i]); };
  auto py = [&](size_t i) { return CheckedAdd(Y, L[i]); };
  switch (S.GraphicType) {
  case TID_GraphicType::SolidCircle:
    SetPenWidth(vp, 1);
    DrawSolidCircle(vp, X, Y, S.Width / 2);
    break;
  case TID_GraphicType::SolidRect:
    SetPenWidth(vp, 1);
    if (L.size() >= 4)
      DrawSolidRect(vp, px(0), py(1), px(2), py(3));
    break;
  case TID_GraphicType::PolyLine:
    SetPenWidth(vp, S.Width);
    if (vp.OutLineMode && vp.OR_Width == 0) {
      for (size_t k = 1; k < n / 2; ++k)
        DrawLine(vp, px(2 * k - 2), py(2 * k - 1), px(2 * k), py(2 * k + 1));
    } else if (n >= 4) {
      // DrawLine for each part, with each point mapped once.
      static std::vector<QPoint> points; // room kept between shapes
      points.resize(n / 2);
      size_t mapped = 0;
      try {
        for (; mapped < n / 2; ++mapped)
          points[mapped] = Map(vp, px(2 * mapped), py(2 * mapped + 1));
      } catch (...) {
        // The parts before a point out of range are drawn, as line by line.
        if (mapped >= 2) {
          CanvasLines(*vp.VPCanvas, points.data(), mapped);
          vp.LastX = X + L[2 * (mapped - 1)];
          vp.LastY = Y + L[2 * (mapped - 1) + 1];
        }
        throw;
      }
      CanvasLines(*vp.VPCanvas, points.data(), mapped);
      vp.LastX = px(2 * (mapped - 1));
      vp.LastY = py(2 * (mapped - 1) + 1);
    }
    break;
  case TID_GraphicType::ArcPoints:
    SetPenWidth(vp, S.Width);
    if (L.size() >= 4)
      DrawArcPoints(vp, px(0), py(1), px(2), py(3), X, Y);
    break;
  case TID_GraphicType::Polygon:
    if (S.XYCount >= 3) {
      static QPolygon poly; // room kept between shapes
      poly.resize(qsizetype(n / 2));
      for (size_t k = 0; k < n / 2; ++k)
        poly[int(k)] = Map(vp, px(2 * k), py(2 * k + 1));
      CanvasPolygon(vp, poly);
    }
    break;
  case TID_GraphicType::SolidRRect:
    SetPenWidth(vp, 1);
    if (L.size() >= 4)
      DrawSolidRoundRect(vp, px(0), py(1), px(2), py(3));
    break;
  }
}

void DrawFileShape(TID_ViewPort &vp, const TID_DrawFileFormat &drawing, int32_t n) {
  if (n < 0 || n >= drawing.ShapeCount || size_t(n) >= drawing.Shapes.size())
    throw ERangeError("Range check error");
  DrawShape(vp, drawing.Shapes[size_t(n)]);
}

void DrawFile(TID_ViewPort &vp, const TID_DrawFileFormat &drawing) {
  SetColors(vp, drawing.Color, drawing.Color);
  const int32_t count = drawing.UsedShapes();
  for (int32_t i = 0; i < count; ++i)
    DrawShape(vp, drawing.Shapes[size_t(i)]);
}
