#pragma once
// Solid shapes of one colour gathered while a layer is drawn on a page that
// keeps drawing commands (a PDF file, a printer) and drawn a kind and size at
// a time: round pads as points stroked with a round cap of their width,
// lines of one width as one stroked path, rectangles as one filled path. The
// page then holds a path per aperture instead of a path, a pen and a brush
// per shape, which made a layer of two million shapes a page of hundreds of
// megabytes that took a minute to write. On a bitmap the shapes are drawn at
// once by the view port's own primitives, pixel for pixel as before.
//
// The shapes are mapped where they are given, with the view port's origin,
// rotation and mirror of that moment; the pen and brush are the view port's
// fore colour when they are drawn.

#include "ID_Draw.h"

#include <QPainterPath>
#include <QPoint>
#include <QRect>

#include <map>
#include <vector>

class TViewPortBatch {
public:
  explicit TViewPortBatch(TID_ViewPort &vp);
  ~TViewPortBatch();
  TViewPortBatch(const TViewPortBatch &) = delete;
  TViewPortBatch &operator=(const TViewPortBatch &) = delete;

  // True when Line strokes round caps of the pen's width itself, so that
  // discs at its ends add nothing.
  bool CapsRound();
  // As DrawSolidCircle, DrawSolidRect and DrawLine with the view port's pen.
  void SolidCircle(int32_t X, int32_t Y, int32_t r);
  void SolidRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // Draws what was gathered; the painter's pen and brush stay as they were.
  void Flush();

private:
  // True when the shape is to be gathered; a new colour first draws what
  // was gathered in the old one.
  bool Gathering();
  QPoint Map(int32_t x, int32_t y) const;
  void Added();

  TID_ViewPort &vp_;
  bool gathers_;
  TColor color_;
  size_t count_ = 0;
  struct TLines {
    QPainterPath Path;
    QPoint End;         // where the last line ended
    bool Drawn = false; // a line is in the path
  };
  std::map<int, std::vector<QPointF>> dots_; // by pen width in pixels
  std::map<int, TLines> lines_;
  std::vector<QRect> rects_;
};
