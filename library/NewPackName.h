#pragma once
// The package name dialog of the package picker.

#include <QDialog>

class TPackNameForm : public QDialog {
  Q_OBJECT
public:
  explicit TPackNameForm(QWidget *parent = nullptr);
  ~TPackNameForm() override;
};

extern TPackNameForm *PackNameForm;
