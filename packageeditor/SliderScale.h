#pragma once
// Texts under a horizontal slider's tick marks, each centred on its tick,
// wherever the layout puts the slider.

#include <QStringList>
#include <QWidget>

class QSlider;

class TSliderScale : public QWidget {
public:
  explicit TSliderScale(QWidget *parent = nullptr);

  // The slider whose ticks the texts stand under, one text per tick.
  void SetSlider(QSlider *slider, const QStringList &texts);
  // Where each text's centre stands, in this widget's coordinates.
  QList<int> TickCentres() const;
  const QStringList &Texts() const { return texts_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QSlider *slider_ = nullptr;
  QStringList texts_;
};
