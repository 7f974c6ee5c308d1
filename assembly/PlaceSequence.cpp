/*
 * Runs the modal placement-sequence dialog. An event filter on SequenceStr routes its focus and
 * key presses to SequenceStrEnter and SequenceStrKeyPress, which turn commas and hyphens into
 * blanks and letters into upper case as they are typed. A textEdited handler upper-cases pasted
 * text. Enter trims the text and accepts; Esc clears it and rejects.
 */
#include "PlaceSequence.h"

#include "BoardView.h"
#include "Messages.h"
#include "UtilText.h"

#include <QKeyEvent>
#include <QShowEvent>

TPlaceSequenceForm *PlaceSequenceForm = nullptr;

TPlaceSequenceForm::TPlaceSequenceForm(QWidget *parent) : QDialog(parent) {
  setupUi(this);
  SetUpStartUpWindow(this, "PlaceSequenceForm", QStringLiteral("Place Sequence"), "PlaceSequ");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  SequenceStr->installEventFilter(this);
  // Pasted text is upper case too.
  connect(SequenceStr, &QLineEdit::textEdited, this, [this](const QString &text) {
    const QString upper = UpperCaseAscii(text);
    if (upper != text) {
      // setText moves the cursor to the end, so the cursor is put back; setText does not emit
      // textEdited, so this handler does not run again.
      const int cursor = SequenceStr->cursorPosition();
      SequenceStr->setText(upper);
      SequenceStr->setCursorPosition(cursor);
    }
  });
  FormCreate();
}

void TPlaceSequenceForm::FormCreate() {
  SequenceStr->clear();
}

void TPlaceSequenceForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!event->spontaneous())
    ShowingErrors([this] { FormShow(); });
}

void TPlaceSequenceForm::FormShow() {
  SequenceStr->deselect();
  SequenceStr->setCursorPosition(0);
  SequenceStr->setFocus();
}

void TPlaceSequenceForm::SequenceStrEnter() {
  SequenceStr->deselect();
  SequenceStr->end(false);
}

bool TPlaceSequenceForm::SequenceStrKeyPress(const QString &typed, int key) {
  if (key == Qt::Key_Backspace)
    return false;
  if (key == Qt::Key_Escape) {
    SequenceStr->clear();
    BoardBeep();
    reject();
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    SequenceStr->setText(TrimBlanks(SequenceStr->text()));
    // Empty text beeps but is still accepted.
    if (SequenceStr->text().isEmpty())
      BoardBeep();
    accept();
    return true;
  }
  // Keys without exactly one character, such as arrows, go on to the line edit.
  if (typed.size() != 1)
    return false;
  const QChar c = typed.at(0);
  QChar mapped = c;
  if (c == u',' || c == u'-')
    mapped = u' ';
  else if (c >= u'a' && c <= u'z')
    mapped = c.toUpper();
  // Characters that need no mapping are left for the line edit to insert.
  if (mapped == c)
    return false;
  SequenceStr->insert(QString(mapped));
  return true;
}

bool TPlaceSequenceForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == SequenceStr) {
    if (event->type() == QEvent::FocusIn)
      SequenceStrEnter();
    if (event->type() == QEvent::KeyPress) {
      auto *key = static_cast<QKeyEvent *>(event);
      bool taken = false;
      ShowingErrors([&] { taken = SequenceStrKeyPress(key->text(), key->key()); });
      if (taken)
        return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
