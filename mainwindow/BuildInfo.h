#pragma once
// Build information of the board: counts of parts and line items.

#include <QWidget>

class TBuildInfoForm : public QWidget {
  Q_OBJECT
public:
  explicit TBuildInfoForm(QWidget *parent = nullptr);
  ~TBuildInfoForm() override;
};

extern TBuildInfoForm *BuildInfoForm;
