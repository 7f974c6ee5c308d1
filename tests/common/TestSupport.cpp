#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <QEvent>
#include <QEventLoop>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QShowEvent>
#include <QHideEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdlib>

void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

// Qt's platform interface, through which the window system hands input to
// the application (its header is not installed here; Qt GUI exports it).
class Q_GUI_EXPORT QWindowSystemInterface {
public:
  struct AsynchronousDelivery {};
  template <typename Delivery>
  static bool handleKeyEvent(QWindow *window, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                             const QString &text = QString(), bool autorep = false, ushort count = 1);
  template <typename Delivery>
  static bool handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                               Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                               Qt::KeyboardModifiers mods = Qt::NoModifier,
                               Qt::MouseEventSource source = Qt::MouseEventNotSynthesized);
  template <typename Delivery>
  static bool handleMouseEvent(QWindow *window, ulong timestamp, const QPointF &local,
                               const QPointF &global, Qt::MouseButtons state,
                               Qt::MouseButton button, QEvent::Type type,
                               Qt::KeyboardModifiers mods = Qt::NoModifier,
                               Qt::MouseEventSource source = Qt::MouseEventNotSynthesized);
  struct SynchronousDelivery {};
  template <typename Delivery> static void handleGeometryChange(QWindow *window, const QRect &newRect);
  static bool sendWindowSystemEvents(QEventLoop::ProcessEventsFlags flags);
  template <typename Delivery> static bool handleCloseEvent(QWindow *window);
};

namespace TestSupport {

void QueueUserKeyPress(QWindow *window) {
  QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
      window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
}

void QueueUserClick(QWindow *window, const QPoint &at) {
  using W = QWindowSystemInterface;
  const QPointF global = window->mapToGlobal(at);
  W::handleMouseEvent<W::AsynchronousDelivery>(window, at, global, Qt::LeftButton, Qt::LeftButton,
                                               QEvent::MouseButtonPress);
  W::handleMouseEvent<W::AsynchronousDelivery>(window, at, global, Qt::NoButton, Qt::LeftButton,
                                               QEvent::MouseButtonRelease);
}

void QueueUserClickAt(QWindow *window, const QPoint &at, ulong &time) {
  using W = QWindowSystemInterface;
  const QPointF global = window->mapToGlobal(at);
  W::handleMouseEvent<W::AsynchronousDelivery>(window, time += 20, at, global, Qt::LeftButton,
                                               Qt::LeftButton, QEvent::MouseButtonPress);
  W::handleMouseEvent<W::AsynchronousDelivery>(window, time += 20, at, global, Qt::NoButton,
                                               Qt::LeftButton, QEvent::MouseButtonRelease);
}

void WindowManagerMoves(QWindow *window, const QRect &clientRect) {
  QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(window,
                                                                                          clientRect);
}

void QueueUserClose(QWindow *window) {
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
}

void DeliverQueuedInput() {
  QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
}

void MinimiseAndRestore(QWidget *window) {
  // notify() keeps the events spontaneous, as the window system sends them.
  QHideEvent hide;
  QSpontaneKeyEvent::setSpontaneous(&hide);
  QCoreApplication::instance()->notify(window, &hide);
  QShowEvent show;
  QSpontaneKeyEvent::setSpontaneous(&show);
  QCoreApplication::instance()->notify(window, &show);
}

QString DataPath(const QString &name) {
  const QString base = QStringLiteral(TARNWICK_TEST_DATA);
  return name.isEmpty() ? base : base + QLatin1Char('/') + name;
}

QString SharedTestData(const QString &sub) {
  // The checkout sits beside shared/: <root>/main and <root>/shared.
  QDir dir(QStringLiteral(TARNWICK_SOURCE_DIR));
  const QString candidate = QDir::cleanPath(dir.absoluteFilePath(
      QStringLiteral("../shared/testdata/") + sub));
  return QFileInfo(candidate).isDir() ? candidate : QString();
}

TempHome::TempHome() {
  hadPrevious_ = qEnvironmentVariableIsSet("TARNWICK_HOME");
  previous_ = qgetenv("TARNWICK_HOME");
  qputenv("TARNWICK_HOME", dir_.path().toUtf8());
  QDir(dir_.path()).mkpath(QStringLiteral("Data"));
}

TempHome::~TempHome() {
  if (hadPrevious_)
    qputenv("TARNWICK_HOME", previous_);
  else
    qunsetenv("TARNWICK_HOME");
}

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(bytes);
}

