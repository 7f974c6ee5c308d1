#pragma once
// The package editor's command form.

#include <QWidget>

class TPackModelessForm : public QWidget {
  Q_OBJECT
public:
  explicit TPackModelessForm(QWidget *parent = nullptr);
  ~TPackModelessForm() override;
};

extern TPackModelessForm *PackModelessForm;
