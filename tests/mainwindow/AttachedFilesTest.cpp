/*
 * Tests attaching user files to a job as base64 texts, decoding them into working copies, taking
 * changed copies back, and deleting and exporting entries, then the main window's commands over
 * the same files. Each list entry is a quoted name and a quoted description. The text of entry n
 * is at AttachedFileTextPath(n), and AttachedFileTimes[n] becomes valid only once a working copy
 * of that entry has been decoded. Both fixtures replace the shell-open hook, so opening a document
 * only records its path in opened_. The root-only cases act as a second user against copies kept
 * in the base folder when no temporary folder can be used.
 */
#include "AttachedFiles.h"
#include "GlobalData.h"
#include "Messages.h"
#include "JobFile.h"
#include "LineItemFixture.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "RunAsUser.h"
#include "RunScratch.h"
#include "StartUp.h"
#include "UnusableTempFolder.h"
#include "UserInput.h"
#include "UtilFiles.h"
#include "HomeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::ReadAll;
using TestSupport::WriteAll;

class AttachedFilesTest : public ::testing::Test {
protected:
  // AttachedFileTimes is global, so it is cleared before and after each test so that indices from
  // another test do not carry over. Data/ is made because the assembly-note test reads its log
  // there.
  void SetUp() override {
    AttachedFileTimes.clear();
    QDir().mkpath(home_.File("Data"));
    QDir().mkpath(home_.File("in"));
    previousShell_ =
        SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
  }
  // Restores the hook saved in SetUp, so a later test does not record into this fixture's list.
  void TearDown() override {
    SetShellOpenHook(previousShell_);
    AttachedFileTimes.clear();
  }

  // A file to attach, in a folder of its own.
  QString Source(const QString &name, const QByteArray &bytes) {
    // Every source sits directly under in/, so the attached name is just the file name.
    const QString path = home_.File("in/" + name);
    WriteAll(path, bytes);
    return path;
  }
  // Makes a file look changed after it was decoded.
  static void Touch(const QString &path, int seconds) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The time is moved seconds ahead so that it differs from the time recorded at decoding, even
    // when the edit falls within the same second.
    file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                     QFileDevice::FileModificationTime);
  }

  // messages_ collects the messages shown during the test, and list_ is the attachment list handed
  // to each call.
  TestSupport::TempHome home_;
  TMessageRecorder messages_;
  QStringList list_;
  QStringList opened_;
  TShellOpenHook previousShell_;
};

TEST_F(AttachedFilesTest, NamesAreReducedToPlainFileNames) {
  const struct {
    QString Stored, Plain;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"../x", "x"},
      {"/etc/passwd", "passwd"},
      {"c:\\Docs\\Notes.txt", "Notes.txt"},
      {"..\\..\\evil.sh", "evil.sh"},
      {"c:x.txt", "x.txt"},
      {"..", ""},
      {".", ""},
      {"", ""},
      {"dir/", ""},
      {QString("a") + QChar(0) + "b", ""},
  };
  // Path parts are dropped for either separator, and so is a drive prefix. Names that leave
  // nothing ("..", ".", an empty name, a trailing separator) give an empty name, and so does a
  // name holding a NUL.
  for (const auto &c : cases)
    EXPECT_EQ(PlainAttachmentName(c.Stored), c.Plain) << c.Stored.toStdString();
}

