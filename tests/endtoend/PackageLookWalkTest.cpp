// A user looks at a sample package from the picker on the installed layout:
// Packages > Edit Packages, a click on 0402, Edit, a click into a field, the
// close box; then an edit, and each answer of the questions that follow.
// The package library is read before and after each step: only a Yes
// stores, only the replace question's Yes replaces, and a Cancel goes back
// to the editor with its edit.
#include "FileChoice.h"
#include "GlobalData.h"
#include "Messages.h"
#include "NewPackName.h"
#include "OptionData.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "PackageEditor.h"
#include "PickAPackage.h"
#include "QuestionGestures.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Every row of every table of the library, as text.
QStringList Library() {
  QStringList rows;
  SQLite::Database db(SystemOptions.PackDataFile.toStdString(), SQLite::OPEN_READONLY);
  SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
  while (tables.executeStep()) {
    const std::string table = tables.getColumn(0).getString();
    SQLite::Statement q(db, "SELECT * FROM \"" + table + "\" ORDER BY 1");
    while (q.executeStep()) {
      QString row = QString::fromStdString(table);
      for (int c = 0; c < q.getColumnCount(); ++c)
        row += QLatin1Char('|') + QString::fromStdString(q.getColumn(c).getString());
      rows << row;
    }
  }
  return rows;
}

// Steps run in turn, each once its window shows; a fresh timer for every
// look, so a step that opens a modal window does not hold up the next.
class TSteps {
public:
  struct TStep {
    std::function<bool()> Ready;
    std::function<void()> Act;
  };
  explicit TSteps(std::deque<TStep> steps) : steps_(std::move(steps)) { Arm(); }
  ~TSteps() { *alive_ = false; }
  TSteps(const TSteps &) = delete;
  TSteps &operator=(const TSteps &) = delete;
  bool Done() const { return steps_.empty(); }

private:
  void Arm() {
    QTimer::singleShot(5, PackageEditForm, [this, alive = alive_] {
      if (!*alive || steps_.empty())
        return;
      if (!steps_.front().Ready()) {
        Arm();
        return;
      }
      const std::function<void()> act = steps_.front().Act;
      steps_.pop_front();
      Arm();
      act();
    });
  }
  std::deque<TStep> steps_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

bool EditorUp() {
  return PackageEditForm->isVisible() && !(PackNameForm && PackNameForm->isVisible());
}
bool NameAsked() {
  return PackNameForm && PackNameForm->isVisible();
}

class PackageLookWalk : public ::testing::Test {
protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(session_.Start(&why)) << why.toStdString();
    WalkSupport::MenuItem("EditPackages1")->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(PickPackageForm->isVisible());
    ASSERT_TRUE(PackNameForm);
    messages_.SetAnswerer([this](const TRecordedMessage &m) {
      if (answers_.empty())
        return QuestionGestures::AnswerOf(QuestionGestures::Outcome(m, QuestionGestures::TGesture::Enter));
      const auto answer = answers_.front();
      answers_.pop_front();
      return answer(m);
    });
  }
  void TearDown() override {
    messages_.SetAnswerer(nullptr);
    PickPackageForm->hide();
    MainForm->close();
  }

  void Pick(const QString &name) {
    QListWidget *rows = PickPackageForm->PackDescList;
    const int row = int(WalkSupport::ListLines(PickPackageForm->PackNameList).indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    rows->scrollToItem(rows->item(row));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rows->visualItemRect(rows->item(row)).center());
    ASSERT_EQ(PickPackageForm->TargetPack->text(), name);
  }

  // Edit on the picked row, the steps run inside the editor's modal loop;
  // a walk that fails halfway still ends.
  void Edit(std::deque<TSteps::TStep> steps) {
    TSteps run(std::move(steps));
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, PackageEditForm, [] {
      if (PackNameForm->isVisible())
        PackNameForm->reject();
      PackageEditForm->CancelBtn->click();
    });
    stop.start(120000);
    QTest::mouseClick(PickPackageForm->EditBtn, Qt::LeftButton);
    EXPECT_TRUE(run.Done());
    EXPECT_FALSE(PackageEditForm->isVisible());
  }

  // The close box, as the window system asks the window to close.
  static void CloseBox() { PackageEditForm->close(); }

  static TSteps::TStep OnEditor(std::function<void()> act) { return {EditorUp, std::move(act)}; }
  static TSteps::TStep OnName(std::function<void()> act) { return {NameAsked, std::move(act)}; }

  // A click into the editor's description and text typed at its end.
  static void AddToDesc(const QString &text) {
    QLineEdit *desc = PackageEditForm->Desc;
    QTest::mouseClick(desc, Qt::LeftButton);
    UserInput::KeyIn(desc, Qt::Key_End);
    QTest::keyClicks(desc, text);
  }

  // At the name dialog: name typed over the name offered, then Save.
  static TSteps::TStep SaveUnder(const QString &name) {
    return OnName([name] {
      PackNameForm->PackName->selectAll();
      QTest::keyClicks(PackNameForm->PackName, name);
      QTest::mouseClick(PackNameForm->SaveBtn, Qt::LeftButton);
    });
  }

  // Answers the next question with the gesture on the real box.
  void Answer(QuestionGestures::TGesture g) {
    answers_.push_back([g](const TRecordedMessage &m) {
      return QuestionGestures::AnswerOf(QuestionGestures::Outcome(m, g));
    });
  }
  void Answer(TModalResult r) {
    answers_.push_back([r](const TRecordedMessage &) { return r; });
  }

  WalkSupport::TWalkSession session_;
  TMessageRecorder messages_;
  std::deque<std::function<TModalResult(const TRecordedMessage &)>> answers_;
};

