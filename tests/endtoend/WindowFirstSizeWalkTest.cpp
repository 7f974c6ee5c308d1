// Every window of the program at its first size, on a 1280 x 800 and a
// 1920 x 1080 screen, on the installed layout: it lies on the screen and no
// label or button shows its text cut. Each screen size runs in a process of
// its own, since a process keeps the screen it started with; each window is
// opened twice, and the second opening starts where the first did.
#include "Messages.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "Wait.h"
#include "WalkSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr const char *ScreenVariable = "TARNWICK_WINDOW_SCREEN";

// The windows the program makes at start, by object name, that a user can
// open. The wait note is shown as the program shows it, with a text.
std::vector<QWidget *> ProgramWindows() {
  std::vector<QWidget *> windows;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (!qobject_cast<QMenu *>(w) && !w->objectName().isEmpty() &&
        !w->objectName().startsWith(QLatin1String("qt_")) && w->objectName() != QLatin1String("MainForm"))
      windows.push_back(w);
  std::sort(windows.begin(), windows.end(),
            [](QWidget *a, QWidget *b) { return a->objectName() < b->objectName(); });
  return windows;
}

// Texts of labels and buttons narrower than their size hint: the text is cut.
QStringList CutTexts(QWidget *window) {
  QStringList cut;
  const auto check = [&](QWidget *w, const QString &text, QSize hint) {
    if (!w->isVisibleTo(window) || text.trimmed().isEmpty())
      return;
    if (w->width() < hint.width() || w->height() < std::min(hint.height(), w->maximumHeight()))
      cut << QStringLiteral("%1 \"%2\" %3x%4 < %5x%6")
                 .arg(w->objectName(), text)
                 .arg(w->width())
                 .arg(w->height())
                 .arg(hint.width())
                 .arg(hint.height());
  };
  for (QLabel *l : window->findChildren<QLabel *>())
    if (!l->wordWrap() && l->pixmap().isNull())
      check(l, l->text(), l->sizeHint());
  for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
    check(b, b->text(), b->sizeHint());
  return cut;
}

// Closes what a window's opening may open modally over it.
class TModalCloser {
public:
  TModalCloser() {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      if (QWidget *w = QApplication::activeModalWidget())
        w->close();
    });
    timer_.start();
  }

private:
  QTimer timer_;
};

TEST(WindowFirstSizeWalk, OnThisScreen) {
  if (qEnvironmentVariableIsEmpty(ScreenVariable))
    GTEST_SKIP() << "run by EveryWindowIsWholeAndReadable with a screen of its own";
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  TMessageRecorder messages;
  const TShellOpenHook previousShell = SetShellOpenHook([](const QString &, const QString &) {});
  auto run = WalkSupport::Start();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(QString::fromLocal8Bit(qgetenv(ScreenVariable)),
            QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
  EXPECT_TRUE(screen.contains(MainForm->frameGeometry())) << "MainForm";
  EXPECT_EQ(CutTexts(MainForm), QStringList()) << "MainForm";

  TModalCloser closer;
  const std::vector<QWidget *> windows = ProgramWindows();
  EXPECT_GE(windows.size(), 25u);
  for (QWidget *w : windows) {
    const std::string name = w->objectName().toStdString();
    SCOPED_TRACE(name);
    QRect first;
    for (int opening = 0; opening < 2; ++opening) {
      if (w == WaitForm)
        WaitForm->ShowNote(QStringLiteral("Doing FTP Read and UnZip from the package service"));
      w->show();
      QCoreApplication::processEvents();
      if (!w->isVisible())
        continue; // closed itself: nothing to open on an empty job
      const QRect frame(w->pos(), w->frameGeometry().size().expandedTo(w->size()));
      EXPECT_TRUE(screen.contains(frame))
          << name << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
          << frame.height();
      EXPECT_EQ(CutTexts(w), QStringList()) << name;
      if (!first.isValid())
        first = frame; // the first opening that stayed open
      else
        EXPECT_EQ(frame, first) << name << " opened again elsewhere";
      w->hide();
      QCoreApplication::processEvents();
    }
  }
  messages.QueueAnswer(mrNo);
  MainForm->close();
  run.reset();
  SetShellOpenHook(previousShell);
}

TEST(WindowFirstSizeWalk, EveryWindowIsWholeAndReadable) {
  if (!qEnvironmentVariableIsEmpty(ScreenVariable))
    GTEST_SKIP();
  for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
    const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    SCOPED_TRACE(name.toStdString());
    QTemporaryDir dir;
    const QString config = dir.filePath("screen.json");
    TestSupport::WriteAll(config, QStringLiteral("{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, "
                                                 "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                                 "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    env.insert(ScreenVariable, name);
    QProcess self;
    self.setProcessEnvironment(env);
    self.setProcessChannelMode(QProcess::MergedChannels);
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=WindowFirstSizeWalk.OnThisScreen")});
    ASSERT_TRUE(self.waitForFinished(300000));
    const QString out = QString::fromUtf8(self.readAll());
    EXPECT_EQ(self.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  }
}

} // namespace
