#pragma once
// The tray and pill-box label window.

#include <QWidget>

class TTrayLabelForm : public QWidget {
  Q_OBJECT
public:
  explicit TTrayLabelForm(QWidget *parent = nullptr);
  ~TTrayLabelForm() override;
};

extern TTrayLabelForm *TrayLabelForm;
