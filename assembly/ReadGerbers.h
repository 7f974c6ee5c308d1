#pragma once
// The Read Gerbers window: reads the job's six Gerber layers.

#include <QWidget>

class TRead274Form : public QWidget {
  Q_OBJECT
public:
  explicit TRead274Form(QWidget *parent = nullptr);
  ~TRead274Form() override;
};

extern TRead274Form *Read274Form;
