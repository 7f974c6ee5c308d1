#pragma once
// The picture control of the assembly view (and of the Read Gerbers
// window): a widget that owns its picture, an RGB32 image of pixel ratio 1
// that the drawing routines paint into, and shows it as it stands.
// "Repaints itself from its picture" is update().

#include <QImage>
#include <QWidget>
#include <functional>

class TBoardImage : public QWidget {
  Q_OBJECT
public:
  explicit TBoardImage(QWidget *parent = nullptr);

  // The picture; painters on it come and go with the view ports.
  QImage Picture;

  // Makes the picture the size of the widget (content lost when it changes).
  // False when it already was.
  bool FitPictureToWidget();

  // Called after the widget's size changed.
  std::function<void()> OnResize;
  // Mouse events over the picture (left to the window that shows it).
  std::function<void(QMouseEvent *)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
};

// Copies the top-left overlap of source into target, row by row into the
// target's own buffer (a painter open on the target keeps painting into
// it). Both must be RGB32.
void CopyPicture(const QImage &source, QImage &target);

// Grows the image (RGB32) to at least this size; it never shrinks.
void GrowPicture(QImage &image, QSize size);
