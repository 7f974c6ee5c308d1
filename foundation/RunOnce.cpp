#include "RunOnce.h"

#include "CheckedFile.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "UtilFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <fcntl.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

QString InstanceClassName;
int32_t InstanceCopyDataId = 0;
bool InstanceSendParams = false;

namespace {

constexpr quint8 FlagBringToFront = 1;
constexpr quint8 FlagHasText = 2;

// Short waits: a hung running copy must never hang a new start.
constexpr int ConnectTimeoutMs = 1000;
constexpr int AnswerTimeoutMs = 3000;
// A copy that is still starting (it answers between its start-up steps) or
// closing (it has stopped listening, the lock is still held) is waited for
// this long.
constexpr int StartingCopyTimeoutMs = 30000;
constexpr int RetryMs = 50;
// A peer that connects and sends nothing is dropped after this.
constexpr int ServerIdleTimeoutMs = 5000;

const char RefusedText[] = "Invalid Data Struct passed in WM_COPYDATA";

QByteArray BuildFrame(int32_t identifier, quint8 flags, const QStringList &texts) {
  QByteArray payload;
  QDataStream out(&payload, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << qint32(identifier) << flags << texts;
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(quint32(payload.size()), frame.data());
  return frame + payload;
}

// Connects to the listener of a class name that runs as this user; false
// when nobody (or somebody else) listens there.
bool ConnectTo(QLocalSocket &socket, const QString &className) {
  return ConnectToInstance(socket, className, geteuid());
}

// Sends one frame on a connected socket and returns the answer, or -1 when
// none came in time.
int32_t SendFrame(QLocalSocket &socket, const QByteArray &frame,
                  int answerTimeoutMs = AnswerTimeoutMs) {
  socket.write(frame);
  const QDeadlineTimer deadline(answerTimeoutMs);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
      return -1;
  while (socket.bytesAvailable() < 4)
    if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
      return -1;
  char answer[4];
  socket.read(answer, 4);
  socket.disconnectFromServer();
  return qFromBigEndian<qint32>(answer);
}

// The arguments go over as one text message; the running copy answers 1
// when it took them.
bool SendCommandLine(QLocalSocket &socket, const QStringList &arguments,
                     int answerTimeoutMs = AnswerTimeoutMs) {
  return SendFrame(socket,
                   BuildFrame(InstanceCopyDataId, FlagBringToFront | FlagHasText, arguments),
                   answerTimeoutMs) == 1;
}

// True when the running copy has been told what it needs, so this start can
// end. Without arguments nothing is sent at all.
bool HandOverToRunning(QLocalSocket &socket, const QStringList &arguments) {
  if (arguments.isEmpty())
    return true;
  if (InstanceSendParams)
    return SendCommandLine(socket, arguments);
  SendFrame(socket, BuildFrame(InstanceCopyDataId, FlagBringToFront, {}));
  return true;
}

// A folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const QString &folder) {
  struct stat st {};
  if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0)
    return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString InstanceSocketFolder(const QString &runtimeFolder, const QString &baseFolder) {
  if (IsPrivateFolder(runtimeFolder))
    return runtimeFolder;
  if (baseFolder.isEmpty())
    return QString();
  const QString own = QDir::cleanPath(HomePath(baseFolder, THomeFile::SocketDir));
  ::mkdir(QFile::encodeName(own).constData(), 0700);
  return IsPrivateFolder(own) ? own : QString();
}

QString InstanceSocketPath(const QString &className) {
  const QString folder = InstanceSocketFolder(
      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), BaseFolder());
  // Without a private folder the name leads nowhere: nobody listens there.
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + className;
}

QString InstanceName(const QString &className, const QString &baseFolder) {
  QFileInfo info(baseFolder);
  QString folder = info.canonicalFilePath();
  if (folder.isEmpty())
    folder = QDir::cleanPath(info.absoluteFilePath());
  const QByteArray key =
      QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
  return className + QLatin1Char('.') + QString::fromLatin1(key);
}

bool SocketPeerIsUser(qintptr descriptor, uid_t uid) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
    return false;
  return cred.uid == uid;
}

bool ConnectToInstance(QLocalSocket &socket, const QString &className, uid_t uid) {
  const QString path = InstanceSocketPath(className);
  if (path.isEmpty())
    return false;
  socket.connectToServer(path);
  if (!socket.waitForConnected(ConnectTimeoutMs))
    return false;
  // Our command line (job paths, part numbers) goes to nobody else.
  if (!SocketPeerIsUser(socket.socketDescriptor(), uid)) {
    socket.abort();
    return false;
  }
  return true;
}

