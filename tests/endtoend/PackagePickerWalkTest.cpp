// A new user finds a package for a part: the program installed with a few
// packages in its library, a netlist opened, F4 on a line item, part of a
// package name typed into the picker, a hit picked (its drawing shows and
// the line item's package edit takes the name), "Write PCB Decal" at
// version 90, and the written decal read back as a text editor shows it.
#include "DecalMap.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "NewPackName.h"
#include "OptionData.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "PackageEditor.h"
#include "PackageEditorWalkSupport.h"
#include "PackageIO.h"
#include "PickAPackage.h"
#include "Settings.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "UserInput.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A library package made the way the editor makes one: the fixture package
// under another name and description, with its view text's fields.
TPackageRec LibraryPackage(const QString &name, const QString &description) {
  TID_Package package;
  InitPackage(package);
  QString version;
  TextToPackage(ReadTextFile(TestSupport::DataPath("package/package_0.52.txt")), package, version);
  package.PackageName = name;
  package.Desc = description;
  QString text, view;
  PackageToText(package, text, view);
  TPackageRec rec;
  EXPECT_TRUE(ReadPackageViewText(view, rec));
  rec.Package = name;
  rec.PackData = text;
  rec.UserName = "Maker";
  rec.CreateDate = 45000;
  return rec;
}

QStringList Items(const QListWidget *list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i)
    texts << list->item(i)->text();
  return texts;
}

// The first part node of the tree (a line item's first part).
QTreeWidgetItem *FirstPart() {
  QTreeWidgetItem *type = MainForm->MainTree->topLevelItem(0);
  for (int i = 0; type && i < type->childCount(); ++i)
    if (type->child(i)->childCount() > 0)
      return type->child(i)->child(0);
  return nullptr;
}

// The program installed into the base folder, its package library holding
// SOIC-8, SOIC-14 and QFN-16: beside the installation's sample packages, or
// alone. `packages` is the library's count then.
void InstallWithThreePackages(const TestSupport::TempHome &home, bool alone, int &packages) {
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  ResetSettingTargets();
  TPVData library;
  library.PK_FileNameSet(home.File("Data/PackData.db"));
  ASSERT_TRUE(library.PK_Connect());
  if (alone)
    for (library.PackTable->First(); !library.PackTable->Eof();)
      library.PackTable->Delete();
  // The index finds packages by their descriptions, which name them.
  for (const auto &[name, desc] : {std::pair{"SOIC-8", "SOIC-8 small outline, 8 pins"},
                                   std::pair{"SOIC-14", "SOIC-14 small outline, 14 pins"},
                                   std::pair{"QFN-16", "QFN-16 quad flat no lead"}})
    ASSERT_TRUE(PackRecWrite(library, LibraryPackage(name, desc)));
  packages = library.PackTable->RecordCount();
  library.Close();
}

// The file chooser answers with the next of `answers` (none: cancelled) and
// keeps what it was asked; the hook it replaces is returned.
TFileChoiceHook AnswerFileChoices(QStringList &answers, std::vector<TFileChoice> &asked) {
  return SetFileChoiceHook([&answers, &asked](const TFileChoice &c) {
    asked.push_back(c);
    return answers.isEmpty() ? QString() : answers.takeFirst();
  });
}

// The program's first start on that base folder, its main window shown.
std::unique_ptr<TStartUpWindows> FirstStart() {
  EXPECT_EQ(FirstStartShuffle(HomeDir), TFirstStart::FreshInstall);
  FreshInstall = true;
  auto run = std::make_unique<TStartUpWindows>();
  run->Create();
  run->PrepareRun();
  MainForm->show();
  EXPECT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes first
  QCoreApplication::processEvents();
  return run;
}

// The netlist job opened from the menu, its first part clicked and F4
// pressed: the picker opens searching for that part.
void OpenThePickerOnTheFirstPartOfANetlistJob(QStringList &answers) {
  answers = {TestSupport::DataPath("netlist/parts.net")};
  MainForm->findChild<QAction *>("LoadSch1")->trigger();
  QCoreApplication::processEvents();
  QTreeWidgetItem *part = FirstPart();
  ASSERT_NE(part, nullptr);
  UserInput::ClickNode(part);
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_F4);
  ASSERT_TRUE(PickPackageForm->isVisible());
}

