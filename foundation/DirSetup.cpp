/*
 * The default folders window binds its five fields to the system options record and reloads them
 * when those options change and each time it is shown. Double-clicking a field is intercepted to
 * run the replaceable ChooseFolder. DirForm points to the live window and is cleared only by that
 * same window.
 */
#include "DirSetup.h"

#include "FileChoice.h"
#include "GlobalData.h"
#include "Messages.h"
#include "OptionData.h"
#include "Settings.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QFileInfo>

TDirForm *DirForm = nullptr;

TDirForm::TDirForm(QWidget *parent) : QWidget(parent) {
  setupUi(this);
  DirForm = this;
  ChooseFolder = [this](const QString &start) {
    return ::ChooseFolder(this, start);
  };
  // Double-clicks on these fields reach eventFilter first, which consumes them before the field
  // sees them.
  for (QLineEdit *field : Fields())
    field->installEventFilter(this);
  binding_.Bind(DefaultDir, &TSystemOptions::DefaultDir);
  binding_.Bind(DefGerberDir, &TSystemOptions::DefGerberDir);
  binding_.Bind(DefInNetListDir, &TSystemOptions::DefInNetListDir);
  binding_.Bind(DefOutNetListDir, &TSystemOptions::DefOutNetListDir);
  binding_.Bind(DefPackPdfDir, &TSystemOptions::DefPackPdfDir);
  binding_.Load();
  connect(&OptionsNotifier(), &TOptionsNotifier::SystemOptionsChanged, this,
          [this] { binding_.Load(); });
  RegisterFormSettings(QStringLiteral("DirSetup"), this);
  CloseOnEscape(this);
}

TDirForm::~TDirForm() {
  for (QLineEdit *field : Fields())
    field->removeEventFilter(this);
  // Another window may have been made since and taken the global, so it is cleared only when it
  // still points here.
  if (DirForm == this)
    DirForm = nullptr;
}

QList<QLineEdit *> TDirForm::Fields() const {
  return {DefaultDir, DefGerberDir, DefInNetListDir, DefOutNetListDir, DefPackPdfDir};
}

void TDirForm::DefaultDirCheck() {
  QStringList missing;
  // The PDF folder is left out, so only four folders are checked; a text such as "none" or "None
  // yet" is skipped.
  for (QLineEdit *field : {DefaultDir, DefGerberDir, DefInNetListDir, DefOutNetListDir}) {
    if (UpperCaseAscii(field->text()).startsWith(QLatin1String("NONE")))
      continue;
    if (!QFileInfo(field->text()).isDir())
      missing << field->objectName();
  }
  if (!missing.isEmpty())
    ShowMessage(QStringLiteral("Warning: One or More Default Dirs Not Valid\n\r") +
                missing.join(QStringLiteral("; ")));
}

void TDirForm::DefaultDirDblClick(QLineEdit *field) {
  // With no chooser set, the result is the same as a cancelled choice.
  const QString chosen = ChooseFolder ? ChooseFolder(field->text()) : QString();
  if (!chosen.isEmpty())
    field->setText(RemoveBackslash(chosen));
  // The PDF window follows the field even when the chooser was cancelled.
  if (field == DefPackPdfDir)
    CallHook(FoundationHooks.SetPackPdfDir, AddBackslash(field->text()));
}

void TDirForm::showEvent(QShowEvent *event) {
  binding_.Load();
  QWidget::showEvent(event);
}

bool TDirForm::eventFilter(QObject *watched, QEvent *event) {
  // Any other event, or a double-click on another widget, passes on to the default handling.
  if (event->type() == QEvent::MouseButtonDblClick)
    for (QLineEdit *field : Fields())
      if (watched == field) {
        DefaultDirDblClick(field);
        return true;
      }
  return QWidget::eventFilter(watched, event);
}
