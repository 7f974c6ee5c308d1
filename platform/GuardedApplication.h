#pragma once
// The program's application object. Every event, timer tick and signal Qt
// delivers runs below notify(); what a handler throws is caught there and
// handed to the error reporter, so no exception unwinds through Qt's event
// loop (or a modal loop running inside it) and the program carries on.

#include <QApplication>

#include <exception>

class TGuardedApplication : public QApplication {
public:
  using TErrorReporter = void (*)(const std::exception &error);

  TGuardedApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;

  // Who tells the user (the program sets its message box routine); without
  // one the error goes to the log output.
  static void SetErrorReporter(TErrorReporter reporter);
};
