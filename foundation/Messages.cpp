#include "Messages.h"

#include "UtilFiles.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

namespace {

TMessageRecorder *ActiveRecorder = nullptr;
bool BatchMode = false;
QString BatchLogPath;
QSet<QString> BatchSaid; // the messages a batch run has said

struct TButtonMap {
  TMsgDlgBtn Button;
  TModalResult Result;
  QMessageBox::StandardButton Standard;
};

// In the order that picks the default answer.
constexpr TButtonMap ButtonMap[] = {
    {mbYes, mrYes, QMessageBox::Yes},
    {mbNo, mrNo, QMessageBox::No},
    {mbOK, mrOk, QMessageBox::Ok},
    {mbCancel, mrCancel, QMessageBox::Cancel},
    {mbAbort, mrAbort, QMessageBox::Abort},
    {mbRetry, mrRetry, QMessageBox::Retry},
    {mbIgnore, mrIgnore, QMessageBox::Ignore},
    {mbAll, mrAll, QMessageBox::YesAll},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll},
    {mbYesToAll, mrYesToAll, QMessageBox::YesToAll},
};

QString TypeCaption(TMsgDlgType type) {
  switch (type) {
  case TMsgDlgType::mtWarning:
    return QStringLiteral("Warning");
  case TMsgDlgType::mtError:
    return QStringLiteral("Error");
  case TMsgDlgType::mtInformation:
    return QStringLiteral("Information");
  case TMsgDlgType::mtConfirmation:
    return QStringLiteral("Confirm");
  case TMsgDlgType::mtCustom:
    break;
  }
  return QCoreApplication::applicationName();
}

QMessageBox::Icon TypeIcon(TMsgDlgType type) {
  switch (type) {
  case TMsgDlgType::mtWarning:
    return QMessageBox::Warning;
  case TMsgDlgType::mtError:
    return QMessageBox::Critical;
  case TMsgDlgType::mtInformation:
    return QMessageBox::Information;
  case TMsgDlgType::mtConfirmation:
    return QMessageBox::Question;
  case TMsgDlgType::mtCustom:
    break;
  }
  return QMessageBox::NoIcon;
}

// Batch mode and headless runs: nobody can answer, so tell and go on.
TModalResult Report(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                    unsigned defaultButton) {
  const TModalResult answer = DefaultAnswer(buttons, defaultButton);
  const QString line = TypeCaption(type) + QStringLiteral(": ") + text;
  // A batch run says each message once, however often its work meets it.
  if (BatchMode) {
    if (BatchSaid.contains(line))
      return answer;
    BatchSaid.insert(line);
  }
  std::fprintf(stderr, "%s\n", qUtf8Printable(line));
  if (BatchMode && !BatchLogPath.isEmpty()) {
    try {
      AppendToLog(BatchLogPath, line, true);
    } catch (const std::exception &) {
      // stderr has it already
    }
  }
  return answer;
}

// Runs the box until it is answered, in front. A box of no window (one of
// the start) stays above the others. One the window manager never put on the
// screen (shown while it was still starting, which may drop the request) is
// shown again until it is there: the program would wait for an answer
// nobody can give.
int ExecInFront(QMessageBox &box) {
  if (!box.parentWidget())
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  bool seen = false, showAgain = false;
  QTimer watch;
  watch.setInterval(1500);
  QObject::connect(&watch, &QTimer::timeout, &box, [&] {
    const QWindow *window = box.windowHandle();
    seen = seen || (window && window->isExposed());
    if (seen) {
      watch.stop();
    } else if (box.isVisible()) {
      showAgain = true;
      box.hide(); // ends this run of the box; the loop below shows it anew
    }
  });
  watch.start();
  int pressed = 0;
  do {
    showAgain = false;
    pressed = box.exec();
  } while (showAgain);
  return pressed;
}

} // namespace