TEST_F(AttachedFilesTest, AttachWritesBase64TextInLinesOf76) {
  // Using i * 7 through char gives 200 bytes that are not all alike, so the decoded copy is
  // checked byte for byte.
  QByteArray bytes;
  for (int i = 0; i < 200; ++i)
    bytes += char(i * 7);
  // A new entry gets the default description "No Description". Its time stays invalid because no
  // working copy exists yet.
  ASSERT_TRUE(AttachUserFile(list_, Source("Board.bin", bytes)));
  EXPECT_EQ(list_, QStringList{"\"Board.bin\"  \"No Description\""});
  EXPECT_EQ(AttachedFileTimes.size(), 1u);
  EXPECT_FALSE(AttachedFileTimes[0].isValid());

  // The text is the run's own, in its scratch folder; none in Data/.
  const QString text = AttachedFileTextPath(0);
  EXPECT_EQ(text, RunScratchFolder() + "AttFile_0.txt");
  EXPECT_FALSE(QFileInfo::exists(home_.File("Data/AttFile_0.txt")));
  const QByteArray stored = ReadAll(text);
  const QList<QByteArray> lines = stored.split('\n');
  // 200 bytes make 67 groups of three, the last one partial, so 268 base64 characters. At 76 per
  // line these split into 76, 76, 76 and 40. Splitting on LF then leaves a fifth, empty piece
  // after the final newline.
  ASSERT_EQ(lines.size(), 5); // 268 characters: 76, 76, 76, 40 and the end
  // Each line ends with CR before its LF, so each split line keeps a trailing "\r".
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lines[i], bytes.toBase64().mid(76 * i, 76) + "\r");
  EXPECT_EQ(lines[3], bytes.toBase64().mid(228) + "\r");
  EXPECT_TRUE(lines[4].isEmpty());

  const QString exported = home_.File("out.bin");
  // Exporting decodes the stored text back into the original bytes. There is no entry at index 1,
  // so the second export fails.
  ASSERT_TRUE(ExportAttachment(list_, 0, exported));
  EXPECT_EQ(ReadAll(exported), bytes);
  EXPECT_FALSE(ExportAttachment(list_, 1, exported));
}

TEST_F(AttachedFilesTest, SecondFileOfTheSameNameAndMissingFilesAreNotAttached) {
  // The second path does not exist. The third has the first file's name in another letter case and
  // in another folder.
  const QStringList paths = {Source("report.pdf", "a"), home_.File("in/none.txt"),
                             home_.File("x/Report.PDF"), Source("b.txt", "b")};
  // x/ must exist before WriteAll writes the third source.
  QDir().mkpath(home_.File("x"));
  WriteAll(paths[2], "other");
  // Two are attached. The missing file is skipped without a message, and the case-only duplicate
  // is refused with one. That makes b.txt index 1, with its text stored under index 1.
  EXPECT_EQ(AttachUserFiles(list_, paths), 2);
  EXPECT_EQ(list_.size(), 2);
  EXPECT_EQ(AttachmentName(list_, 1), "b.txt");
  EXPECT_EQ(messages_.Texts(),
            QStringList{"File Alread Attached. Can Not Attach Twice: Report.PDF"});
  EXPECT_EQ(ReadAll(AttachedFileTextPath(1)), QByteArray("Yg==\r\n"));
}

TEST_F(AttachedFilesTest, WorkingCopyIsDecodedOnceAndAgainWhenDeletedOutside) {
  ASSERT_TRUE(AttachUserFile(list_, Source("notes.txt", "first")));
  // The copy is decoded under its plain name in AttachedFilesFolder(), its time is recorded, and
  // no execute bit is set.
  const QString copy = PrepareWorkingCopy(list_, 0);
  EXPECT_EQ(copy, (AttachedFilesFolder() + "notes.txt"));
  EXPECT_EQ(ReadAll(copy), "first");
  EXPECT_TRUE(AttachedFileTimes[0].isValid());
  EXPECT_FALSE(QFileInfo(copy).permissions() &
               (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));

  WriteAll(copy, "edited"); // the user's edit survives a second opening
  // A copy already present is handed back without being decoded again, so the user's edit stays.
  EXPECT_EQ(PrepareWorkingCopy(list_, 0), copy);
  EXPECT_EQ(ReadAll(copy), "edited");

  QFile::remove(copy);
  // Once the copy is gone, it is decoded again from the stored text.
  EXPECT_EQ(PrepareWorkingCopy(list_, 0), copy);
  EXPECT_EQ(ReadAll(copy), "first");
}

