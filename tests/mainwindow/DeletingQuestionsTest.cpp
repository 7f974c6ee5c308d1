// Every question of the main window that deletes, replaces or empties
// something, asked as a user's command asks it: its default button (Enter,
// and the answer of a run nobody watches) is No, and Esc and the window's
// close box keep everything too. The file chooser's own question about
// replacing a file defaults to No as well.
#include "MainFormJobFixture.h"

#include "AOT.h"
#include "BoxGestures.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "OptionJob.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

using UserInput::Outcome;
using UserInput::TGesture;

class DeletingQuestions : public MainFormJobTest {
protected:
  // A menu item by its object name or, for the Edit menu's, its text.
  void Trigger(const QString &name) {
    for (QAction *a : form_->findChildren<QAction *>())
      if (a->objectName() == name || a->text() == name) {
        a->trigger();
        return;
      }
    FAIL() << name.toStdString();
  }
};

TEST_F(DeletingQuestions, EveryQuestionThatDeletesDefaultsToNo) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100});
  const QString aot = home_.File("job.aot");
  const struct {
    const char *Question; // how the question begins
    std::function<void()> Ask;
    QMessageBox::StandardButton Escape; // Esc and the close box
  } questions[] = {
      {"Delete Current Contents of : ",
       [&] {
         WriteTextLines(aot, {"*ALIGN*", "*END*", "*UDM*", "*END*"});
         answers_ << aot;
         Trigger("UpdateAOT");
       },
       QMessageBox::Cancel},
      {"Delete ALL Parts - Are You Sure?", [&] { Trigger("Delete ALL Parts"); }, QMessageBox::No},
      {"Delete All Gerbers?", [&] { Trigger("Delete ALL Gerbers"); }, QMessageBox::No},
      {"Delete All Orientation Marks?", [&] { Trigger("Delete Orientation Marks"); },
       QMessageBox::No},
      {"Are you sure you want to delete:",
       [&] {
         form_->RefreshTree();
         const QList<QTreeWidgetItem *> found =
             form_->MainTree->findItems("U1", Qt::MatchContains | Qt::MatchRecursive);
         ASSERT_FALSE(found.isEmpty());
         form_->show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
         form_->MainTree->scrollToItem(found.last());
         UserInput::ClickNode(found.last());
         Trigger("Delete Part");
       },
       QMessageBox::No},
  };
  for (const auto &q : questions) {
    SCOPED_TRACE(q.Question);
    messages_.Clear();
    q.Ask();
    ASSERT_EQ(messages_.Messages().size(), 1u) << messages_.Texts().join('|').toStdString();
    const TRecordedMessage &m = messages_.Messages()[0];
    EXPECT_TRUE(m.Text.startsWith(QLatin1String(q.Question))) << m.Text.toStdString();
    EXPECT_EQ(m.Answer, mrNo); // nobody answered: the default
    EXPECT_EQ(Outcome(m, TGesture::Enter), QMessageBox::No);
    EXPECT_EQ(Outcome(m, TGesture::Escape), q.Escape);
    EXPECT_EQ(Outcome(m, TGesture::CloseBox), q.Escape);
  }
  // Nothing was deleted, emptied or replaced.
  EXPECT_EQ(data_.BOMTable->RecordCount(), 1);
  EXPECT_EQ(ReadTextLines(aot).mid(0, 2), (QStringList{"VERSION  1.0", "*ALIGN*"}));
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
