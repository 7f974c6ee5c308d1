#pragma once
// The package-data server of the maker: its address and read-only account
// come from the settings ("FTPServer", "FTPUser", "FTPPassword"). The
// package PDF window and the main window's package-data download reach it
// through these routines.

#include "NetClient.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The name the wait notes give the maker's package-data service.
extern const QString PackServiceName;

TNetAccount PackServerAccount();

// A client on the package server's account, its conversation logged to
// logFile ("" logs nothing); while it waits the windows repaint (user input
// waits).
std::unique_ptr<TNetClient> PackServerClient(const QString &logFile);

// Runs work on a connection to the package server. Without a connection:
// "Failed FTP Connection for " + what, then "FTP Failed. Check Network and
// Retry.", and false. Work that raises: "FTP Failed. Check Network and
// Retry." and the error goes on to the caller. Host, user and password are
// dropped after every connection. With failures given, nothing is shown:
// a failed connection is added there for the caller's one message.
bool RunOnPackServer(const QString &logFile, const QString &what,
                     const std::function<void(TNetClient &)> &work,
                     QStringList *failures = nullptr);

// Shows the wait note while it lives and hides it again on every way out,
// unless it was showing before.
class TWaitNote {
public:
  TWaitNote();
  ~TWaitNote();
  TWaitNote(const TWaitNote &) = delete;
  TWaitNote &operator=(const TWaitNote &) = delete;
  void Show(const QString &text);

private:
  bool wasVisible_;
};
