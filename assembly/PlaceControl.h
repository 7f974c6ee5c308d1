#pragma once
// Placement control of the assembly view.

#include <QWidget>

class TPlaceControlForm : public QWidget {
  Q_OBJECT
public:
  explicit TPlaceControlForm(QWidget *parent = nullptr);
  ~TPlaceControlForm() override;
};

extern TPlaceControlForm *PlaceControlForm;
