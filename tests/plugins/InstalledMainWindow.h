#pragma once
// A main window on a freshly installed base folder: installed as
// scripts/install-home does, the test plug-ins a test names put into
// IntfTools/, a first start after an installation, the job's tables and the
// windows the menu commands use. File dialogs and the desktop are recorded.

#include "DirSetup.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "ImportParts.h"
#include "JobFile.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "NetList.h"
#include "OptionJob.h"
#include "PluginTestSupport.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class TInstalledMainWindowTest : public ::testing::Test {
protected:
  // The test plug-ins to put into IntfTools/ before the first start.
  virtual QStringList TestPlugins() const { return {}; }
  // Runs between the installation and the first start.
  virtual void BeforeFirstStart() {}

  void SetUp() override {
    QString output;
    ASSERT_TRUE(TestSupport::InstallIntoHome(home_.Path(), &output)) << output.toStdString();
    for (const QString &plugin : TestPlugins())
      PluginTest::Install(home_, plugin);
    BeforeFirstStart();
    ASSERT_EQ(FirstStartShuffle(Home()), TFirstStart::FreshInstall);

    savedImportHooks_ = ImportHooks;
    data_ = std::make_unique<TTW_Data>();
    TW_Data = data_.get();
    CreateBOMTable(*TW_Data->BOMTable);
    CreateBOMTable(*TW_Data->TempTable);
    CreateMRPTable(*TW_Data->MRPTable);
    CreateReportTable(*TW_Data->ReportTable);
    CreatePackageTable(*TW_Data->LocalDecals);
    CreateUserDecalMapTable(*TW_Data->UDMTable);
    CreateAlignTable(*TW_Data->AlignTable);
    dirs_ = std::make_unique<TDirForm>();
    jobOptions_ = std::make_unique<TJobOptionForm>();
    LoadStartUpSettings(Home(), true);
    form_ = std::make_unique<TMainForm>();
    SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
    SetFileChoiceHook([this](const TFileChoice &c) {
      asked_.push_back(c);
      return answers_.isEmpty() ? QString() : answers_.takeFirst();
    });
    previousDialogHook_ = SetJobFileDialogHook([this](const TJobFileDialog &) {
      return jobAnswers_.isEmpty() ? QString() : jobAnswers_.takeFirst();
    });
    JobModified = false;
    JobFileName.clear();
    CsvBatchMode = false;
  }

  void TearDown() override {
    form_.reset();
    jobOptions_.reset();
    dirs_.reset();
    SetJobFileDialogHook(previousDialogHook_);
    SetFileChoiceHook(nullptr);
    SetShellOpenHook(nullptr);
    ImportHooks = savedImportHooks_;
    FoundationHooks = TFoundationHooks();
    MainFileHooks = TMainFileHooks();
    NetListHooks = TNetListHooks();
    JobFileHooks = TJobFileHooks();
    MainFormHooks = TMainFormHooks();
    TW_Data = nullptr;
    IPL_FileName.clear();
    XYRS_FileName.clear();
    ONL_FileName.clear();
    IPLColumnMap.clear();
    XYRSColumnMap.clear();
    LastNetlistFileName.clear();
    JobFileName.clear();
    JobModified = false;
  }

  QString Home() const { return home_.Path() + QLatin1Char('/'); }
  void Trigger(const char *action) { ASSERT_TRUE(UserInput::Trigger(form_.get(), action)) << action; }
  // A field of the open job's part with that designator ("<absent>" when
  // the job has none).
  QString Field(const QString &refDes, const char *field) {
    TDataTable &t = *TW_Data->BOMTable;
    return t.Locate(QStringLiteral("RefStr"), {refDes})
               ? t.FieldByName(QLatin1String(field)).AsString()
               : QStringLiteral("<absent>");
  }
  // Gives a field of the shown job options window its text and leaves it,
  // as the window system moves the focus.
  void EnterAndLeave(QLineEdit *field, const QString &text) {
    if (!jobOptions_->isActiveWindow()) {
      jobOptions_->show();
      jobOptions_->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(jobOptions_.get()));
    }
    UserInput::Type(field, text);
    jobOptions_->UserJobName->setFocus(Qt::TabFocusReason);
  }

  TestSupport::TempHome home_;
  TImportHooks savedImportHooks_;
  std::unique_ptr<TTW_Data> data_;
  std::unique_ptr<TDirForm> dirs_;
  std::unique_ptr<TJobOptionForm> jobOptions_;
  std::unique_ptr<TMainForm> form_;
  TJobFileDialogHook previousDialogHook_;
  std::vector<TFileChoice> asked_;
  QStringList answers_, jobAnswers_, opened_;
};
