// The fixed names of the base folder, names found in another letter case,
// and the plug-in file a setting stands for.
#include "HomeFiles.h"

#include "TestSupport.h"
#include "UtilFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using TestSupport::TempHome;

TEST(HomeFiles, FoldersHaveTheInstalledSpelling) {
  TempHome home;
  const QString base = BaseFolder();
  struct TCase {
    THomeFile file;
    const char *name;
  } cases[] = {
      {THomeFile::DataDir, "Data/"},
      {THomeFile::BackupDir, "Data/Backup/"},
      {THomeFile::PinWizardsDir, "Data/PinWizards/"},
      {THomeFile::IntfToolsDir, "IntfTools/"},
      {THomeFile::AOTFilesDir, "AOT_Files/"},
      {THomeFile::BOMsDir, "BOMs/"},
      {THomeFile::ReNumberErrors, "BOMs/ErrFile.TXT"},
      {THomeFile::CsvFieldCols, "IntfTools/CSV_Filed_Cols.txt"},
      {THomeFile::SettingsIni, "Data/Tarnwick.ini"},
  };
  for (const TCase &c : cases) {
    EXPECT_EQ(HomeName(c.file), QLatin1String(c.name));
    EXPECT_EQ(HomePath(c.file), base + QLatin1String(c.name));
  }
  // Every fixed folder is made by a fresh installation, each once.
  MakeHomeFolders(home.Path());
  for (THomeFile folder : HomeFolders())
    EXPECT_TRUE(QDir(HomePath(folder)).exists()) << HomeName(folder).toStdString();
  QStringList made = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  made.sort();
  EXPECT_EQ(made, (QStringList{"AOT_Files", "BOMs", "Data", "IntfTools"}));
}

TEST(HomeFiles, NamesInAnotherCaseFindTheExistingEntry) {
  TempHome home;
  const QString base = BaseFolder();
  QDir().mkpath(base + "BOMs/Jobs");
  TestSupport::WriteAll(base + "BOMs/Jobs/Board.QZV", "x");
  struct TCase {
    QString given, found;
  } cases[] = {
      {base + "BOMS/ErrFile.TXT", base + "BOMs/ErrFile.TXT"}, // folder found, file as named
      {base + "boms/jobs/board.qzv", base + "BOMs/Jobs/Board.QZV"},
      {base + "BOMs/Jobs/Board.QZV", base + "BOMs/Jobs/Board.QZV"},
      {base + "Missing/boms/x.txt", base + "Missing/boms/x.txt"}, // nothing below a miss
      {"/elsewhere/BOMS/x", "/elsewhere/BOMS/x"},                 // only below the base folder
  };
  for (const TCase &c : cases)
    EXPECT_EQ(FindCaseBlind(c.given), c.found) << c.given.toStdString();
  // Stored Windows paths written for a case-blind file system.
  EXPECT_EQ(MapStoredPath("C:\\TARNWICK\\boms\\JOBS\\board.qzv"), base + "BOMs/Jobs/Board.QZV");
  // An older installation's folder in another case is used, not a second one.
  QDir(base + "BOMs").rename(base + "BOMs", base + "BOMS");
  EXPECT_EQ(HomePath(THomeFile::ReNumberErrors), base + "BOMS/ErrFile.TXT");
}

TEST(HomeFiles, PluginNamedAnyWayIsTheFileInIntfTools) {
  TempHome home;
  const QString tools = BaseFolder() + "IntfTools/";
  QDir().mkpath(tools);
  TestSupport::WriteAll(tools + "IPL_Fenwold.so", "x");
  TestSupport::WriteAll(BaseFolder() + "Data/IPL_Evil.so", "x");
  struct TCase {
    QString setting, file;
  } cases[] = {
      {"IPL_Fenwold", tools + "IPL_Fenwold.so"},
      {"IPL_Fenwold.so", tools + "IPL_Fenwold.so"},
      {"IPL_Fenwold.dll", tools + "IPL_Fenwold.so"},
      {"ipl_fenwold.DLL", tools + "IPL_Fenwold.so"},
      {"  IPL_Fenwold  ", tools + "IPL_Fenwold.so"},
      {tools + "IPL_Fenwold.so", tools + "IPL_Fenwold.so"},
      {"C:\\Tarnwick\\IntfTools\\IPL_Fenwold.dll", tools + "IPL_Fenwold.so"},
      {"IPL_New", tools + "IPL_New.so"}, // not there (yet): the loader says so
      // Nothing outside IntfTools/.
      {"", ""},
      {"../Data/IPL_Evil", ""},
      {BaseFolder() + "Data/IPL_Evil.so", ""},
      {"C:\\Tarnwick\\IntfTools\\..\\Data\\IPL_Evil.dll", ""},
      {"/tmp/IPL_Fenwold.so", ""},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(PluginFilePath(c.setting), c.file) << c.setting.toStdString();
}
