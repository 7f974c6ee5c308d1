// Before the shown job goes (Exit, the close box, New, Open, a recent file,
// Open PADs Netlist, a job handed over by a second start), what the user has
// is known to be kept: a check that cannot decide asks as for a changed job,
// and a write the step relies on (the alignments, the edited part-type list)
// has worked, or the program stays with what it held until the user gives it
// up. Working copies that cannot be made never stand in the way.

#include "MainFormJobFixture.h"

#include "AOT.h"
#include "AttachedFiles.h"
#include "HomeFiles.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "RunScratch.h"
#include "TestSupport.h"
#include "UnsavedJob.h"
#include "UserInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWindow>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A folder on a file system of its own, mounted read-only over the folder
// given once the files put there are in it: no write succeeds there, not even
// root's. Needs root; Skipped() says why otherwise.
class TReadOnlyFolder {
public:
  TReadOnlyFolder(const QString &folder, const std::vector<std::pair<QString, QByteArray>> &files)
      : folder_(QFile::encodeName(QDir(folder).absolutePath())) {
    QDir().mkpath(folder);
    if (::geteuid() != 0 || ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=1m") != 0) {
      skipped_ = "a read-only folder needs root to mount a small file system";
      return;
    }
    mounted_ = true;
    for (const auto &[name, bytes] : files)
      TestSupport::WriteAll(folder + '/' + name, bytes);
    if (::mount("tmpfs", folder_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0)
      skipped_ = "cannot make the folder read-only";
  }
  ~TReadOnlyFolder() {
    if (mounted_)
      ::umount2(folder_.constData(), MNT_DETACH);
  }
  TReadOnlyFolder(const TReadOnlyFolder &) = delete;
  TReadOnlyFolder &operator=(const TReadOnlyFolder &) = delete;
  const char *Skipped() const { return skipped_; }

private:
  QByteArray folder_;
  bool mounted_ = false;
  const char *skipped_ = nullptr;
};

class UnsavedWorkKept : public MainFormJobDialogTest {
protected:
  void SetUp() override {
    MainFormJobDialogTest::SetUp();
    previousTemp_ = qgetenv("TMPDIR");
  }
  void TearDown() override {
    qputenv("TMPDIR", previousTemp_);
    RemoveRunScratchFolder();
    AOTEnabled = AutoAOT = false;
    RefDesMapEdited = false;
    MainFormJobDialogTest::TearDown();
  }

  // A main window as a start makes it; the job's tables open again after
  // a close shut them.
  void FreshWindow() {
    form_.reset();
    for (TDataTable *t : {data_.BOMTable, data_.MRPTable, data_.LocalDecals, data_.UDMTable,
                          data_.AlignTable})
      if (!t->Active())
        t->Open();
    form_ = std::make_unique<TMainForm>();
  }

  // A job of one part with two attached files.
  QString JobWithTwoAttachments(const QString &name, const QString &ref) {
    QStringList list;
    for (const char *file : {"notes.txt", "drawing.pdf"}) {
      const QString source = home_.File("src/" + name + "/" + file);
      QDir().mkpath(QFileInfo(source).path());
      TestSupport::WriteAll(source, QByteArray("content of ") + file);
      EXPECT_TRUE(AttachUserFile(list, source));
    }
    return OnePartJob(name, ref, list);
  }

  // The system's temporary folder cannot be used: the run's own folder for
  // working copies cannot be made, and the attachments' texts of a job read
  // now are held in memory.
  void CloseTheTemporaryFolder() {
    RemoveRunScratchFolder();
    TestSupport::WriteAll(home_.File("no-folder"), "a file");
    qputenv("TMPDIR", QFile::encodeName(home_.File("no-folder/tmp")));
  }

  // The open job, with a part renamed by the user: changed and not saved.
  void ChangeAPart(const QString &from, const QString &to) {
    ASSERT_TRUE(LocateRefStr(from));
    TDataTable &t = *data_.BOMTable;
    t.Edit();
    t.FieldByName("RefStr").SetAsString(to);
    t.Post();
    JobModified = true;
  }

