#pragma once
// Small helpers shared by every test executable.

#include "QtPrinters.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QWidget;
class QWindow;

namespace TestSupport {

// Folder of small fixtures kept in the repository (tests/data).
QString DataPath(const QString &name = QString());

// Folder of outside sample files beside the checkout (../shared/testdata/<sub>),
// or an empty string when it is not there; tests then skip.
QString SharedTestData(const QString &sub = QString());

// A fresh base folder for the duration of one test: sets TARNWICK_HOME to a
// new temporary folder and restores the previous value when destroyed.
class TempHome {
public:
  TempHome();
  ~TempHome();
  QString Path() const { return dir_.path(); }
  QString File(const QString &rel) const { return dir_.filePath(rel); }

private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_ = false;
};

// Whole file as bytes ("" when missing) and writing helpers for fixtures.
QByteArray ReadAll(const QString &path);
void WriteAll(const QString &path, const QByteArray &bytes);

// Runs SQL statements on an SQLite file (created when missing).
void ExecSql(const QString &dbPath, const QString &sql);
// The sample parts database that an installation ships (dist/Data/Sample.sql),
// built into the SQLite file; false when the script cannot be read.
bool BuildSampleDatabase(const QString &dbPath);

// A key press queued the way the window system delivers input: only an
// event loop that lets user input through delivers it.
void QueueUserKeyPress(QWindow *window);
// A left click at a point of the window, queued the same way.
void QueueUserClick(QWindow *window, const QPoint &at);
// The same at an explicit time of the window system (milliseconds, moved
// on by each event): two of them form a double click, whatever the speed
// of the machine between them.
void QueueUserClickAt(QWindow *window, const QPoint &at, ulong &time);
// The window system tells the window its client area now lies there, as a
// window manager does when it moves a window.
void WindowManagerMoves(QWindow *window, const QRect &clientRect);
// The window manager's request to close the window (its close box, or
// Alt+F4), queued as the window system hands it over.
void QueueUserClose(QWindow *window);
// Delivers queued window-system input now.
void DeliverQueuedInput();
// What a window gets when the user minimises it and restores it: the show
// events the window system sends by itself.
void MinimiseAndRestore(QWidget *window);

// Installs into the base folder as scripts/install-home does (it runs that
// script on this build): dist/, the built plug-ins and documents, the sample
// databases. False, with the script's output in *output, when it fails.
bool InstallIntoHome(const QString &home, QString *output = nullptr);

// This test program run again with a gtest filter on a display of its own
// (Xvfb, of the screen size given as "WxH") with a real window manager
// (openbox), where windows get frames.
struct TRealDisplayRun {
  QString Skipped; // why it could not run (Xvfb or openbox missing), else empty
  bool Finished = false;
  int ExitCode = -1;
  QString Output;
  // Ran to the end and passed exactly one test.
  bool PassedOne() const;
};
TRealDisplayRun RunUnderWindowManager(const QString &testFilter,
                                      const QString &screen = QStringLiteral("1280x800"));
// The same on a display where no window manager runs yet: the test may play
// one itself.
TRealDisplayRun RunWithoutWindowManager(const QString &testFilter);

// On such a display (the test run by RunUnderWindowManager), waits as long
// as a busy machine needs and no longer: until the window manager manages
// the shown window and its frame is around it; until the frame stands at a
// place; until the window manager has let a closed window go. False when the
// limit passed first.
// The frame as the display server and the window manager report it now
// (QWidget's own frame geometry lags until the widget's next move).
QRect FrameOf(QWidget *window);
// Qt knows the frame round the shown window: FrameOf is not the client's rectangle.
bool KnowsFrame(QWidget *window);
bool WaitForFramed(QWidget *window, int limitMs = 60000);
bool WaitForFrameAt(QWidget *window, const QPoint &frameTopLeft, int limitMs = 60000);
bool WaitForFrameRect(QWidget *window, const QRect &frame, int limitMs = 60000);
bool WaitForUnmanaged(QWidget *window, int limitMs = 60000);
// Waits until the window manager has dealt with everything asked of it so
// far (a window shown and closed at once may still be on its way to it): it
// frames a window shown only for this and lets it go again.
bool WaitForWindowManager(int limitMs = 60000);

// The window's state as the window manager keeps it on the display server
// (WM_STATE): "Normal", "Iconic" (minimised), or empty when it manages none.
QString WindowManagerState(QWidget *window);

// Input through the display server, as the user's mouse and keyboard give
// it (xdotool, over the server's XTEST extension): it reaches whatever
// window stands there or has the focus, and a window blocked by a modal one
// ignores it. Each call ends when xdotool has handed the input over (false
// when xdotool is missing or failed).
bool HasDisplayInput();
// A left click at a point of the widget.
bool ClickOnDisplay(QWidget *widget, const QPoint &at);
// Keys in xdotool's names ("Delete", "alt+f", "Escape") to the window that
// has the focus.
bool KeysOnDisplay(const QString &keys);
// The request to minimise the window that a window manager acts on, as on
// its own title bar button (WM_CHANGE_STATE to IconicState).
bool MinimiseOnDisplay(QWidget *window);

} // namespace TestSupport

#define SKIP_WITHOUT_SHARED(sub)                                               \
  do {                                                                         \
    if (TestSupport::SharedTestData(sub).isEmpty())                            \
      GTEST_SKIP() << "outside samples not found: " << (sub);                  \
  } while (0)
