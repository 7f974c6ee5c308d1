// The one file chooser: the name a save hands back is the file written, and
// an existing file of that name, or one the save writes beside it, is asked
// about first, No by default and keeping the file byte for byte, whether the
// name was typed with its extension, without it, or ending in ".".
#include "FileChoice.h"
#include "Messages.h"
#include "SaveDialogs.h"
#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(FileChoice, FinalNameGetsTheExtensionOnlyWithoutOne) {
  struct Case {
    const char *typed, *saved;
  } cases[] = {
      {"/b/job", "/b/job.qzv"},           {"/b/job.", "/b/job.qzv"},
      {"/b/job.qzv", "/b/job.qzv"},       {"/b/job.QZV", "/b/job.QZV"},
      {"/b/job.v2.bak", "/b/job.v2.bak"}, {"/b.d/job", "/b.d/job.qzv"},
      {"/b/.hidden", "/b/.hidden.qzv"},   {"/b/ job ", "/b/job.qzv"},
      {"", ""},                           {"/b/ ", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FinalSaveName(QLatin1String(c.typed), QStringLiteral("qzv")), QLatin1String(c.saved))
        << c.typed;
  EXPECT_EQ(FinalSaveName(QStringLiteral("/b/job"), QString()), QStringLiteral("/b/job"));
}

struct TSaveCase {
  const char *Suffix;
  const char *Also;     // another extension written beside, "" none
  const char *Existing; // the file planted
  const char *Typed;
  const char *Final;
};

const TSaveCase saveCases[] = {
    {"pkg", "", "mypkg.pkg", "mypkg", "mypkg.pkg"},
    {"pdf", "", "keep.pdf", "keep", "keep.pdf"},
    {"qzv", "", "other.qzv", "other.", "other.qzv"},
    {"pdf", "", "keepsmart.pdf", "keepsmart.", "keepsmart.pdf"},
    {"pdf", "", "typed.pdf", "typed.pdf", "typed.pdf"},
    // A decal writes its part types beside it: the question names that file.
    {"d", "p", "decal.p", "decal", "decal.d"},
};

TFileChoice SaveChoice(const TestSupport::TempHome &home, const TSaveCase &c) {
  TFileChoice choice{true, QDir(home.Path()).absolutePath(), QString(), QString(),
                     QStringLiteral("Save")};
  choice.Suffix = QLatin1String(c.Suffix);
  if (*c.Also)
    choice.AlsoWritten << QLatin1String(c.Also);
  return choice;
}

TEST(FileChoice, TheDialogAsksAboutTheFinalNameAndNoKeepsTheFile) {
  for (const TSaveCase &c : saveCases) {
    SCOPED_TRACE(c.Typed);
    TestSupport::TempHome home;
    const QString folder = QDir(home.Path()).absolutePath();
    const QString existing = folder + u'/' + QLatin1String(c.Existing);
    TestSupport::WriteAll(existing, "the user's 27 bytes, kept.\n");
    const TFileChoice choice = SaveChoice(home, c);
    {
      TMessageRecorder recorder;
      recorder.QueueAnswer(mrNo);
      SaveDialogs::TTypeIntoFileDialog typing(QLatin1String(c.Typed));
      EXPECT_EQ(ChooseFile(nullptr, choice), QString());
      EXPECT_TRUE(typing.Typed);
      EXPECT_TRUE(typing.StayedOpen); // No: the dialog stays on the name
      ASSERT_EQ(recorder.Messages().size(), 1u);
      const TRecordedMessage &asked = recorder.Messages().front();
      EXPECT_TRUE(asked.Text.contains(existing)) << asked.Text.toStdString();
      EXPECT_EQ(asked.DefaultButton, unsigned(mbNo));
      EXPECT_EQ(asked.Buttons, mbYesNo);
    }
    EXPECT_EQ(TestSupport::ReadAll(existing), "the user's 27 bytes, kept.\n");
    {
      TMessageRecorder recorder;
      recorder.QueueAnswer(mrYes);
      SaveDialogs::TTypeIntoFileDialog typing(QLatin1String(c.Typed));
      EXPECT_EQ(ChooseFile(nullptr, choice), folder + u'/' + QLatin1String(c.Final));
      EXPECT_FALSE(typing.StayedOpen);
    }
  }
}

// A test's hook answers with the name as typed; it is made final and asked
// about the same way, and No cancels.
TEST(FileChoice, AHookAnswerIsMadeFinalAndAskedAboutAsATypedOne) {
  for (const TSaveCase &c : saveCases) {
    SCOPED_TRACE(c.Typed);
    TestSupport::TempHome home;
    const QString folder = QDir(home.Path()).absolutePath();
    const QString existing = folder + u'/' + QLatin1String(c.Existing);
    TestSupport::WriteAll(existing, "kept");
    const TFileChoice choice = SaveChoice(home, c);
    const TFileChoiceHook typed = [&](const TFileChoice &) {
      return folder + u'/' + QLatin1String(c.Typed);
    };
    TMessageRecorder recorder;
    EXPECT_EQ(ChooseFile(nullptr, choice, typed), QString()); // Enter: No
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_TRUE(recorder.Messages().front().Text.contains(existing));
    const TFileChoiceHook previous = SetFileChoiceHook(typed);
    recorder.QueueAnswer(mrYes);
    EXPECT_EQ(ChooseFile(nullptr, choice), folder + u'/' + QLatin1String(c.Final));
    SetFileChoiceHook(previous);
    EXPECT_EQ(TestSupport::ReadAll(existing), "kept");
  }
}

TEST(FileChoice, ANewNameIsHandedBackFinalWithoutAQuestion) {
  TestSupport::TempHome home;
  const QString folder = QDir(home.Path()).absolutePath();
  TestSupport::WriteAll(folder + "/mymap", "a file of that bare name"); // not the one written
  TFileChoice choice{true, folder, QString(), QString(), QStringLiteral("Write")};
  choice.Suffix = QStringLiteral("dmf");
  TMessageRecorder recorder;
  SaveDialogs::TTypeIntoFileDialog typing(QStringLiteral("mymap"));
  EXPECT_EQ(ChooseFile(nullptr, choice), folder + "/mymap.dmf");
  EXPECT_TRUE(recorder.Messages().empty());
  EXPECT_EQ(TestSupport::ReadAll(folder + "/mymap"), "a file of that bare name");
}

TEST(FileChoice, BothFilesOfADecalAreNamedWhenBothExist) {
  TestSupport::TempHome home;
  const QString folder = QDir(home.Path()).absolutePath();
  TestSupport::WriteAll(folder + "/lib.d", "d");
  TestSupport::WriteAll(folder + "/lib.p", "p");
  TFileChoice choice{true, folder, QString(), QString(), QStringLiteral("Write")};
  choice.Suffix = QStringLiteral("d");
  choice.AlsoWritten << QStringLiteral("p");
  TMessageRecorder recorder;
  EXPECT_EQ(ChooseFile(nullptr, choice, [&](const TFileChoice &) { return folder + "/lib"; }),
            QString());
  ASSERT_EQ(recorder.Messages().size(), 1u);
  const QString asked = recorder.Messages().front().Text;
  EXPECT_TRUE(asked.contains(folder + "/lib.d") && asked.contains(folder + "/lib.p")) << asked.toStdString();
}

} // namespace
