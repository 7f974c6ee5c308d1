#pragma once
// What a message box, shown as the program shows it (same text, kind,
// buttons and named default), answers to Enter, to Esc and to its close
// box. The recorder (TMessageRecorder) keeps what a command asked; this
// puts that box up and gives it the key.
#include "Messages.h"

#include <QMessageBox>
#include <QTest>

namespace UserInput {

enum class TGesture { Enter, Escape, CloseBox };

inline QMessageBox::StandardButton Outcome(const TRecordedMessage &m, TGesture gesture) {
  QMessageBox box;
  PrepareMessageBox(box, m.Text, m.Type, m.Buttons, m.DefaultButton);
  box.show();
  if (!QTest::qWaitForWindowExposed(&box))
    return QMessageBox::NoButton;
  switch (gesture) {
  case TGesture::Enter:
    QTest::keyClick(&box, Qt::Key_Return);
    break;
  case TGesture::Escape:
    QTest::keyClick(&box, Qt::Key_Escape);
    break;
  case TGesture::CloseBox:
    box.close();
    break;
  }
  return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
}

} // namespace UserInput
