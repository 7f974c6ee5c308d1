#pragma once
// The tray and pill-box label window.

#include "StartUpWindows.h"

#include <QWidget>

class TTrayLabelForm;
extern TTrayLabelForm *TrayLabelForm;

class TTrayLabelForm : public QWidget {
  Q_OBJECT
public:
  explicit TTrayLabelForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TTrayLabelForm> instance_{TrayLabelForm, this};
};