TEST_F(AttachedFilesTest, ChangedWorkingCopyIsTakenBackUnchangedOneStays) {
  ASSERT_EQ(AttachUserFiles(list_, {Source("a.txt", "alpha"), Source("b.txt", "beta")}), 2);
  const QString copyA = PrepareWorkingCopy(list_, 0);
  const QString copyB = PrepareWorkingCopy(list_, 1);
  // Entry 1's time is kept to show that an unchanged copy keeps its time.
  const QDateTime timeB = AttachedFileTimes[1];
  // Nothing was edited, so nothing is taken back and the call returns false.
  EXPECT_FALSE(TakeBackChangedCopies(list_));

  WriteAll(copyA, "alpha two");
  Touch(copyA, 10);
  // The changed copy is encoded back into its text and removed, and its time is cleared. The
  // unchanged copy and its time are left as they were.
  EXPECT_TRUE(TakeBackChangedCopies(list_));
  EXPECT_FALSE(QFileInfo::exists(copyA));
  EXPECT_FALSE(AttachedFileTimes[0].isValid());
  EXPECT_TRUE(QFileInfo::exists(copyB));
  EXPECT_EQ(AttachedFileTimes[1], timeB);
  ASSERT_TRUE(ExportAttachment(list_, 0, home_.File("a.out")));
  EXPECT_EQ(ReadAll(home_.File("a.out")), "alpha two");
}

TEST_F(AttachedFilesTest, HostileNamesStayInsideTheAttachmentsFolder) {
  // Texts and entries are written by hand, as a received job could hold them. The times are
  // resized to one invalid time per entry, matching the list.
  WriteAll(AttachedFileTextPath(0), "aGk=\r\n");
  WriteAll(AttachedFileTextPath(1), "aGk=\r\n");
  WriteAll(AttachedFileTextPath(2), "aGk=\r\n");
  list_ = {"\"../x\"  \"up\"", "\"" + home_.File("abs.txt") + "\"  \"absolute\"",
           "\"..\"  \"nothing\""};
  AttachedFileTimes.resize(3);
  const QString folder = AttachedFilesFolder();
  // "../x" gives x and an absolute path gives its last part, both inside the folder. ".." leaves
  // no name, so no copy is made and an empty path is returned.
  EXPECT_EQ(PrepareWorkingCopy(list_, 0), folder + "x");
  EXPECT_EQ(PrepareWorkingCopy(list_, 1), folder + "abs.txt");
  EXPECT_EQ(PrepareWorkingCopy(list_, 2), QString());
  EXPECT_FALSE(QFileInfo::exists(home_.File("x")));
  EXPECT_FALSE(QFileInfo::exists(home_.File("abs.txt")));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"abs.txt", "x"}));
}

TEST_F(AttachedFilesTest, DeletingTheFirstMovesTheOthersDown) {
  ASSERT_EQ(
      AttachUserFiles(list_, {Source("a.txt", "A"), Source("b.txt", "B"), Source("c.txt", "C")}),
      3);
  // A copy of the third entry is made so that its valid time can be seen moving down.
  PrepareWorkingCopy(list_, 2);
  const QDateTime timeC = AttachedFileTimes[2];
  // Deleting entry 0 shifts the later entries, their times and their texts down by one. The last
  // text file goes away.
  DeleteAttachment(list_, 0);
  EXPECT_EQ(list_, (QStringList{"\"b.txt\"  \"No Description\"", "\"c.txt\"  \"No Description\""}));
  ASSERT_EQ(AttachedFileTimes.size(), 2u);
  EXPECT_FALSE(AttachedFileTimes[0].isValid());
  EXPECT_EQ(AttachedFileTimes[1], timeC);
  EXPECT_EQ(ReadAll(AttachedFileTextPath(0)), "Qg==\r\n");
  EXPECT_EQ(ReadAll(AttachedFileTextPath(1)), "Qw==\r\n");
  EXPECT_FALSE(QFileInfo::exists(AttachedFileTextPath(2)));
}

