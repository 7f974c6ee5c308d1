#pragma once
// Placement sequence entry of the assembly view: the designators in the
// order the user places them, blank-separated and upper case. Shown modally
// by the view's ^P, which reads SequenceStr when it closes.

#include "StartUpWindows.h"
#include "ui_PlaceSequence.h"

#include <QDialog>

class TPlaceSequenceForm;
extern TPlaceSequenceForm *PlaceSequenceForm;

class TPlaceSequenceForm : public QDialog, public Ui::TPlaceSequenceForm {
  Q_OBJECT
public:
  explicit TPlaceSequenceForm(QWidget *parent = nullptr);

  void FormCreate();
  void FormShow();
  void SequenceStrEnter();
  // True when the key was taken (Enter, Esc, a mapped character).
  bool SequenceStrKeyPress(const QString &typed, int key);

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TInstanceSlot<TPlaceSequenceForm> instance_{PlaceSequenceForm, this};
};