  QByteArray previousTemp_;
};

// Answers the question that begins with `start`, every other message by its
// default.
void Answer(TMessageRecorder &messages, const QString &start, TModalResult answer) {
  messages.SetAnswerer([start, answer](const TRecordedMessage &m) {
    return m.Text.startsWith(start) ? answer : DefaultAnswer(m.Buttons, m.DefaultButton);
  });
}

// Each command that gives up the shown job, as the user gives it.
struct TCommand {
  const char *Name;
  std::function<void()> Run;
};

void TriggerItem(QWidget *form, const char *name) {
  ASSERT_TRUE(UserInput::Trigger(form, name)) << name;
  QCoreApplication::processEvents();
}

// How the folder for working copies is kept from being made, besides the
// temporary folder.
enum class TBlocked { BaseFolder, OtherUsersFolder };

TEST_F(UnsavedWorkKept, EveryCommandAsksWhenWorkingCopiesCannotBeMade) {
  const QString job = JobWithTwoAttachments("job.qzv", "A1");
  const QString other = OnePartJob("other.qzv", "B1");
  const QString netlist = TestSupport::DataPath("netlist/parts.net");
  const std::vector<TCommand> commands = {
      {"New", [this] { TriggerItem(form_.get(), "New1"); }},
      {"Open",
       [this, other] {
         jobAnswers_ << other;
         TriggerItem(form_.get(), "OpenBOM");
       }},
      {"recent file",
       [this, other] {
         form_->SetRecentFiles({other});
         TriggerItem(form_.get(), "FileName1");
       }},
      {"Open PADs Netlist",
       [this, netlist] {
         answers_ << netlist;
         TriggerItem(form_.get(), "LoadSch1");
       }},
      {"hand-over",
       [this, other] {
         form_->WMCopyData({other});
         form_->MsgTimerTimer(); // as the timer the hand-over starts runs it
       }},
      {"File > Exit", [this] { TriggerItem(form_.get(), "Exit1"); }},
      {"the close box",
       [this] {
         TestSupport::QueueUserClose(form_->windowHandle());
         TestSupport::DeliverQueuedInput();
         QCoreApplication::processEvents();
       }},
  };
  const struct {
    const char *What;
    TBlocked How;
  } blocks[] = {{"a base folder that takes no folder", TBlocked::BaseFolder},
                {"another user's folder in the way", TBlocked::OtherUsersFolder}};

  for (const auto &block : blocks) {
    if (block.How == TBlocked::OtherUsersFolder && ::geteuid() != 0)
      continue; // another user's folder needs root
    const QString attached = HomePath(THomeFile::AttachedFilesDir);
    QDir(attached).removeRecursively();
    QFile::remove(QDir::cleanPath(attached));
    if (block.How == TBlocked::BaseFolder) {
      TestSupport::WriteAll(QDir::cleanPath(attached), "a file where the folder would be");
    } else {
      const QString theirs = attached + GetWindowsUserName() + '/';
      ASSERT_TRUE(QDir().mkpath(theirs));
      ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 1000, 1000), 0);
    }
    for (const TCommand &command : commands) {
      SCOPED_TRACE(std::string(command.Name) + " with " + block.What);
      FreshWindow(); // a close empties the window's hooks
      form_->show();   // first: its first showing starts the program's own way
      answers_.clear();
      jobAnswers_.clear();
      qputenv("TMPDIR", previousTemp_);
      form_->LoadJob(job);
      CloseTheTemporaryFolder();
      form_->LoadJob(job); // its attachments now held in memory
      ASSERT_EQ(JobFileName, job);
      ASSERT_EQ(form_->AttachedList.size(), 2);
      ChangeAPart("A1", "A1-CHANGED");

      TMessageRecorder messages; // every question answered by its default: Cancel
      command.Run();
      const QStringList texts = messages.Texts();
      const QStringList asked = texts.filter(" has changed. Do you want to ", Qt::CaseInsensitive);
      EXPECT_EQ(asked.size(), 1) << texts.join(" / ").toStdString();
      // Cancel: the program, the job and its change stay.
      EXPECT_TRUE(form_->isVisible());
      EXPECT_EQ(JobFileName, job);
      EXPECT_TRUE(JobModified);
      EXPECT_EQ(Parts(), QStringList{"A1-CHANGED"});
      EXPECT_EQ(form_->AttachedList.size(), 2);

      // No: the user gives the change up deliberately, and the command goes
      // on; nothing about working copies stands in its way.
      answers_.clear();
      jobAnswers_.clear();
      if (std::string(command.Name) == "Open PADs Netlist" ||
          std::string(command.Name) == "the close box" ||
          std::string(command.Name) == "File > Exit") {
        messages.Clear();
        Answer(messages, "QZV has changed", mrNo);
        if (std::string(command.Name) == "Open PADs Netlist")
          Answer(messages, "BOM has changed", mrNo);
        command.Run();
        EXPECT_EQ(messages.Texts().filter(" has changed. Do you want to ", Qt::CaseInsensitive).size(), 1)
            << messages.Texts().join(" / ").toStdString();
        if (std::string(command.Name) == "Open PADs Netlist") {
          EXPECT_FALSE(Parts().contains("A1-CHANGED")) << messages.Texts().join(" / ").toStdString();
        } else {
          EXPECT_FALSE(form_->isVisible());
        }
      }
    }
  }
}

