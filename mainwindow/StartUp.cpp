#include "StartUp.h"

#include "AOT.h"
#include "AttachedFiles.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "Messages.h"
#include "OptionData.h"
#include "RunOnce.h"
#include "RunScratch.h"
#include "Settings.h"
#include "StartUpLog.h"
#include "UnsavedJob.h"
#include "UtilFiles.h"
#include "UtilText.h"
#include "WorkingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

int exitStatus = 0;

QString DataFile(const QString &homeDir, const char *name) {
  return HomePath(homeDir, THomeFile::DataDir) + QLatin1String(name);
}

} // namespace

QString OldIniPath(const QString &homeDir) {
  return HomePath(homeDir, THomeFile::OldIni);
}

TFirstStart FirstStartShuffle(const QString &homeDir) {
  const QString distIni = HomePath(homeDir, THomeFile::DistIni);
  const QString liveIni = HomePath(homeDir, THomeFile::SettingsIni);
  if (!QFileInfo::exists(distIni)) {
    if (QFileInfo::exists(liveIni))
      return TFirstStart::Normal;
    return TFirstStart::NoIni;
  }
  // The old ini an earlier installation kept makes room for the live one.
  QFile::remove(OldIniPath(homeDir)); // removal: first-start-old-ini
  if (QFileInfo::exists(liveIni))
    QFile::rename(liveIni, OldIniPath(homeDir)); // removal: first-start-old-ini
  // The user's own rule files and part-type list are kept.
  for (const char *name :
       {"Part_Type_List.txt", "IPC7351Rules.txt", "ThruRules.txt", "DrillRules.txt"}) {
    const QString live = DataFile(homeDir, name);
    const QString shipped = DataFile(homeDir, "_Dist_") + QLatin1String(name);
    if (!QFileInfo::exists(live))   // a rename never replaces a file
      QFile::rename(shipped, live); // removal: first-start-dist-files
  }
  QFile::rename(distIni, liveIni); // removal: first-start-dist-files
  MakeHomeFolders(homeDir);
  return TFirstStart::FreshInstall;
}

void LoadStartUpSettings(const QString &homeDir, bool freshInstall) {
  LoadSettings(HomePath(homeDir, THomeFile::SettingsIni));
  if (freshInstall && QFileInfo::exists(OldIniPath(homeDir)))
    LoadSettings(OldIniPath(homeDir), true);
}

QString ReadOnlyBaseFolderWarning(const QString &homeDir) {
  const QByteArray folder = QFile::encodeName(QDir::cleanPath(homeDir));
  if (::access(folder.constData(), W_OK | X_OK) == 0)
    return QString();
  return QStringLiteral("Warning: Base Folder Is Read-Only: ") +
         QDir::toNativeSeparators(QDir::cleanPath(homeDir)) + QStringLiteral(" (") +
         QString::fromLocal8Bit(std::strerror(errno)) +
         QStringLiteral("). Files kept there, such as the read log InBomLog.txt, cannot be "
                        "written.");
}

void WarnOfReadOnlyBaseFolder(const QString &homeDir) {
  const QString warning = ReadOnlyBaseFolderWarning(homeDir);
  if (warning.isEmpty())
    return;
  ShowMessage(warning);
  SetBaseFolderReadOnlySaid(true);
}

TCommandLine ScanCommandLine(const QStringList &arguments) {
  TCommandLine result;
  if (arguments.isEmpty())
    return result;
  result.FileArg = arguments.first();
  QString rest;
  for (qsizetype i = 1; i < arguments.size(); ++i)
    rest += QuoteStr(arguments[i]) + QLatin1Char(' ');
  while (!rest.isEmpty()) {
    const QString word = UpperCaseAscii(NextField(rest));
    if (word == QLatin1String("/CSV")) {
      result.Csv = true;
    } else if (word == QLatin1String("/SPN")) {
      result.Spn = true;
      result.SpnPartNumber = NextField(rest);
    }
  }
  return result;
}

