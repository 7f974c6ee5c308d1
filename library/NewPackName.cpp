/*
 * Runs the modal dialog that names a saved package: text is kept upper case and trimmed as it is
 * typed, Save refuses a name with a blank inside, and Cancel puts back the name the dialog was
 * shown with.
 */
#include "NewPackName.h"

#include "Messages.h"
#include "PadsDecal.h"
#include "UtilText.h"

#include <QKeyEvent>
#include <QSignalBlocker>

TPackNameForm *PackNameForm = nullptr;

QString CleanPackName(const QString &text) {
  return TrimBlanks(UpperCaseAscii(text));
}

TPackNameForm::TPackNameForm(QWidget *parent) : QDialog(parent) {
  setupUi(this);
  SetUpStartUpWindow(this, "PackNameForm", QStringLiteral("Save New Package Graphic"), "PackName");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The size is fixed at the layout's own size, grown to at least 380 by 130.
  setFixedSize(sizeHint().expandedTo(QSize(380, 130)));
  PackName->installEventFilter(this);
  connect(PackName, &QLineEdit::textChanged, this, [this] { PackNameChange(); });
  connect(SaveBtn, &QPushButton::clicked, this, &TPackNameForm::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &TPackNameForm::reject);
}

void TPackNameForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Recorded after the base show, so reject can restore whatever the caller put in the field.
  PackNameOnShow = PackName->text();
}

// A package name is one field of the decal and part-type files it goes into.
void TPackNameForm::accept() {
  const QString name = PackName->text();
  if (DecalNameHasBlank(name)) {
    ShowMessage(QStringLiteral("Bad Package Name. No Blanks Allowed: \"") + name +
                QLatin1Char('"'));
    // Focus returns to the name and the dialog stays open for another try.
    PackName->setFocus();
    return;
  }
  QDialog::accept();
}

void TPackNameForm::reject() {
  PackName->setText(PackNameOnShow);
  QDialog::reject();
}

void TPackNameForm::PackNameChange() {
  const QString clean = CleanPackName(PackName->text());
  if (clean == PackName->text())
    return;
  const int cursor = PackName->cursorPosition();
  // Blocking signals keeps this setText from calling the handler again; the cursor is clamped to
  // the new length, so cursor 4 in "  ab" becomes 2 in "AB".
  const QSignalBlocker block(PackName);
  PackName->setText(clean);
  PackName->setCursorPosition(std::min(cursor, int(clean.size())));
}

bool TPackNameForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == PackName && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    // Ctrl+V and the like stay commands.
    const bool command =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A lone a to z key without a command modifier is inserted upper-cased and consumed, so the
    // field gets the capital directly rather than through PackNameChange's rewrite of the text.
    if (!command && typed.size() == 1 && typed.at(0) >= u'a' && typed.at(0) <= u'z') {
      PackName->insert(typed.toUpper());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
