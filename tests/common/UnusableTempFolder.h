#pragma once
// The system's temporary folder made unusable for the run's scratch folder
// while the object lives: TMPDIR names a file, where no folder can be made
// (not even by root). The run's scratch folder is dropped on the way in and
// out, so that the next use tries to make one.
#include "RunScratch.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <QtGlobal>

namespace TestSupport {

class TUnusableTempFolder {
public:
  TUnusableTempFolder()
      : had_(qEnvironmentVariableIsSet("TMPDIR")), previous_(qgetenv("TMPDIR")) {
    file_.open();
    RemoveRunScratchFolder();
    qputenv("TMPDIR", file_.fileName().toLocal8Bit());
  }
  ~TUnusableTempFolder() {
    if (had_)
      qputenv("TMPDIR", previous_);
    else
      qunsetenv("TMPDIR");
    RemoveRunScratchFolder();
  }
  TUnusableTempFolder(const TUnusableTempFolder &) = delete;
  TUnusableTempFolder &operator=(const TUnusableTempFolder &) = delete;

private:
  QTemporaryFile file_;
  bool had_;
  QByteArray previous_;
};

} // namespace TestSupport
