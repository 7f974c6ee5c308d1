#pragma once
// Placement sequence entry of the assembly view.

#include <QWidget>

class TPlaceSequenceForm : public QWidget {
  Q_OBJECT
public:
  explicit TPlaceSequenceForm(QWidget *parent = nullptr);
  ~TPlaceSequenceForm() override;
};

extern TPlaceSequenceForm *PlaceSequenceForm;
