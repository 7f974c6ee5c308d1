/*
 * Keeps one process-wide set of noted paths. A path noted twice is held once, and the set is
 * cleared after removal or when forgotten.
 */
#include "WorkingFiles.h"

#include <QFile>
#include <QSet>

namespace {

QSet<QString> &Noted() {
  static QSet<QString> noted;
  return noted;
}

} // namespace

void NoteWorkingFile(const QString &path) {
  Noted().insert(path);
}

void RemoveWorkingFiles() {
  for (const QString &path : std::as_const(Noted()))
    QFile::remove(path); // removal: exit-working-files
  Noted().clear();
}

void ForgetWorkingFiles() {
  Noted().clear();
}