TEST(PackagePickerWalk, NewUserPicksAPackageAndWritesItsDecal) {
  TestSupport::TempHome home;
  int packages = 0;
  ASSERT_NO_FATAL_FAILURE(InstallWithThreePackages(home, false, packages));

  TMessageRecorder messages;
  QStringList answers;
  std::vector<TFileChoice> asked;
  const TFileChoiceHook previousChoice = AnswerFileChoices(answers, asked);
  QStringList opened;
  const TShellOpenHook previousShell =
      SetShellOpenHook([&opened](const QString &, const QString &doc) { opened << doc; });

  auto run = FirstStart();
  EXPECT_FALSE(PickPackageForm->isVisible()); // shown only while the index was synchronised
  // The sample packages and the three above (SOIC-8 replaced the sample's).
  EXPECT_EQ(PickPackageForm->PackCntrLbl->text(),
            QStringLiteral("Avail Packs: %1 of %1").arg(packages));

  // File > Open PADs Netlist.
  answers = {TestSupport::DataPath("netlist/parts.net")};
  MainForm->findChild<QAction *>("LoadSch1")->trigger();
  QCoreApplication::processEvents();
  ASSERT_GT(TW_Data->BOMTable->RecordCount(), 0);
  MainForm->MainTree->expandAll();

  // F4 on a part of a line item opens the picker.
  QTreeWidgetItem *part = FirstPart();
  ASSERT_NE(part, nullptr);
  UserInput::ClickNode(part);
  const QString refDes = SelectedRefDes;
  ASSERT_FALSE(refDes.isEmpty());
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_F4);
  ASSERT_TRUE(PickPackageForm->isVisible());
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "UNASSIGNED");

  // Part of a package name, typed; the search starts when the typing stops.
  QLineEdit *search = PickPackageForm->PickDesc;
  search->selectAll();
  QTest::keyClicks(search, "soic");
  QDeadlineTimer deadline(5000);
  while (Items(PickPackageForm->PackNameList) != QStringList({"SOIC-14", "SOIC-8"}) &&
         !deadline.hasExpired())
    QTest::qWait(50);
  ASSERT_EQ(Items(PickPackageForm->PackNameList), QStringList({"SOIC-14", "SOIC-8"}));

  // A click on the hit: its drawing, its data, and the line item's package.
  QListWidget *rows = PickPackageForm->PackDescList;
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                    rows->visualItemRect(rows->item(1)).center());
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "SOIC-8");
  EXPECT_TRUE(PickPackageForm->DrawnTexts.contains("SOIC-8"));
  EXPECT_TRUE(PickPackageForm->DrawnTexts.last().endsWith(" Mil Grid"));
  EXPECT_EQ(PickPackageForm->desc->text(), "SOIC-8 small outline, 8 pins");
  EXPECT_FALSE(PickPackageForm->CompScreen->pixmap().isNull());
  EXPECT_EQ(MainForm->LineItemEditBox->Package->text(), "SOIC-8");
  QTest::mouseClick(MainForm->LineItemEditBox->UpDateButton, Qt::LeftButton);
  ASSERT_TRUE(LocateRefStr(refDes));
  EXPECT_EQ(TW_Data->BOMTable->FieldByName("Package").AsString(), "SOIC-8");

  // "Write PCB Decal" at version 90, saved where the user says.
  EXPECT_EQ(SystemOptions.DecalVersion, "90");
  const QString decal = home.File("BOMs/SOIC-8.d");
  answers = {decal};
  messages.Clear();
  QTest::mouseClick(PickPackageForm->WriteDecal, Qt::LeftButton);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().FileName, "SOIC-8.d");
  EXPECT_EQ(asked.back().Title, "Select .d File for Output: ");
  ASSERT_TRUE(QFileInfo(decal).isFile());
  EXPECT_FALSE(QFileInfo::exists(home.File("BOMs/SOIC-8.p")));

  // Opened in a text editor: a V9 library holding the one decal.
  const QStringList lines = ReadTextLines(decal);
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines[0], "*PADS-LIBRARY-PCB-DECALS-V9*");
  EXPECT_EQ(lines[1], "");
  EXPECT_TRUE(lines[2].startsWith("SOIC-8   M 0 0  0 2 ")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("TIMESTAMP 2023.03.15."));
  EXPECT_EQ(lines.filter(QRegularExpression("^T-?[0-9]")).size(), 1);
  EXPECT_TRUE(lines.filter(QRegularExpression("^PAD 0 3 ")).size() == 1);
  EXPECT_EQ(lines.last(), "*END*");

  // Edit: the package editor shows the picked package; a wider pitch, Save,
  // and the name dialog stores it under a new name.
  bool edited = false;
  QTimer::singleShot(0, PackageEditForm, [&] {
    TPackageEditForm &f = *PackageEditForm;
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.NameEdit->text(), "SOIC-8");
    // Its pins stand locked: a new pitch is laid out once they are unlocked.
    for (QPushButton *b : {f.ClearLockPins, f.CleaLockDecal, f.ClearlockOutline}) {
      EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
      QTest::mouseClick(b, Qt::LeftButton);
    }
    f.PinPitch->selectAll();
    // Typed key by key: "1" (a pitch of 1 mil) and "1." pass on the way to "1.5".
    QTest::keyClicks(f.PinPitch, "1.5");
    UserInput::KeyIn(f.PinPitch, Qt::Key_Return);
    QTest::mouseClick(f.CloseBtn, Qt::LeftButton);
    if (f.isVisible()) { // refused: said in the messages, and given up
      ADD_FAILURE() << "Save refused the package";
      QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
    }
    edited = true;
  });
  QTimer answerName; // the name dialog comes once the editor has closed
  QObject::connect(&answerName, &QTimer::timeout, [&] {
    if (!PackNameForm->isVisible())
      return;
    answerName.stop();
    PackNameForm->PackName->setText("soic-8-wide");
    QTest::mouseClick(PackNameForm->SaveBtn, Qt::LeftButton);
  });
  answerName.start(20);
  messages.Clear();
  QTest::mouseClick(PickPackageForm->EditBtn, Qt::LeftButton);
  EXPECT_TRUE(edited);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  TPackageRec wide;
  PackFind(*PVData, "SOIC-8-WIDE", wide);
  EXPECT_EQ(wide.Package, "SOIC-8-WIDE");
  EXPECT_EQ(wide.PinPitch, 1500);
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "SOIC-8-WIDE");
  EXPECT_FALSE(QFileInfo::exists(home.File("Data/PackageEditorOut.txt")));

  PickPackageForm->hide();
  messages.QueueAnswer(mrNo); // closing: the job is not saved
  MainForm->close();
  // Closed outside the program's own loop, the main window leaves no request
  // to quit behind that would end the next dialog at once.
  QDialog later;
  bool shown = false;
  QTimer::singleShot(0, &later, [&] {
    shown = true;
    later.accept();
  });
  EXPECT_EQ(later.exec(), QDialog::Accepted);
  EXPECT_TRUE(shown);
  run.reset();
  SetShellOpenHook(previousShell);
  SetFileChoiceHook(previousChoice);
}

