// The compare window from each state it is met in: opened fresh, opened
// again after another job with "Merge Input Data" left ticked, the input
// typed or chosen with "...". Each opening and each new input starts with
// Merge off and the open job named; only a merge the user ticks for the
// input at hand changes the job.
#include "Compare.h"

#include "FileChoice.h"
#include "GlobalData.h"
#include "JobFile.h"
#include "Messages.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "UtilRefDes.h"

#include <QDir>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

void AddPart(TDataTable &t, const QString &ref) {
  t.Append();
  t.FieldByName(QStringLiteral("RefStr")).SetAsString(ref);
  t.FieldByName(QStringLiteral("RefType")).SetAsString(RefDesPrefix(ref));
  t.FieldByName(QStringLiteral("SortNum")).SetValue(RefDesSequence(ref));
  t.FieldByName(QStringLiteral("PartNum")).SetAsString(QStringLiteral("PN-1"));
  t.FieldByName(QStringLiteral("SCH_Value")).SetAsString(QStringLiteral("10K"));
  t.FieldByName(QStringLiteral("BOM_Value")).SetAsString(QStringLiteral("10K"));
  t.FieldByName(QStringLiteral("Desc")).SetAsString(QStringLiteral("RES 10K"));
  t.FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("R0603"));
  t.FieldByName(QStringLiteral("Side")).SetAsString(QStringLiteral("T"));
  t.FieldByName(QStringLiteral("Stuffed")).SetValue(true);
  t.Post();
}

QStringList Lines(QListWidget *list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i)
    lines << list->item(i)->text();
  return lines;
}

class CompareOpening : public ::testing::Test {
protected:
  void SetUp() override {
    TW_Data = &data_;
    CreateBOMTable(*data_.BOMTable);
    CreateBOMTable(*data_.TempTable);
    CreateMRPTable(*data_.MRPTable);
    // The input: R1 as in the job, R8 gone, R12 new.
    QDir().mkpath(home_.File("in"));
    AddPart(*data_.TempTable, QStringLiteral("R1"));
    AddPart(*data_.TempTable, QStringLiteral("R12"));
    QStringList attached;
    WriteJobFile(input_, *data_.TempTable, attached);
    data_.TempTable->EmptyTable();
    previousChoice_ = SetFileChoiceHook([this](const TFileChoice &) { return input_; });
    form_ = std::make_unique<TCompareForm>();
  }
  void TearDown() override {
    form_.reset();
    SetFileChoiceHook(previousChoice_);
    JobFileName.clear();
    JobModified = false;
    TW_Data = nullptr;
  }

  // A job of R1 and R8 is the open one, under that name.
  void OpenJob(const QString &name) {
    data_.BOMTable->EmptyTable();
    AddPart(*data_.BOMTable, QStringLiteral("R1"));
    AddPart(*data_.BOMTable, QStringLiteral("R8"));
    JobFileName = home_.File(name);
    JobModified = false;
  }
  void Open() {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }
  bool InJob(const char *ref) {
    return data_.BOMTable->Locate(QStringLiteral("RefStr"), {QString::fromLatin1(ref)});
  }

  TestSupport::TempHome home_;
  TMessageRecorder messages_;
  TTW_Data data_;
  const QString input_ = home_.File("in/X.qzv");
  TFileChoiceHook previousChoice_;
  std::unique_ptr<TCompareForm> form_;
};

TEST_F(CompareOpening, EachOpeningAndEachInputStartsWithoutMergeAndNamesTheOpenJob) {
  const std::function<void()> typed = [this] { UserInput::Type(form_->CompareNowFile, input_); };
  const std::function<void()> chosen = [this] { UserInput::Click(form_->CompareNowFileBtn); };
  struct {
    const char *state;
    bool reopened; // the first job compared with Merge ticked, closed, another job opened
    const std::function<void()> &input;
    bool tickMerge; // the user ticks Merge for this input before Compare
  } const cases[]{
      {"opened fresh, typed", false, typed, false},
      {"opened fresh, chosen", false, chosen, false},
      {"reopened after another job, typed", true, typed, false},
      {"reopened after another job, chosen", true, chosen, false},
      {"reopened after another job, typed, merge ticked", true, typed, true},
      {"reopened after another job, chosen, merge ticked", true, chosen, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.state);
    form_ = std::make_unique<TCompareForm>();
    messages_.Clear();
    OpenJob("first.qzv");
    if (c.reopened) {
      Open();
      UserInput::Click(form_->CompareNowFileBtn);
      UserInput::Click(form_->Merge);
      ASSERT_TRUE(form_->Merge->isChecked());
      form_->close();
      OpenJob("second.qzv");
    }
    Open();
    EXPECT_FALSE(form_->Merge->isChecked()) << "at the opening";
    EXPECT_EQ(form_->CompareWasFile->text(), QDir::toNativeSeparators(JobFileName));
    EXPECT_EQ(form_->CompareNowFile->text(), QString());

    c.input();
    if (c.tickMerge)
      UserInput::Click(form_->Merge);
    UserInput::Click(form_->CompareButton);
    EXPECT_EQ(form_->Merge->isChecked(), c.tickMerge);
    EXPECT_EQ(form_->CompareWasFile->text(), QDir::toNativeSeparators(home_.File(c.reopened ? "second.qzv" : "first.qzv")));
    EXPECT_TRUE(form_->ReadQZVBtn->isChecked());
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
    // Merged only when ticked for this input; listed otherwise.
    EXPECT_EQ(InJob("R8"), !c.tickMerge);
    EXPECT_EQ(InJob("R12"), c.tickMerge);
    EXPECT_EQ(JobModified, c.tickMerge);
    EXPECT_EQ(Lines(form_->ErrorList).size(), c.tickMerge ? 2 : 4)
        << Lines(form_->ErrorList).join("|").toStdString();
    form_->close();
  }
}

} // namespace