void ExecSql(const QString &dbPath, const QString &sql) {
  SQLite::Database db(dbPath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(sql.toStdString());
}

bool BuildSampleDatabase(const QString &dbPath) {
  const QByteArray sample = ReadAll(QStringLiteral(TARNWICK_SOURCE_DIR) + "/dist/Data/Sample.sql");
  if (sample.isEmpty())
    return false;
  ExecSql(dbPath, QString::fromUtf8(sample));
  return true;
}

bool InstallIntoHome(const QString &home, QString *output) {
  QProcess script;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TARNWICK_HOME"), home);
  env.insert(QStringLiteral("TARNWICK_BUILD"), QStringLiteral(TARNWICK_BUILD_DIR));
  script.setProcessEnvironment(env);
  script.setProcessChannelMode(QProcess::MergedChannels);
  script.start(QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/install-home"), QStringList());
  const bool done = script.waitForFinished(120000);
  if (output)
    *output = QString::fromUtf8(script.readAll());
  return done && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

bool TRealDisplayRun::PassedOne() const {
  return Finished && ExitCode == 0 && Output.contains(QStringLiteral("[  PASSED  ] 1 test"));
}

namespace {

// What xprop prints for the arguments ("" when it cannot run).
QString Xprop(const QStringList &arguments,
              const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
  QProcess xprop;
  xprop.setProcessEnvironment(env);
  xprop.start(QStringLiteral("xprop"), arguments);
  if (!xprop.waitForFinished(30000)) {
    xprop.kill();
    xprop.waitForFinished();
    return QString();
  }
  return QString::fromUtf8(xprop.readAllStandardOutput());
}

// A property of the display's root window as xprop prints it.
QString RootProperty(const QString &name, const QProcessEnvironment &env) {
  return Xprop({QStringLiteral("-root"), name}, env);
}

// The client windows the window manager manages now.
QList<quint64> ManagedWindows(const QProcessEnvironment &env) {
  const QString list = RootProperty(QStringLiteral("_NET_CLIENT_LIST"), env);
  QList<quint64> ids;
  const int start = list.indexOf(QLatin1Char('#'));
  if (start < 0)
    return ids;
  for (const QString &part : list.mid(start + 1).split(QLatin1Char(','))) {
    bool ok = false;
    const quint64 id = part.trimmed().toULongLong(&ok, 16);
    if (ok)
      ids << id;
  }
  return ids;
}

QList<quint64> ManagedWindows() { return ManagedWindows(QProcessEnvironment::systemEnvironment()); }

bool Managed(QWidget *window) {
  return ManagedWindows().contains(quint64(window->winId()));
}

// A window of its own (xmessage) mapped on the display: framed by the window
// manager, then let go. "" when it was, else what went wrong. A window
// mapped while openbox is still starting may never get a frame (openbox
// takes the windows already shown and those mapped once it listens, not
// one asked for in between), so a probe that stays unframed for a few
// seconds gives way to a fresh one until the limit.
QString ProbeFraming(const QProcessEnvironment &env, int limitMs) {
  QDeadlineTimer limit(limitMs);
  QString said;
  while (!limit.hasExpired()) {
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral("xmessage"),
                {QStringLiteral("-geometry"), QStringLiteral("+0+0"), QStringLiteral("probe")});
    if (!probe.waitForStarted(60000))
      return QStringLiteral("xmessage did not start");
    const bool framed =
        QTest::qWaitFor([&] { return !ManagedWindows(env).isEmpty(); },
                        int(qBound<qint64>(qint64(0), limit.remainingTime(), qint64(5000))));
    probe.kill();
    probe.waitForFinished();
    said = QString::fromUtf8(probe.readAll()).trimmed();
    if (framed) {
      if (!QTest::qWaitFor([&] { return ManagedWindows(env).isEmpty(); }, 30000))
        return QStringLiteral("the probe window was not let go (xmessage: ") + said +
               QStringLiteral(")");
      return QString();
    }
  }
  return QStringLiteral("no probe window was framed (xmessage: ") + said + QStringLiteral(")");
}

// Starts the window manager on the display in env and waits until it
// frames windows. On a busy machine openbox at times frames nothing, its
// check window on the root window or not. It is taken as ready once it has
// framed a window of its own and let it go again, and is started afresh
// when it does not. False, with what it printed, when no start came that
// far.
bool StartWindowManager(QProcess &manager, const QString &openbox,
                        const QProcessEnvironment &env, QString *output) {
  manager.setProcessEnvironment(env);
  manager.setProcessChannelMode(QProcess::MergedChannels);
  for (int attempt = 0; attempt < 3; ++attempt) {
    manager.start(openbox, {});
    const auto running = [&] { return manager.state() == QProcess::Running; };
    QString fault;
    if (!manager.waitForStarted(60000) ||
        !QTest::qWaitFor(
            [&] {
              return !running() || RootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK"), env)
                                       .contains(QStringLiteral("window id #"));
            },
            60000) ||
        !running()) {
      fault = QStringLiteral("no check window");
    } else {
      fault = ProbeFraming(env, 30000);
    }
    if (fault.isEmpty())
      return true;
    *output += QStringLiteral("\nstart %1: %2\n").arg(attempt + 1).arg(fault) +
               QString::fromUtf8(manager.readAll());
    manager.kill();
    manager.waitForFinished();
  }
  return false;
}

// The window manager manages the window, shows it and has put its frame
// around it, as the display server tells.
bool FramedOnServer(QWidget *window) {
  if (!Managed(window))
    return false;
  const QString out =
      Xprop({QStringLiteral("-id"), QString::number(window->winId()),
             QStringLiteral("_NET_FRAME_EXTENTS"), QStringLiteral("WM_STATE")});
  return out.contains(QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) =")) &&
         out.contains(QStringLiteral("window state: Normal"));
}

QRect Frame(QWidget *window) {
  return window->windowHandle() ? window->windowHandle()->frameGeometry() : window->frameGeometry();
}

} // namespace

// Asked of the window, not the widget: when the window manager places the
// window where Qt already had it, Qt sends the widget no move and the
// widget's geometry may keep the frame's corner as the client's.
bool KnowsFrame(QWidget *window) {
  const QWindow *handle = window->windowHandle();
  return window->isVisible() && handle && handle->geometry().topLeft() != Frame(window).topLeft();
}

namespace {

TRealDisplayRun RunOnDisplay(const QString &testFilter, const QString &screen, bool withManager) {
  TRealDisplayRun result;
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
  if (xvfb.isEmpty() || openbox.isEmpty() || xprop.isEmpty()) {
    result.Skipped = QStringLiteral("Xvfb, openbox and xprop (x11-utils) are not installed");
    return result;
  }
  // Xvfb picks a free display itself and writes its number once it is
  // ready, so runs side by side never take the same one.
  QProcess server, manager, run;
  server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), screen + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
  QByteArray number;
  while (!number.endsWith('\n') && server.waitForReadyRead(60000))
    number += server.readAllStandardOutput();
  if (number.trimmed().isEmpty()) {
    server.kill();
    server.waitForFinished();
    result.Output = QStringLiteral("Xvfb did not start");
    return result;
  }
  const QString name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), name);
  QString managerOutput;
  if (!withManager || StartWindowManager(manager, openbox, env, &managerOutput)) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + testFilter});
    result.Finished = run.waitForFinished(240000);
    result.ExitCode = run.exitCode();
    result.Output = QString::fromUtf8(run.readAll());
    if (!result.Finished) {
      run.kill();
      run.waitForFinished();
    }
  } else {
    result.Output = QStringLiteral("openbox did not take the screen: ") + managerOutput;
  }
  manager.kill();
  server.kill();
  manager.waitForFinished();
  server.waitForFinished();
  return result;
}

} // namespace

