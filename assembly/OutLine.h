#pragma once
// Board outline entry.

#include <QWidget>

class TOutLineForm : public QWidget {
  Q_OBJECT
public:
  explicit TOutLineForm(QWidget *parent = nullptr);
  ~TOutLineForm() override;
};

extern TOutLineForm *OutLineForm;
