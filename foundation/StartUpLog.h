#pragma once
// The start-up log: every layer notes what it found while the program
// starts (connections, table layouts, index syncs).

#include "Messages.h"

#include <QString>

// The start-up log, Data/Log_StartUp.txt of the base folder.
QString StartUpLogPath();
// One line into the start-up log, without a time; a log that cannot be
// written never stops the start.
void StartUpLog(const QString &line);

// A base folder the program may not write is one cause, said once by the
// start. From then on (BaseFolderReadOnlySaid) a file the program keeps in
// the base folder for itself (a log, the settings, a working copy) that
// cannot be written is told to the start-up log and stderr, not in a box.
// A file the user asked to write is always told in a box; its writers never
// come here.
void SetBaseFolderReadOnlySaid(bool said);
bool BaseFolderReadOnlySaid();
// The failure to write one of the program's own files at path; with shown,
// a box says it as ShowMessageOnce does.
void ShowOwnFileFailure(const QString &path, const QString &text,
                        TMsgDlgType type = TMsgDlgType::mtError, QString *shown = nullptr);
