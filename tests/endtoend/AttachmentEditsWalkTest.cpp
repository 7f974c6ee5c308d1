// An attachment opened from the tree and edited in its working copy, then
// the job replaced by every way there is: Open, New, a recent job, a netlist
// and a second start handing over a job. The edit is taken back into the job
// and the save question comes, as at Save and at closing; saved, it is in
// the job when it is opened again. A copy still open in another program is
// asked about, and No keeps the job.
#include "AttachedFiles.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "Messages.h"
#include "TestSupport.h"
#include "SharedFileLock.h"
#include "UtilFiles.h"
#include "UtilText.h"
#include "QuestionGestures.h"
#include "WalkSupport.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

// Double-clicks attachment n's node; the document handed to the desktop,
// "" when none was.
QString OpenAttachment(TWalkSession &session, int n) {
  QTreeWidgetItem *node = MainForm->MainTree->topLevelItem(1 + n);
  if (!node)
    return QString();
  const qsizetype opened = session.Opened.size();
  const QPoint at = NodePoint(node);
  QTest::mouseClick(MainForm->MainTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  DoubleClick(MainForm->MainTree->viewport(), at);
  return session.Opened.size() > opened ? session.Opened.last() : QString();
}

QString OpenFirstAttachment(TWalkSession &session) {
  return OpenAttachment(session, 0);
}

// The names and contents of the attachments a job file holds, in its order.
QList<std::pair<QString, QByteArray>> AttachmentsInJobFile(const QString &job) {
  QList<std::pair<QString, QByteArray>> found;
  bool inside = false;
  QByteArray text;
  for (const QString &line : ReadTextLines(job)) {
    if (line.startsWith("*ATTACHEDFILE*")) {
      QString rest = line;
      NextField(rest);
      found.append({NextField(rest), QByteArray()});
      inside = true;
      text.clear();
    } else if (inside && line.startsWith('*')) {
      found.last().second = QByteArray::fromBase64(text);
      inside = false;
    } else if (inside) {
      text += line.trimmed().toLatin1();
    }
  }
  return found;
}

// A job file with its attachments renamed as another computer's folders
// name them (the job as it is received).
void RenameAttachments(const QString &job, const QStringList &from, const QStringList &to) {
  QByteArray bytes = TestSupport::ReadAll(job);
  for (qsizetype i = 0; i < from.size(); ++i)
    bytes.replace("*ATTACHEDFILE*  \"" + from[i].toUtf8() + '"',
                  "*ATTACHEDFILE*  \"" + to[i].toUtf8() + '"');
  TestSupport::WriteAll(job, bytes);
}

// What an editor does to the copy: new content, a later time.
void EditCopy(const QString &copy, const QByteArray &bytes) {
  TestSupport::WriteAll(copy, bytes);
  QFile file(copy);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
}

TEST(AttachmentEditsWalk, AnEditedWorkingCopyIsNeverDroppedWithTheJob) {
  TMessageRecorder messages;
  TWalkSession session(TWalkSession::TOptions{.RunStartTimers = true}); // the reminder first
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();

  // A job with one attachment, and a second job to open instead.
  const QString boms = HomePath(THomeFile::BOMsDir);
  const QString notes = boms + "notes.txt";
  TestSupport::WriteAll(notes, "as attached");
  const QString netlist = boms + "board.net";
  TestSupport::WriteAll(netlist, "*PADS-PCB*\r\n*PART*\r\nR1 10K@0805\r\n*END*\r\n");
  const QString first = boms + "first.QZV", second = boms + "second.QZV";
  session.JobAnswers << second;
  MainForm->SaveBtn->trigger();
  ASSERT_TRUE(QFileInfo::exists(second));
  DropFiles({notes});
  ASSERT_EQ(MainForm->AttachedList.size(), 1);
  session.JobAnswers << first;
  MainForm->SaveAsBtn->trigger();
  ASSERT_EQ(JobFileName, first);
  ASSERT_FALSE(JobModified);

  const struct {
    const char *Way;
    const char *Question;
    std::function<void()> Replace;
  } ways[] = {
      {"File > Open", "QZV has changed. Do you want to SAVE?",
       [&] {
         session.JobAnswers << second;
         MainForm->OpenBOM->trigger();
       }},
      {"File > New", "QZV has changed. Do you want to SAVE?", [] { MainForm->New1->trigger(); }},
      {"a recent job", "BOM has changed. Do you want to SAVE?",
       [&] {
         for (const char *name : {"FileName1", "FileName2", "FileName3", "FileName4"})
           if (QAction *item = MenuItem(name); item && item->text() == second) {
             item->trigger();
             return;
           }
         ADD_FAILURE() << "the second job is not among the recent jobs";
       }},
      {"a netlist", "BOM has changed. Do you want to SAVE?",
       [&] {
         session.FileAnswers << netlist;
         MenuItem("LoadSch1")->trigger();
       }},
      {"a second start handing over a job",
       "BOM has changed. Do you want to SAVE?\n\rUse CANCEL to keep current and abort open.",
       [&] {
         MainForm->WMCopyData({second});
         EXPECT_TRUE(QTest::qWaitFor([] { return !MainForm->MsgTimer->isActive(); }, 3000));
         QCoreApplication::processEvents();
       }},
  };
  int edit = 0;
  for (const auto &w : ways) {
    SCOPED_TRACE(w.Way);
    if (JobModified)
      messages.QueueAnswer(mrNo);
    session.JobAnswers << first;
    MainForm->OpenBOM->trigger();
    ASSERT_EQ(JobFileName, first);
    ASSERT_FALSE(JobModified);
    const QString copy = OpenFirstAttachment(session);
    ASSERT_EQ(copy, AttachedFilesFolder() + "notes.txt");
    const QByteArray edited = "edit " + QByteArray::number(++edit);
    EditCopy(copy, edited);

    messages.Clear();
    messages.QueueAnswer(mrYes); // save the job
    w.Replace();
    EXPECT_EQ(messages.Texts().value(0), QLatin1String(w.Question))
        << messages.Texts().join('|').toStdString();
    EXPECT_NE(JobFileName, first);

    // Opened again, the attachment is the edited one.
    if (JobModified)
      messages.QueueAnswer(mrNo); // what replaced the job is not kept
    session.JobAnswers << first;
    MainForm->OpenBOM->trigger();
    ASSERT_EQ(JobFileName, first);
    const QString again = OpenFirstAttachment(session);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(TestSupport::ReadAll(again), edited);
  }

  // A copy still open in another program: asked, and No keeps the job.
  const QString copy = OpenFirstAttachment(session);
  ASSERT_FALSE(copy.isEmpty());
  {
    const TSharedFileLock openElsewhere(copy);
    ASSERT_TRUE(openElsewhere.IsLocked());
    messages.Clear();
    messages.QueueAnswer(mrNo);
    const size_t dialogs = session.JobDialogs.size();
    session.JobAnswers << second;
    MainForm->OpenBOM->trigger();
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Open User Files Detected. Ignore Changes?\n\rnotes.txt")});
    EXPECT_EQ(session.JobDialogs.size(), dialogs);
    EXPECT_EQ(JobFileName, first);
    session.JobAnswers.clear();
  }
  messages.QueueAnswer(mrNo); // closing: nothing more to save
  MainForm->close();
}

// A working copy still open in an editor after a job switch, saved there
// afterwards: another job's attachment of the same name does not write over
// it unasked. No keeps the edit (nothing opened), Yes opens the other job's
// file. A copy that holds what the program wrote is replaced without a word.
TEST(AttachmentEditsWalk, AnotherJobsFileOfTheSameNameAsksBeforeWritingOverAnEdit) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString boms = HomePath(THomeFile::BOMsDir);
  QDir().mkpath(boms + "a");
  QDir().mkpath(boms + "b");
  TestSupport::WriteAll(boms + "a/notes.txt", "first job's notes");
  TestSupport::WriteAll(boms + "b/notes.txt", "second job's notes");
  const QString first = boms + "first.QZV", second = boms + "second.QZV";
  const std::pair<QString, QString> jobs[] = {{first, boms + "a/notes.txt"},
                                               {second, boms + "b/notes.txt"}};
  for (const auto &[job, notes] : jobs) {
    if (JobModified)
      messages.QueueAnswer(mrNo);
    MainForm->New1->trigger();
    DropFiles({notes});
    ASSERT_EQ(MainForm->AttachedList.size(), 1);
    session.JobAnswers << job;
    MainForm->SaveAsBtn->trigger();
    ASSERT_EQ(JobFileName, job);
  }
  const auto open = [&](const QString &job) {
    session.JobAnswers << job;
    MainForm->OpenBOM->trigger();
    EXPECT_EQ(JobFileName, job);
    EXPECT_FALSE(JobModified);
  };
  const QString copy = AttachedFilesFolder() + "notes.txt";

  // Unchanged: the other job's file replaces it without a question.
  open(first);
  ASSERT_EQ(OpenFirstAttachment(session), copy);
  open(second);
  messages.Clear();
  ASSERT_EQ(OpenFirstAttachment(session), copy);
  EXPECT_EQ(TestSupport::ReadAll(copy), "second job's notes");
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();

  // Edited after the switch: asked; the default (No) keeps the edit, Yes
  // replaces it.
  open(first);
  ASSERT_EQ(OpenFirstAttachment(session), copy);
  open(second);
  EditCopy(copy, "an edit of the first job's notes");
  for (const TModalResult answer : {mrNone, mrYes}) {
    SCOPED_TRACE(answer == mrYes ? "Yes" : "the default");
    messages.Clear();
    if (answer != mrNone)
      messages.QueueAnswer(answer);
    const QString opened = OpenFirstAttachment(session);
    ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
    EXPECT_TRUE(messages.Texts()[0].startsWith("Working Copy Changed: notes.txt"))
        << messages.Texts()[0].toStdString();
    EXPECT_EQ(messages.Messages()[0].Answer, answer == mrYes ? mrYes : mrNo);
    EXPECT_EQ(opened, answer == mrYes ? copy : QString());
    EXPECT_EQ(TestSupport::ReadAll(copy), answer == mrYes ? QByteArray("second job's notes")
                                                          : QByteArray("an edit of the first job's notes"));
  }
  MainForm->close();
}

