// Every command that makes another job replaces the shown job whole or not
// at all: a file of another kind, a read that stops halfway and a working
// copy that cannot be written each leave the job shown, its caption, name,
// attachments and file on disk as they were, and the message says so.

#include "MainFormJobFixture.h"

#include "AttachedFiles.h"
#include "FileKind.h"
#include "JobFile.h"
#include "LineItemEditor.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "NetList.h"
#include "TestSupport.h"
#include "UserInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <functional>

namespace {

class JobReplacedWhole : public MainFormJobTest {
protected:
  void SetUp() override {
    MainFormJobTest::SetUp();
    previousDialog_ = SetJobFileDialogHook([this](const TJobFileDialog &) {
      return jobAnswers_.isEmpty() ? QString() : jobAnswers_.takeFirst();
    });
    SystemOptions.DefaultDir = home_.Path();
    AutoAsmNotes = true;
  }
  void TearDown() override {
    SetJobFileDialogHook(previousDialog_);
    AutoAsmNotes = false;
    MainFormJobTest::TearDown();
  }

  // A job file of one part with one attached file of that name and text.
  QString JobWithAttachment(const QString &name, const QString &ref, const QString &attached,
                            const QByteArray &text) {
    const QString source = home_.File("src/" + name + "/" + attached);
    QDir().mkpath(QFileInfo(source).path());
    TestSupport::WriteAll(source, text);
    QStringList list;
    EXPECT_TRUE(AttachUserFile(list, source));
    return OnePartJob(name, ref, list);
  }

  QStringList Parts() {
    QStringList refs;
    TDataTable &t = *data_.BOMTable;
    for (t.First(); !t.Eof(); t.Next())
      refs << t.FieldByName("RefStr").AsString();
    return refs;
  }

  // What the user sees of the job and what lies on disk.
  struct TShown {
    QString Name, Title;
    QStringList Parts, Attached;
    QByteArray AttachedText, OnDisk;
    bool Modified = false;
    QString Typed; // what the user typed into the editor, not yet taken
    bool operator==(const TShown &) const = default;
    friend void PrintTo(const TShown &s, std::ostream *os) {
      *os << "{" << s.Name.toStdString() << " | " << s.Title.toStdString() << " | parts "
          << s.Parts.join(',').toStdString() << " | attached " << s.Attached.join(',').toStdString()
          << " \"" << s.AttachedText.toStdString() << "\" | " << s.OnDisk.size()
          << " bytes on disk | " << (s.Modified ? "changed" : "unchanged") << " | typed \""
          << s.Typed.toStdString() << "\"}";
    }
  };
  TShown Shown(const QString &job) {
    TShown s{JobFileName, form_->windowTitle(), Parts(), form_->AttachedList, {},
             TestSupport::ReadAll(job), JobModified, form_->LineItemEditBox->Kelt_PNum->text()};
    if (!form_->AttachedList.isEmpty()) {
      const QString out = home_.File("exported.bin");
      QFile::remove(out);
      EXPECT_TRUE(ExportAttachment(form_->AttachedList, 0, out));
      s.AttachedText = TestSupport::ReadAll(out);
    }
    return s;
  }

