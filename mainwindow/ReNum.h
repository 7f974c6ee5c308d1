#pragma once
// The renumber window; never shown, the settings keep only its position.

#include <QWidget>

class TReNumForm1 : public QWidget {
  Q_OBJECT
public:
  explicit TReNumForm1(QWidget *parent = nullptr);
  ~TReNumForm1() override;
};

extern TReNumForm1 *ReNumForm1;
