/*
 * Holds one process-wide state shared by every fuzz target. Init builds it once: an offscreen
 * application, a temporary home with its fixed folders, a message recorder and the job's memory
 * tables; it also registers removal of that home at exit. Per input, ResetJob clears the job
 * globals, WriteInput puts the bytes in the work folder and PackLibrary hands out one lazily
 * connected library. WorkDir, WriteInput and PackLibrary dereference State without a check, so
 * Init must come first.
 */
#include "FuzzSupport.h"

#include "AOT.h"
#include "GlobalData.h"
#include "UtilFiles.h"
#include "JobFile.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "TW_Data.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace FuzzSupport {
namespace {

struct TState {
  QTemporaryDir Home;
  QApplication *App = nullptr;
  TMessageRecorder *Messages = nullptr;
  TTW_Data *Data = nullptr;
  TPVData *Library = nullptr;
};

TState *State = nullptr;

// The state lives to the end of the process, which no destructor sees: its
// base folder goes when the process exits.
void RemoveHomeAtExit() {
  if (State)
    QDir(State->Home.path()).removeRecursively();
}

} // namespace

void Init() {
  if (State)
    return;
  // A platform the caller already set is kept. It has to be in the environment before QApplication
  // is built below.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  State = new TState;
  std::atexit(RemoveHomeAtExit);
  qputenv("TARNWICK_HOME", State->Home.path().toUtf8());
  // These are static because QApplication keeps references to argc and argv for its whole
  // lifetime.
  static int argc = 1;
  static char name[] = "tarnwick_fuzz";
  static char *argv[] = {name, nullptr};
  // Kept for the whole run, like the program's own global instances.
  State->App = new QApplication(argc, argv);
  State->Messages = new TMessageRecorder;
  QDir home(State->Home.path());
  for (const char *dir : {"Data", "Data/Backup", "IntfTools", "AOT_Files", "BOMs", "work"})
    home.mkpath(QString::fromLatin1(dir));
  HomeDir = BaseFolder();

  State->Data = new TTW_Data;
  TW_Data = State->Data;
  CreateBOMTable(*TW_Data->BOMTable);
  CreateBOMTable(*TW_Data->TempTable);
  CreateMRPTable(*TW_Data->MRPTable);
  CreatePackageTable(*TW_Data->LocalDecals);
  CreateUserDecalMapTable(*TW_Data->UDMTable);
  CreateAlignTable(*TW_Data->AlignTable);
  ResetJob();
}

void ClearMessages() {
  if (State && State->Messages)
    State->Messages->Clear();
}

QString WorkDir() { return State->Home.filePath(QStringLiteral("work")); }

QString WriteInput(const uint8_t *data, size_t size, const QString &name) {
  const QString path = WorkDir() + QLatin1Char('/') + name;
  QFile file(path);
  // Truncate ensures a shorter input leaves no tail of the previous, longer one in the same file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qFatal("cannot write the input file %s", qPrintable(path));
  file.write(reinterpret_cast<const char *>(data), qint64(size));
  return path;
}

void ResetJob() {
  JobFileHooks = TJobFileHooks{};
  JobFileHooks.GetOptions = [] { return TJobFileOptions{}; };
  ClearJob();
  ClearAOT();
  OriMarks.clear();
  TrayLabelList.clear();
  AttachedFileTimes.clear();
  IPL_FileName.clear();
  XYRS_FileName.clear();
  ONL_FileName.clear();
  DefaultAOT.clear();
  AOTEnabled = false;
  AutoAOT = true;
  IgnoreAbsentParts = true;
  CsvBatchMode = false;
  JobModified = false;
}

TPVData &PackLibrary() {
  // The library is built only on the first call. Later calls return the same connected library, so
  // what one input merges stays for the next.
  if (!State->Library) {
    State->Library = new TPVData;
    const QString file = State->Home.filePath(QStringLiteral("Data/PackData.db"));
    QFile(file).open(QIODevice::WriteOnly); // an empty file is an empty SQLite database
    State->Library->PK_FileNameSet(file);
    if (!State->Library->PK_Connect())
      qFatal("cannot connect the package library %s", qPrintable(file));
  }
  return *State->Library;
}

} // namespace FuzzSupport
