/*
 * Host helpers for import plug-ins: paths under the base folder through HomePath, the CSV column
 * file, the end-of-read text tests, the plug-in kinds and their messages, the error-file reader
 * and TImportLog. ReadPluginReports is the single reader of the error file; PluginFailureReason
 * reuses it with a limit of 0 so that no refused line is listed. TImportLog opens its file in the
 * constructor, writes through Put, which throws on any short write, and Close flushes and drops
 * the file.
 */
#include "PluginHost.h"

#include "HomeFiles.h"
#include "Messages.h"
#include "UtilFiles.h"
#include "UtilText.h"
#include "WorkingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cstring>

QString PluginFolder() {
  return HomePath(THomeFile::IntfToolsDir);
}

QString PluginLoadPath(const QString &storedPath) {
  return PluginFilePath(storedPath);
}

QString PluginErrorLogPath() {
  return HomePath(THomeFile::PluginErrorLog);
}

void DeletePluginErrorLog() {
  QFile::remove(PluginErrorLogPath()); // removal: plugin-error-log
}

bool PluginErrorLogExists() {
  return QFileInfo::exists(PluginErrorLogPath());
}

QString CsvFieldColsPath() {
  return HomePath(THomeFile::CsvFieldCols);
}

void WriteCsvFieldCols(const QString &line) {
  // IntfTools/ is made first so the write succeeds in a base folder that lacks it.
  QDir().mkpath(PluginFolder());
  WriteTextLines(CsvFieldColsPath(), {line});
  NoteWorkingFile(CsvFieldColsPath());
}

QString ReadCsvFieldCols() {
  if (!QFileInfo::exists(CsvFieldColsPath()))
    return QStringLiteral(" \"\"  \"\"  \"\"  \"\"  \"\"");
  const QStringList lines = ReadTextLines(CsvFieldColsPath());
  return lines.isEmpty() ? QString() : lines.first();
}

bool IsCancelText(const QString &text) {
  const QString upper = UpperCaseAscii(text);
  return upper == QLatin1String("USER CANCELED") || upper == QLatin1String("USER CANCELLED");
}

bool IsEndOfRead(const QString &text) {
  return text.isEmpty() || IsCancelText(text);
}

bool IsXYRSEndOfRead(const QString &text) {
  // Case-sensitive and one spelling only: "user canceled" or "USER CANCELLED" is a line to an XYRS
  // read but an end to IsEndOfRead.
  return text.isEmpty() || text == QLatin1String("USER CANCELED");
}

const TPluginKind PartsListPlugin{"parts-list", "IPL_FileName", "Input List Processor", "IPL_*.so",
                                  true};
const TPluginKind XYRSPlugin{"XYRS", "XYRS_FileName", "XYRS Input Processor", "XYRS_*.so", true};
const TPluginKind NetlistPlugin{"output-netlist", "ONL_FileName", "Output Netlist Processor",
                                "ONL_*.so", false};

QString BadPluginMessage(const TPluginKind &kind, const QString &storedPath,
                         const QString &reason) {
  const QString what = QString::fromLatin1(kind.What);
  // What the user can do: a field that is greyed out is no way to choose.
  const QString choose =
      kind.ChosenInOptions
          ? QStringLiteral("choose it in Edit > QZV Options (double-click \"%1\"; setting %2)")
                .arg(QLatin1String(kind.Field), QLatin1String(kind.Setting))
          : QStringLiteral("set %1 in %2 to its name")
                .arg(QLatin1String(kind.Setting), HomePath(THomeFile::SettingsIni));
  const QString todo = QStringLiteral("To use one, put its file (%1) into %2 and %3.")
                           .arg(QLatin1String(kind.Pattern), PluginFolder(), choose);
  // A blank stored path is reported as no plug-in chosen, before any file is looked at.
  if (TrimBlanks(storedPath).isEmpty())
    return QStringLiteral("No %1 plug-in chosen.\n").arg(what) + todo;
  // The loader's reason is added only when the file exists. E.g. "IPL_X" present with reason
  // "undefined symbol" gives "Plug-in missing or not loadable: IPL_X (undefined symbol)" and the
  // to-do line.
  const QString why = reason.isEmpty() || !QFileInfo(PluginLoadPath(storedPath)).isFile()
                          ? QString()
                          : QStringLiteral(" (") + reason + QLatin1Char(')');
  return QStringLiteral("Plug-in missing or not loadable: ") + storedPath + why +
         QStringLiteral("\n") + todo;
}

bool RequirePlugin(const TPluginKind &kind, const QString &storedPath) {
  const QString path = PluginLoadPath(storedPath);
  if (!path.isEmpty() && QFileInfo(path).isFile())
    return true;
  ShowMessage(BadPluginMessage(kind, storedPath));
  return false;
}

QString MissingExportsMessage(const QString &storedPath, const QStringList &missing) {
  return QStringLiteral("Wrong plug-in - %1 not found: %2 in %3")
      .arg(missing.size() == 1 ? QStringLiteral("function") : QStringLiteral("functions"),
           missing.join(QStringLiteral(", ")), storedPath);
}

