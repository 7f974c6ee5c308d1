#pragma once
// Board outline entry: the job's outline as a list of X/Y points in mils,
// and the four corners of a rectangular board generated into that list.
// The list changes the job only through "Create Board Outline".

#include "StartUpWindows.h"
#include "ui_OutLine.h"

#include <QWidget>

class TOutLineForm;
extern TOutLineForm *OutLineForm;

class TOutLineForm : public QWidget, public Ui::TOutLineForm {
  Q_OBJECT
public:
  explicit TOutLineForm(QWidget *parent = nullptr);

  void FormShow();
  void MakeBrdOutBtnClick(); // "Create Board Outline"
  void MakeXYCordBtnClick(); // "Create XY Coordinates"

  // The grid and the rectangle fields from the job's outline.
  void FillOutlineGrid();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void ClearGrid();
  TInstanceSlot<TOutLineForm> instance_{OutLineForm, this};
};
