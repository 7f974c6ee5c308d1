#pragma once
// The fixed folders and files of the base folder, each with the one spelling
// an installation and the first start give it. Every fixed path into the base
// folder is made from this table, so no module spells a name its own way (the
// file system here tells "BOMs" from "BOMS").

#include <QList>
#include <QString>

enum class THomeFile {
  // Folders (names end in "/").
  DataDir,
  BackupDir,
  PinWizardsDir,
  IntfToolsDir,
  AOTFilesDir,
  BOMsDir,
  AttachedFilesDir,
  DocsDir,
  PackagesDir, // ".pkg" files of the package editor; made when first needed
  SocketDir, // hand-over sockets when the runtime folder is not private
  // Single copy.
  SingleCopyLock,
  // Settings and first start.
  SettingsIni,
  DistIni,
  OldIni,
  StartUpLog,
  // Plug-in hand-over.
  PluginErrorLog,
  CsvFieldCols,
  // Aperture lists: which plug-in converts which kind, and the dump of a read.
  GerberApertures,
  ApertureDump,
  // Logs, error files and temporary files of commands.
  ReNumberErrors,
  NetInLog,
  InBomLog,
  LineItemErrors,
  MRPData,
  SaveAOTLog, // what Save Package Map to AOT changed
  PackReport,
  PackSrchData,
  ReadMe,
  Manual,
};

// The name relative to the base folder, with "/" ("Data/", "BOMs/ErrFile.TXT").
QString HomeName(THomeFile file);

// The name below another base folder (start-up steps that are handed one).
QString HomePath(const QString &homeDir, THomeFile file);
// The name below BaseFolder(). An existing entry spelt in another letter case
// (an older installation's "BOMS") is found and used.
QString HomePath(THomeFile file);

// The existing file or folder that path names when letter case is ignored,
// component by component below the base folder; the path as given when it
// exists as spelt or nothing matches.
QString FindCaseBlind(const QString &path);

// The fixed folders a fresh installation has, in creation order.
QList<THomeFile> HomeFolders();
// Creates the fixed folders that are missing (a fresh installation).
void MakeHomeFolders(const QString &homeDir);

// ---- Plug-ins ------------------------------------------------------------

// The library file a plug-in setting stands for in IntfTools/, or "" when the
// setting names another folder. A bare name ("IPL_Fenwold"), a name with
// ".so" or with the Windows ".dll", and a full path inside IntfTools/ (also a
// stored "c:\Tarnwick\IntfTools\..." path) all give the same file; the name is
// matched without regard to letter case when the file exists in another case.
QString PluginFilePath(const QString &setting);
