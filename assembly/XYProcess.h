#pragma once
// XY assignment: turns a point picked on the Gerber image into job data: a
// new Gerber origin, the component reference point of either side, two
// fiducials and a test position per side.

#include "StartUpWindows.h"
#include "ui_XYProcess.h"

#include <QWidget>
#include <cstdint>

// Moves GerberImage (its extent and every shape) by (-dx, -dy). Raises
// EIntOverflow and leaves the image as it was when a point would not fit.
void ShiftCurrentGerber(int32_t dx, int32_t dy);

class TXYEditForm;
extern TXYEditForm *XYEditForm;

class TXYEditForm : public QWidget, public Ui::TXYEditForm {
  Q_OBJECT
public:
  explicit TXYEditForm(QWidget *parent = nullptr);

  void FormShow();
  void ShowComponentRefs();
  void ExecuteButClick();
  // A job opened or made: no point or item of the job before, its
  // reference points shown.
  void ResetForJob();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  TInstanceSlot<TXYEditForm> instance_{XYEditForm, this};
};
