// Every command that makes another job replaces the shown job whole or not
// at all: a file of another kind, a read that stops halfway and a working
// copy that cannot be written each leave the job shown, its caption, name,
// attachments and file on disk as they were, and the message says so.

#include "MainFormJobFixture.h"

#include "AttachedFiles.h"
#include "FileKind.h"
#include "JobFile.h"
#include "LineItemEditor.h"
#include "MainScrnExport.h"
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

// Each command that makes a job, given a file, as the user gives it.
struct TCommand {
  const char *Name;
  bool Netlist; // reads its file as a netlist
  std::function<void(const QString &)> Run;
};

class JobReplacedWhole : public MainFormJobDialogTest {
protected:
  void SetUp() override {
    MainFormJobDialogTest::SetUp();
    AutoAsmNotes = true;
  }
  void TearDown() override {
    AutoAsmNotes = false;
    MainFormJobDialogTest::TearDown();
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

  // Every command that makes a job, as the user gives it a file.
  std::vector<TCommand> Commands() {
    return {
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
  }
  // Those that read a file as a job (netlist: false) or as a netlist.
  std::vector<TCommand> ReadingCommands(bool netlist) {
    std::vector<TCommand> commands;
    for (TCommand &c : Commands())
      if (c.Netlist == netlist && std::string(c.Name) != "New")
        commands.push_back(std::move(c));
    return commands;
  }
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

  // On screen: the part number is typed into the editor as a user types.
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  const std::vector<TCommand> commands = Commands();
  struct TCase {
    const char *What;
    QString Job, Netlist;
    QString Message; // begins the first message
  };
  const std::vector<TCase> cases = {
      {"a file of another kind", gerberJob, gerberNet, gerberJob + " is a Gerber Layer, No Job File"},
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

// Every command that makes a job refuses a file of another kind by its
// kind's name, whatever its lines look like: the program's own exports (the
// XYRS export and the placement list, whose packages are plain numbers,
// read as old job lines by the look of them), and the layers, netlists and
// pictures of the formats around it. The job shown stays.
TEST_F(JobReplacedWhole, EveryJobCommandRefusesAFileOfAnotherKindByName) {
  const QString jobA = JobWithAttachment("jobA.qzv", "A1", "notes.txt", "customer Alpha");
  // Exports of a job of three parts with packages "0603".
  TTW_Data other;
  CreateBOMTable(*other.BOMTable);
  for (const char *ref : {"R1", "R2", "C1"}) {
    other.BOMTable->Append();
    other.BOMTable->FieldByName("RefStr").SetAsString(ref);
    other.BOMTable->FieldByName("Package").SetAsString("0603");
    other.BOMTable->FieldByName("PCBDecal").SetAsString("0603");
    other.BOMTable->FieldByName("XLocation").SetAsInteger(128);
    other.BOMTable->FieldByName("YLocation").SetAsInteger(-2392);
    other.BOMTable->FieldByName("Rotation").SetAsInteger(180);
    other.BOMTable->FieldByName("Side").SetAsString("T");
    other.BOMTable->Post();
  }
  const auto write = [this](const char *name, const QStringList &lines) {
    const QString path = home_.File(name);
    WriteTextLines(path, lines);
    return path;
  };
  QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  png += QByteArray(200, '\x01');
  const QString picture = home_.File("picture.qzv");
  TestSupport::WriteAll(picture, png);
  const QString drill = write("drill.qzv", {"M48", "METRIC,TZ", "T1C0.8", "%", "T1", "X10Y10",
                                            "X20Y20", "M30"});
  const QString gerber = home_.File("top.qzv");
  QFile::copy(TestSupport::DataPath("gerber/layer_274x.gbr"), gerber);
  const QString ipc = home_.File("board.qzv");
  QFile::copy(TestSupport::DataPath("plugin/ipc356_netlist.ipc"), ipc);
  const struct {
    QString File;
    TFileKind Kind;
  } files[] = {
      {write("ref_XYRS.txt", XYRSLines(*other.BOMTable)), TFileKind::XyrsExport},
      {write("placement.qzv", PlacementListLines(*other.BOMTable)), TFileKind::PlacementList},
      {write("board.upd", BackAnnotationLines(*other.BOMTable)), TFileKind::BackAnnotation},
      {gerber, TFileKind::Gerber},
      {drill, TFileKind::Excellon},
      {ipc, TFileKind::Ipc356},
      {picture, TFileKind::Binary},
  };
  const std::vector<TCommand> commands = ReadingCommands(false);
  for (const TCommand &command : commands)
    for (const auto &f : files) {
      SCOPED_TRACE(std::string(command.Name) + " with " + f.File.toStdString());
      ASSERT_EQ(SniffFileKind(f.File), f.Kind);
      form_->LoadJob(jobA);
      JobModified = false;
      const TShown before = Shown(jobA);
      TMessageRecorder messages;
      command.Run(f.File);
      EXPECT_EQ(Shown(jobA), before);
      ASSERT_FALSE(messages.Texts().isEmpty());
      EXPECT_EQ(messages.Texts().first(), ForeignFileText(f.File, f.Kind, "Job File"));
      if (std::string(command.Name) != "recent file") {
        EXPECT_NE(form_->RecentFiles().value(0), f.File);
      }
    }
}

// A job file cut short is read as far as it goes, and marked: the title
// says so, Save asks before it writes over the cut file (No first) and
// leaves it byte for byte on No; Yes, or a save under another name, ends
// the mark.
TEST_F(JobReplacedWhole, AJobReadCutShortAsksBeforeSaveWritesOverIt) {
  TTW_Data other;
  CreateBOMTable(*other.BOMTable);
  for (const char *ref : {"R1", "R2", "R3"}) {
    other.BOMTable->Append();
    other.BOMTable->FieldByName("RefStr").SetAsString(ref);
    other.BOMTable->Post();
  }
  TTW_Data *held = TW_Data;
  TW_Data = &other;
  const QString whole = home_.File("whole.qzv");
  WriteJobFile(whole, *other.BOMTable, {});
  TW_Data = held;
  const QByteArray bytes = TestSupport::ReadAll(whole);
  const qsizetype bom = bytes.indexOf("*BOM");
  const QByteArray cutBytes = bytes.left(bytes.indexOf('\n', bytes.indexOf('\n', bom) + 1) + 1);
  const QString cut = home_.File("cut.qzv");
  TestSupport::WriteAll(cut, cutBytes);

  for (const char *way : {"No, then Yes", "Save As elsewhere"}) {
    SCOPED_TRACE(way);
    TestSupport::WriteAll(cut, cutBytes);
    TMessageRecorder messages;
    ASSERT_TRUE(form_->LoadJob(cut));
    ASSERT_EQ(Parts().size(), 1);
    const QString mark = "  [Read Cut Short, Ends in Section *BOM]";
    EXPECT_TRUE(form_->windowTitle().endsWith(cut + mark)) << form_->windowTitle().toStdString();
    messages.Clear();
    if (std::string(way) == "Save As elsewhere") {
      const QString elsewhere = home_.File("elsewhere.qzv");
      jobAnswers_ << elsewhere;
      Trigger("SaveAsBtn");
      EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" / ").toStdString();
      EXPECT_TRUE(QFile::exists(elsewhere));
      EXPECT_TRUE(form_->windowTitle().endsWith(elsewhere)) << form_->windowTitle().toStdString();
      EXPECT_EQ(TestSupport::ReadAll(cut), cutBytes);
      continue;
    }
    // No, as the box's first answer: nothing written, the mark stays.
    Trigger("SaveBtn");
    ASSERT_EQ(messages.Messages().size(), 1u);
    const TRecordedMessage &asked = messages.Messages()[0];
    EXPECT_TRUE(asked.Text.contains("cut short")) << asked.Text.toStdString();
    EXPECT_EQ(asked.Buttons, mbYesNo);
    EXPECT_EQ(asked.DefaultButton, unsigned(mbNo));
    EXPECT_EQ(asked.Answer, mrNo);
    EXPECT_EQ(TestSupport::ReadAll(cut), cutBytes);
    EXPECT_TRUE(form_->windowTitle().endsWith(mark));
    // Yes: written, and the job is no longer marked.
    messages.Clear();
    messages.QueueAnswer(mrYes);
    Trigger("SaveBtn");
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(TestSupport::ReadAll(cut), cutBytes);
    EXPECT_TRUE(form_->windowTitle().endsWith(cut)) << form_->windowTitle().toStdString();
    messages.Clear();
    Trigger("SaveBtn");
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" / ").toStdString();
  }
}

// A netlist whose every part line is refused holds no part of a job: it is
// refused whole, by either netlist command, and the job shown stays.
TEST_F(JobReplacedWhole, ANetlistWithNoReadablePartChangesNothing) {
  const QString jobA = JobWithAttachment("jobA.qzv", "A1", "notes.txt", "customer Alpha");
  const QString net = home_.File("bad.net");
  WriteTextLines(net, {"*PADS-PCB*", "*PART*", "R#1 10K@R0603", "1X 5K@R0603", "R 3 1K@R0603",
                       "*NET*", "*END*"});
  const std::vector<TCommand> commands = ReadingCommands(true);
  for (const TCommand &command : commands) {
    SCOPED_TRACE(command.Name);
    form_->LoadJob(jobA);
    JobModified = false;
    LastNetlistFileName = home_.File("a.net");
    const TShown before = Shown(jobA);
    TMessageRecorder messages;
    command.Run(net);
    EXPECT_EQ(Shown(jobA), before);
    ASSERT_FALSE(messages.Texts().isEmpty());
    EXPECT_EQ(messages.Texts().first(), NoReadablePartText(net, 3));
    EXPECT_EQ(LastNetlistFileName, home_.File("a.net"));
  }
}

} // namespace