// The open cell editor of a grid.
QLineEdit *CellEditor(QTableView *grid) {
  for (QLineEdit *edit : grid->viewport()->findChildren<QLineEdit *>())
    if (edit->isVisible())
      return edit;
  return nullptr;
}

// A user clicks through the packages of the library: whatever was clicked
// is what the commands act on, also after the picker was minimised, and the
// decal map keeps every row typed into it.
TEST(PackagePickerWalk, ClickedPackageIsWrittenAndDeletedAndTheDecalMapKeepsTypedRows) {
  TestSupport::TempHome home;
  int packages = 0;
  ASSERT_NO_FATAL_FAILURE(InstallWithThreePackages(home, true, packages));

  TMessageRecorder messages;
  QStringList answers;
  const TFileChoiceHook previousChoice = SetFileChoiceHook(
      [&](const TFileChoice &) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
  auto run = FirstStart();

  // Packages > Edit Packages, and the rows clicked one after another.
  MainForm->findChild<QAction *>("EditPackages1")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(PickPackageForm->isVisible());
  ASSERT_EQ(Items(PickPackageForm->PackNameList), QStringList({"QFN-16", "SOIC-14", "SOIC-8"}));
  QListWidget *rows = PickPackageForm->PackDescList;
  auto click = [rows](int row) {
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rows->visualItemRect(rows->item(row)).center());
  };
  const QStringList names = Items(PickPackageForm->PackNameList);
  for (int row : {0, 2, 1}) {
    SCOPED_TRACE(row);
    click(row);
    EXPECT_EQ(PickPackageForm->TargetPack->text(), names[row]);
    EXPECT_TRUE(PickPackageForm->DrawnTexts.contains(names[row]));
    // No job, nothing highlighted: the editor shows nothing and takes nothing.
    EXPECT_EQ(MainForm->LineItemEditBox->Package->text(), "");
  }

  // Write PCB Decal writes the package clicked last, also after the picker
  // was minimised and restored.
  const QString decal = home.File("BOMs/picked.d");
  for (int restored = 0; restored < 2; ++restored) {
    SCOPED_TRACE(restored);
    if (restored) {
      PickPackageForm->setWindowState(Qt::WindowMinimized);
      QCoreApplication::processEvents();
      PickPackageForm->setWindowState(Qt::WindowNoState);
      QCoreApplication::processEvents();
      EXPECT_EQ(PickPackageForm->TargetPack->text(), "SOIC-14");
    }
    QFile::remove(decal);
    answers = {decal};
    messages.Clear();
    QTest::mouseClick(PickPackageForm->WriteDecal, Qt::LeftButton);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
    EXPECT_TRUE(ReadTextLines(decal).value(2).startsWith("SOIC-14   M "))
        << ReadTextLines(decal).value(2).toStdString();
  }

  // Delete removes the package clicked, and only it, once the user agrees.
  messages.Clear();
  messages.QueueAnswer(mrYes);
  QTest::mouseClick(PickPackageForm->DeleteBtn, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(), QStringList{"Delete Package SOIC-14?"});
  EXPECT_EQ(Items(PickPackageForm->PackNameList), QStringList({"QFN-16", "SOIC-8"}));
  for (const char *name : {"QFN-16", "SOIC-8", "SOIC-14"}) {
    TPackageRec rec;
    PackFind(*PVData, name, rec);
    EXPECT_EQ(rec.Package.isEmpty(), QString(name) == "SOIC-14") << name;
  }
  PickPackageForm->hide();

  // Edit > DecalMap: two rows typed, name, Tab, target, Enter; written.
  MainForm->findChild<QAction *>("DecalMap1")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(DecalMapForm->isVisible());
  QTableView *grid = DecalMapForm->DecalMapGrid;
  for (const auto &[mine, theirs] :
       {std::pair{"R0402", "RES_0402"}, std::pair{"MSOP-8T", "MSOP 8 PIN"}}) {
    QTest::mouseClick(DecalMapForm->NavInsert, Qt::LeftButton);
    QLineEdit *name = CellEditor(grid);
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, mine);
    UserInput::KeyIn(name, Qt::Key_Tab);
    QLineEdit *target = CellEditor(grid);
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, theirs);
    UserInput::KeyIn(target, Qt::Key_Return);
    QCoreApplication::processEvents(); // Enter commits once the editor has seen it
  }
  const QString map = home.File("BOMs/decals.dmf");
  answers = {map};
  messages.Clear();
  QTest::mouseClick(DecalMapForm->WriteDecalMap, Qt::LeftButton);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(ReadTextLines(map), QStringList({QString("MSOP-8T").leftJustified(35) + " MSOP~8~PIN",
                                             QString("R0402").leftJustified(35) + " RES_0402"}));
  DecalMapForm->hide();

  MainForm->close();
  QDialog later;
  QTimer::singleShot(0, &later, [&] { later.accept(); });
  EXPECT_EQ(later.exec(), QDialog::Accepted);
  run.reset();
  SetFileChoiceHook(previousChoice);
}

