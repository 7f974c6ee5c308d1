#pragma once
// Job comparison: the open job against another job or input.

#include <QDialog>

class TCompareForm : public QDialog {
  Q_OBJECT
public:
  explicit TCompareForm(QWidget *parent = nullptr);
  ~TCompareForm() override;
};

extern TCompareForm *CompareForm;
