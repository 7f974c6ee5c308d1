/*
 * Draws a row of texts under a horizontal QSlider, each centred on the point where the slider's
 * style puts the handle's centre for an evenly spaced value from minimum to maximum. SetSlider
 * stores the slider and texts, then asks for new geometry and a repaint. paintEvent recomputes the
 * centres through TickCentres on every paint, so the texts follow the slider wherever the layout
 * moves it.
 */
#include "SliderScale.h"

#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

TSliderScale::TSliderScale(QWidget *parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TSliderScale::SetSlider(QSlider *slider, const QStringList &texts) {
  slider_ = slider;
  texts_ = texts;
  updateGeometry();
  update();
}

QList<int> TSliderScale::TickCentres() const {
  QList<int> centres;
  if (!slider_ || texts_.isEmpty())
    return centres;
  QStyleOptionSlider option;
  option.initFrom(slider_);
  option.orientation = Qt::Horizontal;
  option.minimum = slider_->minimum();
  option.maximum = slider_->maximum();
  option.tickPosition = slider_->tickPosition();
  option.tickInterval = slider_->tickInterval();
  // The styles draw a tick at the handle's centre for that value.
  const int handle = slider_->style()->pixelMetric(QStyle::PM_SliderLength, &option, slider_);
  const int span = slider_->style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option, slider_);
  // The slider's origin is mapped through the window into this widget's coordinates, so the scale
  // and the slider need not share a parent.
  const int left = mapFrom(window(), slider_->mapTo(window(), QPoint(0, 0))).x();
  const int steps = int(texts_.size()) - 1;
  for (int i = 0; i <= steps; ++i) {
    // With minimum 0, maximum 10 and three texts, steps is 2 and the values are 0, 5 and 10. With
    // one text, steps is 0 and the division is skipped.
    const int value =
        steps ? option.minimum + (option.maximum - option.minimum) * i / steps : option.minimum;
    centres << left + handle / 2 +
                   QStyle::sliderPositionFromValue(option.minimum, option.maximum, value, span);
  }
  return centres;
}

QSize TSliderScale::sizeHint() const {
  // Room for every text side by side with a gap, as the slider then has.
  int width = 0;
  for (const QString &t : texts_)
    width += fontMetrics().horizontalAdvance(t) + fontMetrics().averageCharWidth() * 2;
  return {width, fontMetrics().height()};
}

QSize TSliderScale::minimumSizeHint() const {
  return sizeHint();
}

void TSliderScale::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QList<int> centres = TickCentres();
  for (int i = 0; i < centres.size(); ++i) {
    const int w = fontMetrics().horizontalAdvance(texts_[i]);
    // The rectangle gets a pixel of slack on each side of the text's advance, centred on the tick.
    painter.drawText(QRect(centres[i] - w / 2 - 1, 0, w + 2, height()), Qt::AlignCenter, texts_[i]);
  }
}