TRealDisplayRun RunUnderWindowManager(const QString &testFilter, const QString &screen) {
  return RunOnDisplay(testFilter, screen, true);
}

TRealDisplayRun RunWithoutWindowManager(const QString &testFilter) {
  return RunOnDisplay(testFilter, QStringLiteral("1280x800"), false);
}

QRect FrameOf(QWidget *window) { return Frame(window); }

bool WaitForFramed(QWidget *window, int limitMs) {
  QDeadlineTimer limit(limitMs);
  if (!QTest::qWaitForWindowExposed(window, limitMs)) {
    qWarning("WaitForFramed: %s was never exposed (visible: %d)",
             qPrintable(window->objectName()), window->isVisible());
    return false;
  }
  // Asked of the display server first: Qt keeps the frame margins it reads
  // while the window manager has not framed the window yet.
  while (!FramedOnServer(window)) {
    if (limit.hasExpired()) {
      // Says how far the window manager got, for the run's output.
      qWarning("WaitForFramed: the window manager never framed %s (managed: %d, visible: %d)\n%s",
               qPrintable(window->objectName()), Managed(window), window->isVisible(),
               qPrintable(Xprop({QStringLiteral("-id"), QString::number(window->winId())})));
      return false;
    }
    QTest::qWait(50);
  }
  while (!KnowsFrame(window)) {
    if (limit.hasExpired()) {
      const QWindow *handle = window->windowHandle();
      const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
      };
      qWarning("WaitForFramed: Qt never learnt the frame of %s (visible: %d, widget: %s, "
               "window: %s, frame: %s)",
               qPrintable(window->objectName()), window->isVisible(),
               qPrintable(text(window->geometry())),
               qPrintable(handle ? text(handle->geometry()) : QStringLiteral("none")),
               qPrintable(text(Frame(window))));
      return false;
    }
    QTest::qWait(50);
  }
  // The window manager may still move the frame after it put it around the
  // window: the frame has stood still for half a second.
  QRect last = Frame(window);
  QDeadlineTimer still(500);
  while (!still.hasExpired()) {
    if (limit.hasExpired()) {
      qWarning("WaitForFramed: the frame of %s never stood still", qPrintable(window->objectName()));
      return false;
    }
    QTest::qWait(50);
    if (Frame(window) != last) {
      last = Frame(window);
      still.setRemainingTime(500);
    }
  }
  return KnowsFrame(window);
}

