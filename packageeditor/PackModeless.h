#pragma once
// The package editor's command window: one typed command line, run on the
// editor's operations when Enter is pressed (PackCommand.h parses it).

#include "StartUpWindows.h"
#include "ui_PackModeless.h"

#include <QDialog>
#include <QString>

class QKeyEvent;
class TPackModelessForm;
extern TPackModelessForm *PackModelessForm;

class TPackModelessForm : public QDialog, public Ui::TPackModelessForm {
  Q_OBJECT
public:
  explicit TPackModelessForm(QWidget *parent = nullptr);

  // Opens the window modally with the letter the user typed in the editor.
  void RunCommand(const QString &letter);
  void FormShow();
  // Enter runs the line, Esc closes, D and a key set the drag reference, an
  // empty line closes. True when the key was consumed.
  bool FormKeyPress(QKeyEvent *key);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  TInstanceSlot<TPackModelessForm> instance_{PackModelessForm, this};
};
