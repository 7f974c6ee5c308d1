#pragma once
// Single running copy and hand-over.
//
// A start first claims the single-copy lock of its base folder (the folder
// and its lock file, held with flock for the life of the process; the lock
// file records who holds it), and the copy that holds it listens at once on
// a local socket named after its main-window class and base folder, in a
// folder only the user can enter. A later start finds the
// lock taken, connects, hands over its arguments and ends; it never runs as
// a second copy. Both ends check that the peer runs as the same user. The
// same framing sends a part number to the sibling application when it
// listens.
//
// A message is one frame: a 32-bit big-endian byte count, then the payload
// written by QDataStream: the identifier (qint32), flags (quint8: 1 bring to
// front, 2 carries text) and the texts (QStringList). The receiver answers
// with a 32-bit big-endian 1 when it accepted the message, else 0.

#include "PrivateFolders.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// The program's main-window class, its sibling's, and the hand-over identifier.
inline const QString TarnwickClassName = QStringLiteral("Halvern.Tarnwick.Main");
inline const QString SiblingClassName = QStringLiteral("Halvern.Quorvel.Main");
constexpr int32_t HandOverId = 6071955;

// Kept by IsFirstInstance for the life of the process.
extern QString InstanceClassName;
extern int32_t InstanceCopyDataId;
extern bool InstanceSendParams;

// True when this start goes on as the only copy; false when a running copy
// has been told (or there was nothing to tell it) and this start ends now.
// The arguments are the program's own, without its name.
bool IsFirstInstance(const QString &className, int32_t identifier, bool sendCommandLine,
                     const QStringList &arguments);
bool IsFirstInstance(const QString &className, int32_t identifier, bool sendCommandLine);

// Sends one text to the program listening under the class name; true when it
// answered 1. False, with nothing sent, when nobody listens.
bool SendTextToWindow(const QString &className, int32_t identifier, const QString &text);

// Sends the part number the user selected to the sibling application, under
// its class name with the hand-over identifier; nothing while
// NoSiblingNotify is set. True when the sibling took it.
bool NotifySibling(const QString &partNum);

// The socket a copy listens on for a class name: in the first of the
// user's runtime folders that is private to them (the session's,
// XDG_RUNTIME_DIR, then the system's, /run/user/<uid>); without one, in
// the user's folder of Run/ in the base folder (InstanceSocketFolder). None
// depends on the temporary folder. "" when no folder is private to the
// user.
QString InstanceSocketPath(const QString &className);

// The folders a copy of this user may listen in, each private to the user:
// the runtime folders and the user's folder of Run/ when it is there. A
// start looks in all of them, so starts with different TMPDIRs (or with
// and without a session's runtime folder) still find each other.
QStringList InstanceSocketFolders(const QString &baseFolder);

// The folder of the sockets: the runtime folder when it is a folder of this
// user that nobody else may enter; otherwise the user's own folder
// Run/<uid>/ of the base folder (mode 0700, made when missing, in a Run/
// every user of the base folder may make theirs in and where nobody else
// may rename it). "" when neither is private to the user (no socket is used
// then).
QString InstanceSocketFolder(const QString &runtimeFolder, const QString &baseFolder);

// The name the program's copy on a base folder listens under: the class
// name and a key of the folder, so copies on two base folders never meet.
QString InstanceName(const QString &className, const QString &baseFolder);

// True when the peer on a connected local socket runs as the user uid.
bool SocketPeerIsUser(qintptr descriptor, uid_t uid);

// Connects to the listener of a name; true only when one listens there and
// runs as the user uid (otherwise the socket is closed unused).
bool ConnectToInstance(QLocalSocket &socket, const QString &className, uid_t uid);

// The arguments as they are handed over: the job file (the first) made
// absolute against the folder the start was made in, so that the running
// copy opens the file the user meant.
QStringList AbsoluteArguments(const QStringList &arguments, const QString &currentFolder);