// Working copies that cannot be made never block: an unchanged job goes
// without a question, and Save writes the job without an error box.
TEST_F(UnsavedWorkKept, WorkingCopiesThatCannotBeMadeBlockNothing) {
  const QString job = JobWithTwoAttachments("job.qzv", "A1");
  const QString other = OnePartJob("other.qzv", "B1");
  CloseTheTemporaryFolder();
  TestSupport::WriteAll(QDir::cleanPath(HomePath(THomeFile::AttachedFilesDir)), "a file");
  form_->show();
  form_->LoadJob(job);
  ASSERT_EQ(JobFileName, job);

  TMessageRecorder messages;
  ChangeAPart("A1", "A1-SAVED");
  TriggerItem(form_.get(), "SaveBtn");
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" / ").toStdString();
  EXPECT_FALSE(JobModified);
  EXPECT_TRUE(TestSupport::ReadAll(job).contains("A1-SAVED"));

  jobAnswers_ << other;
  TriggerItem(form_.get(), "OpenBOM");
  EXPECT_EQ(JobFileName, other);
  TriggerItem(form_.get(), "Exit1");
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" / ").toStdString();
}

// A question whose check raises counts as "something to lose": the job
// counts as changed and the question says why.
TEST_F(UnsavedWorkKept, ACheckThatRaisesAsksAsForAChangedJob) {
  const struct {
    const char *Name;
    bool OpenRaises, TakeBackRaises;
  } cases[] = {{"open attachments", true, false}, {"taking edits back", false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    JobModified = false;
    TMessageRecorder messages;
    TUnsavedJobSteps steps;
    steps.OpenAttachments = [&]() -> QString {
      if (c.OpenRaises)
        throw EInOutError("Cannot look at the working copies: no folder");
      return QString();
    };
    steps.TakeBackEdits = [&] {
      if (c.TakeBackRaises)
        throw EInOutError("Cannot read the working copy notes.txt");
    };
    EXPECT_FALSE(MayDropJob("QZV has changed. Do you want to SAVE?", TMsgDlgType::mtWarning, steps));
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].startsWith("QZV has changed. Do you want to SAVE?"));
    EXPECT_TRUE(messages.Texts()[0].contains("Cannot ")) << messages.Texts()[0].toStdString();
    EXPECT_TRUE(JobModified);
  }
  JobModified = false;
}

