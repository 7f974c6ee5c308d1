/*
 * Wraps one libcurl easy handle per client for FTP account access and HTTP or HTTPS fetches. TImpl
 * holds the handle, the account, logging, progress and the per-transfer state that curl's Write,
 * Progress and Debug callbacks reach through the pointer given to curl. Prepare resets the handle
 * and that state before each request, so each public call sets its own options after Prepare and
 * before Perform. Connect logs in and sets connected_, which List and Download require. Downloads
 * write to a part file beside the target, which replaces the target only after a complete, flushed
 * write.
 */
#include "NetClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <curl/curl.h>
#include <memory>

namespace {
// Each TImpl copies this value when it is constructed, so a change affects only clients created
// afterwards.
int defaultTimeoutMs = 2000;
} // namespace

// Its address is curl's user data for the three callbacks, so it must stay alive while a transfer
// runs.
struct TNetClient::TImpl {
  CURL *curl = nullptr;
  TNetAccount account;
  QString logPath;
  TProgress progress;
  QElapsedTimer sinceProgress;
  int timeoutMs = defaultTimeoutMs;
  // curl writes detailed error text here; it is cleared before each request so ErrorText never
  // reports an earlier message.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // The transfer that runs: into memory or into a file, counted.
  QByteArray *memory = nullptr;
  QFile *file = nullptr;
  // Counts every byte curl delivers, including the chunk that passes the limit.
  qint64 received = 0;
  // 0 means no limit.
  qint64 maxBytes = 0;
  // Lets callers tell a size-limit stop apart from other write errors.
  bool tooBig = false;

  ~TImpl() {
    if (curl)
      curl_easy_cleanup(curl);
  }

  // The file is opened for each line and closed after it; every line passes through MaskSecrets
  // first, and a file that cannot be opened drops the line.
  void Log(const QString &line) {
    if (logPath.isEmpty())
      return;
    QFile out(logPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
      return;
    out.write((QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" : ") +
               TNetClient::MaskSecrets(line) + QStringLiteral("\r\n"))
                  .toUtf8());
  }

  QString ErrorText(CURLcode code) const {
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    // curl's detailed buffer text is preferred, with the generic text for the code as the
    // fallback.
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
  }

