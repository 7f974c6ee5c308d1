#pragma once
// Single running copy and hand-over.
//
// The running copy listens on a local socket named after its main-window
// class in the user's runtime folder (user-only). A second start connects,
// hands over its arguments and ends; the same framing sends a part number to
// the sibling application when it listens.
//
// A message is one frame: a 32-bit big-endian byte count, then the payload
// written by QDataStream: the identifier (qint32), flags (quint8: 1 bring to
// front, 2 carries text) and the texts (QStringList). The receiver answers
// with a 32-bit big-endian 1 when it accepted the message, else 0.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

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

// The socket of a class name in the user's runtime folder.
QString InstanceSocketPath(const QString &className);

// What a running copy received.
struct TInstanceMessage {
  bool BringToFront = false; // restore and raise the main window
  bool HasText = false;      // Texts carries a command line or a part number
  QStringList Texts;
};

// The receiving end. The handler runs on the server's thread before the
// sender gets its answer.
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
};
