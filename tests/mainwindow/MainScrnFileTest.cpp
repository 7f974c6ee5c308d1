#include "MainScrnFile.h"

#include "OptionJob.h"
#include "Options.h"

#include "AttachedFiles.h"
#include "FileKind.h"
#include "GlobalData.h"
#include "ImportParts.h"
#include "JobFile.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "NetList.h"
#include "Settings.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "SharedFileLock.h"
#include "UtilFiles.h"
#include "FullDisk.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(RecentFiles, NewestFirstEachOnce) {
  struct Case {
    QStringList before;
    QString file;
    QStringList after;
  } cases[] = {
      {{"a", "b", "c", "d"}, "a", {"a", "b", "c", "d"}}, // already first
      {{"a", "b", "c", "d"}, "c", {"c", "a", "b", "d"}}, // the third moves to the top
      {{"a", "b", "c", "d"}, "b", {"b", "a", "c", "d"}},
      {{"a", "b", "c", "d"}, "e", {"e", "a", "b", "c"}}, // the oldest drops
      {{"a", "", "", ""}, "b", {"b", "a", "", ""}},
      {{"a", "b", "c", "d"}, "A", {"A", "a", "b", "c"}}, // exact comparison
  };
  for (const Case &c : cases) {
    QStringList list = c.before;
    AddRecentFile(list, c.file);
    EXPECT_EQ(list, c.after) << c.file.toStdString();
  }
  QStringList twice{"x", "y", "x", "z"};
  RemoveRecentFile(twice, "x"); // the last of the duplicates goes
  EXPECT_EQ(twice, (QStringList{"x", "y", "z", ""}));
}

TEST(SaveTarget, OnlyChosenExistingQzvFilesAreWrittenWithoutAsking) {
  TestSupport::TempHome home;
  const QString qzv = home.File("job.QZV");
  const QString net = home.File("board.net");
  TestSupport::WriteAll(qzv, "x");
  TestSupport::WriteAll(net, "x");
  EXPECT_TRUE(CanSaveWithoutDialog(qzv, false));
  EXPECT_FALSE(CanSaveWithoutDialog(qzv, true)); // a made-up name
  EXPECT_FALSE(CanSaveWithoutDialog(net, false));
  EXPECT_FALSE(CanSaveWithoutDialog(home.File("gone.qzv"), false));
  EXPECT_FALSE(CanSaveWithoutDialog(home.File("job"), false));
}

TEST(SaveTarget, ContentDecidesBetweenJobFileAndNetlist) {
  TestSupport::TempHome home;
  const QByteArray job = "*VERSION=0.56\r\n*BOM\r\n";
  const QByteArray netlist = "*PADS-PCB*\r\n*PART*\r\nR1 10K@0805\r\n";
  struct Case {
    const char *name;
    QByteArray text;
    bool netlist;
  } cases[] = {
      {"a.qzv", job, false},      {"a", job, false},         {"a.net", job, false},
      {"b.pads", netlist, true},  {"b.qzv", netlist, true},  {"b.NET", "R1 10K\r\n", true},
      {"b.asc", "", true},        {"c.txt", "R1 10K\r\n", false},
  };
  for (const Case &c : cases) {
    const QString path = home.File(QLatin1String(c.name));
    TestSupport::WriteAll(path, c.text);
    EXPECT_EQ(OpensAsNetlist(path), c.netlist) << c.name;
  }
}

class FileMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    TW_Data = &data;
    CreateBOMTable(*data.BOMTable);
    CreateMRPTable(*data.MRPTable);
    CreatePackageTable(*data.LocalDecals);
    CreateUserDecalMapTable(*data.UDMTable);
    CreateAlignTable(*data.AlignTable);
    JobFileHooks = TJobFileHooks{};
    JobFileHooks.GetOptions = [] { return TJobFileOptions{}; };
    MainFileHooks = TMainFileHooks{};
    SystemOptions.DefaultDir = home.Path();
    previousHook = SetJobFileDialogHook([this](const TJobFileDialog &d) {
      dialogs.push_back(d);
      return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    form = std::make_unique<TMainForm>();
    JobFileHooks.GetOptions = [] { return TJobFileOptions{}; };
    JobFileHooks.SetOptions = nullptr;
    JobModified = false;
    JobFileName.clear();
    AOTEnabled = false;
    PendingSelectPN.clear();
  }
  void TearDown() override {
    form.reset();
    SetJobFileDialogHook(previousHook);
    JobFileHooks = TJobFileHooks{};
    TW_Data = nullptr;
  }

  // The File menu's item of that object name, picked by the user.
  void Pick(const char *item) { ASSERT_TRUE(UserInput::Trigger(form.get(), item)) << item; }

  void AddPart(const QString &ref) {
    TDataTable &t = *data.BOMTable;
    t.Append();
    t.FieldByName("RefStr").SetAsString(ref);
    t.FieldByName("PartNum").SetAsString(QStringLiteral("PN-1"));
    t.FieldByName("Package").SetAsString(QStringLiteral("UNASSIGNED"));
    t.FieldByName("Side").SetAsString(QStringLiteral("T"));
    t.FieldByName("Desc").SetAsString(QStringLiteral("RES"));
    t.Post();
  }

  // A saved job of one part under that name.
  QString MakeJob(const QString &name, const QString &ref) {
    data.BOMTable->EmptyTable();
    AddPart(ref);
    const QString path = home.File(name);
    WriteJobFile(path, *data.BOMTable, {});
    return path;
  }

  TestSupport::TempHome home;
  TTW_Data data;
  std::unique_ptr<TMainForm> form;
  TJobFileDialogHook previousHook;
  std::vector<TJobFileDialog> dialogs;
  QStringList answers;
};

TEST_F(FileMenuTest, MenuItemsCarryTheirCaptions) {
  EXPECT_EQ(form->New1->text(), QStringLiteral("New"));
  EXPECT_EQ(form->OpenBOM->text(), QStringLiteral("Open QZV"));
  EXPECT_EQ(form->SaveAsBtn->text(), QStringLiteral("Save As"));
  EXPECT_EQ(form->JobOptions1->text(), QStringLiteral("QZV Options"));
  EXPECT_EQ(form->AboutTarnwick->text(), QStringLiteral("Tarnwick Info."));
  EXPECT_FALSE(form->FileName1->isVisible());
  EXPECT_TRUE(static_cast<bool>(MainFormHooks.LoadJob));
}

// Every hook the main window fills is empty once it is gone: a later call
// is skipped instead of reaching a destroyed window.
TEST_F(FileMenuTest, ClosingTheWindowEmptiesItsHooks) {
  EXPECT_TRUE(MainFormHooks.LoadJob && MainFormHooks.Save && MainFormHooks.UserFileUpdate);
  EXPECT_TRUE(NetListHooks.LoadJob && NetListHooks.SaveJob);
  EXPECT_TRUE(MainFileHooks.ReadNetlist && MainFileHooks.AutoAsmNote);
  EXPECT_TRUE(FoundationHooks.RefreshTree && FoundationHooks.ResetMainCounters);
  form.reset();
  EXPECT_FALSE(MainFormHooks.LoadJob);
  EXPECT_FALSE(MainFormHooks.Save);
  EXPECT_FALSE(MainFormHooks.UserFileUpdate);
  EXPECT_FALSE(NetListHooks.LoadJob);
  EXPECT_FALSE(NetListHooks.SaveJob);
  EXPECT_FALSE(MainFileHooks.ReadNetlist);
  EXPECT_FALSE(MainFileHooks.AutoAsmNote);
  EXPECT_FALSE(FoundationHooks.RefreshTree);
  EXPECT_FALSE(FoundationHooks.ResetMainCounters);
}

// The recent files are written when the program ends, after the main
// window has gone: the window hands their captions over as it goes.
TEST_F(FileMenuTest, RecentFilesOutliveTheWindow) {
  const QString a = MakeJob("a.qzv", "A1"), b = MakeJob("b.qzv", "B1");
  form->LoadJob(a);
  form->LoadJob(b);
  form.reset();
  EXPECT_EQ(SettingValue(SettingTargets::RecentFile(1)).toString(), b);
  EXPECT_EQ(SettingValue(SettingTargets::RecentFile(2)).toString(), a);
  EXPECT_EQ(SettingValue(SettingTargets::RecentFile(3)).toString(), QString());
}

