#pragma once
// One small client for every FTP and HTTP call of the program: passive
// binary FTP with listings and file times, HTTP(S) for the update control
// file. Transfers run on the calling thread; the progress callback lets the
// caller repaint while they wait.
//
// Every download goes to "<target>.part" and is renamed over the target only
// when it is complete, so a broken transfer never replaces a good file.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// A transfer or listing that did not complete (the connection was made).
class ENetError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TNetAccount {
  QString Server; // "ftp://host[:port][/]"
  QString User;
  QString Password;
};

// One plain file of a server folder.
struct TRemoteFile {
  QString Name;
  QDateTime Modified; // UTC; invalid when the server gave no time
};

class TNetClient {
public:
  using TProgress = std::function<void()>;

  TNetClient();
  ~TNetClient();
  TNetClient(const TNetClient &) = delete;
  TNetClient &operator=(const TNetClient &) = delete;

  // The FTP server and account; kept only until ClearAccount.
  void SetAccount(const TNetAccount &account);
  void ClearAccount();
  // The conversation is appended to this file ("" logs nothing); a password
  // never reaches the log ("PASS ****").
  void SetLogFile(const QString &path);
  void SetProgress(TProgress progress);
  // Connect time-out, and the longest wait for a byte once connected.
  void SetTimeoutMs(int ms);
  // The time-out every client starts with (2000 ms). Tests against servers
  // of their own on a loaded machine raise it: their servers answer late,
  // not never.
  static void SetDefaultTimeoutMs(int ms);
  static int DefaultTimeoutMs();

  // Connects and logs in. False (with LastError set) when no connection or
  // no login was made; nothing is raised then.
  bool Connect();
  void Disconnect();
  bool Connected() const { return connected_; }
  QString LastError() const { return lastError_; }

  // The plain files of a folder below the login folder ("" for that folder
  // itself): MLSD when the server has it, else NLST and MDTM per name.
  // Raises ENetError.
  QList<TRemoteFile> List(const QString &folder);
  // Fetches folder/name into localPath (through "localPath.part"). A file
  // that passes maxBytes (when above 0) is refused. Raises ENetError.
  void Download(const QString &folder, const QString &name, const QString &localPath,
                qint64 maxBytes = 0);

  // HTTP or HTTPS only (redirects too). Raise ENetError.
  QByteArray HttpGet(const QString &url, qint64 maxBytes);
  void HttpDownload(const QString &url, const QString &localPath, qint64 maxBytes);

  // "PASS secret" -> "PASS ****" (and the same for HTTP authorisation).
  static QString MaskSecrets(const QString &line);

  struct TImpl;

private:
  std::unique_ptr<TImpl> d_;
  bool connected_ = false;
  QString lastError_;
};
