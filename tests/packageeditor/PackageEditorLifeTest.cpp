// The editor's life cycle as the picker and the user drive it: what a
// showing loads, what each way of closing hands back, ".pkg" files, the
// outside pin wizards and their pin file.

#include "QuestionGestures.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "PackExchange.h"
#include "PackageEditEntry.h"
#include "PackageEditor.h"
#include "PackageIO.h"
#include "PadRules.h"
#include "PinPad.h"
#include "PinWizard.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Resolves a fixture by name under the shared test data's "package/" folder.
QString Fixture(const QString &name) {
  return TestSupport::DataPath(QStringLiteral("package/") + name);
}

// Each test gets a fresh temporary data folder and an editor form whose data, exchange and ".pkg"
// folders all point into it. Every file dialog is replaced by a hook that records what was asked
// and answers with answer_, so tests choose files without a window.
class EditorLifeTest : public ::testing::Test {
protected:
  // The three rule files are copied from the distribution under their working names. An ASSERT
  // inside the loop ends SetUp at the first copy that fails.
  void SetUp() override {
    const QDir dist(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"));
    for (const auto &[from, to] : {std::pair{"_Dist_IPC7351Rules.txt", "IPC7351Rules.txt"},
                                   std::pair{"_Dist_ThruRules.txt", "ThruRules.txt"},
                                   std::pair{"_Dist_DrillRules.txt", "DrillRules.txt"}})
      ASSERT_TRUE(QFile::copy(dist.filePath(QLatin1String(from)), Data(QLatin1String(to))));
    // The wizard list and the ".pkg" export both look in these folders, so both must exist before
    // the form is made.
    ASSERT_TRUE(QDir(data_.path()).mkpath(QStringLiteral("PinWizards")));
    ASSERT_TRUE(QDir(data_.path()).mkpath(QStringLiteral("Packages")));
    form_ = std::make_unique<TPackageEditForm>();
    form_->PackDataDir = data_.path(); // without the trailing "/" on purpose
    form_->ExchangeDir = data_.path();
    form_->PackIODir = Data(QStringLiteral("Packages"));
    // The name the picker hands in. Cases that close the window set it back, because a save writes
    // the saved name into it.
    form_->PackageName = QStringLiteral("PICKED-NAME");
    form_->resize(1200, 800);
    // The hook in place before the test is kept so TearDown can put it back. An empty answer_
    // gives the no-file result, which the import test's first row shows changes nothing and says
    // nothing.
    previousHook_ = SetFileChoiceHook([this](const TFileChoice &c) {
      choices_.push_back(c);
      return answer_;
    });
  }
  // The wizard timeout is a global that EditorWizardTest lowers to 500 ms, so it is reset here.
  // Otherwise later tests would inherit the short limit.
  void TearDown() override {
    SetFileChoiceHook(previousHook_);
    PinWizardTimeoutMs = DefaultPinWizardTimeoutMs;
    form_.reset();
  }

  QString Data(const QString &name) const { return QDir(data_.path()).filePath(name); }
  // QFile::copy does not overwrite an existing file, which is why tests that show more than once
  // remove the input file before calling this.
  void Input(const QString &fixture) {
    ASSERT_TRUE(QFile::copy(Fixture(fixture), Data(PackageEditorInFile)));
  }
  void InputText(const QString &text) { WriteTextFile(Data(PackageEditorInFile), text); }
  // processEvents lets the work queued by the showing run, such as loading the input, before the
  // test looks at the form.
  void Show() {
    form_->show();
    QApplication::processEvents();
  }
  // The out file and the view file are handed back as a pair, so either one on disk counts as
  // output.
  bool HasOutput() const {
    return QFile::exists(Data(PackageEditorOutFile)) || QFile::exists(Data(PackageViewFile));
  }
  // The package the editor handed back, as the picker reads it.
  TID_Package Output() {
    // The checks here are EXPECTs, not ASSERTs, so a missing or unreadable out file still returns
    // a default package; the caller's own checks then fail on its fields.
    TID_Package p;
    QString version;
    EXPECT_TRUE(ReadPackageTextFile(Data(PackageEditorOutFile), p, version));
    EXPECT_EQ(version, PackageTextVersion);
    EXPECT_TRUE(QFile::exists(Data(PackageViewFile)));
    return p;
  }
  // Packages are compared through their full text form; the view text from the same call is
  // discarded.
  QString Text(const TID_Package &p) {
    QString text, view;
    PackageToText(p, text, view);
    return text;
  }
  TPackageEditForm &F() { return *form_; }

  // Deleted with the fixture, taking every file a test wrote with it.
  QTemporaryDir data_;
  TMessageRecorder messages_;
  std::unique_ptr<TPackageEditForm> form_;
  TFileChoiceHook previousHook_;
  // One entry per file dialog the editor opened, in order.
  std::vector<TFileChoice> choices_;
  QString answer_;
};

// ---- Showing and closing ------------------------------------------------------------------

TEST_F(EditorLifeTest, TheCloseHandsBackOnlyAValidChangedPackage) {
  // A row per way of ending a run: which fixture is loaded (or none), what edit is made, whether
  // Cancel is used, and whether output and which messages are expected.
  struct TCase {
    const char *Name;
    const char *Input; // fixture, or nullptr for a new package
    std::function<void(TPackageEditForm &)> Edit;
    bool Cancel;
    bool Output;
    QStringList Messages;
  };
  const auto noEdit = [](TPackageEditForm &) {};
  const auto rename = [](TPackageEditForm &f) { f.NameEdit->setText("SOIC-8 Edited"); };
  const auto breakPitch = [](TPackageEditForm &f) {
    f.NameEdit->setText("SOIC-8 Broken");
    f.PinPitch->setText("");
  };
  // Only a changed, valid package that is saved produces output. An invalid package that is
  // cancelled gives one message and no output, and the log file holds the same line.
  const TCase cases[] = {
      {"new package, no edit", nullptr, noEdit, false, false, {}},
      {"unchanged package saved", "package_0.52.txt", noEdit, false, false, {}},
      {"edited package saved", "package_0.52.txt", rename, false, true, {}},
      {"edited new package saved", nullptr, rename, false, true, {}},
      {"valid package cancelled", "package_0.52.txt", rename, true, false, {}},
      {"invalid package cancelled", "package_0.52.txt", breakPitch, true, false,
       {"Bad Package on Close: SOIC-8 Broken"}},
  };
  // The same form is shown again for each row, so each row first clears the input file and the
  // error log left by the row before.
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(Data(PackageEditorInFile));
    QFile::remove(Data(AutoPackErrorFile));
    if (c.Input)
      Input(QLatin1String(c.Input));
    Show();
    ASSERT_TRUE(F().isVisible());
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    // Taken before the edit so the saved package can be checked to keep the loaded pin count.
    const size_t loadedLeads = F().Ed.CurPackage.Leads.size();
    c.Edit(F());
    // Save is enabled only after an edit; the window's own close does the same.
    EXPECT_EQ(F().CloseBtn->isEnabled(), F().Ed.PackageChanged);
    // An unchanged package has Save disabled, so it is ended through the window's close instead; a
    // disabled button ignores clicks.
    if (c.Cancel)
      QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
    else if (F().CloseBtn->isEnabled())
      QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    else
      F().close();
    EXPECT_FALSE(F().isVisible());
    EXPECT_EQ(HasOutput(), c.Output);
    EXPECT_EQ(messages_.Texts(), c.Messages);
    if (c.Output) {
      const TID_Package out = Output();
      EXPECT_EQ(out.PackageName, "SOIC-8 Edited");
      EXPECT_EQ(F().PackageName, "SOIC-8 Edited");
      EXPECT_EQ(out.Leads.size(), loadedLeads);
      EXPECT_GT(out.Leads.size(), 0u);
    }
    // A missing log counts as an empty one, matching the rows that expect no message.
    const QStringList log = QFile::exists(Data(AutoPackErrorFile))
                                ? ReadTextLines(Data(AutoPackErrorFile))
                                : QStringList();
    EXPECT_EQ(log, c.Messages);
    // A closed run lets its package go; an invalid one keeps it in memory.
    EXPECT_EQ(F().Ed.CurPackage.Leads.empty(), c.Messages.isEmpty());
    // Removes the handed-back pair and the picker's name so the next row starts as a first
    // opening.
    QFile::remove(Data(PackageEditorOutFile));
    QFile::remove(Data(PackageViewFile));
    messages_.Clear();
    F().PackageName = QStringLiteral("PICKED-NAME");
  }
}

