#pragma once
// The package editor's pin and pad dialog.

#include <QWidget>

class TPinPadForm : public QWidget {
  Q_OBJECT
public:
  explicit TPinPadForm(QWidget *parent = nullptr);
  ~TPinPadForm() override;
};

extern TPinPadForm *PinPadForm;
