#pragma once
// The KiCad viewer, a development aid: lists the parts of a KiCad file.

#include <QWidget>

class TKiCADForm : public QWidget {
  Q_OBJECT
public:
  explicit TKiCADForm(QWidget *parent = nullptr);
  ~TKiCADForm() override;
};

extern TKiCADForm *KiCADForm;
