// Test entry point: every suite runs inside an offscreen Qt application with
// its own temporary base folder, so no test needs a display or touches the
// user's real files.
#include "GuardedApplication.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("TARNWICK_HOME", home.path().toUtf8());
  TGuardedApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