// A received job holding "C:\a\notes.txt" and "C:\b\notes.txt": both
// are opened from the tree, and File > Save keeps each one's own content;
// an edit of one goes into that one only.
TEST(AttachmentEditsWalk, TwoAttachmentsOfOneNameKeepTheirOwnContent) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString boms = HomePath(THomeFile::BOMsDir);
  TestSupport::WriteAll(boms + "notes.txt", "the first notes");
  TestSupport::WriteAll(boms + "other.txt", "the second notes");
  const QString job = boms + "received.QZV";
  DropFiles({boms + "notes.txt", boms + "other.txt"});
  ASSERT_EQ(MainForm->AttachedList.size(), 2);
  session.JobAnswers << job;
  MainForm->SaveAsBtn->trigger();
  ASSERT_EQ(JobFileName, job);
  RenameAttachments(job, {"notes.txt", "other.txt"}, {"C:\\a\\notes.txt", "C:\\b\\notes.txt"});
  const auto open = [&] {
    if (JobModified)
      messages.QueueAnswer(mrNo);
    session.JobAnswers << job;
    MainForm->OpenBOM->trigger();
    ASSERT_EQ(JobFileName, job);
    ASSERT_EQ(MainForm->AttachedList.size(), 2);
  };
  const QList<std::pair<QString, QByteArray>> received = {{"C:\\a\\notes.txt", "the first notes"},
                                                          {"C:\\b\\notes.txt", "the second notes"}};
  ASSERT_EQ(AttachmentsInJobFile(job), received);

  // Both opened, nothing edited, saved.
  open();
  const QString first = OpenAttachment(session, 0), second = OpenAttachment(session, 1);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(first, second);
  EXPECT_EQ(QFileInfo(first).fileName(), "notes.txt");
  EXPECT_EQ(QFileInfo(second).fileName(), "notes.txt");
  EXPECT_EQ(TestSupport::ReadAll(first), "the first notes");
  EXPECT_EQ(TestSupport::ReadAll(second), "the second notes");
  MainForm->SaveBtn->trigger();
  ASSERT_FALSE(JobModified);
  const QList<std::pair<QString, QByteArray>> plain = {{"notes.txt", "the first notes"},
                                                       {"notes.txt", "the second notes"}};
  EXPECT_EQ(AttachmentsInJobFile(job), plain);

  // Each edited in turn: the edit goes into that attachment only.
  for (int n : {1, 0}) {
    SCOPED_TRACE(n);
    open();
    const QString a = OpenAttachment(session, 0), b = OpenAttachment(session, 1);
    ASSERT_FALSE(a.isEmpty() || b.isEmpty());
    EditCopy(n == 0 ? a : b, "edited " + QByteArray::number(n));
    MainForm->SaveBtn->trigger();
    EXPECT_FALSE(JobModified);
    const QList<std::pair<QString, QByteArray>> saved = AttachmentsInJobFile(job);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[n].second, "edited " + QByteArray::number(n));
    EXPECT_EQ(saved[1 - n].second, n == 0 ? QByteArray("edited 1") : QByteArray("the first notes"));
  }
  messages.QueueAnswer(mrNo);
  MainForm->close();
}

