/*
 * Runs a plug-in library inside a separate runner process and talks to it over the runner's
 * standard input and output with framed messages. Load starts the runner with the library path and
 * TextLineLimit, then waits for a first answer: Ready, carrying one '1' or '0' per
 * PluginRunner::Exports entry, kept in found_. Each later call writes one request byte, a
 * four-byte little-endian size and the payload, then ReadAnswer waits for a five-byte head and the
 * body within one answer timeout. An exit, crash or timeout records fault_ through SetFault, and
 * Call then refuses every request until the next Load clears it.
 */
#include "PluginProcess.h"

#include "PluginRunner.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <cstring>

namespace {

// Empty means the application's own folder is searched for the runner.
QString runnerFolder;
// Zero or less falls back to PluginAnswerTimeoutMs in AnswerTimeout.
int answerTimeoutMs = 0;

int AnswerTimeout() {
  return answerTimeoutMs > 0 ? answerTimeoutMs : PluginAnswerTimeoutMs;
}

QByteArray Utf16Bytes(const QString &text) {
  // Raw UTF-16 code units in the host's byte order with no terminator, so "ab" becomes 4 bytes.
  return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QByteArray TwoTexts(const QString &first, const QString &second) {
  // The two texts are split by one 16-bit zero unit: "R1" and "C2" make 4 + 2 + 4 = 10 bytes.
  return Utf16Bytes(first) + QByteArray(2, '\0') + Utf16Bytes(second);
}

QString TextOf(const QByteArray &utf16) {
  // The byte count is halved into code units, so an odd trailing byte is dropped.
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.constData()),
                            utf16.size() / 2);
}

} // namespace

QString PluginRunnerPath() {
  const QString folder =
      runnerFolder.isEmpty() ? QCoreApplication::applicationDirPath() : runnerFolder;
  // The runner's name is joined at compile time to a fixed folder; it is never searched for along
  // PATH.
  return folder + QStringLiteral("/" TARNWICK_PLUGIN_RUNNER);
}

void SetPluginRunnerFolder(const QString &folder) {
  runnerFolder = folder;
}

void SetPluginAnswerTimeoutMs(int ms) {
  answerTimeoutMs = ms;
}

TPluginProcess::~TPluginProcess() {
  Unload();
}

bool TPluginProcess::Load(const QString &storedPath) {
  // A second Load ends the previous runner and clears the previous error, fault and export list,
  // so a failed Load leaves nothing stale behind.
  Unload();
  error_.clear();
  fault_.clear();
  found_.clear();
  // ExistingPluginFile fills error_ whenever it returns an empty path.
  const QString path = ExistingPluginFile(storedPath, error_);
  if (path.isEmpty())
    return false;
  name_ = QFileInfo(path).fileName();
  const QString runner = PluginRunnerPath();
  if (!QFileInfo(runner).isExecutable()) {
    error_ = QStringLiteral("the plug-in runner is missing beside the program: ") + runner;
    return false;
  }
  // What the plug-in writes to its standard error (and output) stays visible
  // where the program's own goes.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(runner, {path, QString::number(TextLineLimit)});
  // Starting the runner gets the same limit as an answer.
  if (!process_.waitForStarted(AnswerTimeout())) {
    error_ = QStringLiteral("the plug-in runner did not start: ") + process_.errorString();
    process_.kill();
    return false;
  }
  char tag = 0;
  QByteArray answer;
  // A failed first answer leaves its text in fault_; moving it to error_ keeps the fault empty,
  // and later calls instead see the runner not running.
  if (!ReadAnswer("loading", tag, answer)) {
    error_ = fault_;
    fault_.clear();
    return false;
  }
  // Any tag other than Ready refuses the library; only LoadFailed carries a UTF-8 reason.
  if (tag != PluginRunner::Ready) {
    error_ = tag == PluginRunner::LoadFailed ? QString::fromUtf8(answer)
                                             : QStringLiteral("the plug-in runner did not answer");
    Unload();
    return false;
  }
  found_ = answer;
  return true;
}

void TPluginProcess::Unload() {
  // Returning early on a stopped runner makes Unload harmless to call twice, as the destructor
  // does after a failed Load.
  if (process_.state() == QProcess::NotRunning)
    return;
  // The runner ends when its input ends; a plug-in that hangs on the way
  // out is stopped.
  process_.closeWriteChannel();
  // The runner gets 2 seconds to exit once its input closes; after that it is killed and given 2
  // more seconds.
  if (!process_.waitForFinished(2000)) {
    process_.kill();
    process_.waitForFinished(2000);
  }
}

bool TPluginProcess::Has(const char *exportName) const {
  // Because the loop is bounded by found_, every export reads as absent while no library is
  // loaded.
  for (int i = 0; i < PluginRunner::ExportCount && i < found_.size(); ++i)
    if (std::strcmp(PluginRunner::Exports[i], exportName) == 0)
      return found_[i] == '1';
  return false;
}

QStringList TPluginProcess::Missing(std::initializer_list<const char *> exportNames) const {
  QStringList missing;
  for (const char *name : exportNames)
    if (!Has(name))
      missing << QString::fromLatin1(name);
  return missing;
}

QString TPluginProcess::FaultText() const {
  return QStringLiteral("The plug-in ") + name_ + QLatin1Char(' ') + fault_ + QLatin1Char('.');
}