  // A fresh set of options on the kept handle (its connection stays open).
  void Prepare(const QString &url, const char *protocols) {
    if (!curl) {
      // Global init runs once per process, before the first handle is made.
      static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
      (void)initialised;
      curl = curl_easy_init();
      if (!curl)
        throw ENetError("The network library could not be started");
    } else {
      // The reset clears every option, so settings such as NOBODY or CUSTOMREQUEST from one
      // request never carry into the next.
      curl_easy_reset(curl);
    }
    errorBuffer[0] = 0;
    memory = nullptr;
    file = nullptr;
    received = 0;
    maxBytes = 0;
    tooBig = false;
    // Whole seconds rounded up, at least 1: 2000 ms gives 2, 2500 ms gives 3, 1 ms gives 1.
    const long seconds = std::max(1, (timeoutMs + 999) / 1000);
    curl_easy_setopt(curl, CURLOPT_URL, url.toUtf8().constData());
    // The request and any redirect it follows are both limited to the given protocols.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // No byte for the time-out ends a transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TImpl::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TImpl::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Verbose output is produced only when logging, and Debug sends it to the log.
    if (!logPath.isEmpty()) {
      curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
      curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &TImpl::Debug);
      curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    }
  }

  void PrepareFtp(const QString &url) {
    Prepare(url, "ftp");
    // Passive (EPSV, then PASV) and binary are the library's defaults.
    curl_easy_setopt(curl, CURLOPT_USERNAME, account.User.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account.Password.toUtf8().constData());
  }

  CURLcode Perform() { return curl_easy_perform(curl); }

  static size_t Write(char *data, size_t size, size_t count, void *user) {
    auto *self = static_cast<TImpl *>(user);
    // curl treats any return other than the chunk size as a write error.
    const qint64 n = qint64(size * count);
    self->received += n;
    // With maxBytes 1000 and two 600-byte chunks, the second makes received 1200 and stops the
    // transfer.
    if (self->maxBytes > 0 && self->received > self->maxBytes) {
      self->tooBig = true;
      return 0; // ends the transfer with an error
    }
    // With neither target set, the bytes are accepted and dropped.
    if (self->memory)
      self->memory->append(data, n);
    else if (self->file && self->file->write(data, n) != n)
      return 0;
    return size_t(n);
  }

  // The callback fires at most once per 50 ms, the first call always firing; returning 0 lets the
  // transfer continue.
  static int Progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto *self = static_cast<TImpl *>(user);
    if (self->progress &&
        (!self->sinceProgress.isValid() || self->sinceProgress.elapsed() >= 50)) {
      self->sinceProgress.restart();
      self->progress();
    }
    return 0;
  }

  // Status text and headers are logged one line per log entry, each with its tag, so sent commands
  // are masked by Log like any other line.
  static int Debug(CURL *, curl_infotype type, char *data, size_t size, void *user) {
    auto *self = static_cast<TImpl *>(user);
    const char *tag = nullptr;
    switch (type) {
    case CURLINFO_TEXT:
      tag = "Stat: ";
      break;
    case CURLINFO_HEADER_IN:
      tag = "Recv: ";
      break;
    case CURLINFO_HEADER_OUT:
      tag = "Sent: ";
      break;
    default:
      return 0; // data is not logged
    }
    const QString text = QString::fromUtf8(data, qsizetype(size));
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r?\n")),
                                          Qt::SkipEmptyParts))
      self->Log(QLatin1String(tag) + line);
    return 0;
  }
};

namespace {

// The connection itself is gone or was never there.
bool IsConnectionError(CURLcode code) {
  // List uses this to decide whether a failed MLSD is a link failure, which is thrown, or only a
  // server without MLSD, which falls back to a name listing.
  switch (code) {
  case CURLE_COULDNT_CONNECT:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_OPERATION_TIMEDOUT:
  case CURLE_LOGIN_DENIED:
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_GOT_NOTHING:
  case CURLE_PARTIAL_FILE:
  case CURLE_FTP_ACCEPT_TIMEOUT:
  case CURLE_UNSUPPORTED_PROTOCOL:
  case CURLE_URL_MALFORMAT:
  case CURLE_WRITE_ERROR:
  case CURLE_ABORTED_BY_CALLBACK:
    return true;
  default:
    return false;
  }
}

// A folder or name of the server, each part escaped for the address.
QString EscapePath(CURL *curl, const QString &path) {
  // Empty segments are dropped, so "/a//b c/" becomes "a/b%20c".
  QStringList parts;
  for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QByteArray raw = part.toUtf8();
    char *escaped = curl_easy_escape(curl, raw.constData(), int(raw.size()));
    parts << QString::fromUtf8(escaped);
    curl_free(escaped);
  }
  return parts.join(QLatin1Char('/'));
}

// Rejects empty, "." and "..", any slash or backslash, and control characters, so a name cannot
// point into another folder.
bool IsPlainName(const QString &name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32; });
}

// "20240131120304" or "20240131120304.123" as UTC.
QDateTime ParseFtpTime(const QString &text) {
  // Only the first 14 characters are read, so fractional seconds are ignored; text that does not
  // parse gives an invalid date-time.
  const QString whole = text.left(14);
  QDateTime t = QDateTime::fromString(whole, QStringLiteral("yyyyMMddHHmmss"));
  if (!t.isValid())
    return QDateTime();
  t.setTimeSpec(Qt::UTC);
  return t;
}