// A received job's assembly note that is a script: opening the job asks,
// and Enter, Esc and the close box open nothing; only Yes hands it to the
// desktop. A plain note opens without a question.
TEST(AttachmentEditsWalk, AScriptNoteOpensOnlyOnYes) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  ASSERT_TRUE(AutoAsmNotes); // as installed
  const QString boms = HomePath(THomeFile::BOMsDir);
  TestSupport::WriteAll(boms + "_note.sh", "#!/bin/sh\necho run\n");
  TestSupport::WriteAll(boms + "_read.txt", "read me");
  DropFiles({boms + "_note.sh", boms + "_read.txt"});
  const QString job = boms + "notes.QZV";
  session.JobAnswers << job;
  MainForm->SaveAsBtn->trigger();
  ASSERT_EQ(JobFileName, job);
  const QString note = AttachedFilesFolder() + "_note.sh", read = AttachedFilesFolder() + "_read.txt";
  const QString question = "The assembly note _note.sh is not a plain document. Open it anyway?";

  for (const TModalResult answer : {mrNone, mrYes}) {
    SCOPED_TRACE(answer == mrYes ? "Yes" : "nobody answers");
    messages.Clear();
    session.Opened.clear();
    if (answer != mrNone)
      messages.QueueAnswer(answer);
    session.JobAnswers << job;
    MainForm->OpenBOM->trigger();
    ASSERT_EQ(JobFileName, job);
    ASSERT_EQ(messages.Texts(), QStringList{question});
    const TRecordedMessage &asked = messages.Messages()[0];
    if (answer == mrNone) {
      EXPECT_EQ(asked.Answer, mrNo);
      using QuestionGestures::TGesture;
      EXPECT_EQ(QuestionGestures::Outcome(asked, TGesture::Enter), QMessageBox::No);
      EXPECT_EQ(QuestionGestures::Outcome(asked, TGesture::Escape), QMessageBox::No);
      EXPECT_EQ(QuestionGestures::Outcome(asked, TGesture::CloseBox), QMessageBox::No);
      EXPECT_EQ(session.Opened, QStringList{read});
    } else {
      EXPECT_EQ(session.Opened, (QStringList{note, read}));
    }
  }
  MainForm->close();
}

} // namespace