// The alignments held are written before Exit, New or Open lets the job go;
// a write that fails keeps the program, the job and the alignments, unless
// the user answers Yes to losing them.
TEST_F(UnsavedWorkKept, AlignmentsThatCannotBeWrittenKeepTheJob) {
  const QString job = OnePartJob("job.qzv", "A1");
  const QString other = OnePartJob("other.qzv", "B1");
  TReadOnlyFolder aot(home_.File("AOT_Files"), {{"Default.AOT", "VERSION  1.0\r\n*ALIGN*\r\n*END*\r\n*UDM*\r\n*END*\r\n"}});
  if (aot.Skipped())
    GTEST_SKIP() << aot.Skipped();
  const QString aotFile = home_.File("AOT_Files/Default.AOT");
  const struct {
    const char *Name;
    bool Auto;
    std::function<void()> Run;
    bool Closes;
  } commands[] = {
      {"Exit, AutoAOT=1", true, [this] { TriggerItem(form_.get(), "Exit1"); }, true},
      {"Exit, AutoAOT=0", false, [this] { TriggerItem(form_.get(), "Exit1"); }, true},
      {"New", true, [this] { TriggerItem(form_.get(), "New1"); }, false},
      {"Open", true,
       [this, other] {
         jobAnswers_ << other;
         TriggerItem(form_.get(), "OpenBOM");
       },
       false},
  };
  for (const auto &c : commands) {
    SCOPED_TRACE(c.Name);
    FreshWindow();
    form_->show();
    form_->LoadJob(job);
    AOTEnabled = true;
    AutoAOT = c.Auto;
    StartAOTFile(aotFile);
    SetDecalAlignment(AlignmentKey("DEC", "PKG"), 10, 20, 0, 0, "T");
    ASSERT_TRUE(AOTModified);

    for (const TModalResult loseThem : {mrNo, mrYes}) {
      TMessageRecorder messages;
      messages.SetAnswerer([loseThem](const TRecordedMessage &m) {
        if (m.Text.startsWith("Save New Part Alignments to AOT File: "))
          return mrYes;
        if (m.Text.startsWith("New Part Alignments Not Saved to AOT File: "))
          return loseThem;
        return DefaultAnswer(m.Buttons, m.DefaultButton);
      });
      c.Run();
      const QString all = messages.Texts().join(" / ");
      EXPECT_TRUE(all.contains("Cannot ")) << all.toStdString();
      EXPECT_EQ(messages.Texts().filter("New Part Alignments Not Saved to AOT File: ").size(), 1)
          << all.toStdString();
      if (loseThem == mrNo) {
        EXPECT_TRUE(form_->isVisible());
        EXPECT_EQ(JobFileName, job);
        EXPECT_TRUE(AOTModified);
        EXPECT_TRUE(AOTLoaded);
      } else {
        EXPECT_EQ(form_->isVisible(), !c.Closes);
        if (!c.Closes) {
          EXPECT_NE(JobFileName, job);
        }
      }
    }
  }
}

// The edited part-type list is written before Exit lets the program go: a
// list file that is missing or cannot be written keeps the program and the
// edit, says so, and lets the user save elsewhere or give the edit up.
TEST_F(UnsavedWorkKept, AnEditedPartTypeListThatCannotBeWrittenKeepsTheProgram) {
  TReadOnlyFolder data(home_.File("Data"), {{"Part_Type_List.txt", "R=RES\r\n"}});
  if (data.Skipped())
    GTEST_SKIP() << data.Skipped();
  const struct {
    const char *Name;
    QString File;
  } cases[] = {{"cannot be written", home_.File("Data/Part_Type_List.txt")},
               {"missing", home_.File("Gone/Part_Type_List.txt")}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    FreshWindow();
    form_->show();
    SystemOptions.RefDesMapFile = c.File;
    SystemOptions.RefDesMap = {{"R", "RESISTOR"}};
    RefDesMapEdited = true;
    {
      TMessageRecorder messages; // "lose the edit?" answered No, by default
      TriggerItem(form_.get(), "Exit1");
      const QString all = messages.Texts().join(" / ");
      EXPECT_TRUE(form_->isVisible()) << all.toStdString();
      EXPECT_TRUE(RefDesMapEdited);
      EXPECT_EQ(SystemOptions.RefDesMap, (TRefDesMapRows{{"R", "RESISTOR"}}));
      EXPECT_EQ(messages.Texts().filter("The Edited Part Type List Was Not Saved: ").size(), 1)
          << all.toStdString();
    }
    // Saved elsewhere: the next Exit closes.
    const QString elsewhere = home_.File(QStringLiteral("Kept_%1.txt").arg(int(&c - cases)));
    SystemOptions.RefDesMapFile = elsewhere;
    TestSupport::WriteAll(elsewhere, "");
    {
      TMessageRecorder messages;
      TriggerItem(form_.get(), "Exit1");
      EXPECT_FALSE(form_->isVisible()) << messages.Texts().join(" / ").toStdString();
      EXPECT_EQ(TestSupport::ReadAll(elsewhere), "R=RESISTOR\r\n");
    }
  }
  EXPECT_EQ(TestSupport::ReadAll(home_.File("Data/Part_Type_List.txt")), "R=RES\r\n");
}

} // namespace
