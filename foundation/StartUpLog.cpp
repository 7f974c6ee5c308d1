#include "StartUpLog.h"

#include "UtilFiles.h"

QString StartUpLogPath() {
  return BaseFolder() + QStringLiteral("Data/Log_StartUp.txt");
}

void StartUpLog(const QString &line) {
  try {
    AppendToLog(StartUpLogPath(), line, false);
  } catch (const EInOutError &) {
    // Without its log the program still starts.
  }
}
