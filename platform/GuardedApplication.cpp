/*
 * Routes every exception that escapes QApplication::notify to one process-wide reporter function
 * set by the static SetErrorReporter, or to qCritical when none is set. Exceptions not derived
 * from std::exception are reported as a generic runtime_error.
 */
#include "GuardedApplication.h"

#include <QtGlobal>

#include <stdexcept>

namespace {
TGuardedApplication::TErrorReporter errorReporter = nullptr;

void Report(const std::exception &error) {
  if (errorReporter)
    errorReporter(error);
  else
    qCritical("%s", error.what());
}
} // namespace

TGuardedApplication::TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void TGuardedApplication::SetErrorReporter(TErrorReporter reporter) {
  errorReporter = reporter;
}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception &error) {
    Report(error);
  } catch (...) {
    Report(std::runtime_error("Unexpected error"));
  }
  // An event whose handler threw counts as not handled.
  return false;
}