  TJobFileDialogHook previousDialog_;
  QStringList jobAnswers_;
};

// Each command that makes a job, given a file, as the user gives it.
struct TCommand {
  const char *Name;
  bool Netlist; // reads its file as a netlist
  std::function<void(const QString &)> Run;
};

TEST_F(JobReplacedWhole, EveryCommandKeepsTheShownJobWholeWhenTheNewOneFails) {
  const QString jobA = JobWithAttachment("jobA.qzv", "A1", "notes.txt", "customer Alpha");
  // Another kind: a Gerber layer that also holds a part section.
  QByteArray gerber = TestSupport::ReadAll(TestSupport::DataPath("gerber/layer_274x.gbr"));
  gerber += "*PART*\r\nR1 10K@0805\r\n";
  const QString gerberJob = home_.File("layer.qzv"), gerberNet = home_.File("layer.net");
  TestSupport::WriteAll(gerberJob, gerber);
  TestSupport::WriteAll(gerberNet, gerber);
  // Halfway: a job of a newer version (refused after its parts section was
  // found), a netlist with one NUL byte after its parts.
  const QString newer = home_.File("newer.qzv");
  TestSupport::WriteAll(newer, "*VERSION=0.9\r\n*BOM\r\n\"X1\"\r\n");
  const QString nul = home_.File("nul.net");
  TestSupport::WriteAll(nul, TestSupport::ReadAll(TestSupport::DataPath("netlist/parts.net")) +
                                 QByteArray(1, '\0'));
  // A working copy that cannot be written: a folder stands where the
  // assembly note of the job would be decoded.
  const QString noteJob = JobWithAttachment("timerjob.qzv", "T1", "_asm.txt", "assembly");
  const QString goodNet = TestSupport::DataPath("netlist/parts.net");

  const std::vector<TCommand> commands = {
      {"New", false, [this](const QString &) { Trigger("New1"); }},
      {"Open", false,
       [this](const QString &f) {
         jobAnswers_ << f;
         Trigger("OpenBOM");
       }},
      {"recent file", false,
       [this](const QString &f) {
         form_->SetRecentFiles({f});
         Trigger("FileName1");
       }},
      {"Open PADs Netlist", true,
       [this](const QString &f) {
         answers_ << f;
         Trigger("LoadSch1");
       }},
      {"hand-over", false,
       [this](const QString &f) {
         form_->WMCopyData({f});
         form_->MsgTimerTimer(); // as the timer the hand-over starts runs it
       }},
      {"hand-over of a netlist", true,
       [this](const QString &f) {
         form_->WMCopyData({f});
         form_->MsgTimerTimer();
       }},
  };
  struct TCase {
    const char *What;
    QString Job, Netlist;
    QString Message; // begins the first message
  };
  const std::vector<TCase> cases = {
      {"a file of another kind", gerberJob, gerberNet, "Bad or Empty File Detected."},
      {"a file that fails halfway", newer, nul, "File Version = 0.9"},
      {"a working copy that cannot be written", noteJob, goodNet, "Cannot"},
  };

  for (const TCommand &command : commands)
    for (const TCase &c : cases) {
      SCOPED_TRACE(std::string(command.Name) + " with " + c.What);
      form_->LoadJob(jobA);
      JobModified = false;
      UserInput::Type(form_->LineItemEditBox->Kelt_PNum, "PN-TYPED");
      const TShown before = Shown(jobA);
      ASSERT_EQ(before.Parts, QStringList{"A1"});
      ASSERT_EQ(before.AttachedText, "customer Alpha");
      const QString blocker = AttachedFilesFolder() + "_asm.txt";
      QDir().mkpath(blocker + "/in-the-way");
      TMessageRecorder messages;
      const QString file = command.Netlist ? c.Netlist : c.Job;
      command.Run(file);
      QDir(blocker).removeRecursively();

      const bool replaces = std::string(command.Name) == "New" ||
                            (command.Netlist && file == goodNet);
      if (replaces) {
        // Nothing stood in its way: the new job holds nothing of the old.
        EXPECT_NE(JobFileName, jobA);
        EXPECT_FALSE(Parts().contains("A1"));
        EXPECT_TRUE(form_->AttachedList.isEmpty()) << form_->AttachedList.join('|').toStdString();
        EXPECT_EQ(TestSupport::ReadAll(jobA), before.OnDisk);
        continue;
      }
      EXPECT_EQ(Shown(jobA), before);
      const QStringList texts = messages.Texts();
      ASSERT_FALSE(texts.isEmpty());
      if (command.Netlist && c.Netlist == gerberNet)
        EXPECT_TRUE(texts.first().contains("is a Gerber Layer, No PADS Netlist"))
            << texts.first().toStdString();
      else if (command.Netlist)
        EXPECT_TRUE(texts.first().contains("is No Text File, No PADS Netlist"))
            << texts.first().toStdString();
      else
        EXPECT_TRUE(texts.first().startsWith(c.Message)) << texts.join(" / ").toStdString();
      // Said once, whichever says it: the judgement or the kept job's note.
      const QString all = texts.join(" / ");
      EXPECT_TRUE(all.contains("Nothing was Read or Changed") ||
                  all.contains("Nothing was changed: the job shown is still " +
                               QDir::toNativeSeparators(jobA)))
          << all.toStdString();
    }
}

// A netlist job starts without the attachments of the job shown before it,
// and a save writes none into the new job's file.
TEST_F(JobReplacedWhole, ANetlistJobHoldsNoAttachmentOfTheJobBefore) {
  const QString jobA = JobWithAttachment("jobA.qzv", "A1", "notes.txt", "customer Alpha v2");
  const QString net = home_.File("board.net");
  QFile::copy(TestSupport::DataPath("netlist/parts.net"), net);
  for (const bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver ? "handed over" : "Open PADs Netlist");
    form_->LoadJob(jobA);
    JobModified = false;
    ASSERT_EQ(form_->AttachedList.size(), 1);
    TMessageRecorder messages;
    if (handedOver) {
      form_->WMCopyData({net});
      form_->MsgTimerTimer();
    } else {
      answers_ << net;
      Trigger("LoadSch1");
    }
    EXPECT_EQ(JobFileName, home_.File("board.QZV"));
    EXPECT_TRUE(form_->AttachedList.isEmpty()) << form_->AttachedList.join('|').toStdString();
    EXPECT_TRUE(Parts().contains("U1"));
    const QString saved = home_.File(handedOver ? "fromNet2.qzv" : "fromNet1.qzv");
    jobAnswers_ << saved;
    Trigger("SaveBtn");
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(TestSupport::ReadAll(saved).contains("*ATTACHEDFILE*"));
  }
}