// Only a value that differs from the opened package is a change: clicks
// into the fields light nothing, a description typed and put back is no
// change, and the
// close box of such a window closes it without a word or a file. After a
// change the close box asks; Enter, Esc and the box's own close button keep
// the window with the edit, No drops it, Yes hands it back.
TEST_F(EditorLifeTest, LookingChangesNothingAndTheCloseBoxAsksAfterAChange) {
  // The same form is opened twice, so a second showing is also checked to start with nothing
  // changed.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    QFile::remove(Data(PackageEditorInFile));
    Input("package_0.52.txt");
    Show();
    for (QLineEdit *field : {F().Desc, F().NameEdit, F().PinPitch})
      QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(F().CloseBtn->isEnabled());
    // Typing "X" enables Save, and Backspace brings the text back to what was loaded. The close
    // that follows is silent, so the change is judged by value, not by keystrokes.
    const QString desc = F().Desc->text();
    QTest::keyClick(F().Desc, Qt::Key_End);
    QTest::keyClicks(F().Desc, "X");
    EXPECT_TRUE(F().CloseBtn->isEnabled());
    QTest::keyClick(F().Desc, Qt::Key_Backspace);
    ASSERT_EQ(F().Desc->text(), desc);
    F().close(); // the close box
    EXPECT_FALSE(F().isVisible());
    EXPECT_FALSE(HasOutput());
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  }

  // The question the close box asks once a value differs.
  const QString question = QStringLiteral("Package has changed. Do you want to SAVE?");
  QFile::remove(Data(PackageEditorInFile));
  Input("package_0.52.txt");
  Show();
  QTest::mouseClick(F().Desc, Qt::LeftButton);
  QTest::keyClicks(F().Desc, " seen");
  const QString edited = F().Desc->text();
  // Every gesture in QuestionGestures::AllGestures is used to answer the question, and each must
  // leave the window open with the edit. Cancel is the default button, so a bare Enter keeps the
  // work too.
  for (const QuestionGestures::TGesture g : QuestionGestures::AllGestures) {
    SCOPED_TRACE(QuestionGestures::Name(g));
    messages_.Clear();
    messages_.SetAnswerer(QuestionGestures::Answering(g));
    F().close();
    messages_.SetAnswerer(nullptr);
    ASSERT_EQ(messages_.Texts(), QStringList{question});
    EXPECT_TRUE(QuestionGestures::KeepsWork(messages_.Messages()[0]));
    EXPECT_EQ(messages_.Messages()[0].DefaultButton, mbCancel);
    EXPECT_TRUE(F().isVisible());
    EXPECT_EQ(F().Desc->text(), edited);
    EXPECT_FALSE(HasOutput());
  }
  // No closes the window and drops the edit; nothing is handed back.
  messages_.Clear();
  messages_.QueueAnswer(mrNo);
  F().close();
  EXPECT_FALSE(F().isVisible());
  EXPECT_FALSE(HasOutput());

  // The input file is still in place, so this showing reloads the same fixture and the description
  // has to be typed again.
  Show();
  QTest::mouseClick(F().Desc, Qt::LeftButton);
  QTest::keyClicks(F().Desc, " seen");
  messages_.Clear();
  // Yes saves, and the picker receives the edited description.
  messages_.QueueAnswer(mrYes);
  F().close();
  EXPECT_FALSE(F().isVisible());
  EXPECT_EQ(messages_.Texts(), QStringList{question});
  EXPECT_EQ(Output().Desc, edited);
}

