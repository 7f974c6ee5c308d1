#pragma once
// Servers on 127.0.0.1 that tests start for the program's FTP and HTTP
// calls: an FTP server (tests/tools/ftpserver.py on python3-pyftpdlib) with
// a throw-away account, which can cut every transfer after some bytes, and
// python's own http.server. Both listen on a free port and end with the
// object. Debian's python is used: an interpreter found first on PATH may
// not see Debian's pyftpdlib.

#include "NetClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdlib>

namespace TestSupport {

// The program must reach 127.0.0.1 directly, whatever proxy the machine has.
inline void NoProxies() {
  for (const char *name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY",
                           "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
    qunsetenv(name);
}

// While a server lives, the program's clients wait for it as long as a
// loaded machine (every core busy, the sanitizers' overhead) may take: a
// python server answers late there, and a test must not lean on the
// program's two seconds being met.
class TLoopbackServer {
public:
  TLoopbackServer() : previousTimeoutMs_(TNetClient::DefaultTimeoutMs()) {
    TNetClient::SetDefaultTimeoutMs(LoadedMachineTimeoutMs);
  }
  TLoopbackServer(const TLoopbackServer &) = delete;
  TLoopbackServer &operator=(const TLoopbackServer &) = delete;
  ~TLoopbackServer() {
    Stop();
    TNetClient::SetDefaultTimeoutMs(previousTimeoutMs_);
  }

  static constexpr int LoadedMachineTimeoutMs = 60000;

  int Port() const { return port_; }
  QString Output() const { return output_; }

  void Stop() {
    if (process_.state() == QProcess::NotRunning)
      return;
    process_.closeWriteChannel();
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }

protected:
  // Starts the program and waits for the port in its first lines.
  bool Launch(const QStringList &arguments, const QRegularExpression &portLine) {
    NoProxies();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process_.waitForStarted(30000))
      return false;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
      process_.waitForReadyRead(100);
      output_ += QString::fromUtf8(process_.readAll());
      const QRegularExpressionMatch m = portLine.match(output_);
      if (m.hasMatch()) {
        port_ = m.captured(1).toInt();
        return port_ > 0;
      }
      if (process_.state() == QProcess::NotRunning)
        return false;
    }
    return false;
  }

  QProcess process_;
  QString output_;
  int port_ = 0;

private:
  int previousTimeoutMs_;
};

// Serves the folder to one account made up for the test.
class TLoopbackFtp : public TLoopbackServer {
public:
  QString User = QStringLiteral("reader");
  QString Password = QStringLiteral("pw") + QString::number(QRandomGenerator::global()->generate());

  // cutAfter >= 0 ends every transfer after that many bytes; noMlsd makes
  // the server one without machine-readable listings.
  bool Start(const QString &root, int cutAfter = -1, bool noMlsd = false) {
    QStringList args = {QStringLiteral(TARNWICK_SOURCE_DIR "/tests/tools/ftpserver.py"), root,
                        User, Password};
    if (cutAfter >= 0)
      args << QStringLiteral("--cut-after") << QString::number(cutAfter);
    if (noMlsd)
      args << QStringLiteral("--no-mlsd");
    return Launch(args, QRegularExpression(QStringLiteral("PORT (\\d+)")));
  }
  QString Url() const { return QStringLiteral("ftp://127.0.0.1:") + QString::number(port_); }
};

class TLoopbackHttp : public TLoopbackServer {
public:
  bool Start(const QString &root) {
    return Launch({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                   QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("--directory"), root},
                  QRegularExpression(QStringLiteral("port (\\d+)")));
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:") + QString::number(port_); }
};

// An address on 127.0.0.1 where nothing listens: a port just let go.
inline QString ClosedLoopbackUrl(const char *scheme) {
  return QString::fromLatin1(scheme) + QStringLiteral("://127.0.0.1:9");
}

} // namespace TestSupport
