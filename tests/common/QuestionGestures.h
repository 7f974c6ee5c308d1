#pragma once
// A question as the user answers it on the real box: Enter (its default
// button), Esc, or the box's close button. The box is the one MessageDlg
// shows for the recorded message (PrepareMessageBox), so a test answers a
// question exactly as a user's key would.

#include "Messages.h"

#include <QMessageBox>
#include <QTest>
#include <vector>

namespace QuestionGestures {

enum class TGesture { Enter, Escape, CloseBox };
inline constexpr TGesture AllGestures[] = {TGesture::Enter, TGesture::Escape, TGesture::CloseBox};

inline const char *Name(TGesture g) {
  switch (g) {
  case TGesture::Enter:
    return "Enter";
  case TGesture::Escape:
    return "Esc";
  case TGesture::CloseBox:
    return "close box";
  }
  return "";
}

// The button of the box that the gesture presses (none when the box took none).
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

// The answer MessageDlg gives for that button.
inline TModalResult AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
  case QMessageBox::Yes:
    return mrYes;
  case QMessageBox::No:
    return mrNo;
  case QMessageBox::Ok:
    return mrOk;
  default:
    return mrCancel;
  }
}

// For TMessageRecorder::SetAnswerer: every message answered by the gesture.
inline TMessageRecorder::TAnswerer Answering(TGesture gesture) {
  return [gesture](const TRecordedMessage &m) { return AnswerOf(Outcome(m, gesture)); };
}

// The question names its default, offers it, and that default and the
// answer given keep the user's work (No or Cancel).
inline bool KeepsWork(const TRecordedMessage &m) {
  return (m.DefaultButton & m.Buttons) != 0 &&
         (m.DefaultButton == mbNo || m.DefaultButton == mbCancel) &&
         (m.Answer == mrNo || m.Answer == mrCancel);
}

// Esc and the close box answer the question No or Cancel too.
inline bool EscAndCloseKeepWork(const TRecordedMessage &m) {
  for (const TGesture g : {TGesture::Escape, TGesture::CloseBox}) {
    const TModalResult answer = AnswerOf(Outcome(m, g));
    if (answer != mrNo && answer != mrCancel)
      return false;
  }
  return true;
}

// Answers with the given answers in turn, each once its real box has shown
// and taken the focus from the window under it, as a box does for a user
// (then the default answer).
inline TMessageRecorder::TAnswerer OnShownBox(std::vector<TModalResult> answers) {
  return [answers = std::move(answers), next = size_t(0)](const TRecordedMessage &m) mutable {
    QMessageBox box;
    PrepareMessageBox(box, m.Text, m.Type, m.Buttons, m.DefaultButton);
    box.show();
    box.activateWindow();
    (void)QTest::qWaitForWindowActive(&box);
    QCoreApplication::processEvents();
    if (next < answers.size())
      return answers[next++];
    return AnswerOf(Outcome(m, TGesture::Enter));
  };
}

} // namespace QuestionGestures
