#pragma once
// The package editor's view: shows the picture the editor draws into and
// reports its size and the mouse over it. All drawing happens in the
// editor; this widget only puts the finished picture on the screen.

#include <QImage>
#include <QWidget>

class TPackageImage : public QWidget {
  Q_OBJECT
public:
  explicit TPackageImage(QWidget *parent = nullptr);

  // The picture the editor draws on; kept at the widget's size by the editor.
  QImage Picture;

signals:
  void Resized();
  void MouseMoved(QPoint pixel);
  void MousePressed(QMouseEvent *event);
  void MouseReleased(QMouseEvent *event);
  void MouseDoubleClicked(QMouseEvent *event);
  void MouseEntered();
  void WheelTurned(QWheelEvent *event);

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
};
