/*
 * Appends lines to the start-up log and tells a failed write of the program's own file in a box,
 * or on stderr and in the log once the read-only base folder was said and the file lies under it.
 */
#include "StartUpLog.h"

#include "HomeFiles.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

bool ReadOnlySaid = false;

bool InBaseFolder(const QString &path) {
  const QString base = QDir::cleanPath(QFileInfo(BaseFolder()).absoluteFilePath());
  const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // The added slash keeps a sibling folder such as "Base2" from matching "Base", and the base
  // folder itself never matches.
  return file.startsWith(base + u'/');
}

} // namespace

QString StartUpLogPath() {
  return HomePath(THomeFile::StartUpLog);
}

void StartUpLog(const QString &line) {
  try {
    AppendToLog(StartUpLogPath(), line, false);
  } catch (const EInOutError &) {
    // Without its log the program still starts.
  }
}

void SetBaseFolderReadOnlySaid(bool said) {
  ReadOnlySaid = said;
}

bool BaseFolderReadOnlySaid() {
  return ReadOnlySaid;
}

void ShowOwnFileFailure(const QString &path, const QString &text, TMsgDlgType type,
                        QString *shown) {
  if (!ReadOnlySaid || !InBaseFolder(path)) {
    if (shown)
      ShowMessageOnce(text, *shown);
    else
      MessageDlg(text, type);
    return;
  }
  std::fprintf(stderr, "%s\n", qUtf8Printable(text));
  StartUpLog(text);
}