QString MakePendingCommand(const QString &fileName, const QStringList &rest) {
  QString command = QuoteStr(fileName);
  for (const QString &word : rest)
    command += QLatin1Char(' ') + word;
  return command;
}

TPendingCommand SplitPendingCommand(const QString &command) {
  TPendingCommand result;
  QString rest = command;
  result.FileName = NextField(rest);
  if (NextField(rest) == QLatin1String("/SPN"))
    result.SelectPN = rest;
  return result;
}

namespace {
// Position of the "." before the build number, searched from the end and
// not before the sixth character; the length when there is none.
qsizetype BuildSeparator(const QString &version) {
  for (qsizetype i = version.size() - 1; i >= 5; --i)
    if (version[i] == u'.')
      return i;
  return version.size();
}
} // namespace

QString CaptionVersion(const QString &fileVersion) {
  return fileVersion.left(BuildSeparator(fileVersion));
}

QString CaptionBuild(const QString &fileVersion) {
  return fileVersion.mid(BuildSeparator(fileVersion) + 1);
}

QString MakeCaptionPrefix(const QString &fileVersion, const QString &partsDatabaseFile) {
  QString name = QFileInfo(MapStoredPath(partsDatabaseFile)).completeBaseName();
  if (name.isEmpty())
    name = QStringLiteral("None");
  return QStringLiteral("Tarnwick Ver: ") + CaptionVersion(fileVersion) +
         QStringLiteral(" Build: ") + CaptionBuild(fileVersion) + QStringLiteral(" DB: ") + name +
         QStringLiteral("  ");
}

QString SystemPartTypeListPath() {
  return QStringLiteral("/etc/xdg/Halvern/Part_Type_List.txt");
}

QString ResolvePartTypeMapFile(const QString &current, const QString &homeDir,
                               const QString &systemCopy, const QString &partsDatabaseFile) {
  QString file = current;
  if (file.isEmpty() || !QFileInfo(file).isFile())
    file = DataFile(homeDir, "Part_Type_List.txt");
  if (QFileInfo(systemCopy).isFile())
    file = systemCopy;
  const QString pvFile = MapStoredPath(partsDatabaseFile);
  if (!pvFile.isEmpty()) {
    const QString beside = QFileInfo(pvFile).absolutePath() + QStringLiteral("/RefDesMapping.txt");
    if (QFileInfo(beside).isFile())
      file = beside;
  }
  return file;
}

QString ReminderText(int startUpCount) {
  if (startUpCount <= 1)
    return QStringLiteral("PLEASE Read the Manual.");
  if (startUpCount == 5)
    return QStringLiteral("You Read the Manual, Right?");
  if (startUpCount == 11)
    return QStringLiteral("If you did not read the Manual then there is no Hope");
  return QString();
}

QString ReminderMarkerPath(const QString &runtimeFolder, const QString &homeDir) {
  const QString folder = InstanceSocketFolder(runtimeFolder, QString());
  if (folder.isEmpty())
    return QString();
  return folder + QLatin1Char('/') + InstanceName(QStringLiteral("Tarnwick.ManualReminder"), homeDir);
}

QString ReminderMarkerPath(const QString &homeDir) {
  return ReminderMarkerPath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                            homeDir);
}

bool StartCountStored(const QString &homeDir) {
  // No base folder at all (a test's window): nothing to mark either.
  return homeDir.isEmpty() || !QFileInfo(homeDir).isDir() ||
         ReadOnlyBaseFolderWarning(homeDir).isEmpty();
}

bool ReminderDue(bool countStored, const QString &markerPath) {
  return countStored || markerPath.isEmpty() || !QFileInfo::exists(markerPath);
}

void NoteReminderShown(bool countStored, const QString &markerPath) {
  if (countStored || markerPath.isEmpty())
    return;
  try {
    WriteTextLines(markerPath, {});
  } catch (const std::exception &) {
    // Without the marker the reminder comes again at the next start: no
    // reason to trouble the user now.
  }
}

