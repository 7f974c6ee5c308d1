#pragma once
// A job in memory with the main window and the job options window made, for
// commands run from the main window's menus: the file choosers answer from
// answers_ (none left: Cancel) and are kept in asked_, documents handed to
// the desktop are kept in opened_.

#include "LineItemFixture.h"

#include "AOT.h"
#include "FileChoice.h"
#include "MainScrn.h"
#include "OptionJob.h"
#include "UtilFiles.h"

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

  std::unique_ptr<TJobOptionForm> jobOptions_;
  std::unique_ptr<TMainForm> form_;
  std::vector<TFileChoice> asked_;
  QStringList answers_, opened_;
};
