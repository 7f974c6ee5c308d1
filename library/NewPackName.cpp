#include "NewPackName.h"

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
  setFixedSize(sizeHint().expandedTo(QSize(380, 130)));
  PackName->installEventFilter(this);
  connect(PackName, &QLineEdit::textChanged, this, [this] { PackNameChange(); });
  connect(SaveBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &TPackNameForm::reject);
}

void TPackNameForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  PackNameOnShow = PackName->text();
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
  const QSignalBlocker block(PackName);
  PackName->setText(clean);
  PackName->setCursorPosition(std::min(cursor, int(clean.size())));
}

bool TPackNameForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == PackName && event->type() == QEvent::KeyPress) {
    const QString typed = static_cast<QKeyEvent *>(event)->text();
    if (typed.size() == 1 && typed.at(0) >= u'a' && typed.at(0) <= u'z') {
      PackName->insert(typed.toUpper());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
