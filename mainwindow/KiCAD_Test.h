#pragma once
// The KiCad viewer, a development aid: reads a KiCad file and lists the
// parts that the reads so far found.

#include "StartUpWindows.h"
#include "ui_KiCAD_Test.h"

#include <QWidget>

class QAction;

class TKiCADForm;
extern TKiCADForm *KiCADForm;

class TKiCADForm : public QWidget, public Ui::TKiCADForm {
  Q_OBJECT
public:
  explicit TKiCADForm(QWidget *parent = nullptr);

  // The file-name edit's own dialog button.
  QAction *KiCADFileNameEditDialog = nullptr;

  // Asks for a KiCad file, shows it in the file-name edit, reads it and
  // shows the window; Cancel shows the window as it is. A file that cannot
  // be read raises its file error.
  void ChooseAndRead(QWidget *owner);
  // Fills the grey image and adds the header lines and every part found so
  // far to the memo, behind what it holds.
  void FormShow();

protected:
  void showEvent(QShowEvent *event) override;

private:
  TInstanceSlot<TKiCADForm> instance_{KiCADForm, this};
};
