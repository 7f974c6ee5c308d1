// A new user on a fresh installation, with the manual open: the package
// library holds the sample packages, File > Import > Parts List reads the
// manual's example list through the parts-list plug-in the installation
// chose, a part takes its part number from the sample parts database and
// with it a package the library has, the picker lists the sample packages
// and opens one in the package editor.
#include "AVL_View.h"
#include "FileChoice.h"
#include "LineItemEditor.h"
#include "Messages.h"
#include "PackageEditor.h"
#include "PickAPackage.h"
#include "PluginHost.h"
#include "Settings.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "UtilText.h"
#include "WalkSupport.h"

#include <QListWidget>
#include <algorithm>
#include <QSet>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

QSet<QString> Column(const QString &db, const char *sql) {
  QSet<QString> values;
  SQLite::Database d(db.toStdString(), SQLite::OPEN_READONLY);
  SQLite::Statement q(d, sql);
  while (q.executeStep())
    values.insert(QString::fromStdString(q.getColumn(0).getString()));
  return values;
}

// The package of every component part of the sample parts database
// (PNUser7 holds decal and package).
QSet<QString> PackagesOfSampleParts(const QString &db) {
  QSet<QString> packages;
  for (const QString &user7 : Column(db, "SELECT PNUser7 FROM PN WHERE PNType = 'QV'")) {
    QString rest = user7;
    NextField(rest);
    packages.insert(NextField(rest));
  }
  return packages;
}

int RowStartingWith(QListWidget *list, const QString &start) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith(start))
      return i;
  return -1;
}

TEST(FreshInstallWalk, TheSampleJobFindsItsPackagesAndTheExampleListImports) {
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  ResetSettingTargets();

  // Every package the sample parts name is in the installed library, but
  // the micro-B receptacle's: its shell pads differ by maker, the user
  // draws it from the chosen part's data sheet.
  const QSet<QString> library = Column(home.File("Data/PackData.db"), "SELECT PackageName FROM Pack");
  const QSet<QString> named = PackagesOfSampleParts(home.File("Data/Sample.db"));
  ASSERT_GE(named.size(), 15);
  for (const QString &package : named)
    EXPECT_NE(library.contains(package), package == QLatin1String("USB-MICROB"))
        << package.toStdString();

  TMessageRecorder messages;
  QStringList answers;
  const TFileChoiceHook previousChoice = SetFileChoiceHook(
      [&answers](const TFileChoice &) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
  const TShellOpenHook previousShell = SetShellOpenHook([](const QString &, const QString &) {});
  auto run = Start();
  ASSERT_TRUE(FreshInstall);
  EXPECT_EQ(PickPackageForm->PackCntrLbl->text(),
            QStringLiteral("Avail Packs: %1 of %1").arg(library.size()));

  // File > Import > Parts List: the installation chose the plug-in, and the
  // manual's example list reads whole.
  EXPECT_FALSE(PluginLoadPath(IPL_FileName).isEmpty()) << IPL_FileName.toStdString();
  messages.Clear();
  answers << home.File("BOMs/Sample_PartsList.txt");
  ASSERT_TRUE(Trigger("PartsList1"));
  EXPECT_TRUE(answers.isEmpty());
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 16) << messages.Texts().join('|').toStdString();
  for (const QString &text : messages.Texts())
    EXPECT_FALSE(text.contains(".DLL", Qt::CaseInsensitive)) << text.toStdString();
  EXPECT_EQ(JobField("R1", "PCBDecal"), "R0603");
  EXPECT_EQ(JobField("R1", "BOM_Value"), "10K");
  EXPECT_EQ(JobField("U2", "PCBDecal"), "LQFP48");
  EXPECT_EQ(JobField("J2", "BOM_Value"), "USB MICRO-B");

  // U2 takes its part number from the part lookup; its package comes with it.
  MainForm->MainTree->expandAll();
  QTreeWidgetItem *u2 = PartNode("U2");
  ASSERT_TRUE(u2);
  ClickNode(u2);
  TLineItemEditor *ed = MainForm->LineItemEditBox;
  QTest::mouseClick(ed->Description, Qt::LeftButton, Qt::AltModifier);
  ASSERT_TRUE(SearchForm && SearchForm->isVisible());
  SearchForm->SearchStr->selectAll();
  QTest::keyClicks(SearchForm->SearchStr, "mcu lqfp");
  QListWidget *hits = SearchForm->SearchList;
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowStartingWith(hits, "140-0003 ") >= 0; }, 10000));
  const int hit = RowStartingWith(hits, "140-0003 ");
  hits->scrollToItem(hits->item(hit));
  DoubleClick(hits->viewport(), hits->visualItemRect(hits->item(hit)).center());
  EXPECT_EQ(ed->Package->text(), "LQFP-48");
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  SearchForm->close();
  EXPECT_EQ(JobField("U2", "Package"), "LQFP-48");

  // F4: the picker finds and draws that package.
  u2 = PartNode("U2");
  ASSERT_TRUE(u2);
  ClickNode(u2);
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_F4);
  QCoreApplication::processEvents();
  ASSERT_TRUE(PickPackageForm->isVisible());
  QListWidget *rows = PickPackageForm->PackDescList;
  QTest::mouseClick(PickPackageForm->ShowAllBtn, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return PickPackageForm->PackNameList->count() >= library.size(); }, 5000));
  int row = -1;
  for (int i = 0; i < PickPackageForm->PackNameList->count(); ++i)
    if (PickPackageForm->PackNameList->item(i)->text() == "LQFP-48")
      row = i;
  ASSERT_GE(row, 0);
  rows->scrollToItem(rows->item(row));
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(rows->item(row)).center());
  EXPECT_EQ(PickPackageForm->TargetPack->text(), "LQFP-48");
  EXPECT_TRUE(PickPackageForm->DrawnTexts.contains("LQFP-48"));
  EXPECT_FALSE(PickPackageForm->DrawnTexts.contains("No Package Found"));

  // Edit opens the package editor on it: 48 pins of a quad package.
  bool opened = false;
  QTimer::singleShot(0, PackageEditForm, [&] {
    TPackageEditForm &f = *PackageEditForm;
    opened = f.isVisible();
    EXPECT_EQ(f.NameEdit->text(), "LQFP-48");
    EXPECT_TRUE(f.QuadBtn->isChecked());
    const auto pins = std::count_if(f.Ed.CurPackage.Leads.begin(), f.Ed.CurPackage.Leads.end(),
                                    [](const TLeadRec &l) { return !l.Deleted && l.PinType != ptCenter; });
    EXPECT_EQ(pins, 48);
    EXPECT_TRUE(f.Ed.PackageValid);
    QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
  });
  messages.Clear();
  QTest::mouseClick(PickPackageForm->EditBtn, Qt::LeftButton);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(messages.Texts().contains("Select an Existing Package as a Starting Point."));

  PickPackageForm->hide();
  messages.QueueAnswer(mrNo); // closing: the job is not saved
  MainForm->close();
  run.reset();
  SetShellOpenHook(previousShell);
  SetFileChoiceHook(previousChoice);
}

} // namespace
