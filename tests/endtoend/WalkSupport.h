#pragma once
// What the walks on the installed layout do again and again: start the
// program as it starts, read a part's field, find and trigger a menu item,
// find a part's tree node and click it, read a list. The input itself is
// UserInput's (tests/common/UserInput.h).
#include "FileChoice.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "InstalledSession.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Reports.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QTimer>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <grp.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <unistd.h>

namespace WalkSupport {

// A start as the program makes it on the base folder already installed:
// first-start shuffle, windows, settings, databases, and the main window
// shown with its one-shot timers run out.
inline std::unique_ptr<TStartUpWindows> Start() {
  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  auto windows = std::make_unique<TStartUpWindows>();
  windows->Create();
  windows->PrepareRun();
  MainForm->show();
  EXPECT_TRUE(TestSupport::RunStartTimers());
  QCoreApplication::processEvents();
  return windows;
}

// A field of the part's row in the open job, "<missing>" when there is none.
inline QString JobField(const QString &ref, const char *name) {
  if (!LocateRefStr(ref))
    return QStringLiteral("<missing>");
  return TW_Data->BOMTable->FieldByName(QString::fromLatin1(name)).AsString();
}

// Every part's fields of these columns, by its designator (upper-cased
// with upperKeys).
inline std::map<QString, QStringList> PartFields(const std::vector<const char *> &columns,
                                                 bool upperKeys = false) {
  std::map<QString, QStringList> parts;
  TDataTable &t = *TW_Data->BOMTable;
  for (t.First(); !t.Eof(); t.Next()) {
    QStringList fields;
    for (const char *c : columns)
      fields << t.FieldByName(QString::fromLatin1(c)).AsString();
    const QString ref = t.FieldByName(QStringLiteral("RefStr")).AsString();
    parts[upperKeys ? UpperCaseAscii(ref) : ref] = fields;
  }
  return parts;
}

// The main window's menu item of that object name.
inline QAction *MenuItem(const char *name) { return UserInput::MenuItem(MainForm, name); }

// The tree node the part's row points to.
inline QTreeWidgetItem *PartNode(const QString &ref) {
  if (!LocateRefStr(ref))
    return nullptr;
  return MainForm->NodeOfHandle(TW_Data->BOMTable->FieldByName("NodePntr").AsInteger());
}

// Triggers the main window's menu item of that object name; false when
// there is none.
inline bool Trigger(const char *name) { return UserInput::Trigger(MainForm, name); }

using UserInput::ClickNode;
using UserInput::DoubleClick;
using UserInput::NodePoint;

// Selects the part's node in the tree with the mouse.
inline void ClickPart(const QString &ref) {
  QTreeWidgetItem *node = PartNode(ref);
  ASSERT_TRUE(node) << ref.toStdString();
  ClickNode(node);
}

// A key pressed in the tree, its work done.
inline void Press(Qt::Key key) {
  UserInput::KeyIn(MainForm->MainTree, key);
}

inline QStringList ListLines(QListWidget *list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i)
    lines << list->item(i)->text();
  return lines;
}

// The file dialogs, the job file dialogs included, answered from Answers in
// turn (none left answers Cancel), documents handed to the desktop dropped,
// and each report preview saved as PDF with its file kept in SavedPdfs; the
// previous hooks are given back when it goes. Made before the windows, so
// that they close before the hooks go, even when a test ends early.
class TAnsweredDialogs {
public:
  TAnsweredDialogs() {
    previousChoice_ = SetFileChoiceHook([this](const TFileChoice &) { return Take(); });
    previousDialog_ = SetJobFileDialogHook([this](const TJobFileDialog &) { return Take(); });
    previousShell_ = SetShellOpenHook([](const QString &, const QString &) {});
    previousPreview_ =
        SetReportPreviewHook([this](TReportPreview &preview) { SavedPdfs << preview.SavePdf(); });
  }
  TAnsweredDialogs(const TAnsweredDialogs &) = delete;
  TAnsweredDialogs &operator=(const TAnsweredDialogs &) = delete;
  ~TAnsweredDialogs() {
    SetReportPreviewHook(previousPreview_);
    SetShellOpenHook(previousShell_);
    SetJobFileDialogHook(previousDialog_);
    SetFileChoiceHook(previousChoice_);
  }