bool DeveloperMode() {
  return qEnvironmentVariable("TARNWICK_DEV") == QLatin1String("1");
}

namespace {

// A write the close relies on; one that raises has failed, its reason told.
bool Written(const std::function<bool()> &write) {
  if (!write)
    return true;
  try {
    return write();
  } catch (const std::exception &e) {
    ShowException(e);
    return false;
  }
}

// The alignments held, written before the close; false keeps the program
// open with them.
bool AlignmentsKept(const QString &alignFileName, const TCloseQueryActions &actions) {
  if (!AOTModified || !AOTEnabled)
    return true;
  if (!AutoAOT) {
    switch (MessageDlg(QStringLiteral("Save New Part Alignments to AOT File: ") + alignFileName +
                           QStringLiteral(" ?"),
                       TMsgDlgType::mtConfirmation, mbYesNoCancel, mbCancel)) {
    case mrYes:
      break;
    case mrNo:
      // Given up: clearing the job then leaves the file alone.
      AOTLoaded = false;
      AOTModified = false;
      return true;
    default:
      return false;
    }
  }
  return Written(actions.SaveAOTFile) ||
         GiveUpUnsavedAlignments(QStringLiteral(
             "Close Tarnwick and lose them?\n\rNo keeps Tarnwick open with them: make the file "
             "writable, or choose another AOT file in the QZV Options, then Exit again."));
}

// The edited part-type list, written before the close; false keeps the
// program open with the edit.
bool PartTypeListKept(const TCloseQueryActions &actions) {
  if (!RefDesMapEdited || Written(actions.SavePartTypeList))
    return true;
  if (MessageDlg(QStringLiteral("The Edited Part Type List Was Not Saved: ") +
                     QDir::toNativeSeparators(SystemOptions.RefDesMapFile) +
                     QStringLiteral("\n\rClose Tarnwick and lose the edit?\n\rNo keeps Tarnwick "
                                    "open with it: in the Options, name a list file that can be "
                                    "written and use Save to Default List, then Exit again."),
                 TMsgDlgType::mtWarning, mbYesNo, mbNo) != mrYes)
    return false;
  RefDesMapEdited = false;
  return true;
}

} // namespace

bool CloseQuery(const QString &alignFileName, const TCloseQueryActions &actions) {
  // Closing empties the job as New and Open do, behind the same guard.
  if (!MayDropJob(QStringLiteral("QZV has changed. Do you want to Save?"), TMsgDlgType::mtWarning,
                  {actions.OpenAttachments, actions.UserFileUpdate, actions.Save}))
    return false;
  // What the close writes besides the job is written now, while the user
  // can still act on a failure: after the close it would be lost.
  return AlignmentsKept(alignFileName, actions) && PartTypeListKept(actions);
}

namespace {

void NameKeptCopies(const QString &heading, const QStringList &kept) {
  if (kept.isEmpty())
    return;
  QStringList shown;
  for (const QString &copy : kept)
    shown << QDir::toNativeSeparators(copy);
  const QString text = heading + QStringLiteral("\n\r") + shown.join(QStringLiteral("\n\r"));
  ShowMessage(text);
}

} // namespace

void DeleteTemporaryFiles() {
  // The job's tables live in memory; on disk only what this run wrote for
  // itself goes, by the path it was written to.
  RemoveWorkingFiles();
  QStringList kept = RemoveWorkingCopies();
  kept += RemoveRunScratchFolder();
  NameKeptCopies(QStringLiteral("Working Copies Kept: They Hold Changes Not Taken Back Into a Job"),
                 kept);
}

void RemoveEndedRuns() {
  NameKeptCopies(QStringLiteral("Working Copies of an Ended Run Kept: They Hold Changes Not Taken "
                                "Back Into a Job"),
                 RemoveEndedRunFolders());
}

void SetExitStatus(int status) {
  exitStatus = status;
}

int ExitStatus() {
  return exitStatus;
}