// A user picks a package for a part of one job, closes the picker and starts
// the next job: Packages > Edit Packages opens the picker with an empty
// search and the whole library, as at the program's first opening of it,
// not with the last job's part. In the picker, a name typed into the field
// above the drawing does not change what Delete and Write PCB Decal act on.
TEST(PackagePickerWalk, TheNextJobOpensThePickerEmptyAndTypedNamesActOnNothing) {
  TestSupport::TempHome home;
  int packages = 0;
  ASSERT_NO_FATAL_FAILURE(InstallWithThreePackages(home, true, packages));
  TMessageRecorder messages;
  QStringList answers;
  std::vector<TFileChoice> asked;
  const TFileChoiceHook previousChoice = AnswerFileChoices(answers, asked);
  auto run = FirstStart();
  const QStringList library = {"QFN-16", "SOIC-14", "SOIC-8"};

  // The first opening, from the menu, before any job.
  MainForm->findChild<QAction *>("EditPackages1")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(PickPackageForm->isVisible());
  EXPECT_EQ(PickPackageForm->PickDesc->text(), "");
  EXPECT_EQ(Items(PickPackageForm->PackNameList), library);
  PickPackageForm->close();

  // A job, a part, F4: the picker searches for the part.
  ASSERT_NO_FATAL_FAILURE(OpenThePickerOnTheFirstPartOfANetlistJob(answers));
  EXPECT_NE(PickPackageForm->PickDesc->text(), "");

  // SOIC-8 clicked, QFN-16 typed over its name: Write PCB Decal and Delete
  // act on SOIC-8.
  PackWalk::Retype(PickPackageForm->PickDesc, QString());
  UserInput::Click(PickPackageForm->ShowAllBtn);
  QListWidget *rows = PickPackageForm->PackDescList;
  UserInput::ClickRow(rows, int(library.indexOf("SOIC-8")));
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "SOIC-8");
  QLineEdit *name = PickPackageForm->TargetPack;
  QTest::mouseClick(name, Qt::LeftButton);
  UserInput::KeyIn(name, Qt::Key_End);
  UserInput::KeyIn(name, Qt::Key_Home, Qt::ShiftModifier);
  QTest::keyClicks(name, "qfn-16");
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "QFN-16");
  asked.clear();
  answers = {QString()}; // the file chooser cancelled
  UserInput::Click(PickPackageForm->WriteDecal);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.back().FileName, "SOIC-8.d");
  messages.Clear();
  messages.QueueAnswer(mrYes);
  UserInput::Click(PickPackageForm->DeleteBtn);
  EXPECT_EQ(messages.Texts(), QStringList{"Delete Package SOIC-8?"});
  EXPECT_EQ(Items(PickPackageForm->PackNameList), QStringList({"QFN-16", "SOIC-14"}));
  const QString deltas = ReadTextFile(home.File("Data/PackageDeltas.txt"));
  EXPECT_TRUE(deltas.contains("SOIC-8")) << deltas.toStdString();
  EXPECT_FALSE(deltas.contains("QFN-16")) << deltas.toStdString();
  PickPackageForm->close();

  // The next job: the picker opens as it did the first time.
  messages.Clear();
  messages.QueueAnswer(mrNo); // the job is not saved
  MainForm->New1->trigger();
  QCoreApplication::processEvents();
  MainForm->findChild<QAction *>("EditPackages1")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(PickPackageForm->isVisible());
  EXPECT_EQ(PickPackageForm->PickDesc->text(), "");
  EXPECT_EQ(Items(PickPackageForm->PackNameList), QStringList({"QFN-16", "SOIC-14"}));
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "UNASSIGNED");
  PickPackageForm->close();

  messages.QueueAnswer(mrNo);
  MainForm->close();
  QDialog later;
  QTimer::singleShot(0, &later, [&] { later.accept(); });
  EXPECT_EQ(later.exec(), QDialog::Accepted);
  run.reset();
  SetFileChoiceHook(previousChoice);
}

} // namespace