// A received job may hold two files of one name (attaching refuses that,
// the reader keeps both): each has a copy of its own, and a copy goes back
// only into the entry it was made from, also after entries before it were
// deleted.
TEST_F(AttachedFilesTest, EntriesOfOneNameHaveCopiesOfTheirOwn) {
  const QString folder = AttachedFilesFolder();
  const QByteArray texts[] = {"Zmlyc3Q=\r\n", "c2Vjb25k\r\n", "dGhpcmQ=\r\n"}; // first, second, third
  for (int n = 0; n < 3; ++n)
    WriteAll(AttachedFileTextPath(n), texts[n]);
  // The three names differ at most in letter case, so each entry needs a copy path of its own.
  list_ = {"\"notes.txt\"  \"a\"", "\"NOTES.txt\"  \"b\"", "\"notes.txt\"  \"c\""};
  AttachedFileTimes.resize(3);

  // The entry at index 1 is prepared before index 0, yet index 0 still gets the plain path and
  // index 1 gets the 2/ subfolder, so the path does not follow the order of opening.
  const QString second = PrepareWorkingCopy(list_, 1);
  const QString first = PrepareWorkingCopy(list_, 0);
  EXPECT_EQ(first, folder + "notes.txt");
  EXPECT_EQ(second, folder + "2/NOTES.txt");
  EXPECT_EQ(ReadAll(first), "first");
  EXPECT_EQ(ReadAll(second), "second");
  EXPECT_EQ(PrepareWorkingCopy(list_, 0), first); // opened again: the same copy
  EXPECT_FALSE(TakeBackChangedCopies(list_));

  WriteAll(second, "second, edited");
  Touch(second, 10);
  EXPECT_TRUE(TakeBackChangedCopies(list_));
  EXPECT_EQ(ReadAll(AttachedFileTextPath(0)), texts[0]);
  // Only entry 1's text changes; the texts on either side keep their bytes.
  EXPECT_EQ(ReadAll(AttachedFileTextPath(1)), QByteArray("c2Vjb25kLCBlZGl0ZWQ=\r\n"));
  EXPECT_EQ(ReadAll(AttachedFileTextPath(2)), texts[2]);

  // The second out again, the first deleted: the third (now second) does not
  // take the copy the second has out, and each copy goes back into its own.
  const QString secondAgain = PrepareWorkingCopy(list_, 1);
  // After this the old second entry is index 0 and the third is index 1, while secondAgain is
  // still out.
  DeleteAttachment(list_, 0);
  // The third entry, now at index 1, must not take the path of the copy its former neighbour has
  // out.
  const QString third = PrepareWorkingCopy(list_, 1);
  EXPECT_NE(third, secondAgain);
  EXPECT_EQ(ReadAll(third), "third");
  WriteAll(secondAgain, "second, again");
  Touch(secondAgain, 20);
  // This copy belongs to an entry that was deleted, so its edit has no entry to go back into.
  WriteAll(first, "the deleted one's copy"); // taken back into nothing
  Touch(first, 20);
  // secondAgain goes back into index 0 and the third's text is untouched. The deleted entry's copy
  // is left on disk.
  EXPECT_TRUE(TakeBackChangedCopies(list_));
  EXPECT_EQ(ReadAll(AttachedFileTextPath(0)), QByteArray("c2Vjb25kLCBhZ2Fpbg==\r\n"));
  EXPECT_EQ(ReadAll(AttachedFileTextPath(1)), texts[2]);
  EXPECT_TRUE(QFileInfo::exists(first));
}

// Only names starting with an underscore are taken as assembly notes, so plain.txt is never among
// them.
TEST_F(AttachedFilesTest, AssemblyNotesAreDecodedAfreshAndLogged) {
  ASSERT_EQ(AttachUserFiles(
                list_, {Source("_a.txt", "A"), Source("plain.txt", "P"), Source("_b.txt", "B")}),
            3);
  // A copy there that the program did not write may hold an edit: asked
  // first, the default (No) keeps it and skips that note, Yes replaces it.
  WriteAll((AttachedFilesFolder() + "_a.txt"), "stale");
  {
    // The inner recorder takes the messages of the first call. No answer is queued, so the
    // question gets its default of No.
    TMessageRecorder messages;
    // _a.txt is kept and skipped, so only _b.txt comes back.
    EXPECT_EQ(PrepareAssemblyNotes(list_), QStringList{(AttachedFilesFolder() + "_b.txt")});
    EXPECT_EQ(ReadAll((AttachedFilesFolder() + "_a.txt")), "stale");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Texts()[0].startsWith("Working Copy Changed: _a.txt"));
    EXPECT_EQ(messages.Messages()[0].Answer, mrNo);
  }
  TMessageRecorder messages;
  // The queued Yes answers the one question about _a.txt, so it is decoded afresh.
  messages.QueueAnswer(mrYes);
  const QStringList notes = PrepareAssemblyNotes(list_);
  EXPECT_EQ(notes,
            (QStringList{(AttachedFilesFolder() + "_a.txt"), (AttachedFilesFolder() + "_b.txt")}));
  EXPECT_EQ(ReadAll(notes[0]), "A");
  // What the program wrote is replaced without a question.
  EXPECT_EQ(messages.Messages().size(), 1u);
  // Both copies were now written by the program, so a third call replaces them without asking and
  // the message count stays at one.
  EXPECT_EQ(PrepareAssemblyNotes(list_).size(), 2);
  EXPECT_EQ(messages.Messages().size(), 1u);
  EXPECT_TRUE(AttachedFileTimes[0].isValid() && AttachedFileTimes[2].isValid());
  // Each opened note is logged in Data/Log_StartUp.txt.
  EXPECT_TRUE(
      ReadAll(home_.File("Data/Log_StartUp.txt")).contains("Open Asm Note: " + notes[1].toUtf8()));
}

