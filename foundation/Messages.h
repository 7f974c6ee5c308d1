#pragma once
// The one routine every message box of the program goes through.
//
// Normally it shows a modal box. In batch mode (and whenever there is no
// display to ask on) a message goes to stderr and, when a log is set, to
// that log, and the default button answers. While a TMessageRecorder is
// alive, messages are recorded and answered from its queue instead, so tests
// can check what a command would have told the user.

#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <vector>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons, combined with |.
enum TMsgDlgBtn : unsigned {
  mbYes = 0x001,
  mbNo = 0x002,
  mbOK = 0x004,
  mbCancel = 0x008,
  mbAbort = 0x010,
  mbRetry = 0x020,
  mbIgnore = 0x040,
  mbAll = 0x080,
  mbNoToAll = 0x100,
  mbYesToAll = 0x200,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// The answer: the button pressed (mrCancel also when the box was closed).
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

// A box with the text and an OK button.
void ShowMessage(const QString &text);
// ShowMessage, unless the text is the one last said in its place (`shown`,
// which keeps it); an empty text says nothing and lets the next one be said
// again.
void ShowMessageOnce(const QString &text, QString &shown);

// A box of the given kind with the text and its OK button alone.
void MessageDlg(const QString &text, TMsgDlgType type);
// A question: a box of the given kind and buttons; returns the button
// pressed. Every question names its default button, the one Enter presses
// and the answer when nobody can press one: a question whose Yes deletes,
// empties, replaces or drops the user's work names No or Cancel.
// docs/developers.md lists every question with its default, and
// scripts/check-questions holds the code to that list.
TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton);
// A question without a named default does not compile.
TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) = delete;

// Sets up a box as MessageDlg shows it: caption and icon of the kind, the
// buttons, the default button, Esc, and a width that shows the caption.
class QMessageBox;
void PrepareMessageBox(QMessageBox &box, const QString &text, TMsgDlgType type,
                       TMsgDlgButtons buttons, unsigned defaultButton);

// The message of an exception caught by a command handler, as an error box.
void ShowException(const std::exception &error);

// Runs a command's work; what it throws is shown in an error box and never
// passes on into Qt's event loop.
template <typename F> void ShowingErrors(F &&command) {
  try {
    command();
  } catch (const std::exception &error) {
    ShowException(error);
  }
}

// The answer a box gives when nobody can press a button: the named default
// when it is among the buttons, else the one that changes least: Cancel,
// No, OK, and only then the first button present.
TModalResult DefaultAnswer(TMsgDlgButtons buttons, unsigned defaultButton);

// Batch mode: no box blocks; messages go to stderr and to the log (when not
// empty, through AppendToLog with the time), each text once per batch run.
void SetMessageBatchMode(bool on, const QString &logPath = QString());
bool MessageBatchMode();

// True when no display can show a window (offscreen or minimal platform, or
// no GUI application).
bool IsHeadless();

// One message as the recorder saw it.
struct TRecordedMessage {
  QString Text;
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  TMsgDlgButtons Buttons = mbOK;
  unsigned DefaultButton = 0; // as named by the caller (mbOK for a plain message)
  TModalResult Answer = mrNone;
};

// While alive, every message is recorded and answered from the queue, once
// that is empty by the answerer when one is set (a test answering as a key
// on the real box would), else with the default answer. Recorders nest; the
// newest wins.
class TMessageRecorder {
public:
  using TAnswerer = std::function<TModalResult(const TRecordedMessage &)>;

  TMessageRecorder();
  ~TMessageRecorder();
  TMessageRecorder(const TMessageRecorder &) = delete;
  TMessageRecorder &operator=(const TMessageRecorder &) = delete;

  void QueueAnswer(TModalResult answer) { answers_.push_back(answer); }
  void SetAnswerer(TAnswerer answerer) { answerer_ = std::move(answerer); }
  const std::vector<TRecordedMessage> &Messages() const { return messages_; }
  QStringList Texts() const;
  void Clear() { messages_.clear(); }

private:
  friend TModalResult MessageDlg(const QString &, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn);
  TModalResult Record(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                      unsigned defaultButton);

  TMessageRecorder *previous_ = nullptr;
  std::deque<TModalResult> answers_;
  TAnswerer answerer_;
  std::vector<TRecordedMessage> messages_;
};
