// A new user starts Tarnwick with a parts database it cannot use: the
// installed Sample.db on a read-only mount, emptied to zero bytes, or
// replaced by a file that is no database. The start says what is wrong
// with the file, not that it is missing, and the file stays byte for byte
// as it was, through the start and the exit.
#include "AVL_View.h"
#include "GlobalData.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "Messages.h"
#include "Options.h"
#include "ReadOnlyFile.h"
#include "Settings.h"
#include "WalkSupport.h"

#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(PartsDatabaseUnreadableWalk, TheStartSaysWhyTheDatabaseCannotBeUsed) {
  const struct {
    const char *what;
    std::function<QByteArray(const QByteArray &installed)> bytes;
    bool readOnly;
    const char *reason;
  } cases[] = {
      {"empty", [](const QByteArray &) { return QByteArray(); }, false, "empty"},
      {"no database", [](const QByteArray &) { return QByteArray("Part list of May\r\n").repeated(300); },
       false, "file is not a database"},
      // Last: where no read-only file can be made the test skips here.
      {"on a read-only mount", [](const QByteArray &installed) { return installed; }, true,
       "attempt to write a readonly database"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::TempHome home;
    QString output;
    ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
    HomeDir = BaseFolder();
    ResetSettingTargets();
    const QString db = home.File("Data/Sample.db");
    const QByteArray bytes = c.bytes(TestSupport::ReadAll(db));
    TestSupport::WriteAll(db, bytes);
    std::unique_ptr<TestSupport::TReadOnlyInPlace> readOnly;
    if (c.readOnly) {
      readOnly = std::make_unique<TestSupport::TReadOnlyInPlace>(db);
      if (!readOnly->Made())
        GTEST_SKIP() << readOnly->WhyNot().toStdString();
    }
    const QDateTime time = QFileInfo(db).lastModified();

    TMessageRecorder messages;
    const WalkSupport::TAnsweredDialogs dialogs;
    auto windows = WalkSupport::Start();
    const QStringList told = messages.Texts();
    const QString expected = "P&V Database could not be opened: " + db + "\n";
    const QStringList said = told.filter(expected);
    ASSERT_EQ(said.size(), 1) << told.join(" | ").toStdString();
    EXPECT_TRUE(said[0].startsWith(expected)) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(c.reason)) << said[0].toStdString();
    for (const QString &text : told)
      EXPECT_FALSE(text.contains("not Found", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(TestSupport::ReadAll(db), bytes);

    // The part lookup (Alt+click on the description) says the same, once
    // each time it opens.
    for (int opening = 1; opening <= 2; ++opening) {
      SCOPED_TRACE(opening);
      messages.Clear();
      QTest::mouseClick(MainForm->LineItemEditBox->Description, Qt::LeftButton, Qt::AltModifier);
      QCoreApplication::processEvents();
      ASSERT_TRUE(SearchForm && SearchForm->isVisible());
      EXPECT_EQ(messages.Texts(), said);
      SearchForm->close();
      QCoreApplication::processEvents();
    }

    messages.Clear();
    MainForm->close();
    windows.reset();
    ResetOptionRecords();
    ResetSettingTargets();
    EXPECT_EQ(TestSupport::ReadAll(db), bytes);
    EXPECT_EQ(QFileInfo(db).lastModified(), time);
    EXPECT_FALSE(QFileInfo::exists(home.File("Data/Backup/Sample-001.db")));
  }
}

} // namespace