const QString ChangedQuestion = QStringLiteral("Package has changed. Do you want to SAVE?");
QString ReplaceQuestion(const QString &name) {
  return "Existing Package Name Found: " + name + ". Replace Existing?";
}

TEST_F(PackageLookWalk, LookingStoresNothingAndOnlyAYesStoresOrReplaces) {
  const QStringList before = Library();
  ASSERT_FALSE(before.isEmpty());
  ASSERT_NO_FATAL_FAILURE(Pick("0402"));
  TPackageEditForm &f = *PackageEditForm;

  // A look: clicks into Desc and Name, then the close box. Nothing asked,
  // nothing stored; the same again on a second opening.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    messages_.Clear();
    bool lit = true;
    Edit({OnEditor([&] {
      QTest::mouseClick(f.Desc, Qt::LeftButton);
      QTest::mouseClick(f.NameEdit, Qt::LeftButton);
      lit = f.CloseBtn->isEnabled();
      CloseBox();
    })});
    EXPECT_FALSE(lit) << "a click lights Save";
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    EXPECT_EQ(Library(), before);
  }

  // An edit, then the close box: Enter, Esc and the question's close box
  // each keep the editor with the edit; No discards it.
  for (const QuestionGestures::TGesture g : QuestionGestures::AllGestures)
    Answer(g);
  Answer(mrNo);
  messages_.Clear();
  QStringList kept;
  Edit({OnEditor([&] {
          AddToDesc(QStringLiteral(" LOOKED AT"));
          for (int i = 0; i < 3; ++i) {
            CloseBox();
            kept << (f.isVisible() ? f.Desc->text() : QStringLiteral("<closed>"));
          }
          CloseBox();
        })});
  ASSERT_EQ(messages_.Texts(), QStringList(4, ChangedQuestion));
  EXPECT_EQ(messages_.Messages()[0].DefaultButton, mbCancel);
  for (const QString &desc : kept)
    EXPECT_TRUE(desc.endsWith(QLatin1String(" LOOKED AT"))) << desc.toStdString();
  EXPECT_EQ(Library(), before);

  // Save: the name is asked while the editor is open. Cancel goes back to
  // it; the package's own name asks the replace question, whose Esc and No
  // go back to the name; no name made up, nothing stored.
  Answer(QuestionGestures::TGesture::Escape);
  Answer(mrNo);
  messages_.Clear();
  QStringList shown;
  bool editorKept = false;
  Edit({OnEditor([&] {
          AddToDesc(QStringLiteral("X"));
          QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
        }),
        OnName([&] {
          shown << PackNameForm->PackName->text();
          QTest::mouseClick(PackNameForm->CancelBtn, Qt::LeftButton);
        }),
        OnEditor([&] {
          editorKept = f.Desc->text().endsWith(QLatin1Char('X'));
          QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
        }),
        OnName([&] {
          shown << PackNameForm->PackName->text();
          QTest::mouseClick(PackNameForm->SaveBtn, Qt::LeftButton); // Esc at the question
        }),
        OnName([&] {
          shown << PackNameForm->PackName->text();
          QTest::mouseClick(PackNameForm->SaveBtn, Qt::LeftButton); // No at the question
        }),
        OnName([&] {
          shown << PackNameForm->PackName->text();
          QTest::mouseClick(PackNameForm->CancelBtn, Qt::LeftButton);
        }),
        OnEditor([&] { QTest::mouseClick(f.CancelBtn, Qt::LeftButton); })});
  EXPECT_TRUE(editorKept);
  EXPECT_EQ(shown, QStringList(4, QStringLiteral("0402")));
  EXPECT_EQ(messages_.Texts(), QStringList(2, ReplaceQuestion("0402")));
  for (const TRecordedMessage &m : messages_.Messages())
    EXPECT_EQ(m.DefaultButton, mbNo);
  EXPECT_EQ(Library(), before);
  EXPECT_EQ(WalkSupport::ListLines(PickPackageForm->PackNameList).filter("$$").size(), 0);

  // The close box's Yes asks the name too; a new name stores a new package
  // beside the old one, and the replace question's Yes replaces.
  Answer(mrYes);
  messages_.Clear();
  Edit({OnEditor([&] {
          AddToDesc(QStringLiteral("Y"));
          CloseBox();
        }),
        SaveUnder(QStringLiteral("0402-LOOK"))});
  EXPECT_EQ(messages_.Texts(), QStringList{ChangedQuestion});
  const QStringList added = Library();
  EXPECT_EQ(added.size(), before.size() + 1);
  for (const QString &row : before)
    EXPECT_TRUE(added.contains(row)) << row.toStdString();
  EXPECT_TRUE(WalkSupport::ListLines(PickPackageForm->PackNameList).contains("0402-LOOK"));

  ASSERT_NO_FATAL_FAILURE(Pick("0805"));
  Answer(mrYes);
  messages_.Clear();
  Edit({OnEditor([&] {
          AddToDesc(QStringLiteral("Z"));
          QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
        }),
        SaveUnder(QStringLiteral("0402-LOOK"))});
  EXPECT_EQ(messages_.Texts(), QStringList{ReplaceQuestion("0402-LOOK")});
  const QStringList replaced = Library();
  EXPECT_EQ(replaced.size(), added.size());
  EXPECT_NE(replaced, added);
  for (const QString &row : before)
    EXPECT_TRUE(replaced.contains(row)) << row.toStdString();
  EXPECT_EQ(WalkSupport::ListLines(PickPackageForm->PackNameList).filter("$$").size(), 0);
}

