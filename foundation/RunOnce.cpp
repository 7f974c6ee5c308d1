#include "RunOnce.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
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

// Connects to the listener of a class name; nullptr-like (not connected)
// when nobody listens there.
bool ConnectTo(QLocalSocket &socket, const QString &className) {
  socket.connectToServer(InstanceSocketPath(className));
  return socket.waitForConnected(ConnectTimeoutMs);
}

// Sends one frame on a connected socket and returns the answer, or -1 when
// none came in time.
int32_t SendFrame(QLocalSocket &socket, const QByteArray &frame) {
  socket.write(frame);
  const QDeadlineTimer deadline(AnswerTimeoutMs);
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
bool SendCommandLine(QLocalSocket &socket, const QStringList &arguments) {
  return SendFrame(socket,
                   BuildFrame(InstanceCopyDataId, FlagBringToFront | FlagHasText, arguments)) == 1;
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

// Only the same user may talk to a running copy.
bool PeerIsSameUser(const QLocalSocket *socket) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
    return false;
  return cred.uid == geteuid();
}

} // namespace

QString InstanceSocketPath(const QString &className) {
  static const QString folder = [] {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
  }();
  return folder + QLatin1Char('/') + className;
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

bool TInstanceServer::Listen() {
  const QString path = InstanceSocketPath(className_);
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
    if (!PeerIsSameUser(socket)) {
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
