// Every question that deletes, empties, replaces or drops the user's work,
// asked as a user's command asks it: its named default button (Enter, and
// the answer of a run nobody watches) is No or Cancel, and Enter, Esc and
// the box's close button each leave everything as it was. The file
// chooser's own question about replacing a file defaults to No as well.
// Before the job is emptied or replaced, every path offers to save it and
// goes on only once it was saved or given up.
#include "MainFormJobFixture.h"

#include "AOT.h"
#include "AttachedFiles.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "JobFile.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "OptionJob.h"
#include "QuestionGestures.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace QuestionGestures;

class DeletingQuestions : public MainFormJobTest {
protected:
  void SetUp() override {
    MainFormJobTest::SetUp();
    previousDialog_ = SetJobFileDialogHook([this](const TJobFileDialog &d) {
      jobDialogs_.push_back(d);
      return jobAnswers_.isEmpty() ? QString() : jobAnswers_.takeFirst();
    });
    SystemOptions.DefaultDir = home_.Path();
  }
  void TearDown() override {
    messages_.SetAnswerer(nullptr);
    SetJobFileDialogHook(previousDialog_);
    AOTEnabled = AutoAOT = AOTModified = AOTLoaded = false;
    AutoAsmNotes = false;
    MainFormJobTest::TearDown();
  }