// Open PADs Netlist judges a file before it touches the job: one of another
// kind is named by its kind, as the other readers name it, never as a
// netlist without parts, and the job shown stays.
TEST_F(JobReplacedWhole, OpenPadsNetlistNamesTheKindOfAFileThatIsNoNetlist) {
  const QString jobA = JobWithAttachment("jobA.qzv", "A1", "notes.txt", "customer Alpha");
  QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  png += QByteArray(200, '\x01') + "\n*PART*\nR1 10K\n";
  QByteArray gerber = TestSupport::ReadAll(TestSupport::DataPath("gerber/layer_274x.gbr"));
  gerber += "*PART*\r\nR1 10K@0805\r\n";
  const struct {
    const char *Name;
    QByteArray Bytes;
    TFileKind Kind;
  } files[] = {
      {"picture.net", png, TFileKind::Binary},
      {"board.ipc", TestSupport::ReadAll(TestSupport::DataPath("plugin/ipc356_netlist.ipc")),
       TFileKind::Ipc356},
      {"top.gbr", gerber, TFileKind::Gerber},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.Name);
    form_->LoadJob(jobA);
    JobModified = false;
    const QString path = home_.File(f.Name);
    TestSupport::WriteAll(path, f.Bytes);
    ASSERT_EQ(SniffFileKind(path), f.Kind);
    TMessageRecorder messages;
    answers_ << path;
    Trigger("LoadSch1");
    EXPECT_EQ(messages.Texts(), QStringList{ForeignFileText(path, f.Kind, "PADS Netlist")});
    EXPECT_EQ(JobFileName, jobA);
    EXPECT_EQ(Parts(), QStringList{"A1"});
    EXPECT_EQ(form_->AttachedList.size(), 1);
  }
}

} // namespace
