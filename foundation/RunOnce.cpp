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

#include <cerrno>
#include <csignal>
#include <fcntl.h>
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
// A holder that records nobody (its record is being written, or was
// removed by hand and the holder makes it again each second) is waited for
// this long before the start ends saying so.
constexpr int UnnamedHolderTimeoutMs = 3000;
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

// The user's own socket folder in Run/ of the base folder ("" without a
// base folder).
QString OwnBaseSocketFolder(const QString &baseFolder) {
  if (baseFolder.isEmpty())
    return QString();
  return QDir::cleanPath(HomePath(baseFolder, THomeFile::SocketDir)) + QLatin1Char('/') +
         QString::number(::geteuid());
}

// That folder, made when missing; "" when it cannot be private to the user.
QString BaseSocketFolder(const QString &baseFolder) {
  const QString own = OwnBaseSocketFolder(baseFolder);
  if (own.isEmpty())
    return QString();
  const QFileInfo info(own);
  return MakePrivateFolderIn(info.path(), info.fileName()) ? own : QString();
}

// The runtime folders of the user that are private to them: the session's
// and the system's.
QStringList RuntimeFolders() {
  QStringList folders;
  const QString system = QStringLiteral("/run/user/%1").arg(::geteuid());
  for (const QString &folder : {qEnvironmentVariable("XDG_RUNTIME_DIR"), system})
    if (IsPrivateFolder(folder) && !folders.contains(QDir::cleanPath(folder)))
      folders << QDir::cleanPath(folder);
  return folders;
}

} // namespace

QString InstanceSocketFolder(const QString &runtimeFolder, const QString &baseFolder) {
  if (IsPrivateFolder(runtimeFolder))
    return runtimeFolder;
  return BaseSocketFolder(baseFolder);
}

QStringList InstanceSocketFolders(const QString &baseFolder) {
  QStringList folders = RuntimeFolders();
  const QString own = OwnBaseSocketFolder(baseFolder);
  if (IsPrivateFolder(own))
    folders << own;
  return folders;
}

QString InstanceSocketPath(const QString &className) {
  const QStringList runtime = RuntimeFolders();
  const QString folder = runtime.isEmpty() ? BaseSocketFolder(BaseFolder()) : runtime.first();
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
  // The copy listens in the first of the folders its own start found: a
  // start made with another environment may find another first.
  for (const QString &folder : InstanceSocketFolders(BaseFolder())) {
    socket.connectToServer(folder + QLatin1Char('/') + className);
    if (!socket.waitForConnected(ConnectTimeoutMs)) {
      socket.abort();
      continue;
    }
    // Our command line (job paths, part numbers) goes to nobody else.
    if (SocketPeerIsUser(socket.socketDescriptor(), uid))
      return true;
    socket.abort();
  }
  return false;
}

QStringList AbsoluteArguments(const QStringList &arguments, const QString &currentFolder) {
  QStringList result = arguments;
  if (!result.isEmpty() && !result.first().isEmpty() && QDir::isRelativePath(result.first()))
    result.first() = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(result.first()));
  return result;
}

// ---- Single-copy lock -------------------------------------------------------

namespace {

// The lock file opened for locking: made with the folder's group when
// missing, else one made before, by whoever, as it is (a lock is taken on
// a file opened for reading as well). Close-on-exec: a program started from
// here must not keep the lock.
int OpenLockFile(const QString &lockFile) {
  const int fd = CreateFileForFolder(lockFile);
  if (fd >= 0)
    return fd;
  const QByteArray name = QFile::encodeName(lockFile);
  const int existing = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  return existing >= 0 ? existing : ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

// A process of that number runs (whoever's it is).
bool ProcessRuns(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// "<uid> <pid>" as the holder wrote it.
std::optional<TLockHolder> RecordedHolder(const QString &lockFile) {
  QFile file(lockFile);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QList<QByteArray> fields = file.read(64).simplified().split(' ');
  if (fields.size() != 2)
    return std::nullopt;
  bool userOk = false, processOk = false;
  const qulonglong user = fields[0].toULongLong(&userOk);
  const qlonglong process = fields[1].toLongLong(&processOk);
  if (!userOk || !processOk || !ProcessRuns(pid_t(process)))
    return std::nullopt;
  return TLockHolder{uid_t(user), pid_t(process)};
}

// The holder as the system's table of locks and the process folders tell;
// a system that hides other users' processes tells nothing.
std::optional<TLockHolder> TabledHolder(const QString &lockFile, const QString &procFolder) {
  struct stat lock {};
  if (::stat(QFile::encodeName(lockFile).constData(), &lock) != 0)
    return std::nullopt;
  QFile table(procFolder + QStringLiteral("/locks"));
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
        ::stat(QFile::encodeName(procFolder + QLatin1Char('/') + QString::number(pid)).constData(),
               &process) != 0)
      return std::nullopt;
    return TLockHolder{process.st_uid, pid_t(pid)};
  }
  return std::nullopt;
}

} // namespace