  void ShowForm() {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  // The node of the part (or the first of the line item's text) clicked in
  // the main tree, as a user picks it.
  void PickPart(const QString &ref, bool lineItem = false) {
    form_->RefreshTree();
    const QList<QTreeWidgetItem *> found =
        form_->MainTree->findItems(ref, Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << ref.toStdString();
    QTreeWidgetItem *node = lineItem ? found.first() : found.last();
    form_->MainTree->scrollToItem(node);
    UserInput::ClickNode(node);
  }

  // The part number typed into the editor for a part and taken with
  // Update, as a user edits the job.
  void TypePartNumber(const QString &ref, const QString &partNum) {
    PickPart(ref);
    UserInput::Type(form_->LineItemEditBox->Kelt_PNum, partNum);
    QTest::mouseClick(form_->LineItemEditBox->UpDateButton, Qt::LeftButton);
    ASSERT_EQ(Field(ref, "PartNum"), partNum);
    ASSERT_TRUE(JobModified);
  }

  // A job file of one part, X9, under that name.
  QString OtherJob(const QString &name, const QStringList &attached = {}) {
    return OnePartJob(name, "X9", attached);
  }

  // Every file below the base folder, with its bytes (but the job
  // writer's scratch copy, which is no file of the user's).
  std::map<QString, QByteArray> Files() const {
    std::map<QString, QByteArray> files;
    QDirIterator it(home_.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      if (QFileInfo(f).fileName() != QLatin1String("OutTempBom.QZV"))
        files[f] = TestSupport::ReadAll(f);
    }
    return files;
  }

  TJobFileDialogHook previousDialog_;
  std::vector<TJobFileDialog> jobDialogs_;
  QStringList jobAnswers_;
};

// A working copy of an attached file held open by another program, as the
// main window finds it (a lock on the file) until the object goes.
class THeldOpen {
public:
  explicit THeldOpen(const QString &path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd_ >= 0)
      ::flock(fd_, LOCK_EX);
  }
  ~THeldOpen() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  THeldOpen(const THeldOpen &) = delete;
  THeldOpen &operator=(const THeldOpen &) = delete;

private:
  int fd_ = -1;
};

TEST_F(DeletingQuestions, EveryQuestionThatDeletesDefaultsToNo) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100});
  AddPart({.Ref = "R1", .PartNum = "PN-R", .Package = "R0603", .Decal = "D1"});
  AddPart({.Ref = "R9", .PartNum = "PN-9", .Package = "OLDPK", .Decal = "D1"});
  AddPart({.Ref = "C1", .PartNum = "PN-C", .Side = "T", .Desc = "CAP"});
  AddPart({.Ref = "C2", .PartNum = "PN-C", .Side = "B", .Desc = "CAP"});
  ShowForm();
  const QString aot = home_.File("job.aot");
  const QString other = OtherJob("other.qzv");
  const QString netlist = home_.File("board.net");
  TestSupport::WriteAll(netlist, "*PADS-PCB*\n*PART*\nR7 10K@R0603\n");
  form_->SetRecentFiles({other});
  const QString attachedCopy = AttachedFilesFolder() + QStringLiteral("note.txt");
  QDir().mkpath(QFileInfo(attachedCopy).path());
  const QString index = home_.File("Data/Parts.JFD");
  QDir().mkpath(home_.File("Data"));
  TestSupport::WriteAll(index, "index");
  QDir().mkpath(BaseFolder() + QStringLiteral("BOMs"));
  const QString wasIs = home_.File("wasis.txt");
  TestSupport::WriteAll(wasIs, "U1 R1\n");
  // A job with an assembly note whose working copy holds an edit.
  QStringList noteList;
  const QString noteSource = home_.File("in/_a.txt");
  TestSupport::WriteAll(noteSource, "from the job");
  ASSERT_EQ(AttachUserFiles(noteList, {noteSource}), 1);
  const QString noteJob = OtherJob("withnote.qzv", noteList);
  const QString noteCopy = AttachedFilesFolder() + QStringLiteral("_a.txt");

  // The job as the user left it; unsaved changes are asked about first.
  const auto jobKept = [&] {
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(data_.BOMTable->RecordCount(), 5);
    EXPECT_EQ(Field("U1", "PartNum"), "HAND-1");
    EXPECT_TRUE(JobModified);
    EXPECT_FALSE(QFileInfo::exists(home_.File("board.QZV")));
  };
  const auto editedJob = [&] { TypePartNumber("U1", "HAND-1"); };
  struct TQuestion {
    const char *Question; // how the question begins
    std::function<void()> Ask;
    std::function<void()> Kept;
    bool FilesStay = true; // false: the command's set-up itself writes a file
  };
  const TQuestion questions[] = {
      {"Delete Current Contents of : ",
       [&] {
         WriteTextLines(aot, {"*ALIGN*", "MYDECAL@MYPKG 10 20 90", "*END*", "*UDM*",
                              "MYDECAL MYPKG", "*END*"});
         answers_ << aot;
         Trigger("UpdateAOT");
       },
       [&] {
         // Merged (No) or left alone (Cancel): the user's rows stay.
         const QString kept = ReadTextLines(aot).join('|');
         EXPECT_TRUE(kept.contains("MYDECAL@MYPKG") && kept.count("MYDECAL") == 2)
             << kept.toStdString();
       },
       false},
      {"Delete ALL Parts - Are You Sure?", [&] { Trigger("Delete ALL Parts"); },
       [&] { EXPECT_EQ(data_.BOMTable->RecordCount(), 5); }},
      {"Delete All Gerbers?",
       [&] {
         TopSilkLayer.ShapeCount = 1;
         Trigger("Delete ALL Gerbers");
       },
       [&] { EXPECT_EQ(TopSilkLayer.ShapeCount, 1); }},
      {"Delete All Orientation Marks?",
       [&] {
         OriMarks = {TOriMark{}};
         Trigger("Delete Orientation Marks");
       },
       [&] { EXPECT_EQ(OriMarks.size(), 1u); }},
      {"Are you sure you want to delete:",
       [&] {
         PickPart("U1");
         Trigger("Delete Part");
       },
       [&] { EXPECT_FALSE(Field("U1", "RefStr").isEmpty()); }},
      {"Update all D1 Decals to R0603 ?",
       [&] {
         PickPart("R1");
         QTest::mouseClick(form_->LineItemEditBox->UpDateButton, Qt::LeftButton);
       },
       [&] { EXPECT_EQ(Field("R9", "Package"), "OLDPK"); }},
      {"Warning: This Line Item has parts on Top and Bottom. Change All to: BOTTOM",
       [&] {
         PickPart("PN-C", true); // the line item of C1 and C2
         ASSERT_TRUE(form_->LineItemEditBox->Memo1->toPlainText().contains("C2"));
         QTest::mouseClick(form_->LineItemEditBox->BotPart, Qt::LeftButton, {},
                           QPoint(4, form_->LineItemEditBox->BotPart->height() / 2));
         QTest::mouseClick(form_->LineItemEditBox->UpDateButton, Qt::LeftButton);
       },
       [&] {
         EXPECT_EQ(Field("C1", "Side"), "T");
         EXPECT_EQ(Field("C2", "Side"), "B");
       }},
      {"Apply Decal/Package Map from:  ",
       [&] {
         WriteTextLines(aot, {"*ALIGN*", "SO14@OTHERPK 40 50 90", "*END*", "*UDM*",
                              "SO14 OTHERPK", "*END*"});
         answers_ << aot;
         Trigger("ApplyAOT");
       },
       [&] { EXPECT_EQ(Field("U1", "Package"), "SOIC14"); }, false},
      {"Apply X/Y Rotations from:  ",
       [&] {
         answers_ << aot;
         Trigger("ApplyAOT");
       },
       [&] {
         EXPECT_EQ(Field("U1", "XLocation"), "100");
         EXPECT_EQ(Field("U1", "Rotation"), "0");
       },
       false},
      {"SMT Parts have been marked as THT. Change to SMT?",
       [&] {
         if (!PVData)
           OpenPackLibrary({"SOIC14"}, true);
         ASSERT_TRUE(LocateRefStr("U1"));
         data_.BOMTable->Edit();
         data_.BOMTable->FieldByName("SMT_Part").SetAsBoolean(false);
         data_.BOMTable->Post();
         Trigger("UpdateCache1");
       },
       [&] { EXPECT_EQ(Field("U1", "SMT_Part"), "False"); },
       false},
      {"Reverse Spin of all Top Components?",
       [&] {
         jobOptions_->show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(jobOptions_.get()));
         QTest::mouseClick(jobOptions_->ForceCWTop, Qt::LeftButton, {},
                           QPoint(4, jobOptions_->ForceCWTop->height() / 2));
       },
       [&] {
         EXPECT_EQ(Field("U1", "Rotation"), "0");
         EXPECT_FALSE(jobOptions_->ForceCWTop->isChecked());
         jobOptions_->hide();
       }},
      {"The WAS/IS list gives designators the job already has to other parts.",
       [&] {
         answers_ << wasIs;
         Trigger("ReNumber1");
       },
       [&] {
         EXPECT_FALSE(Field("U1", "RefStr").isEmpty());
         EXPECT_FALSE(Field("R1", "RefStr").isEmpty());
       },
       false},
      {"Full Search Engine Rebuild can take several minutes.", [&] { Trigger("RebuildSrch"); },
       [&] { EXPECT_EQ(TestSupport::ReadAll(index), "index"); }},
      // Each path that empties or replaces the job with unsaved changes.
      {"QZV has changed. Do you want to SAVE?",
       [&] {
         editedJob();
         Trigger("New1");
       },
       jobKept},
      {"QZV has changed. Do you want to SAVE?",
       [&] {
         editedJob();
         jobAnswers_ << other;
         Trigger("OpenBOM");
       },
       jobKept},
      {"BOM has changed. Do you want to SAVE?",
       [&] {
         editedJob();
         form_->SetRecentFiles({other});
         Trigger("FileName1");
       },
       jobKept},
      {"BOM has changed. Do you want to SAVE?",
       [&] {
         editedJob();
         answers_ << netlist;
         Trigger("LoadSch1");
       },
       jobKept},
      {"BOM has changed. Do you want to SAVE?\n\rUse CANCEL to keep current and abort open.",
       [&] {
         editedJob();
         form_->WMCopyData({other});
         form_->MsgTimerTimer(); // as the timer the hand-over starts runs it
       },
       jobKept},
      {"QZV has changed. Do you want to Save?",
       [&] {
         editedJob();
         Trigger("Exit1");
       },
       jobKept},
      {"Open User Files Detected. Ignore Changes?",
       [&] {
         editedJob();
         form_->AttachedList = {QStringLiteral("\"note.txt\"  \"Notes\"")};
         TestSupport::WriteAll(attachedCopy, "being edited");
         THeldOpen held(attachedCopy);
         jobAnswers_ << other;
         Trigger("OpenBOM");
       },
       [&] {
         jobKept();
         form_->AttachedList.clear();
       },
       false},
      {"Save New Part Alignments to AOT File: ",
       [&] {
         JobModified = false;
         AOTEnabled = true;
         AutoAOT = false;
         AOTLoaded = AOTModified = true;
         Trigger("Exit1");
       },
       [&] {
         EXPECT_TRUE(form_->isVisible());
         EXPECT_TRUE(AOTModified);
         EXPECT_TRUE(AOTLoaded);
         AOTEnabled = AOTModified = false;
       }},
      // Last: opening the job with the note replaces the job above.
      {"Working Copy Changed: _a.txt",
       [&] {
         JobModified = false;
         AutoAsmNotes = true;
         TestSupport::WriteAll(noteCopy, "edited by hand");
         jobAnswers_ << noteJob;
         Trigger("OpenBOM");
       },
       [&] {
         EXPECT_EQ(TestSupport::ReadAll(noteCopy), "edited by hand");
         AutoAsmNotes = false;
       },
       false},
  };
  for (const auto &q : questions)
    for (const TGesture gesture : AllGestures) {
      SCOPED_TRACE(std::string(q.Question) + " / " + Name(gesture));
      messages_.Clear();
      answers_.clear();
      jobAnswers_.clear();
      messages_.SetAnswerer(Answering(gesture));
      const auto before = Files();
      q.Ask();
      messages_.SetAnswerer(nullptr);
      const TRecordedMessage *asked = nullptr;
      for (const TRecordedMessage &m : messages_.Messages())
        if (!asked && m.Text.startsWith(QLatin1String(q.Question)))
          asked = &m;
      if (!asked) {
        ADD_FAILURE() << "not asked: " << messages_.Texts().join('|').toStdString();
        continue;
      }
      // The default is named, offered, and never gives the work away.
      EXPECT_TRUE(KeepsWork(*asked)) << asked->DefaultButton << " " << asked->Answer;
      q.Kept();
      if (q.FilesStay) {
        EXPECT_EQ(Files(), before) << "a file was written or removed";
      }
    }
}

