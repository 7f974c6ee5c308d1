/*
 * Paints the editor's Picture at the widget's top-left corner, or fills the widget with grey while
 * Picture is null, and turns Qt's resize, mouse, enter and wheel events into signals. The editor
 * owns all drawing and input handling; this widget only forwards events.
 */
#include "PackageImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

TPackageImage::TPackageImage(QWidget *parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt does not erase the background before painting, so paintEvent has to cover the widget
  // itself: the grey fill when there is no picture, otherwise the picture the editor keeps at the
  // widget's size.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPackageImage::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (Picture.isNull())
    p.fillRect(rect(), QColor(128, 128, 128));
  else
    p.drawImage(0, 0, Picture);
}

void TPackageImage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

void TPackageImage::mouseMoveEvent(QMouseEvent *event) {
  emit MouseMoved(event->position().toPoint());
}

void TPackageImage::mousePressEvent(QMouseEvent *event) {
  // A press first reports its position as a move, so listeners have the cursor point before they
  // handle the press.
  emit MouseMoved(event->position().toPoint());
  emit MousePressed(event);
}

void TPackageImage::mouseReleaseEvent(QMouseEvent *event) {
  emit MouseReleased(event);
}

void TPackageImage::mouseDoubleClickEvent(QMouseEvent *event) {
  emit MouseDoubleClicked(event);
}

void TPackageImage::enterEvent(QEnterEvent *event) {
  QWidget::enterEvent(event);
  emit MouseEntered();
}

void TPackageImage::wheelEvent(QWheelEvent *event) {
  emit WheelTurned(event);
}