TInstanceLock::TInstanceLock(const QString &lockFile) : path_(lockFile) {
  fd_ = OpenLockFile(lockFile);
  folderFd_ = ::open(QFile::encodeName(QFileInfo(lockFile).absolutePath()).constData(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

TInstanceLock::~TInstanceLock() {
  // The record goes with the hold: a later holder that writes none (an
  // older copy) is not named after this one.
  if (held_ && fd_ >= 0) {
    [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0); // removal: single-copy-lock-record
  }
  for (const int fd : {fd_, folderFd_})
    if (fd >= 0)
      ::close(fd);
}

bool TInstanceLock::TryClaim() {
  if (held_ || !Usable())
    return held_;
  // The folder first: nobody can remove it from under a running copy. A
  // file system that cannot lock a folder leaves the file alone to tell.
  bool folderHeld = false;
  if (folderFd_ >= 0) {
    if (::flock(folderFd_, LOCK_EX | LOCK_NB) == 0)
      folderHeld = true;
    else if (errno == EWOULDBLOCK)
      return false;
  }
  // The file as well: an older copy locks it alone.
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (folderHeld)
      ::flock(folderFd_, LOCK_UN);
    return false;
  }
  held_ = folderHeld || fd_ >= 0;
  if (held_)
    WriteRecord();
  return held_;
}

void TInstanceLock::WriteRecord() {
  if (fd_ < 0)
    return;
  const QByteArray record = QByteArray::number(qulonglong(::geteuid())) + ' ' +
                            QByteArray::number(qlonglong(::getpid())) + '\n';
  // In place: the file may be another user's, open to the group.
  if (::ftruncate(fd_, 0) == 0) { // removal: single-copy-lock-record
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, record.constData(), record.size(), 0);
  }
}

void TInstanceLock::KeepHold() {
  if (!held_)
    return;
  struct stat named {}, heldFile {};
  const QByteArray name = QFile::encodeName(path_);
  if (fd_ >= 0 && ::fstat(fd_, &heldFile) == 0 && ::lstat(name.constData(), &named) == 0 &&
      named.st_dev == heldFile.st_dev && named.st_ino == heldFile.st_ino)
    return;
  // Removed or replaced by hand: the file at the name is locked and given
  // the record again, so that a later start names this copy.
  const int fd = OpenLockFile(path_);
  if (fd < 0)
    return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = fd;
  WriteRecord();
}

QString InstanceLockPath(const QString &baseFolder) {
  return QDir::cleanPath(HomePath(baseFolder, THomeFile::SingleCopyLock));
}

std::optional<TLockHolder> LockHolder(const QString &lockFile, const QString &procFolder) {
  if (std::optional<TLockHolder> recorded = RecordedHolder(lockFile))
    return recorded;
  return TabledHolder(lockFile, procFolder);
}

TSingleCopy ClaimSingleCopy(TInstanceLock &lock, const QString &name, int32_t identifier,
                            const QStringList &arguments, QString *holderName) {
  InstanceClassName = name;
  InstanceCopyDataId = identifier;
  InstanceSendParams = true;
  // Who holds the lock, when it can be told: another user's copy keeps the
  // base folder and is handed nothing (it would open our job as its own).
  const auto holder = [&]() -> std::optional<uid_t> {
    const std::optional<TLockHolder> found = LockHolder(lock.Path());
    if (!found)
      return std::nullopt;
    if (found->User != geteuid() && holderName)
      *holderName = UserName(found->User);
    return found->User;
  };
  if (!lock.Usable()) {
    const std::optional<uid_t> user = holder();
    if (user && *user != geteuid())
      return TSingleCopy::HeldByOtherUser;
    return IsFirstInstance(name, identifier, true, arguments) ? TSingleCopy::First
                                                              : TSingleCopy::HandedOver;
  }
  const QDeadlineTimer deadline(StartingCopyTimeoutMs);
  const QDeadlineTimer unnamedDeadline(UnnamedHolderTimeoutMs);
  for (;;) {
    if (lock.TryClaim()) {
      // A copy of this user that runs without the lock (an older one, whose
      // lock file was removed by hand) still answers on its socket, and
      // this start does not become a second one. A copy that ends stops
      // listening before it lets go of its lock.
      QLocalSocket socket;
      if (ConnectTo(socket, name))
        return arguments.isEmpty() || SendCommandLine(socket, arguments, StartingCopyTimeoutMs)
                   ? TSingleCopy::HandedOver
                   : TSingleCopy::NotHandedOver;
      return TSingleCopy::First;
    }
    const std::optional<uid_t> user = holder();
    if (user && *user != geteuid())
      return TSingleCopy::HeldByOtherUser;
    // A copy of this user holds the lock: a start without arguments has
    // nothing to tell it.
    if (user && arguments.isEmpty())
      return TSingleCopy::HandedOver;
    QLocalSocket socket;
    if (ConnectTo(socket, name))
      return arguments.isEmpty() || SendCommandLine(socket, arguments, StartingCopyTimeoutMs)
                 ? TSingleCopy::HandedOver
                 : TSingleCopy::NotHandedOver;
    // A holder that says nobody and does not answer as ours is waited for
    // only until its record could have been written again.
    if (!user && unnamedDeadline.hasExpired())
      return TSingleCopy::HeldByUnknown;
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
