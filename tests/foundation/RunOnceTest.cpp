#include "RunOnce.h"
#include "RunAsUser.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A start (umask 002) on the lock file: 0 when it is refused naming the
// holder's user; 2 when it names another; else 10 + what it got.
int StartRefusedNaming(const QString &lockFile, const QStringList &arguments, uid_t holder) {
  ::umask(002);
  TInstanceLock lock(lockFile);
  QString name;
  const TSingleCopy got = ClaimSingleCopy(lock, TestClassName(), HandOverId, arguments, &name);
  if (got != TSingleCopy::HeldByOtherUser)
    return 10 + int(got);
  return name == UserName(holder) ? 0 : 2;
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

TEST(RunOnce, OnlyAListenerOfTheSameUserIsTalkedTo) {
  const QString cls = TestClassName();
  TRunningCopy running(cls, HandOverId);
  ASSERT_TRUE(running.Listening());

  QLocalSocket socket;
  socket.connectToServer(InstanceSocketPath(cls));
  ASSERT_TRUE(socket.waitForConnected(1000));
  EXPECT_TRUE(SocketPeerIsUser(socket.socketDescriptor(), geteuid()));
  EXPECT_FALSE(SocketPeerIsUser(socket.socketDescriptor(), geteuid() + 1));
  EXPECT_FALSE(SocketPeerIsUser(-1, geteuid()));
  socket.abort();

  // A listener running as another user gets nothing of ours.
  QLocalSocket toOther;
  EXPECT_FALSE(ConnectToInstance(toOther, cls, geteuid() + 1));
  EXPECT_EQ(toOther.state(), QLocalSocket::UnconnectedState);
  QLocalSocket toSame;
  EXPECT_TRUE(ConnectToInstance(toSame, cls, geteuid()));
  toSame.abort();
  QThread::msleep(50);
  EXPECT_TRUE(running.Received().empty());
}

TEST(RunOnce, SocketsLiveInAFolderOnlyTheUserEnters) {
  QTemporaryDir temp;
  const QString base = temp.filePath("base");
  QDir().mkpath(base);
  const QString own = base + "/Run/" + QString::number(::geteuid());
  auto folderWithMode = [&](const char *name, mode_t mode) {
    const QString path = temp.filePath(name);
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
  };
  const QString privateRuntime = folderWithMode("private", 0700);
  const QString sharedRuntime = folderWithMode("shared", 0777);
  const QString link = temp.filePath("link");
  ASSERT_TRUE(QFile::link(privateRuntime, link));

  struct TCase {
    const char *Name;
    QString Runtime, Expected;
  } cases[] = {{"private runtime folder", privateRuntime, privateRuntime},
               {"runtime folder others may enter", sharedRuntime, own},
               {"no runtime folder", QString(), own},
               {"runtime folder behind a link", link, own}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(InstanceSocketFolder(c.Runtime, base), c.Expected);
  }
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Run/ holds a folder for each user, which no other user may rename.
  ASSERT_EQ(::stat(QFile::encodeName(base + "/Run").constData(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_ISVTX);

  // A folder of the user's that others may enter, or a link there, is not
  // used (nor the shared temporary folder).
  const QString otherBase = temp.filePath("other");
  const QString otherOwn = otherBase + "/Run/" + QString::number(::geteuid());
  QDir().mkpath(otherOwn);
  ::chmod(QFile::encodeName(otherOwn).constData(), 0755);
  EXPECT_EQ(InstanceSocketFolder(sharedRuntime, otherBase), QString());
  QDir(otherOwn).removeRecursively();
  ASSERT_TRUE(QFile::link(privateRuntime, otherOwn));
  EXPECT_EQ(InstanceSocketFolder(sharedRuntime, otherBase), QString());
}

// Two users of a shared base folder without runtime folders each get a
// socket folder of their own in Run/, whoever made Run/ first.
TEST(RunOnce, EveryUserOfASharedBaseFolderGetsASocketFolder) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as two users needs root";
  QTemporaryDir base;
  ASSERT_EQ(::chown(QFile::encodeName(base.path()).constData(), 0, 100), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 02775), 0);
  for (const uid_t user : {uid_t(1000), uid_t(1001)}) {
    EXPECT_EQ(TestSupport::RunAsUser(user, 100, {100},
                                     [&] {
                                       ::umask(002);
                                       return InstanceSocketFolder(QString(), base.path()) ==
                                                      base.path() + "/Run/" +
                                                          QString::number(user)
                                                  ? 0
                                                  : 1;
                                     }),
              0)
        << user;
  }
}

TEST(RunOnce, RelativeJobNameIsMadeAbsoluteBeforeHandOver) {
  struct TCase {
    QStringList In, Out;
  } cases[] = {
      {{"job.qzv", "/SPN", "PN-1"}, {"/home/u/b/job.qzv", "/SPN", "PN-1"}},
      {{"../jobs/./A.qzv"}, {"/home/u/jobs/A.qzv"}},
      {{"/srv/jobs/A.qzv", "x.qzv"}, {"/srv/jobs/A.qzv", "x.qzv"}},
      {{}, {}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(AbsoluteArguments(c.In, "/home/u/b"), c.Out) << c.In.join(' ').toStdString();
}

TEST(RunOnce, LockHolderIsTheOnlyCopy) {
  QTemporaryDir base;
  const QString name = TestClassName();
  auto first = std::make_unique<TInstanceLock>(InstanceLockPath(base.path()));
  ASSERT_TRUE(first->Usable());
  EXPECT_EQ(ClaimSingleCopy(*first, name, HandOverId, {"/tmp/A.qzv"}), TSingleCopy::First);
  EXPECT_TRUE(first->Held());

  // The lock is taken: a start without arguments ends, one with arguments
  // hands them to the holder's listener.
  TInstanceLock second(InstanceLockPath(base.path()));
  EXPECT_EQ(ClaimSingleCopy(second, name, HandOverId, {}), TSingleCopy::HandedOver);
  auto running = std::make_unique<TRunningCopy>(name, HandOverId);
  ASSERT_TRUE(running->Listening());
  EXPECT_EQ(ClaimSingleCopy(second, name, HandOverId, {"/tmp/B.qzv"}), TSingleCopy::HandedOver);
  EXPECT_FALSE(second.Held());
  ASSERT_EQ(running->Received().size(), 1u);
  EXPECT_EQ(running->Received()[0].Texts, QStringList{"/tmp/B.qzv"});

  // Once the holder is gone (its listener first, as a copy ends) the next
  // start is the copy.
  running.reset();
  first.reset();
  EXPECT_EQ(ClaimSingleCopy(second, name, HandOverId, {"/tmp/C.qzv"}), TSingleCopy::First);

  // Copies on two base folders listen under names of their own.
  QTemporaryDir other;
  EXPECT_NE(InstanceName(TarnwickClassName, base.path()),
            InstanceName(TarnwickClassName, other.path()));
  EXPECT_EQ(InstanceName(TarnwickClassName, base.path()),
            InstanceName(TarnwickClassName, base.path() + "/"));
  EXPECT_TRUE(InstanceName(TarnwickClassName, base.path()).startsWith(TarnwickClassName + "."));
}

// The lock file removed by hand while the user's copy runs: the next start
// makes a new one and could claim it, but the running copy still answers on
// its socket, so the start hands over and does not run beside it.
TEST(RunOnce, ALockFileRemovedByHandStillFindsTheRunningCopy) {
  QTemporaryDir base;
  const QString name = TestClassName();
  TInstanceLock first(InstanceLockPath(base.path()));
  ASSERT_EQ(ClaimSingleCopy(first, name, HandOverId, {}), TSingleCopy::First);
  TRunningCopy running(name, HandOverId);
  ASSERT_TRUE(running.Listening());
  ASSERT_TRUE(QFile::remove(InstanceLockPath(base.path())));

  for (const QStringList &arguments : {QStringList{"/tmp/B.qzv"}, QStringList{}}) {
    TInstanceLock second(InstanceLockPath(base.path()));
    EXPECT_EQ(ClaimSingleCopy(second, name, HandOverId, arguments), TSingleCopy::HandedOver)
        << arguments.join(' ').toStdString();
  }
  ASSERT_EQ(running.Received().size(), 1u);
  EXPECT_EQ(running.Received()[0].Texts, QStringList{"/tmp/B.qzv"});
}

// Two users of one group-shared base folder (setgid, group "users", umask
// 002): the lock the first user's copy holds keeps the second user's start
// out, with or without a job to hand over, and names whose copy runs. A
// lock file an older copy made for its user alone is told about as well.
TEST(RunOnce, LockHoldsForEveryUserOfASharedBaseFolder) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as two users needs root";
  constexpr uid_t First = 1000, Second = 1001;
  constexpr gid_t Users = 100;
  for (const mode_t made : {mode_t(0), mode_t(0600)}) {
    SCOPED_TRACE(made);
    QTemporaryDir base;
    const QByteArray folder = QFile::encodeName(base.path());
    ASSERT_EQ(::chown(folder.constData(), 0, Users), 0);
    ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
    const QString lockFile = InstanceLockPath(base.path());
    const QByteArray lockName = QFile::encodeName(lockFile);

    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
      ::close(release[1]); // the end comes when the test closes its end
      const gid_t groups[] = {First, Users};
      if (::setgroups(2, groups) != 0 || ::setgid(First) != 0 || ::setuid(First) != 0)
        ::_exit(90);
      ::umask(002);
      TInstanceLock lock(lockFile);
      const char claimed = lock.TryClaim() ? '1' : '0';
      [[maybe_unused]] const auto sent = ::write(ready[1], &claimed, 1);
      char end;
      [[maybe_unused]] const auto got = ::read(release[0], &end, 1);
      ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    char claimed = 0;
    ASSERT_EQ(::read(ready[0], &claimed, 1), 1);
    EXPECT_EQ(claimed, '1');
    struct stat st {};
    ASSERT_EQ(::stat(lockName.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, First);
    EXPECT_EQ(st.st_gid, Users);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    if (made != 0) {
      ASSERT_EQ(::chmod(lockName.constData(), made), 0);
    }

    const auto start = [&](const QStringList &arguments) {
      return TestSupport::RunAsUser(Second, Second, {Second, Users},
                                    [&] { return StartRefusedNaming(lockFile, arguments, First); });
    };
    EXPECT_EQ(start({}), 0);
    EXPECT_EQ(start({"/srv/shop/BOMs/B.qzv"}), 0);
    EXPECT_EQ(start({"/CSV"}), 0);

    // Once the first copy ends, the second user's start is the copy; the
    // lock file stays the first user's.
    ::close(release[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (made == 0) {
      EXPECT_EQ(TestSupport::RunAsUser(Second, Second, {Second, Users}, [&] {
                  TInstanceLock lock(lockFile);
                  return ClaimSingleCopy(lock, TestClassName(), HandOverId, {}) ==
                                 TSingleCopy::First
                             ? 0
                             : 1;
                }),
                0);
    }
    ASSERT_EQ(::stat(lockName.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, First);
    for (int fd : {ready[0], ready[1], release[0]})
      ::close(fd);
  }
}

namespace {

// A copy of the first user holding the lock of a shared base folder in a
// process of its own, keeping it as a running copy does, until released.
class THoldingCopy {
public:
  THoldingCopy(const QString &lockFile, uid_t user, gid_t group) {
    if (::pipe(ready_) != 0 || ::pipe(release_) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release_[1]);
      const gid_t groups[] = {user, group};
      if (::setgroups(2, groups) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
        ::_exit(90);
      ::umask(002);
      TInstanceLock lock(lockFile);
      const char claimed =
          ClaimSingleCopy(lock, TestClassName(), HandOverId, {}) == TSingleCopy::First ? '1' : '0';
      [[maybe_unused]] const auto sent = ::write(ready_[1], &claimed, 1);
      pollfd end{release_[0], POLLIN, 0};
      while (::poll(&end, 1, 100) == 0)
        lock.KeepHold();
      ::_exit(0);
    }
    char claimed = 0;
    claimed_ = pid_ > 0 && ::read(ready_[0], &claimed, 1) == 1 && claimed == '1';
  }
  ~THoldingCopy() {
    ::close(release_[1]);
    if (pid_ > 0)
      ::waitpid(pid_, nullptr, 0);
    for (int fd : {ready_[0], ready_[1], release_[0]})
      ::close(fd);
  }
  bool Claimed() const { return claimed_; }
  pid_t Process() const { return pid_; }

private:
  int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool claimed_ = false;
};

} // namespace

// The second user removes the lock file by hand (the base folder is the
// group's) while the first user's copy runs: their next start is still
// refused, at once, naming the first user, with or without a job to hand
// over; the running copy has made its lock file again.
TEST(RunOnce, ALockFileRemovedByAnotherUserLetsNoSecondCopyStart) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as two users needs root";
  constexpr uid_t First = 1000, Second = 1001;
  constexpr gid_t Users = 100;
  QTemporaryDir base;
  const QByteArray folder = QFile::encodeName(base.path());
  ASSERT_EQ(::chown(folder.constData(), 0, Users), 0);
  ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
  const QString lockFile = InstanceLockPath(base.path());
  const THoldingCopy holder(lockFile, First, Users);
  ASSERT_TRUE(holder.Claimed());

  for (const QStringList &arguments : {QStringList{}, QStringList{"/srv/shop/BOMs/B.qzv"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    EXPECT_EQ(TestSupport::RunAsUser(Second, Users, {Second, Users}, [&] {
                if (!QFile::remove(lockFile))
                  return 1;
                QElapsedTimer clock;
                clock.start();
                const int refused = StartRefusedNaming(lockFile, arguments, First);
                return refused != 0 || clock.elapsed() < 5000 ? refused : 3;
              }),
              0);
  }
  // The holder's record is back in the lock file.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const std::optional<TLockHolder> found = LockHolder(lockFile, "/nonexistent-proc");
        return found && found->User == First && found->Process == holder.Process();
      },
      5000));
}

// Where the system hides other users' processes (/proc mounted with
// hidepid=2), the holder is named from what the lock file records: the user
// and the process. A record whose process is gone is not believed.
TEST(RunOnce, TheHolderIsNamedFromWhatTheLockRecords) {
  QTemporaryDir base;
  const QString lockFile = InstanceLockPath(base.path());
  const QString hiddenProc = base.filePath("no-proc");
  {
    TInstanceLock lock(lockFile);
    ASSERT_TRUE(lock.TryClaim());
    const std::optional<TLockHolder> found = LockHolder(lockFile, hiddenProc);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->User, ::geteuid());
    EXPECT_EQ(found->Process, ::getpid());
  }
  // Let go of: the record goes with it.
  EXPECT_FALSE(LockHolder(lockFile, hiddenProc).has_value());

  const pid_t gone = ::fork();
  if (gone == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  TestSupport::WriteAll(lockFile, QByteArray::number(::geteuid()) + ' ' + QByteArray::number(gone) + '\n');
  EXPECT_FALSE(LockHolder(lockFile, hiddenProc).has_value());

  if (::geteuid() != 0)
    return;
  // Another user's copy: named from the record alone, its start refused.
  constexpr uid_t First = 1000, Second = 1001;
  constexpr gid_t Users = 100;
  ASSERT_EQ(::chown(QFile::encodeName(base.path()).constData(), 0, Users), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 02775), 0);
  QFile::remove(lockFile);
  const THoldingCopy holder(lockFile, First, Users);
  ASSERT_TRUE(holder.Claimed());
  EXPECT_EQ(TestSupport::RunAsUser(Second, Users, {Second, Users}, [&] {
              const std::optional<TLockHolder> found = LockHolder(lockFile, hiddenProc);
              return found && found->User == First && found->Process == holder.Process() ? 0 : 1;
            }),
            0);
}