QStringList AbsoluteArguments(const QStringList &arguments, const QString &currentFolder) {
  QStringList result = arguments;
  if (!result.isEmpty() && !result.first().isEmpty() && QDir::isRelativePath(result.first()))
    result.first() = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(result.first()));
  return result;
}

// ---- Single-copy lock -------------------------------------------------------

TInstanceLock::TInstanceLock(const QString &lockFile) : path_(lockFile) {
  // Close-on-exec: a program started from here must not keep the lock.
  const QByteArray name = QFile::encodeName(lockFile);
  fd_ = CreateFileForFolder(lockFile);
  if (fd_ >= 0)
    return;
  // One made before, by whoever: kept as it is. A lock is taken on a file
  // opened for reading as well.
  fd_ = ::open(name.constData(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0)
    fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
}

TInstanceLock::~TInstanceLock() {
  if (fd_ >= 0)
    ::close(fd_);
}

bool TInstanceLock::TryClaim() {
  if (fd_ < 0)
    return false;
  if (!held_)
    held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

QString InstanceLockPath(const QString &baseFolder) {
  return QDir::cleanPath(HomePath(baseFolder, THomeFile::SingleCopyLock));
}

std::optional<uid_t> LockHolder(const QString &lockFile) {
  struct stat lock {};
  if (::stat(QFile::encodeName(lockFile).constData(), &lock) != 0)
    return std::nullopt;
  QFile table(QStringLiteral("/proc/locks"));
  if (!table.open(QIODevice::ReadOnly))
    return std::nullopt;
  // "1: FLOCK  ADVISORY  WRITE 9995 fe:00:10953728 0 EOF"; a waiter's line
  // carries "->" after the number.
  const QString file = QStringLiteral("%1:%2:%3")
                           .arg(major(lock.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(minor(lock.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(quint64(lock.st_ino));
  for (const QByteArray &line : table.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || fields[1] != "FLOCK" ||
        QString::fromLatin1(fields[5]).compare(file, Qt::CaseInsensitive) != 0)
      continue;
    bool ok = false;
    const int pid = fields[4].toInt(&ok);
    struct stat process {};
    if (!ok || pid <= 0 ||
        ::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &process) != 0)
      return std::nullopt;
    return process.st_uid;
  }
  return std::nullopt;
}

QString UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd *found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return QString::fromLocal8Bit(found->pw_name);
  return QStringLiteral("user %1").arg(uid);
}

TSingleCopy ClaimSingleCopy(TInstanceLock &lock, const QString &name, int32_t identifier,
                            const QStringList &arguments, QString *holderName) {
  InstanceClassName = name;
  InstanceCopyDataId = identifier;
  InstanceSendParams = true;
  // A copy of another user keeps the base folder: nothing is handed to it
  // (it would open our job as its own) and this start ends.
  const auto heldByOther = [&] {
    const std::optional<uid_t> holder = LockHolder(lock.Path());
    if (!holder || *holder == geteuid())
      return false;
    if (holderName)
      *holderName = UserName(*holder);
    return true;
  };
  if (!lock.Usable() && heldByOther())
    return TSingleCopy::HeldByOtherUser;
  if (!lock.Usable())
    return IsFirstInstance(name, identifier, true, arguments) ? TSingleCopy::First
                                                              : TSingleCopy::HandedOver;
  const QDeadlineTimer deadline(StartingCopyTimeoutMs);
  for (;;) {
    if (lock.TryClaim()) {
      // The lock file may have been removed by hand while a copy of this
      // user runs (this start, or one before it, made a new one): that copy
      // still answers on its socket, and this start does not become a
      // second one. A copy that ends stops listening before it lets go of
      // its lock.
      QLocalSocket socket;
      if (ConnectTo(socket, name))
        return arguments.isEmpty() || SendCommandLine(socket, arguments, StartingCopyTimeoutMs)
                   ? TSingleCopy::HandedOver
                   : TSingleCopy::NotHandedOver;
      return TSingleCopy::First;
    }
    if (heldByOther())
      return TSingleCopy::HeldByOtherUser;
    // A copy holds the lock: a start without arguments has nothing to tell it.
    if (arguments.isEmpty())
      return TSingleCopy::HandedOver;
    QLocalSocket socket;
    if (ConnectTo(socket, name))
      return SendCommandLine(socket, arguments, StartingCopyTimeoutMs) ? TSingleCopy::HandedOver
                                                                       : TSingleCopy::NotHandedOver;
    // Not listening yet (or any more): wait for its socket or the lock.
    if (deadline.hasExpired())
      return TSingleCopy::NotHandedOver;
    QThread::msleep(RetryMs);
  }
}

bool IsFirstInstance(const QString &className, int32_t identifier, bool sendCommandLine,
                     const QStringList &arguments) {
  InstanceClassName = className;
  InstanceCopyDataId = identifier;
  InstanceSendParams = sendCommandLine;
  QLocalSocket socket;
  if (!ConnectTo(socket, className))
    return true; // no running copy, or only the socket a crashed one left
  return !HandOverToRunning(socket, arguments);
}

bool IsFirstInstance(const QString &className, int32_t identifier, bool sendCommandLine) {
  return IsFirstInstance(className, identifier, sendCommandLine,
                         QCoreApplication::arguments().mid(1));
}

bool SendTextToWindow(const QString &className, int32_t identifier, const QString &text) {
  QLocalSocket socket;
  if (!ConnectTo(socket, className))
    return false;
  return SendFrame(socket, BuildFrame(identifier, FlagHasText, {text})) == 1;
}

bool NotifySibling(const QString &partNum) {
  if (NoSiblingNotify)
    return false;
  return SendTextToWindow(SiblingClassName, HandOverId, partNum);
}

// ---- Receiving end ---------------------------------------------------------

TInstanceServer::TInstanceServer(const QString &className, int32_t identifier, THandler handler,
                                 QObject *parent)
    : QObject(parent), className_(className), identifier_(identifier), handler_(std::move(handler)),
      server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &TInstanceServer::AcceptConnection);
}

TInstanceServer::~TInstanceServer() {
  server_->close();
}

bool TInstanceServer::IsListening() const {
  return server_->isListening();
}

void TInstanceServer::Close() {
  server_->close();
}

void TInstanceServer::SetHandler(THandler handler) {
  handler_ = std::move(handler);
  while (handler_ && !waiting_.empty()) {
    const TInstanceMessage message = waiting_.front();
    waiting_.pop_front();
    handler_(message);
  }
}

bool TInstanceServer::Listen() {
  const QString path = InstanceSocketPath(className_);
  if (path.isEmpty())
    return false;
  // Someone answering there is a live copy, which stays; a socket nobody
  // answers on was left by a crash and is replaced. (Listening with access
  // options renames the new socket over any old one, so the check comes
  // first.)
  QLocalSocket probe;
  probe.connectToServer(path);
  if (probe.waitForConnected(ConnectTimeoutMs)) {
    probe.disconnectFromServer();
    return false;
  }
  QLocalServer::removeServer(path);
  return server_->listen(path);
}

void TInstanceServer::AcceptConnection() {
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!SocketPeerIsUser(socket->socketDescriptor(), geteuid())) {
      socket->abort();
      continue;
    }
    QPointer<QLocalSocket> guard(socket);
    QTimer::singleShot(ServerIdleTimeoutMs, socket, [guard] {
      if (guard)
        guard->abort();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
    if (socket->bytesAvailable() > 0)
      ReadFrom(socket);
  }
}

void TInstanceServer::ReadFrom(QLocalSocket *socket) {
  if (socket->property("answered").toBool())
    return;
  if (socket->bytesAvailable() < 4)
    return;
  char head[4];
  socket->peek(head, 4);
  const quint32 size = qFromBigEndian<quint32>(head);
  if (size > MaxMessageBytes) {
    Refuse(socket,
           QStringLiteral("%1 (message of %2 bytes)").arg(QLatin1String(RefusedText)).arg(size));
    return;
  }
  if (socket->bytesAvailable() < 4 + qint64(size))
    return;
  socket->read(4);
  const QByteArray payload = socket->read(size);

  QDataStream in(payload);
  in.setVersion(QDataStream::Qt_6_0);
  qint32 identifier = 0;
  quint8 flags = 0;
  QStringList texts;
  in >> identifier >> flags >> texts;
  if (in.status() != QDataStream::Ok || !in.atEnd()) {
    Refuse(socket, QStringLiteral("%1 (malformed message)").arg(QLatin1String(RefusedText)));
    return;
  }
  if (identifier != identifier_) {
    Refuse(socket, QLatin1String(RefusedText));
    return;
  }
  TInstanceMessage message;
  message.BringToFront = flags & FlagBringToFront;
  message.HasText = flags & FlagHasText;
  if (message.HasText)
    message.Texts = texts;
  if (handler_)
    handler_(message);
  else
    waiting_.push_back(message);
  Answer(socket, 1);
}

void TInstanceServer::Answer(QLocalSocket *socket, int32_t answer) {
  socket->setProperty("answered", true);
  char bytes[4];
  qToBigEndian(qint32(answer), bytes);
  socket->write(bytes, 4);
  socket->disconnectFromServer(); // after the answer has gone out
}

void TInstanceServer::Refuse(QLocalSocket *socket, const QString &reason) {
  if (refused_)
    refused_(reason);
  else
    qWarning("%s", qUtf8Printable(reason));
  Answer(socket, 0);
}