// The file a download is written to: made for it alone beside the target
// ("<target>.XXXXXX.part"), so no file already there is ever written over;
// it goes by itself unless it took the target's place.
std::unique_ptr<QTemporaryFile> OpenPart(const QString &target) {
  auto part = std::make_unique<QTemporaryFile>(target + QStringLiteral(".XXXXXX.part"));
  // Failing to create the part file throws before any transfer starts.
  if (!part->open())
    throw ENetError(("Cannot write beside " + target + ": " + part->errorString()).toStdString());
  return part;
}

// Replaces the target by the finished part file in one step. A new file is
// readable as other downloads are; a replaced one keeps its permissions.
void MoveIntoPlace(QTemporaryFile &part, const QString &target) {
  const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther;
  // Permissions are set before the rename, so the target never appears with the temporary file's
  // owner-only mode.
  part.setPermissions(QFileInfo::exists(target) ? QFile::permissions(target) : readable);
  // removal: download-part
  if (std::rename(QFile::encodeName(part.fileName()).constData(),
                  QFile::encodeName(target).constData()) != 0)
    throw ENetError(("Cannot replace " + target).toStdString());
  part.setAutoRemove(false); // its name went with the rename
}

} // namespace

TNetClient::TNetClient() : d_(std::make_unique<TImpl>()) {}

TNetClient::~TNetClient() {
  // The handle is closed first; ClearAccount then overwrites the password's characters before
  // dropping them.
  Disconnect();
  ClearAccount();
}

void TNetClient::SetAccount(const TNetAccount &account) {
  d_->account = account;
}

void TNetClient::ClearAccount() {
  d_->account.Password.fill(QChar(0));
  d_->account = TNetAccount();
}

void TNetClient::SetLogFile(const QString &path) {
  d_->logPath = path;
}

void TNetClient::SetProgress(TProgress progress) {
  d_->progress = std::move(progress);
}

void TNetClient::SetTimeoutMs(int ms) {
  // Values below 1 become 1 ms; the new value takes effect at the next Prepare.
  d_->timeoutMs = std::max(ms, 1);
}

void TNetClient::SetDefaultTimeoutMs(int ms) {
  defaultTimeoutMs = std::max(ms, 1);
}

int TNetClient::DefaultTimeoutMs() {
  return defaultTimeoutMs;
}