// The paths that replace or empty the job with an edit typed by hand and
// no file yet: a Yes whose save dialog was cancelled or whose save failed
// keeps the job as Cancel does, and no file is written.
TEST_F(DeletingQuestions, AJobIsReplacedOnlyOnceSavedOrGivenUp) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14"});
  ShowForm();
  const QString other = OtherJob("other.qzv");
  const QString netlist = home_.File("board.net");
  TestSupport::WriteAll(netlist, "*PADS-PCB*\n*PART*\nR7 10K@R0603\n");
  const QString nowhere = home_.File("no/such/folder/job.qzv");
  const struct {
    const char *Name;
    std::function<void()> Go;
  } paths[] = {
      {"File > New", [&] { Trigger("New1"); }},
      {"File > Open QZV",
       [&] {
         jobAnswers_ << other;
         Trigger("OpenBOM");
       }},
      {"a recent file",
       [&] {
         form_->SetRecentFiles({other});
         Trigger("FileName1");
       }},
      {"File > Open PADs Netlist",
       [&] {
         answers_ << netlist;
         Trigger("LoadSch1");
       }},
      {"a job handed over by a second start",
       [&] {
         form_->WMCopyData({other});
         form_->MsgTimerTimer();
       }},
      {"File > Exit", [&] { Trigger("Exit1"); }},
  };
  const struct {
    const char *Name;
    TModalResult Answer;
    QStringList SaveDialog; // the save dialog's answer (none: cancelled)
  } answers[] = {
      {"Yes, the save dialog cancelled", mrYes, {QString()}},
      {"Yes, the save failing", mrYes, {nowhere}},
      {"Cancel", mrCancel, {}},
  };
  for (const auto &path : paths)
    for (const auto &answer : answers) {
      SCOPED_TRACE(std::string(path.Name) + ": " + answer.Name);
      JobFileName.clear();
      TypePartNumber("U1", "HAND-1");
      const auto before = Files();
      messages_.Clear();
      messages_.QueueAnswer(answer.Answer);
      jobAnswers_ = answer.SaveDialog;
      answers_.clear();
      path.Go();
      ASSERT_FALSE(messages_.Messages().empty());
      EXPECT_TRUE(messages_.Texts()[0].contains(QLatin1String("Do you want to S")))
          << messages_.Texts().join('|').toStdString();
      if (answer.Answer == mrYes) {
        EXPECT_FALSE(jobDialogs_.empty() || !jobDialogs_.back().Save) << "no save was offered";
      }
      EXPECT_EQ(Field("U1", "PartNum"), "HAND-1");
      EXPECT_EQ(data_.BOMTable->RecordCount(), 1);
      EXPECT_TRUE(JobModified);
      EXPECT_TRUE(form_->isVisible());
      EXPECT_EQ(Files(), before) << "a file was written";
    }
}

