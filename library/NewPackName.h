#pragma once
// The package name dialog of the package picker: the name an edited package
// is saved under, upper case, without blanks.

#include "StartUpWindows.h"
#include "ui_NewPackName.h"

#include <QDialog>
#include <QString>

// The name as the dialog keeps it: a to z upper-cased, blanks and control
// characters cut from both ends.
QString CleanPackName(const QString &text);

class TPackNameForm;
extern TPackNameForm *PackNameForm;

class TPackNameForm : public QDialog, public Ui::TPackNameForm {
  Q_OBJECT
public:
  explicit TPackNameForm(QWidget *parent = nullptr);

  QString PackNameOnShow; // the name shown when the dialog opened

  // Save refuses a name with a blank inside, with a message.
  void accept() override;
  // Cancel and Esc give the name back as it was shown.
  void reject() override;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void PackNameChange();
  TInstanceSlot<TPackNameForm> instance_{PackNameForm, this};
};