// Keeps the leading tag and command or header name and masks the rest: "Sent: PASS xyz" becomes
// "Sent: PASS ****", and Authorization or Proxy-Authorization headers keep only their names.
QString TNetClient::MaskSecrets(const QString &line) {
  static const QRegularExpression pass(QStringLiteral("^(\\S*\\s*PASS)\\s.*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression auth(QStringLiteral("^(\\S*\\s*(Proxy-)?Authorization:).*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  QString masked = line;
  masked.replace(pass, QStringLiteral("\\1 ****"));
  masked.replace(auth, QStringLiteral("\\1 ****"));
  return masked;
}

namespace {

QString ServerBase(const QString &server) {
  QString base = server.trimmed();
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  return base + QLatin1Char('/');
}

} // namespace

bool TNetClient::Connect() {
  Disconnect();
  lastError_.clear();
  const QString server = d_->account.Server.trimmed();
  if (!server.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
    lastError_ = QStringLiteral("Not an ftp:// server address: ") + server;
    d_->Log(lastError_);
    return false;
  }
  try {
    // A library that fails to start ends up in lastError_ instead of being thrown.
    d_->PrepareFtp(ServerBase(server));
  } catch (const ENetError &e) {
    lastError_ = QString::fromUtf8(e.what());
    return false;
  }
  // Log in and stop: no listing, no transfer.
  curl_easy_setopt(d_->curl, CURLOPT_NOBODY, 1L);
  const CURLcode code = d_->Perform();
  if (code != CURLE_OK) {
    lastError_ = d_->ErrorText(code);
    d_->Log(QStringLiteral("Not connected: ") + lastError_);
    return false;
  }
  // The handle keeps the logged-in connection that List and Download reuse.
  connected_ = true;
  return true;
}

void TNetClient::Disconnect() {
  if (d_->curl) {
    curl_easy_cleanup(d_->curl); // says QUIT on an open connection
    d_->curl = nullptr;
  }
  // After this, List and Download throw until Connect succeeds again.
  connected_ = false;
}

QList<TRemoteFile> TNetClient::List(const QString &folder) {
  if (!connected_)
    throw ENetError("Not connected");
  const QString base = ServerBase(d_->account.Server);
  // Machine-readable listing first.
  QByteArray listing;
  // The URL is empty because EscapePath needs a live handle; the folder URL is set right after.
  d_->PrepareFtp(QString());
  const QString folderUrl =
      base + EscapePath(d_->curl, folder) + (folder.isEmpty() ? QString() : QStringLiteral("/"));
  curl_easy_setopt(d_->curl, CURLOPT_URL, folderUrl.toUtf8().constData());
  curl_easy_setopt(d_->curl, CURLOPT_CUSTOMREQUEST, "MLSD");
  d_->memory = &listing;
  CURLcode code = d_->Perform();
  d_->memory = nullptr;
  QList<TRemoteFile> files;
  if (code == CURLE_OK) {
    for (const QString &line :
         QString::fromUtf8(listing).split(QRegularExpression(QStringLiteral("\r?\n")),
                                          Qt::SkipEmptyParts)) {
      // An MLSD line holds the facts, one space, then the name, so a name that contains spaces
      // stays whole.
      const qsizetype space = line.indexOf(QLatin1Char(' '));
      if (space < 0)
        continue;
      const QString name = line.mid(space + 1);
      bool plainFile = false;
      QDateTime modified;
      for (const QString &fact : line.left(space).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(QLatin1Char('='));
        if (eq < 0)
          continue;
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        // Only type=file entries are kept; folders and other types are skipped, and fact names are
        // compared without case.
        if (key == QLatin1String("type"))
          plainFile = value.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
        else if (key == QLatin1String("modify"))
          modified = ParseFtpTime(value);
      }
      if (plainFile && IsPlainName(name))
        files.append({name, modified});
    }
    return files;
  }
  // A link failure is thrown; any other failure is taken to mean a server without MLSD.
  if (IsConnectionError(code))
    throw ENetError(("Listing failed: " + d_->ErrorText(code)).toStdString());

  // A server without MLSD: the names, then each one's time.
  d_->Log(QStringLiteral("No MLSD; listing names"));
  listing.clear();
  // Preparing again clears CUSTOMREQUEST, so this request is a plain name listing.
  d_->PrepareFtp(folderUrl);
  curl_easy_setopt(d_->curl, CURLOPT_DIRLISTONLY, 1L);
  d_->memory = &listing;
  code = d_->Perform();
  d_->memory = nullptr;
  if (code != CURLE_OK)
    throw ENetError(("Listing failed: " + d_->ErrorText(code)).toStdString());
  for (QString name : QString::fromUtf8(listing).split(
           QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
    // Some servers answer NLST with "folder/name".
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (!IsPlainName(name))
      continue;
    // One request per name fetches its time, so a folder of N files costs N+1 requests.
    d_->PrepareFtp(folderUrl + EscapePath(d_->curl, name));
    curl_easy_setopt(d_->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(d_->curl, CURLOPT_FILETIME, 1L);
    code = d_->Perform();
    if (code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_FTP_COULDNT_RETR_FILE)
      continue; // a folder, or gone since the listing
    if (code != CURLE_OK)
      throw ENetError(("Listing failed: " + d_->ErrorText(code)).toStdString());
    curl_off_t seconds = -1;
    // curl reports -1 when the server gives no time; such files get an invalid date-time.
    curl_easy_getinfo(d_->curl, CURLINFO_FILETIME_T, &seconds);
    files.append({name, seconds >= 0 ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
                                     : QDateTime()});
  }
  return files;
}

void TNetClient::Download(const QString &folder, const QString &name, const QString &localPath,
                          qint64 maxBytes) {
  if (!connected_)
    throw ENetError("Not connected");
  // The name is checked before the part file is made, so a bad name leaves nothing on disk.
  if (!IsPlainName(name))
    throw ENetError(("Not a plain file name: " + name).toStdString());
  // The unique_ptr deletes the part file on any throw below; the file is removed unless
  // MoveIntoPlace has already renamed it.
  const std::unique_ptr<QTemporaryFile> part = OpenPart(localPath);
  QTemporaryFile &out = *part;
  d_->PrepareFtp(QString());
  const QString url = ServerBase(d_->account.Server) + EscapePath(d_->curl, folder) +
                      (folder.isEmpty() ? QString() : QStringLiteral("/")) +
                      EscapePath(d_->curl, name);
  curl_easy_setopt(d_->curl, CURLOPT_URL, url.toUtf8().constData());
  d_->file = &out;
  d_->maxBytes = maxBytes;
  const CURLcode code = d_->Perform();
  d_->file = nullptr;
  // The flush comes before the check, so a failing disk write is caught even when curl reported
  // success.
  const bool written = out.flush() && out.error() == QFileDevice::NoError;
  out.close();
  if (code != CURLE_OK || !written) {
    // tooBig is checked first: the callback's 0 makes curl report a write error that would hide
    // the size reason.
    if (d_->tooBig)
      throw ENetError(("File larger than expected: " + name).toStdString());
    throw ENetError(
        ("Download of " + name + " failed: " +
         (written ? d_->ErrorText(code) : QStringLiteral("cannot write ") + out.fileName()))
            .toStdString());
  }
  MoveIntoPlace(out, localPath);
}

namespace {

void RequireHttp(const QString &url) {
  if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
      !url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
    throw ENetError(("Only http and https addresses are fetched: " + url).toStdString());
}

} // namespace

QByteArray TNetClient::HttpGet(const QString &url, qint64 maxBytes) {
  RequireHttp(url);
  QByteArray body;
  // No Connect is needed: Prepare creates the handle if it is missing and restricts it to http and
  // https.
  d_->Prepare(url, "http,https");
  // Up to 5 redirects are followed, each still limited to http and https.
  curl_easy_setopt(d_->curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(d_->curl, CURLOPT_MAXREDIRS, 5L);
  // An HTTP status of 400 or above becomes a failure instead of returning the error page as the
  // body.
  curl_easy_setopt(d_->curl, CURLOPT_FAILONERROR, 1L);
  d_->memory = &body;
  d_->maxBytes = maxBytes;
  const CURLcode code = d_->Perform();
  d_->memory = nullptr;
  if (code != CURLE_OK)
    throw ENetError(
        (d_->tooBig ? "Answer larger than expected: " + url : url + ": " + d_->ErrorText(code))
            .toStdString());
  return body;
}

void TNetClient::HttpDownload(const QString &url, const QString &localPath, qint64 maxBytes) {
  RequireHttp(url);
  // The part file is opened before the request, so a destination that cannot be written fails with
  // no network traffic.
  const std::unique_ptr<QTemporaryFile> part = OpenPart(localPath);
  QTemporaryFile &out = *part;
  d_->Prepare(url, "http,https");
  curl_easy_setopt(d_->curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(d_->curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(d_->curl, CURLOPT_FAILONERROR, 1L);
  d_->file = &out;
  d_->maxBytes = maxBytes;
  const CURLcode code = d_->Perform();
  d_->file = nullptr;
  const bool written = out.flush() && out.error() == QFileDevice::NoError;
  out.close();
  if (code != CURLE_OK || !written) {
    throw ENetError(
        (d_->tooBig ? "File larger than expected: " + url : url + ": " + d_->ErrorText(code))
            .toStdString());
  }
  // The target is replaced only after curl finished and the flush succeeded.
  MoveIntoPlace(out, localPath);
}