void TPluginProcess::SetFault(const char *what, bool timedOut) {
  const QString call = QString::fromLatin1(what);
  if (timedOut) {
    // Whole seconds are rounded down, so a 1500 ms test limit reports 1 second.
    fault_ = QStringLiteral("did not answer %1 within %2 seconds and was stopped")
                 .arg(call)
                 .arg(AnswerTimeout() / 1000);
    // Killing the hung runner makes every later Call fail at once instead of waiting again.
    process_.kill();
    process_.waitForFinished(2000);
    return;
  }
  // When the runner ended by itself, waiting first makes exitStatus and exitCode final.
  process_.waitForFinished(2000);
  if (process_.exitStatus() == QProcess::CrashExit) {
    // The exit code is read as a signal number for strsignal; a code of 0 or less, or no name,
    // reports "killed".
    const int signal = process_.exitCode();
    const char *name = signal > 0 ? strsignal(signal) : nullptr;
    fault_ = QStringLiteral("crashed (%1) in %2")
                 .arg(name ? QString::fromLocal8Bit(name) : QStringLiteral("killed"), call);
  } else {
    fault_ = QStringLiteral("ended (exit status %1) in %2").arg(process_.exitCode()).arg(call);
  }
}

bool TPluginProcess::WaitForBytes(qint64 count, const char *what) {
  // One deadline covers the whole wait, across every readyRead wakeup.
  const QDeadlineTimer deadline(AnswerTimeout());
  while (process_.bytesAvailable() < count) {
    // An answer written before the runner ended is still read above.
    if (process_.state() == QProcess::NotRunning) {
      SetFault(what, false);
      return false;
    }
    if (deadline.hasExpired()) {
      SetFault(what, true);
      return false;
    }
    // The remaining time is clamped to between 1 ms and 2^30 ms, so the int conversion stays in
    // range and never passes zero.
    process_.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(1) << 30)));
  }
  return true;
}

bool TPluginProcess::ReadAnswer(const char *what, char &tag, QByteArray &answer) {
  // The head is the tag followed by the body size, least significant byte first.
  if (!WaitForBytes(5, what))
    return false;
  const QByteArray head = process_.read(5);
  const auto byte = [&head](int i) { return quint32(quint8(head[i])); };
  // For example, head bytes 1 to 4 of 05 01 00 00 give 5 + 256 = 261 body bytes.
  const quint32 size = byte(1) | byte(2) << 8 | byte(3) << 16 | byte(4) << 24;
  tag = head[0];
  // A size of 0 passes at once and leaves answer empty.
  if (!WaitForBytes(size, what))
    return false;
  answer = process_.read(size);
  return true;
}

bool TPluginProcess::Call(char request, const QByteArray &payload, const char *what, char &tag,
                          QByteArray &answer) {
  // A fault is sticky: later calls write nothing and keep the first fault's text until Load.
  if (!fault_.isEmpty() || process_.state() != QProcess::Running) {
    if (fault_.isEmpty())
      fault_ = QStringLiteral("was not running for ") + QString::fromLatin1(what);
    return false;
  }
  const quint32 size = quint32(payload.size());
  QByteArray message(1, request);
  // The size is written least significant byte first, in the order ReadAnswer decodes it.
  for (int shift = 0; shift < 32; shift += 8)
    message.append(char((size >> shift) & 0xFF));
  message.append(payload);
  process_.write(message);
  return ReadAnswer(what, tag, answer);
}

QString TPluginProcess::TextCall(char request, const QByteArray &payload, const char *what) {
  char tag = 0;
  QByteArray answer;
  // A wrong tag also gives an empty text, but unlike a fault it leaves Fault() empty.
  if (!Call(request, payload, what, tag, answer) || tag != PluginRunner::Text)
    return QString();
  return TextOf(answer);
}

QString TPluginProcess::SetFile(const QString &path) {
  return TextCall(PluginRunner::SetFile, Utf16Bytes(path), "SetFile");
}

TPluginRead TPluginProcess::GetStr(QString &text, bool (*isEnd)(const QString &)) {
  text.clear();
  char tag = 0;
  QByteArray answer;
  if (!Call(PluginRunner::GetStr, QByteArray(), "GetStr", tag, answer))
    return TPluginRead::Failed;
  // A TooLong answer carries the line's length as UTF-8 digits. The limit is logged in MB by
  // shifting 20 bits, so 16777216 would show as 16.
  if (tag == PluginRunner::TooLong) {
    // A line longer than any input holds ends the read uncopied, with the
    // reason where the plug-in's own would be.
    AppendToLog(PluginErrorLogPath(),
                QStringLiteral("A Line Larger Than %1 MB (%2 characters)")
                    .arg(TextLineLimit >> 20)
                    .arg(QString::fromUtf8(answer)),
                false);
    return TPluginRead::Failed;
  }
  if (tag != PluginRunner::Text)
    return TPluginRead::Failed;
  text = CtrlToSpace(TextOf(answer));
  // isEnd sees the text after control characters became blanks; text stays filled when End is
  // returned.
  return isEnd(text) ? TPluginRead::End : TPluginRead::Line;
}

QString TPluginProcess::GetVersion(const QString &hostVersion) {
  return TextCall(PluginRunner::GetVersion, Utf16Bytes(hostVersion), "GetVersion");
}

bool TPluginProcess::SetFiles(const QString &inputPath, const QString &outputPath) {
  char tag = 0;
  QByteArray answer;
  // Only a Done tag is success; any other tag gives false without recording a fault.
  return Call(PluginRunner::SetFiles, TwoTexts(inputPath, outputPath), "SetFile", tag, answer) &&
         tag == PluginRunner::Done;
}

bool TPluginProcess::PutPart(const QString &refDes, const QString &decal) {
  char tag = 0;
  QByteArray answer;
  return Call(PluginRunner::PutPart, TwoTexts(refDes, decal), "PutPart", tag, answer) &&
         tag == PluginRunner::Done;
}

bool TPluginProcess::Doit() {
  char tag = 0;
  QByteArray answer;
  return Call(PluginRunner::Doit, QByteArray(), "Doit", tag, answer) && tag == PluginRunner::Done;
}