  QStringList Answers, SavedPdfs;

private:
  QString Take() { return Answers.isEmpty() ? QString() : Answers.takeFirst(); }

  TFileChoiceHook previousChoice_;
  TJobFileDialogHook previousDialog_;
  TShellOpenHook previousShell_;
  TReportPreviewHook previousPreview_;
};

// The program installed into a fresh base folder and started as the first
// start after an installation, its main window shown.
using TWalkSession = TestSupport::TInstalledSession;

// File > Open PADs Netlist on a netlist written to path, chosen in the file
// dialog as a user chooses it; false when the command could not be given.
inline bool OpenNetlist(TWalkSession &session, const QString &path, const QByteArray &text) {
  TestSupport::WriteAll(path, text);
  session.FileAnswers << path;
  return Trigger("LoadSch1");
}

// The session started, then an unsaved job made by File > Open PADs Netlist
// from a netlist of that text, named name in the BOMs folder. Either step
// failing fails the test: call it under ASSERT_NO_FATAL_FAILURE.
inline void StartWithNetlist(TWalkSession &session, const QString &name, const QByteArray &text) {
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  ASSERT_TRUE(OpenNetlist(session, HomePath(THomeFile::BOMsDir) + name, text));
}

struct TBatchRun {
  int ExitCode = -1; // -1: did not start, crashed or did not end in time
  QString Errors;    // what it wrote to stderr
};

// How the program is started beyond the base folder and the arguments.
struct TRunOptions {
  // Changes to the environment (by default the offscreen platform and the
  // session's display variables).
  std::function<void(QProcessEnvironment &)> Environment;
  // Another user to run as (needs root; the runtime folder becomes theirs).
  std::optional<std::pair<uid_t, gid_t>> User;
};

// The installed program made ready to start on the base folder, offscreen,
// with the runtime folder given (its own, so that it hands nothing over).
inline void PrepareProgram(QProcess &process, const QString &home, const QString &runtime,
                           const TRunOptions &options = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TARNWICK_HOME", home);
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (options.Environment)
    options.Environment(env);
  process.setProcessEnvironment(env);
  process.setProgram(QStringLiteral(TARNWICK_BUILD_DIR "/tarnwick"));
}

// The installed program run to its end on the base folder; a runtime folder
// of its own keeps it from handing its arguments to this process.
inline TBatchRun RunProgram(const QString &home, const QStringList &arguments,
                            const TRunOptions &options = {}) {
  QTemporaryDir runtime;
  QProcess process;
  PrepareProgram(process, home, runtime.path(), options);
  if (options.User) {
    const uid_t uid = options.User->first;
    const gid_t gid = options.User->second;
    if (::chown(QFile::encodeName(runtime.path()).constData(), uid, gid) != 0)
      return {};
    process.setChildProcessModifier([uid, gid] {
      const gid_t groups[] = {gid};
      if (::setgroups(1, groups) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        ::_exit(90);
    });
  }
  process.setArguments(arguments);
  process.start();
  TBatchRun run;
  if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished(10000);
    return run;
  }
  run.Errors = QString::fromUtf8(process.readAllStandardError());
  if (process.exitStatus() == QProcess::NormalExit)
    run.ExitCode = process.exitCode();
  return run;
}

// The installed program's first start, made by the base folder's owner: a
// sample job's bill written with /CSV.
inline void FirstStartByOwner(const QString &base) {
  QTemporaryDir first;
  ASSERT_TRUE(first.isValid());
  const QString bill = first.filePath("first.qzv");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), bill));
  const TBatchRun run = RunProgram(base, {bill, QStringLiteral("/CSV")});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
}

// The files dropped on the main window as a file manager drops them.
inline void DropFiles(const QStringList &paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString &path : paths)
    urls << QUrl::fromLocalFile(path);
  mime.setUrls(urls);
  const QPoint at = MainForm->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(MainForm, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(MainForm, &drop);
  QCoreApplication::processEvents();
}

} // namespace WalkSupport
