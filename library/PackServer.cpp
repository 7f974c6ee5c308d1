/*
 * Connects to the package server with the account from the settings and runs the caller's work
 * over that connection. It disconnects and drops the account whether the work returns or throws.
 * TWaitNote shows the shared WaitForm for its lifetime and hides it afterwards only when it was
 * hidden before.
 */
#include "PackServer.h"

#include "GlobalData.h"
#include "LoopEvents.h"
#include "Messages.h"
#include "Wait.h"

#include <QCoreApplication>

const QString PackServiceName = QStringLiteral("Tarnwick Package Data Service");

TNetAccount PackServerAccount() {
  return {FTPServer, FTPUser, FTPPassword};
}

std::unique_ptr<TNetClient> PackServerClient(const QString &logFile) {
  auto client = std::make_unique<TNetClient>();
  client->SetAccount(PackServerAccount());
  client->SetLogFile(logFile);
  // While the client waits, events are processed with user input dropped.
  client->SetProgress(
      [] { ProcessEventsDroppingInput(); });
  return client;
}

bool RunOnPackServer(const QString &logFile, const QString &what,
                     const std::function<void(TNetClient &)> &work, QStringList *failures) {
  const QString failed = QStringLiteral("FTP Failed. Check Network and Retry.");
  std::unique_ptr<TNetClient> client = PackServerClient(logFile);
  if (!client->Connect()) {
    client->ClearAccount();
    const QString noConnection = QStringLiteral("Failed FTP Connection for ") + what;
    if (failures) {
      failures->append(noConnection);
    } else {
      ShowMessage(noConnection);
      ShowMessage(failed);
    }
    return false;
  }
  try {
    work(*client);
  } catch (...) {
    client->Disconnect();
    client->ClearAccount();
    if (!failures)
      ShowMessage(failed);
    // The error is rethrown after cleanup; with failures given, no message is shown first.
    throw;
  }
  client->Disconnect();
  client->ClearAccount();
  return true;
}

// Records whether the note was already showing, so an inner note leaves it up when it ends.
TWaitNote::TWaitNote() : wasVisible_(WaitForm && WaitForm->isVisible()) {
  if (WaitForm)
    WaitForm->show();
}

TWaitNote::~TWaitNote() {
  if (WaitForm && !wasVisible_)
    WaitForm->hide();
}

void TWaitNote::Show(const QString &text) {
  if (WaitForm)
    WaitForm->ShowNote(text);
}