// Emptying the pitch makes the package invalid, so Save turns into a warning question about
// deleting it.
TEST_F(EditorLifeTest, AChangedInvalidPackageAsksBeforeItIsDropped) {
  Input("package_0.52.txt");
  Show();
  F().PinPitch->setText("");
  ASSERT_TRUE(F().Ed.PackageChanged);
  // Enter, Esc and the close box keep the window with the edit.
  for (const QuestionGestures::TGesture g : QuestionGestures::AllGestures) {
    SCOPED_TRACE(QuestionGestures::Name(g));
    messages_.Clear();
    messages_.SetAnswerer(QuestionGestures::Answering(g));
    QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    messages_.SetAnswerer(nullptr);
    EXPECT_TRUE(F().isVisible());
    // The question names what is incomplete (said once before it, too).
    ASSERT_FALSE(messages_.Texts().isEmpty());
    // Only the last message is checked, because the same problem is reported once before the
    // question.
    ASSERT_EQ(messages_.Texts().last(), "Incomplete Package (Pin Pitch is empty) - Delete Package?");
    EXPECT_EQ(messages_.Messages().back().Type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(QuestionGestures::KeepsWork(messages_.Messages().back()));
    EXPECT_TRUE(F().Ed.PackageChanged);
  }
  messages_.Clear();
  // Yes to deleting closes the window with no output and adds the same "Bad Package on Close" line
  // a cancelled invalid package gives.
  messages_.QueueAnswer(mrYes);
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_FALSE(F().isVisible());
  EXPECT_FALSE(HasOutput());
  EXPECT_EQ(messages_.Texts(),
            (QStringList{"Incomplete Package (Pin Pitch is empty) - Delete Package?",
                         "Bad Package on Close: SOIC-8 Test"}));
}

// Two inputs that do not read: one cut off before its "Main Body" section, and one whose first
// four characters are replaced by "0.99" to give a version newer than the editor reads.
TEST_F(EditorLifeTest, InputThatDoesNotReadClosesTheWindowWithoutOutput) {
  const QString good = ReadTextFile(Fixture("package_0.52.txt"));
  const QString inputs[] = {good.left(good.indexOf("Main Body")), // cut off
                            QString(good).replace(0, 4, "0.99")}; // newer
  for (const QString &text : inputs) {
    InputText(text);
    Show();
    // The showing only marks the close as pending, and the window goes away later, hence the wait
    // of up to five seconds.
    EXPECT_TRUE(F().Ed.ClosePending);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !F().isVisible(); }, 5000));
    EXPECT_FALSE(HasOutput());
    // Exactly one message, and it is not the generic "Bad Input Package" line.
    EXPECT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
    EXPECT_FALSE(messages_.Texts().contains("Bad Input Package"));
    messages_.Clear();
  }
  // A file that cannot be opened at all is refused the same way.
  QFile::remove(Data(PackageEditorInFile));
  // A folder under the input file's name exists but cannot be read as a file.
  ASSERT_TRUE(QDir(data_.path()).mkdir(PackageEditorInFile));
  Show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !F().isVisible(); }, 5000));
  EXPECT_FALSE(HasOutput());
  EXPECT_EQ(messages_.Texts().size(), 1);
}