TEST_F(FileMenuTest, SaveOpenAndTheRecentFiles) {
  TMessageRecorder messages;
  AddPart(QStringLiteral("R1"));
  const QString first = home.File("first.qzv");
  answers << first;
  JobModified = true;
  Pick("SaveBtn"); // no file yet: the dialog asks
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].Save);
  EXPECT_EQ(dialogs[0].Title, QStringLiteral("Select .QZV File for Output"));
  EXPECT_TRUE(QFile::exists(first));
  EXPECT_FALSE(JobModified);
  EXPECT_EQ(JobFileName, first);
  EXPECT_TRUE(form->windowTitle().endsWith(first));
  Pick("SaveBtn"); // now written without asking
  EXPECT_EQ(dialogs.size(), 1u);

  const QString a = MakeJob("a.qzv", "A1"), b = MakeJob("b.qzv", "B1");
  form->LoadJob(a);
  form->LoadJob(b);
  EXPECT_EQ(form->RecentFiles(), (QStringList{b, a, first, ""}));
  EXPECT_TRUE(form->FileName3->isVisible());
  EXPECT_FALSE(form->FileName4->isVisible());

  // The third opened again moves to the top.
  answers << first;
  Pick("OpenBOM");
  EXPECT_EQ(dialogs.back().Title, QStringLiteral("Open Input QZV File"));
  EXPECT_EQ(form->RecentFiles(), (QStringList{first, b, a, ""}));
  ASSERT_EQ(data.BOMTable->RecordCount(), 1);
  data.BOMTable->First();
  EXPECT_EQ(data.BOMTable->FieldByName("RefStr").AsString(), QStringLiteral("R1"));

  // A recent file that is gone leaves the list; the job stays.
  QFile::remove(a);
  Pick("FileName3"); // the third recent file
  EXPECT_EQ(messages.Texts().last(), QStringLiteral("File Not Found: ") + a);
  EXPECT_EQ(form->RecentFiles(), (QStringList{first, b, "", ""}));
  EXPECT_EQ(JobFileName, first);
}

// A recent file clicked in the File menu while a new job has changes, the
// save prompt answered Yes and the job saved under a new name: the save puts
// that name at the top of the list, yet the file clicked is the one that opens.
TEST_F(FileMenuTest, TheRecentFileClickedOpensAfterTheSavePrompt) {
  TMessageRecorder messages;
  const QString m1 = MakeJob("m1.qzv", "M1"), m2 = MakeJob("m2.qzv", "M2");
  form->LoadJob(m2);
  form->LoadJob(m1);
  form->show();
  int n = 0;
  for (const QString &clicked : {m2, m1}) {
    SCOPED_TRACE(clicked.toStdString());
    form->New1Click();
    AddPart(QStringLiteral("N1"));
    JobModified = true;
    messages.Clear();
    messages.QueueAnswer(mrYes); // "BOM has changed. Do you want to SAVE?"
    const QString saved = home.File(QStringLiteral("new%1.qzv").arg(++n));
    answers << saved;
    QAction *item = nullptr;
    for (QAction *recent : {form->FileName1, form->FileName2, form->FileName3})
      if (recent->text() == clicked)
        item = recent;
    ASSERT_TRUE(item);
    QMenu *file = nullptr;
    for (QMenu *menu : form->findChildren<QMenu *>())
      if (menu->actions().contains(item))
        file = menu;
    ASSERT_TRUE(file);
    file->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, file->actionGeometry(item).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.Texts().contains("BOM has changed. Do you want to SAVE?"));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(JobFileName, clicked);
    ASSERT_EQ(data.BOMTable->RecordCount(), 1);
    data.BOMTable->First();
    EXPECT_EQ(data.BOMTable->FieldByName("RefStr").AsString(),
              QFileInfo(clicked).baseName().toUpper());
    EXPECT_EQ(form->RecentFiles().mid(0, 2), (QStringList{clicked, saved}));
  }
}