// Open PADs Netlist after Yes with a save that worked, and after No: the
// netlist becomes the job; the saved file holds the edit.
TEST_F(DeletingQuestions, OpenPadsNetlistGoesOnOnceSavedOrGivenUp) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14"});
  ShowForm();
  const QString netlist = home_.File("board.net");
  TestSupport::WriteAll(netlist, "*PADS-PCB*\n*PART*\nR7 10K@R0603\n");
  const QString saved = home_.File("saved.qzv");
  for (const TModalResult answer : {mrYes, mrNo}) {
    SCOPED_TRACE(answer);
    QFile::remove(saved);
    data_.BOMTable->EmptyTable();
    AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14"});
    JobFileName.clear();
    TypePartNumber("U1", "HAND-1");
    messages_.Clear();
    messages_.QueueAnswer(answer);
    jobAnswers_ = QStringList{saved};
    answers_ = QStringList{netlist};
    Trigger("LoadSch1");
    EXPECT_EQ(messages_.Texts().value(0), "BOM has changed. Do you want to SAVE?");
    EXPECT_EQ(data_.BOMTable->RecordCount(), 1);
    EXPECT_EQ(Field("R7", "RefStr"), "R7");
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(QFileInfo::exists(saved), answer == mrYes);
    if (answer == mrYes) {
      form_->LoadJob(saved); // the job saved holds the edit
      EXPECT_EQ(Field("U1", "PartNum"), "HAND-1");
    }
  }
}

// The chooser's own question before it names an existing file to be written
// over: No is its default.
TEST_F(DeletingQuestions, TheFileChoosersReplaceQuestionDefaultsToNo) {
  const QString existing = home_.File("board.qzv");
  TestSupport::WriteAll(existing, "kept");
  QFileDialog dialog(nullptr, QStringLiteral("Select .QZV File for Output"), home_.Path());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.selectFile(existing);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QString asked, byDefault;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
      return;
    asked = box->text();
    byDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
    QTest::keyClick(box, Qt::Key_Return);
  });
  auto *buttons = dialog.findChild<QDialogButtonBox *>();
  ASSERT_TRUE(buttons);
  QPushButton *save = buttons->button(QDialogButtonBox::Save);
  ASSERT_TRUE(save && save->isEnabled());
  answer.start(0);
  QTest::mouseClick(save, Qt::LeftButton);
  answer.stop();
  EXPECT_TRUE(asked.contains("board.qzv")) << asked.toStdString();
  EXPECT_EQ(byDefault.remove('&'), "No");
  EXPECT_TRUE(dialog.isVisible()); // Enter answered No: nothing chosen
  EXPECT_EQ(TestSupport::ReadAll(existing), "kept");
}

} // namespace