// A package saved under a new name keeps it: opened again, the editor and
// the save dialog show that name, an export is offered and written under
// it, and the replace question names it; its Yes replaces that package,
// never the one it was copied from.
TEST_F(PackageLookWalk, APackageSavedUnderANewNameKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(Pick("0402"));
  TPackageEditForm &f = *PackageEditForm;
  const auto rowsOf = [](const QString &name) {
    return Library().filter(QRegularExpression("^Pack\\|" + QRegularExpression::escape(name) +
                                               "\\|"));
  };
  const QStringList original = rowsOf("0402");
  ASSERT_EQ(original.size(), 1);

  messages_.Clear();
  Edit({OnEditor([&] {
          AddToDesc(QStringLiteral(" KEPT"));
          QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
        }),
        SaveUnder(QStringLiteral("0402-KEPT"))});
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  ASSERT_EQ(rowsOf("0402-KEPT").size(), 1);
  EXPECT_EQ(rowsOf("0402"), original);

  QTemporaryDir out;
  QString offered;
  const TFileChoiceHook previous = SetFileChoiceHook([&](const TFileChoice &choice) {
    offered = choice.FileName;
    return QDir(out.path()).filePath(choice.FileName);
  });
  ASSERT_NO_FATAL_FAILURE(Pick("0402-KEPT"));
  Answer(mrYes); // the replace question
  messages_.Clear();
  QString inEditor, inDialog;
  Edit({OnEditor([&] {
          inEditor = f.NameEdit->text();
          QTest::mouseClick(f.ExportPkgBtn, Qt::LeftButton);
          AddToDesc(QStringLiteral(" AGAIN"));
          QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
        }),
        OnName([&] {
          inDialog = PackNameForm->PackName->text();
          QTest::mouseClick(PackNameForm->SaveBtn, Qt::LeftButton);
        })});
  SetFileChoiceHook(previous);
  EXPECT_EQ(inEditor, "0402-KEPT");
  EXPECT_EQ(inDialog, "0402-KEPT");
  EXPECT_EQ(offered, "0402-KEPT.pkg");
  const QStringList exported = ReadTextLines(QDir(out.path()).filePath("0402-KEPT.pkg"));
  ASSERT_GE(exported.size(), 2);
  EXPECT_EQ(exported[1], "0402-KEPT");
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Existing Package Name Found: 0402-KEPT. Replace Existing?"});
  EXPECT_EQ(rowsOf("0402"), original);
  TPackageRec saved;
  PackFind(*PVData, "0402-KEPT", saved);
  EXPECT_TRUE(saved.Desc.endsWith(" KEPT AGAIN")) << saved.Desc.toStdString();
  const QStringList text = saved.PackData.split("\r\n");
  ASSERT_GE(text.size(), 2);
  EXPECT_EQ(text[1], "0402-KEPT");
}

} // namespace