// A job whose parts are marked absent warns while it opens: by then the
// assembly view has the job's extents, so what it shows behind the warning
// is fitted to the new board.
TEST_F(FileMenuTest, TheViewHasTheJobsExtentsBeforeTheAbsentPartsWarning) {
  TMessageRecorder messages;
  IgnoreAbsentParts = false;
  int computed = 0, computedAtWarning = -1;
  MainFileHooks.ComputeBoardExtents = [&computed] { ++computed; };
  const auto previousSearch = MainTreeHooks.ShowPartSearch;
  MainTreeHooks.ShowPartSearch = [&] { computedAtWarning = computed; };
  for (const char *name : {"a.qzv", "b.qzv"}) {
    SCOPED_TRACE(name);
    computed = 0;
    computedAtWarning = -1;
    messages.Clear();
    form->LoadJob(MakeJob(name, "R1")); // a part in no schematic, PCB or BOM
    ASSERT_TRUE(
        messages.Texts().contains("Warning: Parts Marked Absent from Schematic, PCB or BOM."));
    EXPECT_GE(computedAtWarning, 1);
  }
  MainTreeHooks.ShowPartSearch = previousSearch;
}

// A batch run (/CSV) says that parts are marked absent, and opens neither
// the part search with its report nor the line-item errors window.
TEST_F(FileMenuTest, ABatchRunOpensNoWindowForAbsentParts) {
  TMessageRecorder messages;
  IgnoreAbsentParts = false;
  int searches = 0;
  const auto previousSearch = MainTreeHooks.ShowPartSearch;
  MainTreeHooks.ShowPartSearch = [&searches] { ++searches; };
  SetMessageBatchMode(true);
  form->LoadJob(MakeJob("batch.qzv", "R1")); // a part in no schematic, PCB or BOM
  SetMessageBatchMode(false);
  EXPECT_TRUE(
      messages.Texts().contains("Warning: Parts Marked Absent from Schematic, PCB or BOM."));
  EXPECT_EQ(searches, 0);
  // Not in batch: the part search comes.
  form->LoadJob(MakeJob("user.qzv", "R1"));
  EXPECT_EQ(searches, 1);
  MainTreeHooks.ShowPartSearch = previousSearch;
}

TEST_F(FileMenuTest, AttachedFilesOpenElsewhereKeepTheJobChanged) {
  QDir().mkpath(home.File("AttachedFiles"));
  TestSupport::WriteAll((AttachedFilesFolder() + "notes.txt"), "working copy");
  TestSupport::WriteAll(AttachedFileTextPath(0), "QUJD\r\n");
  form->AttachedList = QStringList{QStringLiteral("\"notes.txt\"  \"Notes\"")};
  const TSharedFileLock openElsewhere((AttachedFilesFolder() + "notes.txt"));
  TMessageRecorder messages;
  answers << home.File("att.qzv");
  Pick("SaveBtn");
  EXPECT_TRUE(QFile::exists(home.File("att.qzv")));
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral(
                                  "Open User Files Detected. Changes Not Saved\n\rnotes.txt")});
  EXPECT_TRUE(JobModified);
  // Save As reports them even when cancelled.
  messages.Clear();
  Pick("SaveAsBtn");
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral(
                                  "Open User Files Detected. Changes Not Saved?\n\rnotes.txt")});
}

