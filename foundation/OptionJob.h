#pragma once
// The job options window: it edits the job options record (OptionData.h),
// the settings of the open job (its netlists and Gerber files, how the
// Gerber files are read, the plug-ins that read its inputs, its alignment
// file, its clockwise switches and a few texts), changes acting at once.

#include "OptionBinding.h"
#include "OptionData.h"
#include "ui_OptionJob.h"

#include <QString>
#include <QWidget>
#include <functional>

class TDataTable;

// Reverses InRotation (brought into 0..359) of every part on one side of a
// bill-of-materials table; an empty side counts as top.
void ReverseSideRotations(TDataTable &bom, bool topSide);

// What the shared open-file dialog is set to; a use that does not set a
// value keeps the one of the previous use.
struct TFileDialogSetup {
  QString Folder;
  QString FileName;
  QString Title;
  QString Filter;
  bool ExistingOnly = false;
  bool ShowHidden = false;
};

class TJobOptionForm : public QWidget, public Ui::TJobOptionForm {
  Q_OBJECT
public:
  explicit TJobOptionForm(QWidget *parent = nullptr);
  ~TJobOptionForm() override;

  TFileDialogSetup OpenJobFileDialog;
  // Runs the dialog as set up; the chosen file, or "" when cancelled.
  // Replaceable for tests.
  std::function<QString(const TFileDialogSetup &)> RunFileDialog;

  void ClearJobOptionsBtnClick();
  // What clearing the job resets in the record (ResetJobOptions of
  // OptionData.h).
  void ResetJobOptions();

  void NetlistFileNameDblClick(QLineEdit *field);
  void GerberFileNameDblClick(QLineEdit *field);
  void ProcDblClick(QLineEdit *field);
  void ProcExit(QLineEdit *field);
  void AlignFileNameDblClick();
  void AlignFileNameChange();
  void GerberXOffsetExit(QLineEdit *field);
  void ForceCWClick(QCheckBox *box);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  QList<QLineEdit *> GerberFields() const;
  QList<QLineEdit *> ModifyingFields() const;
  QList<QLineEdit *> DoubleClickFields() const;
  QList<QObject *> FilteredControls() const; // watched by eventFilter

  QString previousAlignName_; // the alignment file the held alignments belong to
  bool flushing_ = false;
  TOptionBinding<TJobOptions> binding_{JobOptions};
};

extern TJobOptionForm *JobOptionForm;
