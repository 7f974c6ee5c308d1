#include "StartUpLog.h"

#include "HomeFiles.h"
#include "UtilFiles.h"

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