// Entries whose texts are held in memory, as a job read without a
// temporary folder has them.
void HoldEntries(QStringList &list, const std::vector<std::pair<QString, QByteArray>> &files) {
  // AttachedFileKeptTexts runs parallel to the list, one base64 text with a CRLF per entry, so it
  // is cleared before it is filled.
  AttachedFileKeptTexts.clear();
  for (const auto &[name, bytes] : files) {
    list << MakeAttachmentEntry(name, "held");
    AttachedFileKeptTexts.push_back(bytes.toBase64() + "\r\n");
  }
}

mode_t ModeOf(const QString &path) {
  struct stat st {};
  // lstat does not follow a link, so a link's own mode is seen. A path that cannot be read gives
  // 0.
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// The base folder made a folder of the group "users", as a shop shares it.
class TSharedBaseFolder {
public:
  // The umask is set to 002 and the old one is kept for the destructor. The base folder is given
  // to root and group 100 with mode 02775, so new entries take the group and members may write.
  // Ok() is false if either call fails.
  explicit TSharedBaseFolder(const QString &base) : umask_(::umask(002)) {
    ok_ = ::chown(QFile::encodeName(base).constData(), 0, 100) == 0 &&
          ::chmod(QFile::encodeName(base).constData(), 02775) == 0;
  }
  ~TSharedBaseFolder() { ::umask(umask_); }
  bool Ok() const { return ok_; }

private:
  mode_t umask_;
  bool ok_ = false;
};

constexpr uid_t OtherUser = 1001;
// Must match the group id that TSharedBaseFolder sets on the base folder.
constexpr gid_t Users = 100;

// Without a temporary folder the working copies go to the user's own
// folder AttachedFiles/<login>/ of the base folder, used only while it is
// private to them: never through a link, never another user's, never one
// others may enter, never in an AttachedFiles/ where any user of the group
// could rename it.
TEST_F(AttachedFilesTest, TheBaseFolderCopiesFolderIsUsedOnlyWhilePrivate) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as another user needs root";
  // With the temporary folder unusable, working copies go under the base folder's AttachedFiles/.
  const TestSupport::TUnusableTempFolder noTemp;
  const QString parent = HomePath(THomeFile::AttachedFilesDir);
  const QString own = parent + GetWindowsUserName();
  const QString elsewhere = home_.File("BOMs");
  QDir().mkpath(elsewhere);
  // Gives a path to the user and to the group Users with the given mode. It fails if either call
  // fails.
  const auto chown = [](const QString &path, uid_t user, mode_t mode) {
    return ::chown(QFile::encodeName(path).constData(), user, Users) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
  };
  const struct {
    const char *Name;
    std::function<bool()> Make;
  } cases[] = {
      {"a link to another folder",
       [&] { return QDir().mkpath(parent) && QFile::link(elsewhere, own); }},
      {"another user's folder", [&] { return QDir().mkpath(own) && chown(own, OtherUser, 0700); }},
      {"a folder the group may enter", [&] { return QDir().mkpath(own) && chown(own, 0, 0770); }},
      {"in an AttachedFiles any user of the group may rename it in",
       [&] { return QDir().mkpath(own) && chown(own, 0, 0700) && chown(parent, OtherUser, 02775); }},
      {"in an AttachedFiles that is a link",
       [&] { return QFile::link(elsewhere, QDir::cleanPath(parent)); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Both removals are tried, so a link or a real folder left by the previous case is gone.
    // cleanPath drops the trailing slash so the link itself is removed.
    QFile::remove(QDir::cleanPath(parent));
    QDir(parent).removeRecursively();
    ASSERT_TRUE(c.Make());
    // Each unsafe state must throw and write nothing through to elsewhere.
    EXPECT_THROW(AttachedFilesFolder(), EInOutError);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
  }
  QFile::remove(QDir::cleanPath(parent));
  QDir(parent).removeRecursively();
  // From nothing, the folder is made private to the user (0700) and AttachedFiles/ gets the sticky
  // bit, so group members cannot rename others' folders in it.
  ASSERT_EQ(AttachedFilesFolder(), own + "/");
  EXPECT_EQ(ModeOf(own) & 07777, 0700u);
  EXPECT_TRUE(ModeOf(parent) & S_ISVTX);
}

// Two users of a shared base folder: the other user can neither read the
// copies in the user's folder nor rename or remove it; and when they
// replace AttachedFiles/ as a whole, the user's notes are not written into
// their folder: the job keeps them and says why none was opened.
TEST_F(AttachedFilesTest, AnotherUserCanNeitherReadNorMoveTheBaseFolderCopies) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as another user needs root";
  const TSharedBaseFolder shared(home_.Path());
  ASSERT_TRUE(shared.Ok());
  const TestSupport::TUnusableTempFolder noTemp;
  HoldEntries(list_, {{"_asm.txt", "the user's assembly note"}});
  const QStringList notes = PrepareAssemblyNotes(list_);
  ASSERT_EQ(notes.size(), 1);
  const QString parent = QDir::cleanPath(HomePath(THomeFile::AttachedFilesDir));
  // The note's folder is the user's own, directly under AttachedFiles/.
  const QString own = QFileInfo(notes[0]).absolutePath();
  ASSERT_EQ(QFileInfo(own).dir().absolutePath(), parent);
  const QByteArray note = QFile::encodeName(notes[0]), folder = QFile::encodeName(own);
  const QByteArray moved = QFile::encodeName(parent + "/moved");
  // The other user returns 1, 2 or 3 for the first of open, rename or rmdir that succeeds, so 0
  // means all three were refused.
  EXPECT_EQ(TestSupport::RunAsUser(OtherUser, Users, {Users}, [&] {
              if (::open(note.constData(), O_RDONLY) >= 0)
                return 1;
              if (::rename(folder.constData(), moved.constData()) == 0)
                return 2;
              if (::rmdir(folder.constData()) == 0)
                return 3;
              return 0;
            }),
            0);
  EXPECT_EQ(ReadAll(notes[0]), "the user's assembly note");

  // The other user puts an AttachedFiles/ of theirs in its place, with a
  // link where the user's folder was.
  const QString bait = home_.File("BOMs");
  QDir().mkpath(bait);
  // The bait is writable by anyone, so a copy written through the link would land there.
  ASSERT_EQ(::chmod(QFile::encodeName(bait).constData(), 02777), 0);
  const QByteArray parentName = QFile::encodeName(parent);
  const QByteArray aside = QFile::encodeName(home_.File("AttachedFiles.old"));
  // Acting as the other user, AttachedFiles/ is moved aside and replaced by a folder anyone may
  // write, with a link at the user's folder path pointing to the bait.
  ASSERT_EQ(TestSupport::RunAsUser(OtherUser, Users, {Users}, [&] {
              return ::rename(parentName.constData(), aside.constData()) == 0 &&
                             ::mkdir(parentName.constData(), 0777) == 0 &&
                             ::symlink(QFile::encodeName(bait).constData(), folder.constData()) == 0
                         ? 0
                         : 1;
            }),
            0);
  messages_.Clear();
  // The written copies, copy paths and times are forgotten so the next call checks the folders
  // again.
  ForgetWrittenCopies();
  AttachedFileCopies.clear();
  AttachedFileTimes.clear();
  // No note is opened, the bait stays empty, and one message says the notes are held in the job
  // and why.
  EXPECT_TRUE(PrepareAssemblyNotes(list_).isEmpty());
  EXPECT_TRUE(QDir(bait).isEmpty());
  ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
  EXPECT_TRUE(messages_.Texts()[0].startsWith("Assembly Notes Not Opened, Held in the Job: "))
      << messages_.Texts()[0].toStdString();
  EXPECT_TRUE(messages_.Texts()[0].contains("may rename or replace")) << messages_.Texts()[0].toStdString();
  AttachedFileKeptTexts.clear();
}

// The copies written in the base folder go when the run ends, as the run
// folder's do; one the user changed and did not take back stays, named.
TEST_F(AttachedFilesTest, BaseFolderCopiesGoAtTheEndButChangedOnesStayNamed) {
  const TestSupport::TUnusableTempFolder noTemp;
  // Held texts are used, so these copies are decoded into the base folder's AttachedFiles/.
  HoldEntries(list_, {{"a.txt", "first"}, {"b.txt", "second"}});
  const QString a = PrepareWorkingCopy(list_, 0), b = PrepareWorkingCopy(list_, 1);
  ASSERT_TRUE(a.startsWith(HomePath(THomeFile::AttachedFilesDir))) << a.toStdString();
  ASSERT_EQ(ReadAll(b), "second");
  WriteAll(b, "second, changed in an editor");
  messages_.Clear();
  // The unchanged copy is removed. The edited one stays, and a single message names it by its
  // native path.
  DeleteTemporaryFiles();
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_EQ(ReadAll(b), "second, changed in an editor");
  ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
  EXPECT_TRUE(messages_.Texts()[0].startsWith("Working Copies Kept: "));
  EXPECT_TRUE(messages_.Texts()[0].contains(QDir::toNativeSeparators(b)));
  // These globals outlive the test, so they are cleared here.
  AttachedFileKeptTexts.clear();
  AttachedFileCopies.clear();
}

// The main window's commands on the same files.
class AttachedFilesWindowTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    AttachedFileTimes.clear();
    // Kept until TearDown, because the main form's hooks refer to it.
    form_ = std::make_unique<TMainForm>(); // becomes MainForm until destroyed
    previousShell_ =
        SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
    QDir().mkpath(home_.File("in"));
  }
  void TearDown() override {
    SetShellOpenHook(previousShell_);
    // The form is destroyed before MainFormHooks is cleared, then the times are cleared before the
    // base fixture tears down.
    form_.reset();
    MainFormHooks = {};
    AttachedFileTimes.clear();
    LineItemJobTest::TearDown();
  }
  QString Source(const QString &name, const QByteArray &bytes) {
    const QString path = home_.File("in/" + name);
    WriteAll(path, bytes);
    return path;
  }
  // A click on the attachment's node in the shown window.
  void SelectAttachment(int n) {
    // Top-level item 0 holds the parts, so attachment n is item 1 + n. The window is shown first
    // so that the click reaches the node.
    if (!form_->isVisible())
      form_->show();
    UserInput::ClickNode(form_->MainTree->topLevelItem(1 + n));
  }

  std::unique_ptr<TMainForm> form_;
  QStringList opened_;
  TShellOpenHook previousShell_;
};

