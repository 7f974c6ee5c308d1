/*
 * Gives each THomeFile one fixed name relative to the base folder, all held in a single table, and
 * builds paths from those names. HomeName looks a value up in the table. One HomePath joins it to
 * a folder it is handed. The other joins it to BaseFolder() and resolves it with FindCaseBlind, so
 * an entry on disk spelt in another letter case is used as it exists. PluginFilePath reduces a
 * plug-in setting to a library name inside IntfTools/ and resolves that the same way.
 */
#include "HomeFiles.h"

#include "PluginAbi.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDir>
#include <QFileInfo>

namespace {

// One row of HomeEntries: the enum value and its name as a literal.
struct THomeEntry {
  THomeFile File;
  const char *Name;
};

// The one table of names. Folders end in "/"; files name their folder.
constexpr THomeEntry HomeEntries[] = {
    {THomeFile::DataDir, "Data/"},
    {THomeFile::BackupDir, "Data/Backup/"},
    {THomeFile::PinWizardsDir, "Data/PinWizards/"},
    {THomeFile::IntfToolsDir, "IntfTools/"},
    {THomeFile::AOTFilesDir, "AOT_Files/"},
    {THomeFile::BOMsDir, "BOMs/"},
    {THomeFile::AttachedFilesDir, "AttachedFiles/"},
    {THomeFile::DocsDir, "Docs/"},
    {THomeFile::PackagesDir, "Packages/"},
    {THomeFile::SocketDir, "Run/"},
    {THomeFile::SingleCopyLock, "Tarnwick.lock"},
    {THomeFile::SettingsIni, "Data/Tarnwick.ini"},
    {THomeFile::DistIni, "Data/Tarnwick_Dist.ini"},
    {THomeFile::OldIni, "Data/Tarnwick_ini_old.txt"},
    {THomeFile::StartUpLog, "Data/Log_StartUp.txt"},
    {THomeFile::PluginErrorLog, TARNWICK_PLUGIN_ERROR_LOG},
    {THomeFile::CsvFieldCols, "IntfTools/CSV_Filed_Cols.txt"},
    {THomeFile::GerberApertures, "IntfTools/Gerb_Apertures.txt"},
    {THomeFile::ApertureDump, "Aptdump.txt"},
    {THomeFile::ReNumberErrors, "BOMs/ErrFile.TXT"},
    {THomeFile::NetInLog, "NetIn_Log.txt"},
    {THomeFile::InBomLog, "InBomLog.txt"},
    {THomeFile::LineItemErrors, "LineItem_Errors.txt"},
    {THomeFile::MRPData, "MRPData.txt"},
    {THomeFile::SaveAOTLog, "SaveAOT_Log.txt"},
    {THomeFile::PackReport, "PackReport.txt"},
    {THomeFile::PackSrchData, "Data/PackSrchData"},
    {THomeFile::ReadMe, "readme.txt"},
    {THomeFile::Manual, "Docs/TW_Manual.pdf"},
};

// Adds "/" only when it is missing, so "C:/Tw" and "C:/Tw/" both give "C:/Tw/".
QString WithSlash(const QString &folder) {
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The entry of folder whose name equals name without regard to case, or "".
QString MatchInFolder(const QString &folder, const QString &name) {
  // Hidden and system entries are listed too, so a matching entry is never skipped; "." and ".."
  // are left out.
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  // When several entries differ only in case, the first one in entryList order wins.
  for (const QString &entry : entries)
    if (entry.compare(name, Qt::CaseInsensitive) == 0)
      return entry;
  return QString();
}

} // namespace

// Linear search over the table; a value without a row gives an empty string.
QString HomeName(THomeFile file) {
  for (const THomeEntry &e : HomeEntries)
    if (e.File == file)
      return QLatin1String(e.Name);
  return QString();
}

// homeDir and the name are joined as spelt; no case matching is done here.
QString HomePath(const QString &homeDir, THomeFile file) {
  return WithSlash(homeDir) + HomeName(file);
}

QString HomePath(THomeFile file) {
  return FindCaseBlind(BaseFolder() + HomeName(file));
}

QString FindCaseBlind(const QString &path) {
  const QString base = BaseFolder();
  // No search is needed for an empty path, a path that exists as spelt, or a path outside the base
  // folder.
  if (path.isEmpty() || QFileInfo::exists(path) || !path.startsWith(base))
    return path;
  // A folder path ends in an empty part: "Data/Backup/" splits into "Data", "Backup", "". The
  // joins below then give back base + "Data/Backup/" with its trailing slash.
  const QStringList parts = path.mid(base.size()).split(u'/');
  QString result = base;
  bool matching = true;
  for (int i = 0; i < parts.size(); ++i) {
    const QString &part = parts[i];
    QString name = part;
    // Once one component has no match, matching stays false, so the later parts keep their given
    // spelling and no listing is made of folders that cannot exist.
    if (matching && !part.isEmpty() && !QFileInfo::exists(result + part)) {
      const QString found = MatchInFolder(result, part);
      if (found.isEmpty())
        matching = false; // the rest does not exist in any spelling
      else
        name = found;
    }
    result += name;
    // Slashes go only between parts, so a trailing slash survives through the empty last part.
    if (i + 1 < parts.size())
      result += u'/';
  }
  return result;
}

QList<THomeFile> HomeFolders() {
  // AttachedFiles/ is made when a job first attaches a file; Docs/ comes
  // with the manual.
  return {THomeFile::DataDir,      THomeFile::BackupDir,   THomeFile::PinWizardsDir,
          THomeFile::IntfToolsDir, THomeFile::AOTFilesDir, THomeFile::BOMsDir};
}

// mkpath also makes any missing parent folders and leaves existing ones as they are.
void MakeHomeFolders(const QString &homeDir) {
  for (THomeFile folder : HomeFolders())
    QDir().mkpath(HomePath(homeDir, folder));
}

QString PluginFilePath(const QString &setting) {
  const QString mapped = MapStoredPath(TrimBlanks(setting));
  // A bare name gives -1, so mid(0) is the whole name and the folder check below is skipped.
  const int slash = int(mapped.lastIndexOf(u'/'));
  QString name = mapped.mid(slash + 1);
  // A setting that ends in "/" or names "." or ".." stands for no file.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return QString();
  const QString pluginFolder = BaseFolder() + HomeName(THomeFile::IntfToolsDir);
  // A bare name means the plug-in folder; any folder must be that one.
  if (slash >= 0) {
    const QString folder = mapped.left(slash + 1);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The folder is accepted when, after cleanPath, it equals the plug-in folder ignoring case, or
    // when both resolve to the same existing folder. The canonical path is empty when the folder
    // does not exist.
    if (QDir::cleanPath(folder).compare(QDir::cleanPath(pluginFolder), Qt::CaseInsensitive) != 0 &&
        (canonical.isEmpty() ||
         canonical != QFileInfo(FindCaseBlind(pluginFolder)).canonicalFilePath()))
      return QString();
  }
  // "IPL_Fenwold.DLL" becomes "IPL_Fenwold" and then "IPL_Fenwold.so"; a name ending in ".SO" is
  // kept as it is.
  if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
    name.chop(4);
  if (!name.endsWith(QLatin1String(".so"), Qt::CaseInsensitive))
    name += QLatin1String(".so");
  return FindCaseBlind(pluginFolder + name);
}