// Rows pairing what is typed into the name field with the name that is handed back.
TEST_F(EditorLifeTest, ThePickersNameFillsAnEmptyNameAndOldTexts) {
  struct TCase {
    const char *Input;
    QString Name; // typed into the name field
    QString Expected;
  };
  const TCase cases[] = {
      {"package_0.52.txt", "", "SOIC-8 Test"},       // emptied: the name it was loaded with
      {nullptr, "", "PICKED-NAME"},                  // a new package, name left empty
      {"package_0.42.txt", "PICKED-NAME", "PICKED-NAME"}, // older text: as shown
      {"package_0.43.txt", "Own Name", "Own Name"}, // own name typed
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Input ? c.Input : "new");
    QFile::remove(Data(PackageEditorInFile));
    if (c.Input)
      Input(QLatin1String(c.Input));
    F().PackageName = QStringLiteral("PICKED-NAME");
    Show();
    // With the 0.42 fixture, the name field shows the picker's name as soon as the package is
    // opened.
    if (c.Input && QString(c.Input) == "package_0.42.txt") {
      EXPECT_EQ(F().NameEdit->text(), "PICKED-NAME"); // kept from the picker
    }
    F().NameEdit->setText(c.Name);
    // The description is changed so that Save is enabled even in rows where the name ends up the
    // same.
    F().Desc->setText("changed");
    QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
    ASSERT_FALSE(F().isVisible()) << messages_.Texts().join('|').toStdString();
    EXPECT_EQ(Output().PackageName, c.Expected);
    // After a save, the form's PackageName holds the saved name as well as the out file.
    EXPECT_EQ(F().PackageName, c.Expected);
    QFile::remove(Data(PackageEditorOutFile));
    QFile::remove(Data(PackageViewFile));
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// Writing the view file fails, so no file of the pair may be left behind. The window stays open
// with the edit and one message.
TEST_F(EditorLifeTest, AFailedWriteKeepsTheEditAndTheWindow) {
  Input("package_0.52.txt");
  Show();
  F().NameEdit->setText("SOIC-8 Edited");
  // The view file cannot be written: a folder stands in its place.
  ASSERT_TRUE(QDir(data_.path()).mkdir(PackageViewFile));
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_TRUE(F().isVisible());
  EXPECT_TRUE(F().Ed.PackageChanged);
  EXPECT_EQ(messages_.Texts().size(), 1);
  EXPECT_FALSE(QFile::exists(Data(PackageEditorOutFile))); // no half of the pair
  // Once the way is clear, Save hands the edit back.
  ASSERT_TRUE(QDir(data_.path()).rmdir(PackageViewFile));
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_FALSE(F().isVisible());
  EXPECT_EQ(Output().PackageName, "SOIC-8 Edited");
}

// ---- ".pkg" files -------------------------------------------------------------------------

TEST_F(EditorLifeTest, ExportThenImportGivesTheSamePackage) {
  Input("package_0.52.txt");
  Show();
  // The name contains a slash, so the file name offered is built with MakeSafeFileName and gets
  // ".pkg" added.
  F().NameEdit->setText("SOIC/8 Export");
  F().FormToPackage();
  const QString exported = Text(F().Ed.CurPackage);
  // The answer has no extension, and the export writes "soic8.pkg", as the check on pkg below
  // shows.
  answer_ = Data("Packages/soic8"); // the user types a name without extension
  QTest::mouseClick(F().ExportPkgBtn, Qt::LeftButton);
  ASSERT_EQ(choices_.size(), 1u);
  EXPECT_TRUE(choices_[0].Save);
  EXPECT_EQ(choices_[0].Folder, F().PackIODir);
  EXPECT_EQ(choices_[0].FileName, MakeSafeFileName("SOIC/8 Export") + ".pkg");
  EXPECT_EQ(choices_[0].Title, "Select Package File for Output");
  EXPECT_EQ(choices_[0].Filter, "Package File (*.pkg)");
  const QString pkg = Data("Packages/soic8.pkg");
  ASSERT_TRUE(QFile::exists(pkg));
  EXPECT_TRUE(TestSupport::ReadAll(pkg).endsWith("\r\n"));
  // Cancel after the export hands nothing back, even though the name was changed.
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
  EXPECT_FALSE(HasOutput());

  // A new package, then the import brings the exported one back.
  QFile::remove(Data(PackageEditorInFile));
  Show();
  choices_.clear();
  answer_ = pkg;
  QTest::mouseClick(F().ImportPkgBtn, Qt::LeftButton);
  ASSERT_EQ(choices_.size(), 1u);
  EXPECT_FALSE(choices_[0].Save);
  EXPECT_EQ(choices_[0].FileName, "*.pkg");
  EXPECT_EQ(choices_[0].Title, "Select Package File for Import");
  // An import counts as a change, so Save is enabled and the imported package is what gets handed
  // back.
  EXPECT_TRUE(F().Ed.PackageChanged);
  EXPECT_TRUE(F().CloseBtn->isEnabled());
  EXPECT_EQ(F().NameEdit->text(), "SOIC/8 Export");
  F().FormToPackage();
  EXPECT_EQ(Text(F().Ed.CurPackage), exported);
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_EQ(Text(Output()), exported);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// A ".pkg" file that starts with an empty line is read; the pin and pad
// window then shows the imported package's pin, and a new opening shows no
// mouse position of the last one.
TEST_F(EditorLifeTest, ImportReadsALeadingEmptyLineAndThePinWindowFollows) {
  // The pin and pad window is made here; turning on the shape details makes it the form's
  // PinPadForm, as the assert checks.
  TPinPadForm window;
  window.show();
  Input("package_0.52.txt");
  Show();
  F().PinShapeDetails->setChecked(true);
  ASSERT_EQ(PinPadForm, &window);
  F().FormToPackage();
  TID_Package imported = F().Ed.CurPackage;
  imported.PackageName = "IMPORTED";
  // The first lead group's size is changed so the pin window's shown size shows whether it took
  // the imported package or kept the old one.
  imported.LeadGroups[0].XSize = 500;
  imported.LeadGroups[0].XSizeText = "0.5";
  const QString pkg = Data("Packages/blank-first.pkg");
  // A CRLF in front of the package text gives the file its empty first line.
  WriteTextFile(pkg, "\r\n" + Text(imported));
  // A mouse move and a forced refresh fill the pin window's mouse position, so the later showing
  // has an old position to clear.
  const QPoint over(10, 10); // far from the origin
  F().PackageImageMouseMove(over);
  F().ViewRefreshPending = true;
  F().RefreshTimerTimer();
  ASSERT_FALSE(window.MouseXEdit->text().isEmpty());

  answer_ = pkg;
  QTest::mouseClick(F().ImportPkgBtn, Qt::LeftButton);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(F().NameEdit->text(), "IMPORTED");
  ASSERT_GE(window.CurrentLead, 0);
  const TLeadRec &shown = F().Ed.CurPackage.Leads[size_t(window.CurrentLead)];
  EXPECT_EQ(shown.XSize, 500);
  // The size field shows millimetres followed by " mm"; 500 microns is built with MicronsToMMText.
  EXPECT_EQ(window.PinXSizeEdit->text(), MicronsToMMText(500) + " mm");
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);

  // A new opening shows either no mouse position or one starting with "0".
  Show();
  EXPECT_TRUE(window.MouseXEdit->text().isEmpty() || window.MouseXEdit->text().startsWith("0"))
      << window.MouseXEdit->text().toStdString();
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

TEST_F(EditorLifeTest, CancelledAndRefusedImportsChangeNothingAndEachSaysWhy) {
  const QString fixture = ReadTextFile(Fixture("package_0.52.txt"));
  // Writes raw bytes under "Packages" and returns the path, so each row's answer is the file it
  // names.
  const auto write = [this](const QString &name, const QByteArray &bytes) {
    const QString path = Data("Packages/" + name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  };
  // Bytes of no text at all, the same each run.
  QByteArray junk;
  // A fixed seed and a linear congruential step give the same 4096 bytes each run. Casting seed >>
  // 16 to char keeps bits 16 to 23 of each step.
  uint32_t seed = 68;
  for (int i = 0; i < 4096; ++i) {
    seed = seed * 1103515245u + 12345u;
    junk.append(char(seed >> 16));
  }
  const QString newerText =
      "New Package Data Version. Can Not Read\n\rUpdated Application Required.";
  const QString unreadable =
      "Package Data Unreadable: its first line is no version. Can Not Read";
  // The message each import answer should give. The first row's empty answer picks no file and
  // must say nothing; three rows with different newer versions all give the same text.
  const struct {
    QString Answer;
    QString Told; // "" for nothing
  } rows[] = {
      {QString(), QString()},
      {write("newer.pkg", QString(fixture).replace(0, 4, "0.99").toUtf8()), newerText},
      {write("random.pkg", junk), unreadable},
      {write("newer2.pkg", QString(fixture).replace(0, 4, "0.53").toUtf8()), newerText},
      {write("text.pkg", "Tarnwick package list\r\nSOIC-8\r\n"), unreadable},
      {write("newer3.pkg", QString(fixture).replace(0, 4, "9.99").toUtf8()), newerText},
      {write("cut.pkg", fixture.left(40).toUtf8()), "Package Data Incomplete. Can Not Read"},
  };
  Input("package_0.52.txt");
  Show();
  F().NameEdit->setText("SOIC-8 Edited");
  F().FormToPackage();
  const QString before = Text(F().Ed.CurPackage);
  // After every row the name, the package text and the global PackageReadFailed are as before the
  // import.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Answer.toStdString());
    answer_ = row.Answer;
    QTest::mouseClick(F().ImportPkgBtn, Qt::LeftButton);
    // Every refused file says why, the second newer one as the first.
    EXPECT_EQ(messages_.Texts(), row.Told.isEmpty() ? QStringList() : QStringList{row.Told});
    messages_.Clear();
    EXPECT_FALSE(PackageReadFailed);
    EXPECT_EQ(F().NameEdit->text(), "SOIC-8 Edited");
    F().FormToPackage();
    EXPECT_EQ(Text(F().Ed.CurPackage), before);
  }
  // A file that does not exist gives one message and changes nothing; the edit is still saved
  // after it.
  answer_ = Data("Packages/missing.pkg");
  QTest::mouseClick(F().ImportPkgBtn, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts().size(), 1);
  messages_.Clear();
  // The edit made before still goes back to the picker.
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_EQ(Output().PackageName, "SOIC-8 Edited");
}

// A missing export folder is refused with its path named. An invalid package is refused before any
// file dialog opens, so no choice is recorded and the folder stays empty.
TEST_F(EditorLifeTest, ExportRefusesABadPackageAndAMissingFolder) {
  Input("package_0.52.txt");
  Show();
  F().PackIODir = Data("NoSuchFolder");
  QTest::mouseClick(F().ExportPkgBtn, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(), QStringList{"Invalid Dir: " + Data("NoSuchFolder")});
  messages_.Clear();
  F().PinPitch->setText("");
  QTest::mouseClick(F().ExportPkgBtn, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(), QStringList{"Bad Package Data - Aborting"});
  EXPECT_TRUE(choices_.empty());
  EXPECT_TRUE(QDir(Data("Packages")).isEmpty());
}

// ---- The wizard's pin file ---------------------------------------------------------------

struct TPinExpect {
  // Positions and sizes are in microns: 20 at "UNIT I" gives 508, and 20 with no unit line gives
  // 20000.
  QString Name;
  int32_t X, Y, XSize, YSize;
  TPinShape Shape;
  TToePosition Toe;
  bool SMT, OnTop;
  TLeadType LType;
  bool Locked, Plated;
  QString XSizeText;
};

// Each row writes the lines to PINDATA.TXT and checks the leads read from it. Lines with a bad
// field or the wrong number of fields are skipped one by one; the rest of the file is still read.
TEST(PinWizardData, ReadsPinLinesAndSkipsTheOthers) {
  struct TCase {
    const char *Name;
    QStringList Lines;
    std::vector<TPinExpect> Pins;
    // When not 0, the expected pitch comes from the pins read. A pin 2 at x 1.27 mm gives 1270,
    // and one at 0.005, 2.54 gives 2540; with 0, the 77 set in advance is kept.
    int32_t Pitch; // 0: unchanged
    // The number of coordinates in the first pin's polygon. Three pairs make six and turn RECT
    // into a polygon; two pairs keep the rectangle.
    int PolygonValues = 0; // of the first pin
  };
  const QString p1 = "P1 0 0 RND 20 20 NONE SMT TOP 0 0 0 F P";
  const TCase cases[] = {
      {"mils", {"UNIT I", p1},
       {{"P1", 0, 0, 508, 508, psRound, toepNone, true, true, ltSignal, false, true, "0.508"}}, 0},
      {"millimetres by default", {p1},
       {{"P1", 0, 0, 20000, 20000, psRound, toepNone, true, true, ltSignal, false, true, "20.000"}},
       0},
      {"lower case, commas, quotes, version",
       {"ver 1.0", "unit m", "\"pin 2\" ,1.5 ,-2 rect 0.5 0.25 left tht bot 0.1 0 2 t n"},
       {{"PIN 2", 1500, -2000, 500, 250, psRectangle, toepLeft, false, false, ltShield, true, false,
         "0.500"}},
       0},
      {"skipped lines",
       {"; P9 0 0 RND 20 20 NONE SMT TOP 0 0 0 F P", "P2 0 0 RND 20 20 NONE SMT TOP 0 0",
        "P3 0 0 OVAL 20 20 NONE SMT TOP 0 0 0 F P", "P4 1.5.2 0 RND 20 20 NONE SMT TOP 0 0 0 F P",
        "P5 0 0 RND 20 20 SIDE SMT TOP 0 0 0 F P", "P6 0 0 RND 20 20 NONE SMD TOP 0 0 0 F P",
        "P7 0 0 RND 20 20 NONE SMT UP 0 0 0 F P", "P8 0 0 RND 20 20 NONE SMT TOP 0 0 X F P",
        "PA 0 0 RND 20 20 NONE SMT TOP 0 0 0 Y P", "PB 0 0 RND 20 20 NONE SMT TOP 0 0 0 F Q",
        "short", "PC 0 0 RND 20 20 NONE SMT TOP 0 0 0 F P 1 2 3"},
       {}, 0},
      {"unsafe values", {"P1 0 0 RND 20 20 NONE SMT TOP 0 0 3 F P",
                         "P2 0 0 RND 20 20 NONE SMT TOP 0 0 -1 F P",
                         "P3 9999999 0 RND 20 20 NONE SMT TOP 0 0 0 F P", p1},
       {{"P1", 0, 0, 20000, 20000, psRound, toepNone, true, true, ltSignal, false, true, "20.000"}},
       0},
      {"pitch in x", {"1 0 0 RND 0.5 0.5 NONE SMT TOP 0 0 0 F P",
                      "2 1.27 0 RND 0.5 0.5 NONE SMT TOP 0 0 0 F P"},
       {{"1", 0, 0, 500, 500, psRound, toepNone, true, true, ltSignal, false, true, "0.500"},
        {"2", 1270, 0, 500, 500, psRound, toepNone, true, true, ltSignal, false, true, "0.500"}},
       1270},
      {"pitch in y", {"1 0 0 RND 0.5 0.5 NONE SMT TOP 0 0 0 F P",
                      "2 0.005 2.54 RND 0.5 0.5 NONE SMT TOP 0 0 0 F P"},
       {{"1", 0, 0, 500, 500, psRound, toepNone, true, true, ltSignal, false, true, "0.500"},
        {"2", 5, 2540, 500, 500, psRound, toepNone, true, true, ltSignal, false, true, "0.500"}},
       2540},
      {"polygon from three pairs",
       {"P1 1 1 RECT 1 1 TOP SMT TOP 0 0 1 F P 0 0 1 0 0 1"},
       {{"P1", 1000, 1000, 1000, 1000, psPolygon, toepTop, true, true, ltMount, false, true,
         "1.000"}},
       0, 6},
      {"two pairs keep the shape",
       {"P1 1 1 RECT 1 1 TOP SMT TOP 0 0 1 F P 0 0 1 0"},
       {{"P1", 1000, 1000, 1000, 1000, psRectangle, toepTop, true, true, ltMount, false, true,
         "1.000"}},
       0},
  };
  // One pin line followed by 101 vertex pairs.
  QStringList tooMany{"P1 0 0 RND 1 1 NONE SMT TOP 0 0 0 F P"};
  for (int i = 0; i < 101; ++i)
    tooMany.last() += " 0 0";
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("PinWizards"));
    WriteTextLines(dir.filePath("PinWizards/PINDATA.TXT"), c.Lines);
    // The pin count, pitch 77, ptOther shape and three stale leads are set before the read, so
    // each one shown in the result came from the file.
    TPackEditState ed;
    // A trailing "/" is given here, while the fixture's PackDataDir has none.
    ed.PackDataDir = dir.path() + "/";
    InitPackage(ed.CurPackage);
    ed.CurPackage.Units = "M";
    ed.CurPackage.LeadGroups[0].Shape = ptOther;
    ed.CurPackage.LeadGroups[0].PinPitch = 77;
    ed.CurPackage.Leads.resize(3); // an earlier state, gone after the read
    ReadPinWizardData(ed);
    const TID_Package &p = ed.CurPackage;
    ASSERT_EQ(p.Leads.size(), c.Pins.size());
    EXPECT_EQ(p.LeadGroups[0].PinCount, int32_t(c.Pins.size()));
    EXPECT_EQ(p.Pins.UsedShapes(), int32_t(c.Pins.size()));
    EXPECT_EQ(p.LeadGroups[0].PinPitch, c.Pitch ? c.Pitch : 77);
    if (!c.Pins.empty()) {
      EXPECT_EQ(p.LeadGroups[0].Desc, "LG 1 Pin Wizard");
    }
    for (size_t i = 0; i < c.Pins.size(); ++i) {
      const TPinExpect &e = c.Pins[i];
      const TLeadRec &l = p.Leads[i];
      EXPECT_EQ(l.Name, e.Name);
      EXPECT_EQ(l.XPosition, e.X);
      EXPECT_EQ(l.YPosition, e.Y);
      EXPECT_EQ(l.XSize, e.XSize);
      EXPECT_EQ(l.YSize, e.YSize);
      EXPECT_EQ(l.PinShape, e.Shape);
      EXPECT_EQ(l.Toe, e.Toe);
      EXPECT_EQ(l.LeadSMT, e.SMT);
      EXPECT_EQ(l.LeadStyle, e.SMT ? lsSMTGW : lsTHTStr);
      EXPECT_EQ(l.OnTop, e.OnTop);
      EXPECT_EQ(l.LType, e.LType);
      EXPECT_EQ(l.LockedHole, e.Locked);
      EXPECT_EQ(l.Plated, e.Plated);
      EXPECT_EQ(l.XSizeText, e.XSizeText);
      EXPECT_EQ(l.GroupNumber, 0);
      EXPECT_EQ(l.GroupPinID, int32_t(i));
      // Each lead gets its own shape, numbered in file order, with 1-based Number.
      EXPECT_EQ(l.ShapeID, int32_t(i));
      EXPECT_EQ(l.Number, int32_t(i) + 1);
      EXPECT_EQ(l.AnnularRing, 0); // zero-filled, not the record's defaults
      if (!e.SMT) {
        EXPECT_GT(l.Drill, 0);
      }
    }
    if (c.PolygonValues) {
      // The polygon's points are in microns: "0 0 1 0 0 1" in millimetres becomes 0, 0, 1000, 0,
      // 0, 1000.
      const TID_DrawRecord &s = p.Pins.Shapes[0];
      EXPECT_EQ(s.GraphicType, TID_GraphicType::Polygon);
      EXPECT_EQ(s.XYCount, c.PolygonValues);
      EXPECT_EQ(s.XYList, (TID_IntArray{0, 0, 1000, 0, 0, 1000}));
      EXPECT_EQ(s.X, 1000);
      EXPECT_EQ(s.Width, 1);
    }
  }
  // 101 vertex pairs reject the line; 100 are taken.
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("PinWizards"));
  TPackEditState ed;
  ed.PackDataDir = dir.path() + "/";
  InitPackage(ed.CurPackage);
  ed.CurPackage.Units = "M";
  WriteTextLines(dir.filePath("PinWizards/PINDATA.TXT"), tooMany);
  ReadPinWizardData(ed);
  EXPECT_TRUE(ed.CurPackage.Leads.empty());
  // chop(4) drops one " 0 0", leaving 100 pairs, which is 200 values.
  tooMany.last().chop(4);
  WriteTextLines(dir.filePath("PinWizards/PINDATA.TXT"), tooMany);
  ReadPinWizardData(ed);
  ASSERT_EQ(ed.CurPackage.Leads.size(), 1u);
  EXPECT_EQ(ed.CurPackage.Pins.Shapes[0].XYCount, 200);
  // Without the file the package is left with no leads.
  QFile::remove(dir.filePath("PinWizards/PINDATA.TXT"));
  ReadPinWizardData(ed);
  EXPECT_TRUE(ed.CurPackage.Leads.empty());
}

