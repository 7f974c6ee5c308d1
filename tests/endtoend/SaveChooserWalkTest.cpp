// The installed program's saves (File > Save As, Report > Smart .PDF)
// through the real file chooser: a name typed
// without its extension, or ending in ".", over a file of the user's is
// asked about by the name that would be written, No first; No keeps the file
// byte for byte.
#include "FileChoice.h"
#include "Messages.h"
#include "SaveDialogs.h"
#include "WalkSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

// The program's hooks off for a while: its dialogs show as they do for a user.
class TRealDialogs {
public:
  TRealDialogs()
      : file_(SetFileChoiceHook(nullptr)), job_(SetJobFileDialogHook(nullptr)) {}
  ~TRealDialogs() {
    SetJobFileDialogHook(job_);
    SetFileChoiceHook(file_);
  }
  TRealDialogs(const TRealDialogs &) = delete;
  TRealDialogs &operator=(const TRealDialogs &) = delete;

private:
  TFileChoiceHook file_;
  TJobFileDialogHook job_;
};

TEST(SaveChooserWalk, ANameTypedWithoutItsExtensionIsAskedAboutByTheFileWritten) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString job = folder.filePath("board.qzv");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));
  QFile::setPermissions(job, QFile::permissions(job) | QFile::WriteOwner);
  session.JobAnswers << job;
  ASSERT_TRUE(Trigger("OpenBOM"));
  ASSERT_EQ(JobFileName, job);

  const struct {
    const char *Item, *Typed, *Existing;
  } saves[] = {
      {"SaveAsBtn", "other.", "other.qzv"}, // File > Save As
      {"SaveAsBtn", "other", "other.qzv"},
      {"eDocPrint", "keepsmart.", "keepsmart.pdf"}, // Report > Smart .PDF
      {"eDocPrint", "keepsmart", "keepsmart.pdf"},
  };
  ASSERT_TRUE(Trigger("ShowBoard")); // the board the Smart .PDF draws
  for (const auto &s : saves) {
    SCOPED_TRACE(s.Typed);
    const QString existing = folder.filePath(QLatin1String(s.Existing));
    TestSupport::WriteAll(existing, "another file of the user's");
    TRealDialogs real;
    messages.Clear();
    SaveDialogs::TTypeIntoFileDialog typing(QLatin1String(s.Typed));
    ASSERT_TRUE(Trigger(s.Item));
    EXPECT_TRUE(typing.Typed);
    EXPECT_TRUE(typing.StayedOpen); // Enter's No: back at the name
    ASSERT_FALSE(messages.Messages().empty());
    const TRecordedMessage &asked = messages.Messages().front();
    EXPECT_EQ(asked.Text, existing + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(asked.DefaultButton, unsigned(mbNo));
    EXPECT_EQ(TestSupport::ReadAll(existing), "another file of the user's");
    EXPECT_EQ(JobFileName, job);
  }

  // Yes writes the job to the final name.
  {
    TRealDialogs real;
    messages.Clear();
    messages.QueueAnswer(mrYes);
    SaveDialogs::TTypeIntoFileDialog typing(QStringLiteral("other."));
    ASSERT_TRUE(Trigger("SaveAsBtn"));
    EXPECT_FALSE(typing.StayedOpen);
    EXPECT_EQ(JobFileName, folder.filePath("other.qzv"));
    EXPECT_NE(TestSupport::ReadAll(folder.filePath("other.qzv")), "another file of the user's");
    EXPECT_FALSE(QFile::exists(folder.filePath("other.")));
  }
}

} // namespace