TEST_F(AttachedFilesWindowTest, DropMarksTheJobOnlyWhenSomethingWasAttached) {
  // One file is attached and the missing one is skipped. That is enough to mark the job changed
  // and add one tree item, showing the name and description two spaces apart.
  form_->WMDropFiles({Source("a.pdf", "A"), home_.File("in/missing.pdf")});
  EXPECT_TRUE(JobModified);
  ASSERT_EQ(form_->MainTree->topLevelItemCount(), 2);
  EXPECT_EQ(form_->MainTree->topLevelItem(1)->text(0), "a.pdf  No Description");

  JobModified = false;
  // The repeat is refused with a message and leaves JobModified false.
  form_->WMDropFiles({home_.File("in/a.pdf")}); // attached already
  EXPECT_FALSE(JobModified);
  EXPECT_EQ(messages_.Texts(), QStringList{"File Alread Attached. Can Not Attach Twice: a.pdf"});
}

TEST_F(AttachedFilesWindowTest, DoubleClickOpensTheWorkingCopyAndSaveTakesItBack) {
  form_->WMDropFiles({Source("spec.pdf", "v1")});
  SelectAttachment(0);
  ASSERT_EQ(form_->SelectedAttachment, 0);
  // The double-click on the selected attachment decodes its copy and passes that path to the shell
  // hook.
  UserInput::DoubleClickNode(form_->MainTree->topLevelItem(1));
  const QString copy = (AttachedFilesFolder() + "spec.pdf");
  EXPECT_EQ(opened_, QStringList{copy});

  JobModified = false;
  WriteAll(copy, "v2");
  QFile file(copy);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
  file.close();
  // The form sets UserFileUpdate. Calling it takes the changed copy back and marks the job
  // changed.
  ASSERT_TRUE(MainFormHooks.UserFileUpdate);
  MainFormHooks.UserFileUpdate();
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(ReadAll(AttachedFileTextPath(0)), "djI=\r\n");
}