// A package picked goes into the line-item editor only while the editor
// shows something: with nothing highlighted in the tree (before any job,
// after Esc took the highlight away) it stays empty; with a part
// highlighted its Package field takes the pick.
TEST(PackagePickerWalk, APickFillsTheEditorOnlyWhileItShowsAnItem) {
  TestSupport::TempHome home;
  int packages = 0;
  ASSERT_NO_FATAL_FAILURE(InstallWithThreePackages(home, true, packages));
  TMessageRecorder messages;
  QStringList answers;
  std::vector<TFileChoice> asked;
  const TFileChoiceHook previousChoice = AnswerFileChoices(answers, asked);
  auto run = FirstStart();
  const QStringList library = {"QFN-16", "SOIC-14", "SOIC-8"};
  TLineItemEditor *editor = MainForm->LineItemEditBox;
  QListWidget *rows = PickPackageForm->PackDescList;

  MainForm->findChild<QAction *>("EditPackages1")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(PickPackageForm->isVisible());
  UserInput::ClickRow(rows, int(library.indexOf("SOIC-8")));
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "SOIC-8");
  EXPECT_EQ(editor->Package->text(), "");
  EXPECT_EQ(editor->Memo1->toPlainText(), "");
  PickPackageForm->close();

  ASSERT_NO_FATAL_FAILURE(OpenThePickerOnTheFirstPartOfANetlistJob(answers));
  PackWalk::Retype(PickPackageForm->PickDesc, QString());
  UserInput::Click(PickPackageForm->ShowAllBtn);
  UserInput::ClickRow(rows, int(library.indexOf("QFN-16")));
  EXPECT_EQ(editor->Package->text(), "QFN-16");

  // Esc in the tree takes the highlight away and empties the editor; a
  // pick then leaves it empty.
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_Escape);
  ASSERT_EQ(MainForm->HighlightedNode(), nullptr);
  ASSERT_EQ(editor->Package->text(), "");
  UserInput::ClickRow(rows, int(library.indexOf("SOIC-14")));
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "SOIC-14");
  EXPECT_EQ(editor->Package->text(), "");
  PickPackageForm->close();

  messages.QueueAnswer(mrNo);
  MainForm->close();
  QDialog later;
  QTimer::singleShot(0, &later, [&] { later.accept(); });
  EXPECT_EQ(later.exec(), QDialog::Accepted);
  run.reset();
  SetFileChoiceHook(previousChoice);
}
