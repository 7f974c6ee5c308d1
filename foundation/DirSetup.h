#pragma once
// The default folders window: it edits the five folders of the system
// options record (OptionData.h) from which the file dialogs start. A folder
// whose text begins with "NONE" (any case) is unused.

#include "OptionBinding.h"
#include "OptionData.h"
#include "ui_DirSetup.h"

#include <QWidget>
#include <functional>

class TDirForm : public QWidget, public Ui::TDirForm {
  Q_OBJECT
public:
  explicit TDirForm(QWidget *parent = nullptr);
  ~TDirForm() override;

  // Warns once about every checked folder that does not exist.
  void DefaultDirCheck();

  // Double-click on a field: choose an existing folder.
  void DefaultDirDblClick(QLineEdit *field);

  // The folder chooser: start folder in, chosen folder out ("" on cancel).
  // Replaceable for tests.
  std::function<QString(const QString &start)> ChooseFolder;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  QList<QLineEdit *> Fields() const;
  TOptionBinding<TSystemOptions> binding_{SystemOptions};
};

extern TDirForm *DirForm;