bool WaitForFrameAt(QWidget *window, const QPoint &frameTopLeft, int limitMs) {
  QDeadlineTimer limit(limitMs);
  if (!WaitForFramed(window, limitMs))
    return false;
  return QTest::qWaitFor(
      [&] { return KnowsFrame(window) && Frame(window).topLeft() == frameTopLeft; },
      int(qMax<qint64>(limit.remainingTime(), 0)));
}

bool WaitForFrameRect(QWidget *window, const QRect &frame, int limitMs) {
  QDeadlineTimer limit(limitMs);
  if (!WaitForFramed(window, limitMs))
    return false;
  return QTest::qWaitFor([&] { return KnowsFrame(window) && Frame(window) == frame; },
                         int(qMax<qint64>(limit.remainingTime(), 0)));
}

QString WindowManagerState(QWidget *window) {
  const QString out =
      Xprop({QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("WM_STATE")});
  const QString key = QStringLiteral("window state: ");
  const int at = out.indexOf(key);
  if (at < 0)
    return QString();
  return out.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

namespace {

bool RunXdotool(const QStringList &arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  // xdotool only hands the request to the server; the limit guards
  // against a hang, not a slow machine.
  if (!xdotool.waitForFinished(60000)) {
    xdotool.kill();
    xdotool.waitForFinished();
    return false;
  }
  return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

} // namespace

bool HasDisplayInput() {
  return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

bool ClickOnDisplay(QWidget *widget, const QPoint &at) {
  // The point is given relative to the top-level window as the display
  // server places it: right after a window manager restores or decorates a
  // window, Qt's own idea of where it stands may still be the old one.
  QWidget *window = widget->window();
  const QPoint local = widget->mapTo(window, at);
  return RunXdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                     QString::number(window->winId()), QString::number(local.x()),
                     QString::number(local.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool KeysOnDisplay(const QString &keys) {
  return RunXdotool({QStringLiteral("key"), keys});
}

bool MinimiseOnDisplay(QWidget *window) {
  return RunXdotool({QStringLiteral("windowminimize"), QString::number(window->winId())});
}

bool WaitForUnmanaged(QWidget *window, int limitMs) {
  const quint64 id = window->winId();
  return QTest::qWaitFor([&] { return !window->isVisible() && !ManagedWindows().contains(id); },
                         limitMs);
}

bool WaitForWindowManager(int limitMs) {
  QDeadlineTimer limit(limitMs);
  // The window manager takes the display's events in their order.
  QWidget probe;
  probe.resize(40, 40);
  probe.show();
  const bool framed = WaitForFramed(&probe, limitMs);
  probe.hide();
  return framed && WaitForUnmanaged(&probe, int(qMax<qint64>(limit.remainingTime(), 0)));
}

} // namespace TestSupport
