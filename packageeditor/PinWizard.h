#pragma once
// Outside pin-wizard programs: the programs offered, running one, and
// reading the pins it leaves in "PINDATA.TXT" of the PinWizards folder.

#include "PackEditState.h"

#include <QString>
#include <QStringList>

class QWidget;

// How long a wizard may run before it is stopped (milliseconds); tests
// shorten it.
inline constexpr int DefaultPinWizardTimeoutMs = 30 * 60 * 1000;
extern int PinWizardTimeoutMs;

// The regular executable files of the folder, by name, sorted.
QStringList ListPinWizards(const QString &wizardDir);

// The path of a listed wizard, or "" when name is not a plain file name of
// an executable file in the folder.
QString PinWizardPath(const QString &wizardDir, const QString &name);

enum class TWizardResult { Success, Failed, Crashed, TimedOut };

// Runs the program with no arguments in the current folder and environment
// and waits for it while the windows keep repainting. Only a normal exit
// with code 0 is a success (Failed: another code; Crashed: no exit code); a program still running after the time-out is
// killed. A program that cannot be started raises EExecuteError.
TWizardResult RunPinWizard(const QString &path, int timeoutMs);

// Reads the wizard's file into the leads of the current group; a line that
// does not match the format is skipped. Without the file the package is
// left with no leads.
void ReadPinWizardData(TPackEditState &ed);
