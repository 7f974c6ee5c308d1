#pragma once
// The start-up log: every layer notes what it found while the program
// starts (connections, table layouts, index syncs).

#include <QString>

// The start-up log, Data/Log_StartUp.txt of the base folder.
QString StartUpLogPath();
// One line into the start-up log, without a time; a log that cannot be
// written never stops the start.
void StartUpLog(const QString &line);
