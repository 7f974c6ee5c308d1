#pragma once
// The wait note: a borderless notice on the main window while a long
// operation runs. Callers show it before and hide it after.

#include "ui_Wait.h"

#include <QWidget>

class TWaitForm : public QWidget, public Ui::TWaitForm {
  Q_OBJECT
public:
  explicit TWaitForm(QWidget *parent = nullptr);
  ~TWaitForm() override;

  // Shows the text and lets pending window messages run once, so the note
  // is painted inside the caller's loop.
  void ShowNote(const QString &TextNote);

protected:
  void showEvent(QShowEvent *event) override;
};

extern TWaitForm *WaitForm;
