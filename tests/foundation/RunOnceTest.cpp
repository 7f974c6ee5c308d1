#include "RunOnce.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A class name of its own for every test, so no test meets a real copy.
QString TestClassName() {
  static int counter = 0;
  return QStringLiteral("Halvern.Tarnwick.Test.%1.%2")
      .arg(QCoreApplication::applicationPid())
      .arg(++counter);
}

// The running copy: a server on a thread of its own, since the sending side
// blocks while it waits for the answer.
class TRunningCopy : public QThread {
public:
  TRunningCopy(const QString &className, int32_t identifier)
      : className_(className), identifier_(identifier) {
    start();
    ready_.acquire();
  }
  ~TRunningCopy() override {
    quit();
    wait();
  }
  bool Listening() const { return listening_; }
  std::vector<TInstanceMessage> Received() {
    QMutexLocker lock(&mutex_);
    return received_;
  }
  QStringList Refused() {
    QMutexLocker lock(&mutex_);
    return refused_;
  }

protected:
  void run() override {
    TInstanceServer server(className_, identifier_, [this](const TInstanceMessage &m) {
      QMutexLocker lock(&mutex_);
      received_.push_back(m);
    });
    server.SetRefusedHandler([this](const QString &reason) {
      QMutexLocker lock(&mutex_);
      refused_ << reason;
    });
    listening_ = server.Listen();
    ready_.release();
    exec();
  }

private:
  QString className_;
  int32_t identifier_;
  QSemaphore ready_;
  bool listening_ = false;
  QMutex mutex_;
  std::vector<TInstanceMessage> received_;
  QStringList refused_;
};

// Sends raw bytes and returns the 32-bit answer, -1 when none came.
int32_t SendRaw(const QString &className, const QByteArray &bytes) {
  QLocalSocket socket;
  socket.connectToServer(InstanceSocketPath(className));
  if (!socket.waitForConnected(1000))
    return -1;
  socket.write(bytes);
  socket.waitForBytesWritten(1000);
  while (socket.bytesAvailable() < 4)
    if (!socket.waitForReadyRead(3000))
      return -1;
  return qFromBigEndian<qint32>(socket.read(4).constData());
}

} // namespace

TEST(RunOnce, NoRunningCopyMeansFirst) {
  const QString cls = TestClassName();
  EXPECT_TRUE(IsFirstInstance(cls, HandOverId, true, {}));
  EXPECT_TRUE(IsFirstInstance(cls, HandOverId, true, {"/tmp/A.qzv"}));
  EXPECT_EQ(InstanceClassName, cls);
  EXPECT_EQ(InstanceCopyDataId, HandOverId);
  EXPECT_TRUE(InstanceSendParams);
  EXPECT_FALSE(SendTextToWindow(cls, HandOverId, "PN-1"));
}

TEST(RunOnce, HandsOverArgumentsWhole) {
  const QString cls = TestClassName();
  TRunningCopy running(cls, HandOverId);
  ASSERT_TRUE(running.Listening());

  // No arguments: this start ends and the running copy hears nothing.
  EXPECT_FALSE(IsFirstInstance(cls, HandOverId, true, {}));
  QThread::msleep(50);
  EXPECT_TRUE(running.Received().empty());

  const QStringList args = {"/home/u/My Jobs/Board A.qzv", "/SPN", "123"};
  EXPECT_FALSE(IsFirstInstance(cls, HandOverId, true, args));
  auto received = running.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].BringToFront);
  EXPECT_TRUE(received[0].HasText);
  EXPECT_EQ(received[0].Texts, args);

  // Not sending the command line: only brought to the front.
  EXPECT_FALSE(IsFirstInstance(cls, HandOverId, false, args));
  received = running.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_TRUE(received[1].BringToFront);
  EXPECT_FALSE(received[1].HasText);
  EXPECT_TRUE(received[1].Texts.isEmpty());
  EXPECT_TRUE(running.Refused().isEmpty());
}

TEST(RunOnce, SendTextToSibling) {
  const QString cls = TestClassName();
  TRunningCopy sibling(cls, HandOverId);
  ASSERT_TRUE(sibling.Listening());
  EXPECT_TRUE(SendTextToWindow(cls, HandOverId, "PN 4711-A"));
  EXPECT_TRUE(SendTextToWindow(cls, HandOverId, ""));
  const auto received = sibling.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_FALSE(received[0].BringToFront);
  EXPECT_EQ(received[0].Texts, QStringList{"PN 4711-A"});
  EXPECT_TRUE(received[1].HasText);
  EXPECT_EQ(received[1].Texts, QStringList{""});
}

TEST(RunOnce, RefusesOtherIdentifierAndBadMessages) {
  const QString cls = TestClassName();
  TRunningCopy running(cls, HandOverId);
  ASSERT_TRUE(running.Listening());

  // Refused: the new start goes on as a copy of its own.
  EXPECT_TRUE(IsFirstInstance(cls, 42, true, {"/tmp/A.qzv"}));
  EXPECT_FALSE(SendTextToWindow(cls, 42, "PN"));

  QByteArray oversized(4, '\0');
  qToBigEndian(quint32(TInstanceServer::MaxMessageBytes + 1), oversized.data());
  EXPECT_EQ(SendRaw(cls, oversized), 0);
  EXPECT_EQ(SendRaw(cls, QByteArray("\0\0\0\3abc", 7)), 0);

  EXPECT_TRUE(running.Received().empty());
  const QStringList refused = running.Refused();
  ASSERT_EQ(refused.size(), 4);
  for (const QString &reason : refused)
    EXPECT_TRUE(reason.startsWith("Invalid Data Struct passed in WM_COPYDATA"))
        << reason.toStdString();
}

TEST(RunOnce, StaleSocketIsReplaced) {
  const QString cls = TestClassName();
  const QByteArray path = QFile::encodeName(InstanceSocketPath(cls));
  // A socket file whose listener is gone, as a crash leaves it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

  EXPECT_TRUE(IsFirstInstance(cls, HandOverId, true, {"/tmp/A.qzv"}));
  TRunningCopy running(cls, HandOverId);
  ASSERT_TRUE(running.Listening());
  EXPECT_FALSE(IsFirstInstance(cls, HandOverId, true, {"/tmp/A.qzv"}));

  // A live copy is never pushed aside by a second server.
  TRunningCopy second(cls, HandOverId);
  EXPECT_FALSE(second.Listening());
  EXPECT_EQ(running.Received().size(), 1u);
}