TEST_F(AttachedFilesWindowTest, DeleteAndExportNeedASelection) {
  QMenu importMenu, exportMenu, editMenu;
  form_->AddAttachedFileMenuItems(&importMenu, &exportMenu, &editMenu);
  // The edit menu gets one action, and the export action is the first in its menu. Both ask for a
  // selection when none is made.
  ASSERT_EQ(editMenu.actions().size(), 1);
  EXPECT_EQ(importMenu.actions().value(0)->statusTip(), "Read  User File and Place in BOM");
  editMenu.actions()[0]->trigger();
  exportMenu.actions()[0]->trigger();
  EXPECT_EQ(messages_.Texts(),
            (QStringList{"Select User File for Delete", "Select User File for Export"}));

  form_->WMDropFiles({Source("a.txt", "A"), Source("b.txt", "B")});
  SelectAttachment(0);
  JobModified = false;
  // Deleting the selected entry marks the job changed, clears the selection to -1, and leaves the
  // parts item plus b.txt.
  editMenu.actions()[0]->trigger();
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(form_->SelectedAttachment, -1);
  EXPECT_EQ(form_->AttachedList, QStringList{"\"b.txt\"  \"No Description\""});
  EXPECT_EQ(form_->MainTree->topLevelItemCount(), 2);
}