QString ExistingPluginFile(const QString &storedPath, QString &why) {
  const QString path = PluginLoadPath(storedPath);
  if (path.isEmpty())
    why = QStringLiteral("not in ") + PluginFolder();
  else if (!QFileInfo(path).isFile())
    why = QStringLiteral("file not found: ") + path;
  else
    return path;
  return QString();
}

namespace {
const QRegularExpression &RefusedLinePattern() {
  static const QRegularExpression refused(
      QStringLiteral("^Line [0-9]+ Refused(?: \\(([^()\\s]+)\\))?, "));
  return refused;
}
} // namespace

bool IsRefusedLineReport(const QString &line) {
  return RefusedLinePattern().match(line).hasMatch();
}

QString RefusedLineDesignator(const QString &line) {
  // No match or no designator leaves group 1 empty, so the result is "".
  return UpperCaseAscii(RefusedLinePattern().match(line).captured(1));
}

TPluginReports ReadPluginReports(int listLimit) {
  TPluginReports r;
  QSet<QString> named;
  QFile file(PluginErrorLogPath());
  if (!file.open(QIODevice::ReadOnly))
    return r;
  // Line by line: a long read may leave many reports.
  while (!file.atEnd()) {
    // A line longer than TextLineLimit is read in pieces, each treated as a line of its own.
    QByteArray bytes = file.readLine(TextLineLimit);
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
      bytes.chop(1);
    const QString line = QString::fromUtf8(bytes);
    // Refused lines the plug-in counted but did not report one by one.
    if (line.startsWith(QLatin1String(UnreportedRefusalsText))) {
      bool ok = false;
      // E.g. the text followed by "25" adds 25 to Refused and to Unlisted; a number that does not
      // parse or is not positive falls through to the tests below.
      const int more = line.mid(qsizetype(std::strlen(UnreportedRefusalsText))).toInt(&ok);
      if (ok && more > 0) {
        r.Refused += more;
        r.Unlisted += more;
        continue;
      }
    }
    if (line.startsWith(QLatin1String("More Lines Refused"))) {
      r.Incomplete = true;
      r.Listed << line;
      continue;
    }
    if (!IsRefusedLineReport(line)) {
      // Every other report is listed, except an empty last line.
      if (!line.isEmpty() || !file.atEnd())
        r.Listed << line;
      continue;
    }
    ++r.Refused;
    if (const QString refDes = RefusedLineDesignator(line);
        !refDes.isEmpty() && !named.contains(refDes)) {
      named.insert(refDes);
      r.Named << refDes;
    }
    // With the default limit the 1001st refused line is counted as unlisted; with 0 every refused
    // line is, so only the other reports are listed.
    if (r.Refused <= listLimit)
      r.Listed << line;
    else
      ++r.Unlisted;
  }
  return r;
}

QString PluginFailureReason() {
  // Lines refused before the failure, and the notes about them, are no
  // reason for it.
  QStringList lines = ReadPluginReports(0).Listed;
  lines.removeIf(
      [](const QString &line) { return line.startsWith(QLatin1String("More Lines Refused")); });
  return lines.isEmpty() ? QStringLiteral("No reason given.") : lines.join(QLatin1Char('\n'));
}

TImportLog::TImportLog(const QString &inputFile, const QString &name) {
  fileName_ = NextRevisionFileName(QFileInfo(inputFile).absolutePath() + QLatin1Char('/') + name);
  file_ = std::make_unique<QFile>(fileName_);
  // NewOnly makes the open fail rather than overwrite a file already under that name.
  if (!file_->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    const QString reason = file_->errorString();
    // Every import makes its log before it reads a line: the user hears
    // that the job was left as it was.
    throw EInOutError((QStringLiteral("Cannot create log ") + fileName_ + QStringLiteral(": ") +
                       reason + QStringLiteral(". Nothing was Read."))
                          .toStdString());
  }
}

TImportLog::~TImportLog() = default; // the file closes with its owner

void TImportLog::Put(const QByteArray &bytes) {
  // A short write, -1, or a log already closed (file_ null) throws.
  if (!file_ || file_->write(bytes) != bytes.size())
    throw EInOutError((QStringLiteral("Cannot write log ") + fileName_).toStdString());
}

void TImportLog::Write(const QString &text) {
  Put(CutForLog(text).toUtf8());
}

void TImportLog::Line(const QString &text) {
  Put(CutForLog(text).toUtf8() + "\r\n");
}

void LogPluginReports(TImportLog &log, const TPluginReports &reports) {
  for (const QString &report : reports.Listed)
    log.Line(report);
  if (reports.Unlisted > 0)
    log.Line(QString::number(reports.Unlisted) +
             QStringLiteral(" More Lines Refused: Not Listed One by One"));
}

void TImportLog::Close() {
  if (!file_)
    return;
  // The flush result is taken before the file is dropped so a failed flush still throws; a second
  // Close returns at once.
  const bool ok = file_->flush();
  file_.reset();
  if (!ok)
    throw EInOutError((QStringLiteral("Cannot write log ") + fileName_).toStdString());
}