TModalResult DefaultAnswer(TMsgDlgButtons buttons, unsigned defaultButton) {
  for (const TButtonMap &b : ButtonMap)
    if ((buttons & defaultButton & b.Button) != 0)
      return b.Result;
  // A default that is not offered never falls to Yes.
  for (const TMsgDlgBtn safe : {mbCancel, mbNo, mbOK})
    if (buttons & safe)
      return DefaultAnswer(buttons, safe);
  for (const TButtonMap &b : ButtonMap)
    if (buttons & b.Button)
      return b.Result;
  return mrOk;
}

void MessageDlg(const QString &text, TMsgDlgType type) {
  MessageDlg(text, type, mbOK, mbOK);
}

TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton) {
  if (ActiveRecorder)
    return ActiveRecorder->Record(text, type, buttons, defaultButton);
  if (BatchMode || IsHeadless())
    return Report(text, type, buttons, defaultButton);

  QMessageBox box(QApplication::activeWindow());
  PrepareMessageBox(box, text, type, buttons, defaultButton);
  const int pressed = ExecInFront(box);
  for (const TButtonMap &b : ButtonMap)
    if (pressed == b.Standard)
      return b.Result;
  return mrCancel;
}

void PrepareMessageBox(QMessageBox &box, const QString &text, TMsgDlgType type,
                       TMsgDlgButtons buttons, unsigned defaultButton) {
  box.setIcon(TypeIcon(type));
  box.setWindowTitle(TypeCaption(type));
  box.setText(text);
  // A short text would make the box narrower than its caption, which the
  // window manager then cuts; the box is kept wide enough for the whole
  // caption (with room for the frame's buttons).
  QMessageBox::StandardButtons standard;
  for (const TButtonMap &b : ButtonMap)
    if (buttons & b.Button)
      standard |= b.Standard;
  if (!standard)
    standard = QMessageBox::Ok;
  box.setStandardButtons(standard);
  const TModalResult preferred = DefaultAnswer(buttons, defaultButton);
  for (const TButtonMap &b : ButtonMap)
    if (b.Result == preferred && (buttons & b.Button)) {
      box.setDefaultButton(b.Standard);
      break;
    }
  // Esc answers Cancel, or No where there is no Cancel.
  if (buttons & mbCancel)
    box.setEscapeButton(QMessageBox::Cancel);
  else if (buttons & mbNo)
    box.setEscapeButton(QMessageBox::No);
  // A short text would make the box narrower than its caption, which the
  // window manager then cuts: a spacer across the bottom keeps it wide
  // enough for the whole caption and the frame's buttons.
  if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
    const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
    grid->addItem(new QSpacerItem(std::max(titleWidth + 120, 240), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
}

void ShowMessage(const QString &text) {
  MessageDlg(text, TMsgDlgType::mtCustom);
}

void ShowMessageOnce(const QString &text, QString &shown) {
  if (text == shown)
    return;
  shown = text;
  if (!text.isEmpty())
    ShowMessage(text);
}

void ShowException(const std::exception &error) {
  MessageDlg(QString::fromUtf8(error.what()), TMsgDlgType::mtError);
}

void SetMessageBatchMode(bool on, const QString &logPath) {
  if (on != BatchMode)
    BatchSaid.clear();
  BatchMode = on;
  BatchLogPath = on ? logPath : QString();
}

bool MessageBatchMode() {
  return BatchMode;
}

bool IsHeadless() {
  if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
    return true;
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

TMessageRecorder::TMessageRecorder() : previous_(ActiveRecorder) {
  ActiveRecorder = this;
}

TMessageRecorder::~TMessageRecorder() {
  ActiveRecorder = previous_;
}

QStringList TMessageRecorder::Texts() const {
  QStringList texts;
  for (const TRecordedMessage &m : messages_)
    texts << m.Text;
  return texts;
}

TModalResult TMessageRecorder::Record(const QString &text, TMsgDlgType type,
                                      TMsgDlgButtons buttons, unsigned defaultButton) {
  TRecordedMessage m{text, type, buttons, defaultButton, DefaultAnswer(buttons, defaultButton)};
  if (!answers_.empty()) {
    m.Answer = answers_.front();
    answers_.pop_front();
  } else if (answerer_) {
    m.Answer = answerer_(m);
  }
  messages_.push_back(m);
  return m.Answer;
}