TEST_F(AttachedFilesWindowTest, OnlyOrdinaryAssemblyNotesOpenWithoutAsking) {
  form_->WMDropFiles(
      {Source("_a.txt", "A"), Source("_run.sh", "#!/bin/sh"), Source("_b.pdf", "B")});
  // The queued No answers the question about the shell script, so only the other two notes are
  // opened, in list order.
  messages_.QueueAnswer(mrNo);
  ASSERT_TRUE(MainFileHooks.AutoAsmNote); // the job loader's call after reading
  MainFileHooks.AutoAsmNote();
  EXPECT_EQ(opened_,
            (QStringList{(AttachedFilesFolder() + "_a.txt"), (AttachedFilesFolder() + "_b.pdf")}));
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(messages_.Texts()[0].contains("_run.sh"));
}

TEST_F(AttachedFilesWindowTest, DoubleClickOnALineItemOpensThePartLookup) {
  QString looked;
  // The lookup hook records the description it is given, so it can be checked without a lookup
  // window.
  MainTreeHooks.ShowPartLookup = [&looked](const QString &description) { looked = description; };
  AddPart({.Ref = "R1", .Desc = "res 10k"});
  form_->RefreshTree();
  // Under the parts item, the first group's first child is the line item just added.
  QTreeWidgetItem *item = form_->MainTree->topLevelItem(0)->child(0)->child(0);
  form_->show();
  UserInput::ClickNode(item);
  // A double-click on a line item goes to the part lookup with its description and opens nothing
  // through the shell.
  UserInput::DoubleClickNode(item);
  EXPECT_EQ(looked, "res 10k");
  EXPECT_TRUE(opened_.isEmpty());
}

} // namespace
