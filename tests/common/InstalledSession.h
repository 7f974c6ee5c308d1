#pragma once
// The program installed into a fresh base folder by scripts/install-home and
// started as the first start after an installation: its windows created and
// the main window shown. The file dialogs take their answers from the lists
// (an empty list answers Cancel) and are recorded, as are the documents
// handed to the desktop.
#include "FileChoice.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace TestSupport {

class TInstalledSession {
public:
  struct TOptions {
    // The job file dialogs take their answers from FileAnswers too.
    bool OneAnswerList = false;
    // Start waits for the main window's one-shot timers (the first start's
    // reminder to read the manual) to run; else it stops the reminder.
    bool RunStartTimers = false;
  };

  TInstalledSession() = default;
  explicit TInstalledSession(TOptions options) : options_(options) {}
  TInstalledSession(const TInstalledSession &) = delete;
  TInstalledSession &operator=(const TInstalledSession &) = delete;
  ~TInstalledSession() { Stop(); }

  // False, with the reason in *why, when the installation or the start failed.
  bool Start(QString *why) {
    if (!InstallIntoHome(home_.Path(), why))
      return false;
    HomeDir = BaseFolder();
    previousChoice_ = SetFileChoiceHook([this](const TFileChoice &c) {
      FileChoices.push_back(c);
      return Take(FileAnswers);
    });
    previousDialog_ = SetJobFileDialogHook([this](const TJobFileDialog &d) {
      JobDialogs.push_back(d);
      return Take(options_.OneAnswerList ? FileAnswers : JobAnswers);
    });
    previousShell_ =
        SetShellOpenHook([this](const QString &, const QString &doc) { Opened << doc; });
    hooked_ = true;
    FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
    if (!FreshInstall) {
      *why = QStringLiteral("not started as a first start after an installation");
      return false;
    }
    run_ = std::make_unique<TStartUpWindows>();
    run_->Create();
    run_->PrepareRun();
    MainForm->show();
    if (!options_.RunStartTimers)
      StopStartReminder();
    else if (!RunStartTimers()) {
      *why = QStringLiteral("the main window's start timers did not run");
      return false;
    }
    QCoreApplication::processEvents();
    return true;
  }

  // Closes the windows and gives the dialogs and the desktop back.
  void Stop() {
    run_.reset();
    if (hooked_) {
      SetShellOpenHook(previousShell_);
      SetJobFileDialogHook(previousDialog_);
      SetFileChoiceHook(previousChoice_);
      hooked_ = false;
    }
  }

  // The base folder; Start installs into it.
  QString Home() const { return home_.Path(); }

  QStringList FileAnswers, JobAnswers, Opened;
  std::vector<TFileChoice> FileChoices;
  std::vector<TJobFileDialog> JobDialogs;

private:
  static QString Take(QStringList &answers) {
    return answers.isEmpty() ? QString() : answers.takeFirst();
  }

  TOptions options_;
  TempHome home_;
  std::unique_ptr<TStartUpWindows> run_;
  TFileChoiceHook previousChoice_;
  TJobFileDialogHook previousDialog_;
  TShellOpenHook previousShell_;
  bool hooked_ = false;
};

} // namespace TestSupport
