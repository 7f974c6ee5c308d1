/*
 * Provides the picture widget of the assembly and Gerber views. It owns an RGB32 image that the
 * drawing code paints into, copies the damaged part of it to the screen, and hands resizes and
 * mouse events to callbacks set by the window showing it. CopyPicture and GrowPicture move pixels
 * between such images without replacing the target's buffer.
 */
#include "BoardImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

TBoardImage::TBoardImage(QWidget *parent) : QWidget(parent) {
  // The widget claims to be opaque, so paintEvent must cover every pixel itself, including any
  // area beyond the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 100);
  // Each side is at least 1, so the image is never null even before the widget has a size.
  Picture = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  Picture.fill(QColor(128, 128, 128));
}

bool TBoardImage::FitPictureToWidget() {
  const QSize size(std::max(width(), 1), std::max(height(), 1));
  if (Picture.size() == size)
    return false;
  Picture = QImage(size, QImage::Format_RGB32);
  Picture.fill(QColor(128, 128, 128));
  return true;
}

void TBoardImage::paintEvent(QPaintEvent *event) {
  QPainter p(this);
  const QRect r = event->rect();
  // Only the damaged rectangle is copied from the picture.
  p.drawImage(r.topLeft(), Picture, r);
  // Beyond the picture (a size change not painted yet): the view's grey.
  if (Picture.width() < width())
    p.fillRect(QRect(Picture.width(), 0, width() - Picture.width(), height()),
               QColor(128, 128, 128));
  if (Picture.height() < height())
    p.fillRect(QRect(0, Picture.height(), width(), height() - Picture.height()),
               QColor(128, 128, 128));
}

void TBoardImage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (OnResize)
    OnResize();
}

void TBoardImage::mousePressEvent(QMouseEvent *event) {
  // A set callback replaces the default handling, so the event is not passed on to QWidget.
  if (OnMouseDown)
    OnMouseDown(event);
  else
    QWidget::mousePressEvent(event);
}

void TBoardImage::mouseMoveEvent(QMouseEvent *event) {
  if (OnMouseMove)
    OnMouseMove(event);
  else
    QWidget::mouseMoveEvent(event);
}

void TBoardImage::mouseReleaseEvent(QMouseEvent *event) {
  if (OnMouseUp)
    OnMouseUp(event);
  else
    QWidget::mouseReleaseEvent(event);
}

void CopyPicture(const QImage &source, QImage &target) {
  if (source.format() != QImage::Format_RGB32 || target.format() != QImage::Format_RGB32)
    return;
  const int w = std::min(source.width(), target.width());
  const int h = std::min(source.height(), target.height());
  if (w <= 0 || h <= 0)
    return;
  // Into the buffer the target's painter writes to: no detach.
  uchar *bits = const_cast<uchar *>(target.constBits());
  const qsizetype stride = target.bytesPerLine();
  // Each row copies w × 4 bytes, the RGB32 pixel size, using the target's own stride, since the
  // two widths may differ.
  for (int y = 0; y < h; ++y)
    std::memcpy(bits + y * stride, source.constScanLine(y), size_t(w) * 4);
}

void GrowPicture(QImage &image, QSize size) {
  // The image is reallocated only when it is null or smaller in either direction. The new area is
  // black, and the old pixels keep their top-left place.
  if (!image.isNull() && image.width() >= size.width() && image.height() >= size.height())
    return;
  QImage grown(std::max(image.width(), size.width()), std::max(image.height(), size.height()),
               QImage::Format_RGB32);
  grown.fill(Qt::black);
  if (!image.isNull())
    CopyPicture(image, grown);
  image = std::move(grown);
}