// A save on a full disk, with no room at all or with room for less than
// the job: the old job stays byte for byte, nothing is left beside it or in
// the base folder, the job stays changed and the user reads why, by the
// job's name.
TEST_F(FileMenuTest, ASaveOnAFullDiskKeepsTheOldJobAndLeavesNoTemporaryFile) {
  const struct {
    const char *Name;
    qint64 Room; // left free on the disk
  } cases[] = {{"no room at all", 0}, {"room for part of the job", 4096}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TestSupport::TFullDisk disk(home.Path(), 4 << 20);
    SKIP_WITHOUT_FULL_DISK(disk);
    const QString job = MakeJob("job.qzv", "R1");
    form->LoadJob(job);
    const QByteArray old = TestSupport::ReadAll(job);
    for (int r = 2; r < 200; ++r) // a job larger than the room left
      AddPart(QStringLiteral("R%1").arg(r));
    JobModified = true;
    const QStringList before = QDir(home.Path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_TRUE(disk.Fill(c.Room));
    TMessageRecorder messages;
    form->SaveBtn->trigger();
    EXPECT_EQ(TestSupport::ReadAll(job), old);
    QStringList after = QDir(home.Path()).entryList(QDir::Files | QDir::Hidden);
    after.removeAll(QStringLiteral(".filler"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(JobModified);
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(messages.Texts()[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << messages.Texts()[0].toStdString();
    EXPECT_TRUE(messages.Texts()[0].contains(job)) << messages.Texts()[0].toStdString();
  }
}

TEST_F(FileMenuTest, NewAsksAboutChangesAndItsNameIsNeverWrittenSilently) {
  TMessageRecorder messages;
  AddPart(QStringLiteral("R1"));
  JobModified = true;
  messages.QueueAnswer(mrNo);
  Pick("New1");
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("QZV has changed. Do you want to SAVE?")});
  EXPECT_EQ(data.BOMTable->RecordCount(), 0);
  EXPECT_EQ(JobFileName, AddBackslash(home.Path()) + QStringLiteral("New.qzv"));
  EXPECT_FALSE(JobModified);

  // An existing "New.qzv" of another job is not overwritten unasked.
  TestSupport::WriteAll(JobFileName, "precious");
  Pick("SaveBtn"); // cancelled
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(TestSupport::ReadAll(JobFileName), QByteArray("precious"));
}

TEST_F(FileMenuTest, UnsavedChangesGoOnlyAfterASaveOrAnExplicitNo) {
  // Each answer to the question, and what the job is afterwards; the open
  // dialog is cancelled, so Open never loads anything.
  struct Case {
    const char *name;
    std::vector<TModalResult> answers; // none: the default (Esc, Enter unasked)
    QStringList saveDialog;            // the save dialog's answer
    bool newKeepsJob;
  } cases[] = {
      {"Cancel", {mrCancel}, {}, true},
      {"default", {}, {}, true},
      {"Yes, save cancelled", {mrYes}, {}, true},
      {"Yes, saved", {mrYes}, {"saved.qzv"}, false},
      {"No", {mrNo}, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    data.BOMTable->EmptyTable();
    AddPart(QStringLiteral("R1"));
    JobModified = true;
    JobFileName.clear();
    TMessageRecorder messages;
    for (TModalResult a : c.answers)
      messages.QueueAnswer(a);
    answers.clear();
    for (const QString &f : c.saveDialog)
      answers << home.File(f);
    Pick("New1");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(data.BOMTable->RecordCount(), c.newKeepsJob ? 1 : 0);
    EXPECT_EQ(JobModified, c.newKeepsJob);
    if (!c.saveDialog.isEmpty()) {
      EXPECT_TRUE(QFile::exists(home.File(c.saveDialog.first())));
    }

    // Open and a recent file stop on the same answers before any dialog.
    if (c.newKeepsJob) {
      const size_t before = dialogs.size();
      for (TModalResult a : c.answers)
        messages.QueueAnswer(a == mrYes ? mrCancel : a);
      Pick("OpenBOM");
      EXPECT_EQ(dialogs.size(), before);
      EXPECT_EQ(data.BOMTable->RecordCount(), 1);
    }
  }
}

TEST_F(FileMenuTest, RefusedFileLeavesNoNameToSaveOver) {
  TMessageRecorder messages;
  const QString newer = home.File("newer.qzv");
  TestSupport::WriteAll(newer, "*VERSION=0.9\r\n*BOM\r\n");
  form->LoadJob(newer);
  EXPECT_TRUE(messages.Texts().first().startsWith(QStringLiteral("File Version = 0.9")));
  EXPECT_TRUE(JobFileName.isEmpty());
  Pick("SaveBtn"); // cancelled at the dialog
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(TestSupport::ReadAll(newer), QByteArray("*VERSION=0.9\r\n*BOM\r\n"));
}

// A file that is no job is refused before the open job is touched: the
// parts, the name, the caption and the recent list stay.
TEST_F(FileMenuTest, AFileThatIsNoJobLeavesTheOpenJobAsItWas) {
  const QString a = MakeJob("a.qzv", "A1");
  form->LoadJob(a);
  const QString caption = form->windowTitle();
  const QStringList recent = form->RecentFiles();
  QByteArray binary(5000, '\0');
  for (int i = 0; i < binary.size(); i += 7)
    binary[i] = char(i % 251 + 1);
  const QString library = home.File("library.lib");
  TestSupport::WriteAll(library, binary);
  TMessageRecorder messages;
  answers << library;
  Pick("OpenBOM");
  EXPECT_EQ(messages.Texts(),
            (QStringList{ForeignFileText(library, TFileKind::Binary, "Job File"),
                         "Nothing was changed: the job shown is still " +
                             QDir::toNativeSeparators(a)}));
  EXPECT_EQ(JobFileName, a);
  EXPECT_EQ(form->windowTitle(), caption);
  EXPECT_EQ(form->RecentFiles(), recent);
  ASSERT_EQ(data.BOMTable->RecordCount(), 1);
  data.BOMTable->First();
  EXPECT_EQ(data.BOMTable->FieldByName("RefStr").AsString(), QStringLiteral("A1"));
}

// A save that fails says why and changes nothing: the job keeps its name
// and caption, and the next Save goes to the old file.
TEST_F(FileMenuTest, AFailedSaveAsKeepsTheOldName) {
  const QString a = MakeJob("a.qzv", "A1");
  form->LoadJob(a);
  const QString caption = form->windowTitle();
  const QStringList recent = form->RecentFiles();
  TMessageRecorder messages;
  const QString nowhere = home.File("no/such/folder/b.qzv");
  answers << nowhere;
  Pick("SaveAsBtn");
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts()[0].contains(nowhere)) << messages.Texts()[0].toStdString();
  EXPECT_EQ(JobFileName, a);
  EXPECT_EQ(form->windowTitle(), caption);
  EXPECT_EQ(form->RecentFiles(), recent);
  EXPECT_FALSE(QFile::exists(nowhere));

  const size_t asked = dialogs.size();
  AddPart(QStringLiteral("A2"));
  Pick("SaveBtn");
  EXPECT_EQ(dialogs.size(), asked) << "Save goes to the old file without asking";
  QStringList list;
  ASSERT_TRUE(ReadJobFile(a, *data.BOMTable, list));
  EXPECT_EQ(data.BOMTable->RecordCount(), 2);
}

TEST_F(FileMenuTest, NetlistBecomesANewJobThatAsksWhereToSave) {
  const QString net = home.File("board.net");
  TestSupport::WriteAll(net, "*PART*\r\nR1 10K\r\n");
  TestSupport::WriteAll(home.File("board.QZV"), "other job");
  QString readFrom;
  MainFileHooks.ReadNetlist = [&readFrom](const QString &f) {
    readFrom = f;
    return true;
  };
  form->LoadJob(net);
  EXPECT_EQ(readFrom, net);
  EXPECT_EQ(JobFileName, home.File("board.QZV"));
  TMessageRecorder messages;
  Pick("SaveBtn");
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(TestSupport::ReadAll(home.File("board.QZV")), QByteArray("other job"));

  // The caption names the job, not the netlist; the recent list names
  // neither until the job is saved: only files on disk are listed, and a
  // file of the made-up name (board.QZV above) is another job.
  const QString saved = MakeJob("saved.qzv", "S1");
  form->LoadJob(saved);
  const QString fpc = home.File("x.fpc.net");
  TestSupport::WriteAll(fpc, "*PART*\r\nR1 10K\r\n");
  JobModified = false;
  form->LoadJob(fpc);
  EXPECT_EQ(JobFileName, home.File("x.fpc.QZV"));
  EXPECT_EQ(form->windowTitle(), CaptionPrefix + home.File("x.fpc.QZV"));
  EXPECT_EQ(form->RecentFiles(), (QStringList{saved, "", "", ""}));
  form.reset(); // the list as the settings keep it for the next start
  EXPECT_EQ(SettingValue(SettingTargets::RecentFile(1)).toString(), saved);
  EXPECT_EQ(SettingValue(SettingTargets::RecentFile(2)).toString(), QString());
}

// The part-type map a job keeps is the one in use: the one a job brought,
// with the edits made since, and still that one after New.
TEST_F(FileMenuTest, JobKeepsThePartTypeMapInUse) {
  TMessageRecorder messages;
  TOptionForm options;
  const QString mapFile = home.File("Data/Part_Type_List.txt");
  QDir().mkpath(home.File("Data"));
  WriteTextLines(mapFile, {QStringLiteral("U=IC")});
  options.RefDesMapFileEdit->setText(mapFile);
  options.LoadRefDesMap();
  auto mapOf = [](const QString &job) {
    const QStringList lines = ReadTextLines(job);
    const qsizetype at = lines.indexOf(QStringLiteral("*PARTTYPELIST*"));
    const qsizetype end = lines.indexOf(QStringLiteral("*"), at + 1);
    return at < 0 || end < 0 ? QStringList() : lines.mid(at + 1, end - at - 1);
  };

  // A job that brings its own map.
  const QString carried = MakeJob("carried.qzv", "R1");
  EXPECT_EQ(mapOf(carried), QStringList{QStringLiteral("U=IC")});
  QStringList lines = ReadTextLines(carried);
  lines.replace(lines.indexOf(QStringLiteral("U=IC")), QStringLiteral("Q=TRANSISTOR"));
  WriteTextLines(carried, lines);
  form->LoadJob(carried);

  // Edited after the job was opened: the edit goes into the job (and into
  // the configured file).
  options.SetRefDesMapRows({{"Q", "TRANSISTOR"}, {"D", "DIODE"}});
  RefDesMapEdited = true;
  const QString edited = home.File("edited.qzv");
  WriteJobFile(edited, *data.BOMTable, {});
  EXPECT_EQ(mapOf(edited),
            (QStringList{QStringLiteral("Q=TRANSISTOR"), QStringLiteral("D=DIODE")}));
  EXPECT_EQ(ReadTextLines(mapFile),
            (QStringList{QStringLiteral("Q=TRANSISTOR"), QStringLiteral("D=DIODE")}));

  // Without the configured file (gone since), the map in use after New is
  // still the last job's, and the new job keeps it.
  QFile::remove(mapFile);
  form->LoadJob(carried);
  Pick("New1");
  const QString fresh = home.File("fresh.qzv");
  WriteJobFile(fresh, *data.BOMTable, {});
  EXPECT_EQ(mapOf(fresh), QStringList{QStringLiteral("Q=TRANSISTOR")});
  EXPECT_FALSE(QFile::exists(mapFile));
}

} // namespace

namespace {

TEST(JobFileBinding, OptionsTravelThroughTheJobOptionsWindow) {
  TestSupport::TempHome home;
  TMessageRecorder messages;
  TJobOptionForm window;
  BindJobFileToWindows();
  TJobFileOptions o;
  int n = 0;
  for (QString *text :
       {&o.TopCopperFileName, &o.TopSolderPasteFileName, &o.TopSilkScreenFileName,
        &o.BotCopperFileName, &o.BotSolderpasteFileName, &o.BotSilkscreenFileName,
        &o.InputNetlistFileName, &o.OutputNetlistFileName, &o.PartNumAttributes, &o.RS274D_Mode,
        &o.ValueAttributes, &o.DescAttributes, &o.InputProc, &o.AlignFileName, &o.ONL_Proc,
        &o.XYRS_Proc, &o.UserJobName, &o.IPL_FileStamp, &o.XYRS_FileStamp})
    *text = QStringLiteral("text %1").arg(++n);
  o.GerberOffsetsValid = true;
  o.GerberXOffset = QStringLiteral("-12");
  o.GerberYOffset = QStringLiteral("34");
  o.ForceCWBot = true;
  o.IgnoreStatusErrors = true;
  JobFileHooks.SetOptions(o);
  EXPECT_EQ(window.TopSolderPasteFileName->text(), QStringLiteral("text 2"));
  EXPECT_EQ(window.XYRS_FileStamp->text(), QStringLiteral("text 19"));
  EXPECT_TRUE(window.ForceCWBot->isChecked());
  EXPECT_TRUE(JobFileHooks.GetOptions() == o);
  JobFileHooks = TJobFileHooks{};
}

TEST(JobFileBinding, OptionsTravelThroughTheRecordWithoutTheWindow) {
  ResetOptionRecords();
  BindJobFileToWindows();
  TJobFileOptions o;
  o.InputNetlistFileName = QStringLiteral("/jobs/in.net");
  o.GerberYOffset = QStringLiteral("-7");
  o.ForceCWTop = true;
  o.UserJobName = QStringLiteral("Board A");
  JobFileHooks.SetOptions(o);
  EXPECT_EQ(JobOptions.InputNetlistFileName, QStringLiteral("/jobs/in.net"));
  EXPECT_EQ(JobOptions.GerberYOffset, QStringLiteral("-7"));
  EXPECT_TRUE(JobOptions.ForceCWTop);
  JobOptions.XYRS_FileStamp = QStringLiteral("xy.txt 2026");
  o.XYRS_FileStamp = JobOptions.XYRS_FileStamp;
  EXPECT_TRUE(JobFileHooks.GetOptions() == o);
  JobFileHooks = TJobFileHooks{};
  ResetOptionRecords();
}

} // namespace