// ---- Running wizards ---------------------------------------------------------------------

class EditorWizardTest : public EditorLifeTest {
protected:
  // A wizard as a shell script; body runs in the editor's current folder.
  void Wizard(const QString &name, const QString &body) {
    // The script is made executable for its owner, which is what places it in the wizard list.
    const QString path = Data("PinWizards/" + name);
    WriteAll(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
  }
  void WriteAll(const QString &path, const QByteArray &bytes) { TestSupport::WriteAll(path, bytes); }
  QString PinLines() const {
    // Writes two pins in mils to the wizard's pin file. A2's 40 mil height becomes 1016 microns,
    // and its 100 mil offset gives the 2540 micron pitch.
    return "printf 'UNIT I\\r\\nA1 0 0 RND 20 20 NONE SMT TOP 0 0 0 F P\\r\\n"
           "A2 100 0 RECT 20 40 NONE SMT TOP 0 0 0 F P\\r\\n' > '" +
           Data("PinWizards/PINDATA.TXT") + "'";
  }
  // Selects the item and emits textActivated as a user's choice does. A name not in the list gives
  // index -1.
  void Pick(const QString &name) {
    const int i = F().PinWizBox->findText(name);
    F().PinWizBox->setCurrentIndex(i);
    emit F().PinWizBox->textActivated(name);
  }
  QStringList Items() {
    QStringList items;
    for (int i = 0; i < F().PinWizBox->count(); ++i)
      items << F().PinWizBox->itemText(i);
    return items;
  }
};

// Both scripts are executable, while the text file and the folder are not programs, so only the
// two scripts are listed, and nothing is selected.
TEST_F(EditorWizardTest, TheListHoldsTheExecutableFilesSorted) {
  Wizard("zeta.sh", "exit 0");
  Wizard("Alpha.exe", "exit 0");
  WriteAll(Data("PinWizards/notes.txt"), "not a program");
  ASSERT_TRUE(QDir(Data("PinWizards")).mkdir("folder"));
  Show();
  EXPECT_EQ(Items(), (QStringList{"Alpha.exe", "zeta.sh"}));
  EXPECT_EQ(F().PinWizBox->currentIndex(), -1);
  // Names that are no plain file of the list run nothing.
  for (const QString name : {"notes.txt", "folder", "../PinWizards/zeta.sh", "", "missing"}) {
    emit F().PinWizBox->textActivated(name);
    EXPECT_FALSE(PinWizardRunning);
  }
  EXPECT_TRUE(F().GullWingBtn->isChecked());
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(EditorWizardTest, AWizardThatSucceedsGivesItsPinsAnOtherGroup) {
  Wizard("pins.sh", PinLines());
  Show();
  Pick("pins.sh");
  // PinWizardRunning stays set after the run and is cleared only by the save below. The form is
  // enabled again once the pins are read.
  EXPECT_TRUE(PinWizardRunning);
  EXPECT_TRUE(F().isEnabled());
  EXPECT_TRUE(F().OtherBtn->isChecked());
  const TLeadGroupRec &g = F().Ed.CurPackage.LeadGroups[0];
  EXPECT_EQ(g.Shape, ptOther);
  EXPECT_EQ(g.PinWizAppName, "pins.sh");
  EXPECT_EQ(g.PinCount, 2);
  EXPECT_EQ(g.PinPitch, 2540);
  ASSERT_EQ(F().Ed.CurPackage.Leads.size(), 2u);
  EXPECT_EQ(F().Ed.CurPackage.Leads[1].Name, "A2");
  EXPECT_EQ(F().Ed.CurPackage.Leads[1].YSize, 1016);
  EXPECT_EQ(F().PinCount->text(), "2");
  EXPECT_EQ(F().LeadGroupBox->currentText(), "LG 1 Pin Wizard");
  EXPECT_TRUE(F().Ed.PackageValid);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  // Saved, the pins go back to the picker.
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_FALSE(PinWizardRunning);
  const TID_Package out = Output();
  ASSERT_EQ(out.Leads.size(), 2u);
  EXPECT_EQ(out.LeadGroups[0].PinWizAppName, "pins.sh");
}

TEST_F(EditorWizardTest, AWizardThatFailsChangesNothing) {
  struct TCase {
    const char *Name;
    QString Body;
    bool RunningAfter;
    QStringList Messages;
  };
  const TCase cases[] = {
      {"exit1.sh", PinLines() + "\nexit 1", true, {}},
      {"slow.sh", PinLines() + "\nsleep 30", false, {}},
      {"crash.sh", PinLines() + "\nkill -9 $$", false, {}},
      {"broken.sh", "", false, {"Failed to Execute Program. Error Code 2"}}, // ENOENT
  };
  for (const TCase &c : cases)
    Wizard(c.Name, c.Body);
  // A program that cannot be started: its interpreter does not exist.
  WriteAll(Data("PinWizards/broken.sh"), "#!/no/such/interpreter\n");
  Input("package_0.52.txt");
  Show();
  F().FormToPackage();
  const QString before = Text(F().Ed.CurPackage);
  PinWizardTimeoutMs = 500;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // The pin file of the case before is removed so a wizard that fails cannot pick it up.
    QFile::remove(Data("PinWizards/PINDATA.TXT"));
    Pick(c.Name);
    EXPECT_EQ(PinWizardRunning, c.RunningAfter);
    EXPECT_TRUE(F().isEnabled());
    EXPECT_EQ(messages_.Texts(), c.Messages);
    messages_.Clear();
    EXPECT_TRUE(F().GullWingBtn->isChecked());
    F().FormToPackage();
    EXPECT_EQ(Text(F().Ed.CurPackage), before);
    // The global is cleared so the next case is judged on its own run.
    PinWizardRunning = false;
  }
  // Nothing changed, so closing hands nothing back.
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  EXPECT_FALSE(HasOutput());
}

// Closing the editor while its wizard runs waits: the controls stay grey,
// Edit in the picker says why, and the close comes once the pins are in.
TEST_F(EditorWizardTest, AClosingWhileTheWizardRunsWaitsForItsPins) {
  Wizard("slow-pins.sh", "sleep 1\n" + PinLines());
  Show();
  bool visibleAfterClose = false, enabledMeanwhile = true;
  QString editAnswer;
  // The timer fires during Pick, because Pick returns only after the wizard ends, as the checks
  // after it rely on. At that time the form is greyed, a close leaves it visible, and a second
  // editor call from the picker is refused with a message.
  QTimer::singleShot(300, &F(), [&] {
    enabledMeanwhile = F().isEnabled();
    F().close();
    visibleAfterClose = F().isVisible();
    messages_.Clear();
    RunPackageEditor(Data("Packages"), QStringLiteral("OTHER"), {});
    editAnswer = messages_.Texts().join('|');
    messages_.Clear();
    // The close that was put off asks the save question once the pins are in; Yes hands them back.
    messages_.QueueAnswer(mrYes); // the close box's question once the pins are in
  });
  Pick("slow-pins.sh");
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_FALSE(enabledMeanwhile);
  EXPECT_EQ(editAnswer, "The package editor is waiting for its pin wizard to end.");
  // Lets the pending close run.
  QApplication::processEvents();
  EXPECT_FALSE(F().isVisible());
  EXPECT_EQ(messages_.Texts(), QStringList{"Package has changed. Do you want to SAVE?"});
  const TID_Package out = Output();
  ASSERT_EQ(out.Leads.size(), 2u);
  EXPECT_EQ(out.LeadGroups[0].Shape, ptOther);
}

// A saved wizard package opens again with the generated styles' counts,
// pitches and sizes grey, as right after the run.
TEST_F(EditorWizardTest, AReopenedWizardPackageKeepsTheOtherStylesControlsGrey) {
  Wizard("pins.sh", PinLines());
  Show();
  Pick("pins.sh");
  for (QWidget *w : {static_cast<QWidget *>(F().PinCount), static_cast<QWidget *>(F().PinPitch),
                     static_cast<QWidget *>(F().XSize), static_cast<QWidget *>(F().RowCount)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  QTest::mouseClick(F().CloseBtn, Qt::LeftButton);
  ASSERT_FALSE(F().isVisible());
  // The handed-back package becomes the next input, so the reopening loads the saved wizard
  // package.
  ASSERT_TRUE(QFile::rename(Data(PackageEditorOutFile), Data(PackageEditorInFile)));
  QFile::remove(Data(PackageViewFile));
  Show();
  ASSERT_TRUE(F().OtherBtn->isChecked());
  for (QWidget *w : {static_cast<QWidget *>(F().PinCount), static_cast<QWidget *>(F().PinPitch),
                     static_cast<QWidget *>(F().XSize), static_cast<QWidget *>(F().RowCount)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
  // A generated package opened next has them back.
  QFile::remove(Data(PackageEditorInFile));
  // Opening a generated package after it enables the count field again.
  Input("package_0.52.txt");
  Show();
  EXPECT_TRUE(F().PinCount->isEnabled());
  QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
}

TEST_F(EditorWizardTest, RefreshFromWizardReadsThePinFileAgain) {
  Wizard("pins.sh", PinLines());
  Input("package_0.52.txt");
  Show();
  // The script is run directly, not through the list, so the refresh reads a pin file the editor
  // did not run a wizard for.
  ASSERT_EQ(std::system(("sh '" + Data("PinWizards/pins.sh") + "'").toUtf8().constData()), 0);
  QTest::mouseClick(F().WizardRefBtn, Qt::LeftButton);
  // The refresh alone sets PinWizardRunning and switches to the Other style with a single lead
  // group.
  EXPECT_TRUE(PinWizardRunning);
  EXPECT_TRUE(F().OtherBtn->isChecked());
  ASSERT_EQ(F().Ed.CurPackage.LeadGroups.size(), 1u);
  EXPECT_EQ(F().Ed.CurLG, 0);
  EXPECT_EQ(F().Ed.CurPackage.LeadGroups[0].Shape, ptOther);
  EXPECT_EQ(F().Ed.CurPackage.Leads.size(), 2u);
  EXPECT_EQ(F().LeadGroupBox->count(), 1);
  EXPECT_EQ(F().LeadGroupBox->currentText(), "LG 1 Pin Wizard");
  // A changed file, read again.
  WriteTextLines(Data("PinWizards/PINDATA.TXT"), {"B1 0 0 RND 1 1 NONE THT TOP 0 0 0 F P"});
  QTest::mouseClick(F().WizardRefBtn, Qt::LeftButton);
  ASSERT_EQ(F().Ed.CurPackage.Leads.size(), 1u);
  EXPECT_EQ(F().Ed.CurPackage.Leads[0].Name, "B1");
  EXPECT_FALSE(F().Ed.CurPackage.Leads[0].LeadSMT);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

} // namespace
