// Test entry point: every suite runs inside an offscreen Qt application with
// its own temporary base folder, so no test needs a display or touches the
// user's real files. The process also gets a temporary folder of its own,
// removed at its end: working copies a test leaves changed (which the
// program keeps and names at the next start) and the scratch files of the
// programs it starts never pile up in the system's.
#include "GuardedApplication.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("TARNWICK_HOME", home.path().toUtf8());
  // Open to every user and sticky, as the system's is: tests run the
  // program as other users too.
  QTemporaryDir temporary;
  if (temporary.isValid() && ::chmod(QFile::encodeName(temporary.path()).constData(), 01777) == 0)
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
  TGuardedApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
