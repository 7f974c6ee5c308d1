#pragma once
// XY assignment: turns a point picked on the Gerber image into job data.

#include <QWidget>

class TXYEditForm : public QWidget {
  Q_OBJECT
public:
  explicit TXYEditForm(QWidget *parent = nullptr);
  ~TXYEditForm() override;
};

extern TXYEditForm *XYEditForm;
