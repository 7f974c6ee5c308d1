#pragma once
// Job comparison: the open job against another job file, a PADS netlist or
// a parts list (CompareEngine.h does the work); the differences are listed
// and written to Compare_Error.txt and Compare_Warn.txt beside the input,
// or merged into the open job.

#include "CompareEngine.h"
#include "StartUpWindows.h"
#include "ui_Compare.h"

#include <QDialog>
#include <QString>

class TCompareForm;
extern TCompareForm *CompareForm;

class TCompareForm : public QDialog, public Ui::TCompareForm {
  Q_OBJECT
public:
  explicit TCompareForm(QWidget *parent = nullptr);

  // The reports of the last compare (kept after it).
  QString CompareErrorPath, CompareWarnPath;

  // Shows the open job, starts the lists over, takes the input kind from
  // the input file's extension (a netlist or parts list ignores XYRS) and
  // clears "Merge Input Data". Run for a chosen file and for a typed one.
  void PrepareCompare();
  // The file dialog of CompareNowFile; PrepareCompare follows.
  void CompareNowFileBtnClick();
  void CompareButtonClick();
  void ErrorListDblClick();
  void WarnListDblClick();
  // The folder the input's file dialog starts in.
  QString InputDialogFolder() const;
  // The options the boxes hold.
  TCompareOptions Options() const;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Reads the input into TW_Data->TempTable and sets what the options say
  // of it (design input, designators named on lines not read); false when
  // the compare ends (the user has been told why).
  bool ReadInput(const QString &fileName, TCompareOptions &options);

  // The input file the options were last prepared for.
  QString preparedFile_;
  TInstanceSlot<TCompareForm> instance_{CompareForm, this};
};
