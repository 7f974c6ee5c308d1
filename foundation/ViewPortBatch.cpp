#include "ViewPortBatch.h"

#include "Checked.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace {

// Shapes drawn in one go at most: the page's path of a batch is made whole
// in memory before it is written.
constexpr size_t BatchShapes = 1 << 16;

QColor Opaque(TColor color) {
  return QColor(qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
}

} // namespace

TViewPortBatch::TViewPortBatch(TID_ViewPort &vp)
    : vp_(vp), gathers_(vp.VPCanvas && vp.VPCanvas->paintEngine() &&
                        vp.VPCanvas->paintEngine()->type() != QPaintEngine::Raster),
      color_(vp.ForeColor) {}

TViewPortBatch::~TViewPortBatch() {
  try {
    Flush();
  } catch (...) {
    // A page that fails to draw says so when it ends; nothing to add here.
  }
}

bool TViewPortBatch::Gathering() {
  if (!gathers_ || vp_.OutLineMode)
    return false;
  if (vp_.ForeColor != color_) {
    Flush();
    color_ = vp_.ForeColor;
  }
  return true;
}

QPoint TViewPortBatch::Map(int32_t x, int32_t y) const {
  if (vp_.Rotate != 0)
    RotatePoint(vp_.Rotate, 0, 0, x, y, x, y);
  return QPoint(WorldToScreenX(vp_, x), WorldToScreenY(vp_, y));
}

void TViewPortBatch::Added() {
  if (++count_ >= BatchShapes)
    Flush();
}

void TViewPortBatch::SolidCircle(int32_t X, int32_t Y, int32_t r) {
  if (!Gathering()) {
    DrawSolidCircle(vp_, X, Y, r);
    return;
  }
  if (vp_.Rotate != 0)
    RotatePoint(vp_.Rotate, 0, 0, X, Y, X, Y);
  // The disc the view port draws: the ellipse in the box of the edges,
  // right and bottom excluded, with a pen of one pixel around it.
  int32_t l = WorldToScreenX(vp_, CheckedSub(X, r)), rr = WorldToScreenX(vp_, CheckedAdd(X, r));
  int32_t t = WorldToScreenY(vp_, CheckedAdd(Y, r)), b = WorldToScreenY(vp_, CheckedSub(Y, r));
  if (l > rr)
    std::swap(l, rr);
  if (t > b)
    std::swap(t, b);
  const int w = std::max(rr - l - 1, 0), h = std::max(b - t - 1, 0);
  dots_[(w + h) / 2 + 1].emplace_back(l + w / 2.0, t + h / 2.0);
  Added();
}

void TViewPortBatch::SolidRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  const int32_t rot = vp_.Rotate;
  if (vp_.RoundRect || (rot != 0 && rot != 90000 && rot != 180000 && rot != 270000) ||
      !Gathering()) {
    DrawSolidRect(vp_, X1, Y1, X2, Y2);
    return;
  }
  const QPoint a = Map(X1, Y1), c = Map(X2, Y2);
  int32_t l = std::min(a.x(), c.x()), r = std::max(a.x(), c.x());
  int32_t t = std::min(a.y(), c.y()), b = std::max(a.y(), c.y());
  if (r == l)
    r = l + 1;
  if (b == t)
    b = t + 1;
  rects_.emplace_back(l, t, r - l, b - t);
  Added();
}

bool TViewPortBatch::CapsRound() {
  const QPen &pen = vp_.VPCanvas->pen();
  return vp_.OR_Width == 0 && pen.capStyle() == Qt::RoundCap && pen.style() == Qt::SolidLine &&
         Gathering();
}

void TViewPortBatch::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (!CapsRound()) {
    DrawLine(vp_, X1, Y1, X2, Y2);
    return;
  }
  const QPoint a = Map(X1, Y1), b = Map(X2, Y2);
  const int w = std::max(vp_.VPCanvas->pen().width(), 1);
  if (a == b) {
    dots_[w].emplace_back(a);
  } else {
    // A line that goes on from the last one's end goes on in the path: the
    // round join is the cap the two lines drew there.
    TLines &lines = lines_[w];
    if (!lines.Drawn || lines.End != a)
      lines.Path.moveTo(a);
    lines.Path.lineTo(b);
    lines.End = b;
    lines.Drawn = true;
  }
  vp_.LastX = X2;
  vp_.LastY = Y2;
  Added();
}

void TViewPortBatch::Flush() {
  if (count_ == 0)
    return;
  QPainter &p = *vp_.VPCanvas;
  const QPen pen = p.pen();
  const QBrush brush = p.brush();
  const QColor color = Opaque(color_);
  if (!rects_.empty()) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRects(rects_.data(), int(rects_.size()));
  }
  p.setBrush(Qt::NoBrush);
  // The lists keep their room for the next batch.
  for (auto &[width, dots] : dots_) {
    if (dots.empty())
      continue;
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPoints(dots.data(), int(dots.size()));
    dots.clear();
  }
  for (auto &[width, lines] : lines_) {
    if (!lines.Drawn)
      continue;
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(lines.Path);
    lines.Path.clear(); // leaves a move to (0, 0), taken over by the next move
    lines.Drawn = false;
  }
  p.setPen(pen);
  p.setBrush(brush);
  rects_.clear();
  count_ = 0;
}
