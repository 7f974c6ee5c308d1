// A user who arranged the assembly view on a large screen runs the
// installed program unattended on the same base folder (the /CSV bill,
// from a script without a display). That run's small screen cannot hold
// the view, so it fits it there; the place written at its end is still the
// user's, not the fitted 0,0 796 x 796.
#include "IniFile.h"
#include "TestSupport.h"
#include "WalkSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(BatchRunPlacesWalk, AnUnattendedRunKeepsTheAssemblyViewsPlace) {
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  const QString base = QDir(home.Path()).absolutePath() + u'/';
  const QString empty = base + QStringLiteral("BOMs/empty.qzv");
  TestSupport::WriteAll(empty, QByteArray());
  const QString settings = base + QStringLiteral("Data/Tarnwick.ini");

  // The first run is the first start, which opens no assembly view; the
  // second opens it, as every later start does.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    {
      TIniFile ini(settings);
      ini.WriteInteger("Forms", "BoardForm_Top", 30);
      ini.WriteInteger("Forms", "BoardForm_Left", 620);
      ini.WriteInteger("Forms", "BoardForm_Width", 970);
      ini.WriteInteger("Forms", "BoardForm_Height", 900);
      ASSERT_TRUE(ini.UpdateFile());
    }
    const WalkSupport::TBatchRun batch =
        WalkSupport::RunProgram(home.Path(), {empty, QStringLiteral("/CSV")});
    ASSERT_EQ(batch.ExitCode, 1) << batch.Errors.toStdString(); // the empty file refused
    const TIniFile ini(settings);
    EXPECT_EQ(ini.ReadInteger("Forms", "BoardForm_Top", 0), 30);
    EXPECT_EQ(ini.ReadInteger("Forms", "BoardForm_Left", 0), 620);
    EXPECT_EQ(ini.ReadInteger("Forms", "BoardForm_Width", 0), 970);
    EXPECT_EQ(ini.ReadInteger("Forms", "BoardForm_Height", 0), 900);
  }
}

} // namespace
