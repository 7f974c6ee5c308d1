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
  struct SynchronousDelivery {};
  template <typename Delivery> static void handleGeometryChange(QWindow *window, const QRect &newRect);
  static bool sendWindowSystemEvents(QEventLoop::ProcessEventsFlags flags);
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

void WindowManagerMoves(QWindow *window, const QRect &clientRect) {
  QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(window,
                                                                                          clientRect);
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

TRealDisplayRun RunUnderWindowManager(const QString &testFilter, const QString &screen) {
  TRealDisplayRun result;
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (xvfb.isEmpty() || openbox.isEmpty()) {
    result.Skipped = QStringLiteral("Xvfb and openbox are not installed");
    return result;
  }
  // Xvfb picks a free display itself and writes its number once it is
  // ready, so runs side by side never take the same one.
  QProcess server, manager, run;
  server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), screen + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
  QByteArray number;
  while (!number.endsWith('\n') && server.waitForReadyRead(30000))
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
  manager.setProcessEnvironment(env);
  manager.start(openbox, {});
  if (manager.waitForStarted()) {
    QTest::qWait(1500); // the window manager takes the screen
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + testFilter});
    result.Finished = run.waitForFinished(180000);
    result.ExitCode = run.exitCode();
    result.Output = QString::fromUtf8(run.readAll());
  } else {
    result.Output = QStringLiteral("openbox did not start");
  }
  manager.kill();
  server.kill();
  manager.waitForFinished();
  server.waitForFinished();
  return result;
}

} // namespace TestSupport
