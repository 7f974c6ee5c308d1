#pragma once
// A job in memory with the main window and the job options window made, for
// commands run from the main window's menus: the file choosers answer from
// answers_ (none left: Cancel) and are kept in asked_, documents handed to
// the desktop are kept in opened_.

#include "LineItemFixture.h"

#include "AOT.h"
#include "FileChoice.h"
#include "JobFile.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "OptionJob.h"
#include "UtilFiles.h"

#include <QAction>
#include <QCoreApplication>

#include <memory>
#include <vector>

class MainFormJobTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    JobOptions = TJobOptions();
    HomeDir = home_.Path() + QLatin1Char('/');
    jobOptions_ = std::make_unique<TJobOptionForm>();
    form_ = std::make_unique<TMainForm>();
    SetFileChoiceHook([this](const TFileChoice &c) {
      asked_.push_back(c);
      return answers_.isEmpty() ? QString() : answers_.takeFirst();
    });
    SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
  }
  void TearDown() override {
    SetFileChoiceHook(nullptr);
    SetShellOpenHook(nullptr);
    form_.reset();
    jobOptions_.reset();
    JobOptions = TJobOptions();
    FoundationHooks = TFoundationHooks();
    ClearAOT();
    LineItemJobTest::TearDown();
  }

  // A menu item by its object name or, for the Edit menu's, its text.
  void Trigger(const QString &name) {
    for (QAction *a : form_->findChildren<QAction *>())
      if (a->objectName() == name || a->text() == name) {
        a->trigger();
        QCoreApplication::processEvents();
        return;
      }
    FAIL() << name.toStdString();
  }

  // A job file of one part, `ref`, with the attached files of `attached`,
  // under that name in the base folder.
  QString OnePartJob(const QString &name, const QString &ref, const QStringList &attached = {}) {
    TTW_Data other;
    CreateBOMTable(*other.BOMTable);
    other.BOMTable->Append();
    other.BOMTable->FieldByName("RefStr").SetAsString(ref);
    other.BOMTable->Post();
    TTW_Data *held = TW_Data;
    TW_Data = &other;
    const QString path = home_.File(name);
    WriteJobFile(path, *other.BOMTable, attached);
    TW_Data = held;
    return path;
  }

  std::unique_ptr<TJobOptionForm> jobOptions_;
  std::unique_ptr<TMainForm> form_;
  std::vector<TFileChoice> asked_;
  QStringList answers_, opened_;
};

// The same, for commands that open, save or replace a job: the job file
// dialogs answer from jobAnswers_ (none left: Cancel), and the base folder
// is the default folder.
class MainFormJobDialogTest : public MainFormJobTest {
protected:
  void SetUp() override {
    MainFormJobTest::SetUp();
    previousDialog_ = SetJobFileDialogHook([this](const TJobFileDialog &) {
      return jobAnswers_.isEmpty() ? QString() : jobAnswers_.takeFirst();
    });
    SystemOptions.DefaultDir = home_.Path();
  }
  void TearDown() override {
    SetJobFileDialogHook(previousDialog_);
    MainFormJobTest::TearDown();
  }

  // The designators of the shown job, in its order.
  QStringList Parts() {
    QStringList refs;
    TDataTable &t = *data_.BOMTable;
    for (t.First(); !t.Eof(); t.Next())
      refs << t.FieldByName("RefStr").AsString();
    return refs;
  }

  TJobFileDialogHook previousDialog_;
  QStringList jobAnswers_;
};