// The single-copy lock of a base folder, held with flock while the process
// lives (the system lets go of it when the process ends, also by a crash),
// on two things: the folder the lock file is in, which no user of a shared
// base folder can remove while a copy runs, and the lock file, which older
// copies lock and which records who holds the lock ("<uid> <pid>"). The
// lock file holds for every user of the folder: made with the umask's
// access and the folder's group, and one made by another user is used as it
// is. A lock file removed or replaced by hand is made again by the holder
// (KeepHold), with its record.
class TInstanceLock {
public:
  explicit TInstanceLock(const QString &lockFile);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock &) = delete;
  TInstanceLock &operator=(const TInstanceLock &) = delete;

  // False when neither the folder nor the lock file can be opened (then
  // only the socket tells whether a copy runs).
  bool Usable() const { return fd_ >= 0 || folderFd_ >= 0; }
  // Takes the lock when nobody holds it; true while this process holds it.
  bool TryClaim();
  bool Held() const { return held_; }
  const QString &Path() const { return path_; }
  // While held: a lock file that is gone or another file than the one held
  // is made (or opened) again, locked and given the record.
  void KeepHold();

private:
  void WriteRecord();

  QString path_;
  int fd_ = -1;
  int folderFd_ = -1;
  bool held_ = false;
};

// How often a running copy calls KeepHold.
constexpr int LockKeepingMs = 1000;

// The lock file of a base folder.
QString InstanceLockPath(const QString &baseFolder);

// Who holds a lock: the user and, when known, the process.
struct TLockHolder {
  uid_t User = 0;
  pid_t Process = 0;
};

// The holder of the lock file as its record tells (a record whose process
// is gone is not believed); without one, as the system's table of locks
// and the process folders under procFolder tell (which a system may hide
// from other users). None when nobody can be told.
std::optional<TLockHolder> LockHolder(const QString &lockFile,
                                      const QString &procFolder = QStringLiteral("/proc"));

enum class TSingleCopy {
  First,        // this start holds the lock and goes on as the only copy
  HandedOver,   // a copy runs and has what it needs (or there was nothing
                // to tell it): this start ends
  NotHandedOver, // a copy runs but did not take the arguments in time
  HeldByOtherUser, // a copy of another user holds the base folder: nothing
                   // was handed over and this start ends
  HeldByUnknown    // a copy holds the base folder that neither records nor
                   // answers who runs it: nothing was handed over
};

// Claims the lock, or hands the arguments to the copy that holds it (or
// that still listens for this user when the lock file was removed by hand
// and the claim succeeded). While
// that copy is still on its way to listening (or is closing), this waits
// for its socket or for the lock, whichever comes first. When another
// user's copy holds the lock, their name goes to holderName. A holder that
// records nobody (and does not answer as this user's copy) is waited for a
// few seconds only.
TSingleCopy ClaimSingleCopy(TInstanceLock &lock, const QString &name, int32_t identifier,
                            const QStringList &arguments, QString *holderName = nullptr);

// What a running copy received.
struct TInstanceMessage {
  bool BringToFront = false; // restore and raise the main window
  bool HasText = false;      // Texts carries a command line or a part number
  QStringList Texts;
};

// The receiving end. The handler runs on the server's thread before the
// sender gets its answer. Without a handler, accepted messages wait (in
// order) until one is set: a copy listens from its first moment but acts
// on a hand-over only once its main window is there.
class TInstanceServer : public QObject {
  Q_OBJECT
public:
  using THandler = std::function<void(const TInstanceMessage &)>;
  using TRefusedHandler = std::function<void(const QString &reason)>;

  TInstanceServer(const QString &className, int32_t identifier, THandler handler,
                  QObject *parent = nullptr);
  ~TInstanceServer() override;

  // Starts listening. A socket left behind by a crashed copy is removed; a
  // live one is left alone and false returned.
  bool Listen();
  bool IsListening() const;
  // Stops listening; a later start then waits for the lock.
  void Close();

  // Sets the handler and gives it the messages that waited for one.
  void SetHandler(THandler handler);

  // Called with the reason when a message is refused (wrong identifier,
  // malformed or oversized); by default the reason goes to the warning log.
  void SetRefusedHandler(TRefusedHandler handler) { refused_ = std::move(handler); }

  static constexpr qint64 MaxMessageBytes = 256 * 1024;

private:
  void AcceptConnection();
  void ReadFrom(QLocalSocket *socket);
  void Answer(QLocalSocket *socket, int32_t answer);
  void Refuse(QLocalSocket *socket, const QString &reason);

  QString className_;
  int32_t identifier_;
  THandler handler_;
  TRefusedHandler refused_;
  QLocalServer *server_ = nullptr;
  std::deque<TInstanceMessage> waiting_;
};
