#pragma once
// What every reader target shares: the program's state set up once, headless,
// as the test main sets it up, and the input handed over as a file.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>

class TPVData;

namespace FuzzSupport {

// Once per process: an offscreen application, a private base folder with its
// fixed folders, every message recorded instead of shown, the job's memory
// tables created. Later calls do nothing.
void Init();

// Forgets the messages recorded so far (they would pile up over a run).
void ClearMessages();

// A folder of the process's own below the base folder.
QString WorkDir();

// Writes the input to a file of that name in WorkDir and returns its path.
QString WriteInput(const uint8_t *data, size_t size, const QString &name);

// The job state back to an empty job, as between two jobs.
void ResetJob();

// A package library in the base folder, connected (made on first use).
TPVData &PackLibrary();

// Runs one read as a command handler would: the program's own errors
// (std::runtime_error and what derives from it: file, data, range and
// overflow errors) are what the user is told and end the read; anything else
// (logic errors, bad_alloc, ...) passes on and ends the run as a fault.
template <typename F> void Read(F &&read) {
  try {
    read();
  } catch (const std::runtime_error &) {
  }
  ClearMessages();
}

} // namespace FuzzSupport
