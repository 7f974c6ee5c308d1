#pragma once
// Host side of the import plug-ins: finding a plug-in in IntfTools/, the
// messages about one that cannot be used, what its texts and its error file
// mean, and the two hand-over files in the base folder. The plug-in itself
// is loaded and called in the plug-in runner only (TPluginProcess,
// PluginProcess.h), never in the program's own process.
//
// A plug-in is loaded only from the base folder's IntfTools/ folder, by its
// file name; a stored path that names another folder is refused.

#include "PluginAbi.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

// The folder plug-ins load from: IntfTools/ of the base folder, with "/".
QString PluginFolder();

// The file a stored plug-in path (job, settings; may be a Windows path)
// stands for in PluginFolder(), or "" when the path names another folder or
// no file (PluginFilePath): "IPL_X", "IPL_X.so", "IPL_X.dll" and the full
// path in IntfTools/ are the same library.
QString PluginLoadPath(const QString &storedPath);

// The file a stored plug-in path stands for when it is there; else "" and
// why (not in PluginFolder(), or no such file).
QString ExistingPluginFile(const QString &storedPath, QString &why);

// "TempDllErrorLog.txt" in the base folder: warnings and errors of a read.
QString PluginErrorLogPath();
void DeletePluginErrorLog();
bool PluginErrorLogExists();

// "IntfTools/CSV_Filed_Cols.txt": the job's column-name line for plug-ins
// that read CSV input. The host never parses it.
QString CsvFieldColsPath();
void WriteCsvFieldCols(const QString &line);
// The file's first line; without the file the default line of five empty
// quoted names.
QString ReadCsvFieldCols();

// True for a text that ends a read: "", or "USER CANCELED" / "USER
// CANCELLED" in any letter case.
bool IsEndOfRead(const QString &text);
bool IsCancelText(const QString &text);
// The XYRS read ends only on "" or exactly "USER CANCELED".
bool IsXYRSEndOfRead(const QString &text);

// The kinds of plug-in the user chooses: the setting that names one, its
// field in the job options and the file names it has in PluginFolder().
struct TPluginKind {
  const char *What;    // "parts-list"
  const char *Setting; // "IPL_FileName"
  const char *Field;   // "Input List Processor"
  const char *Pattern; // "IPL_*.so"
  // Whether the QZV Options field chooses it; otherwise only the setting in
  // the settings file does (the field is shown greyed out).
  bool ChosenInOptions;
};
extern const TPluginKind PartsListPlugin;
extern const TPluginKind XYRSPlugin;
extern const TPluginKind NetlistPlugin;

// The message a host shows when a library cannot be bound: the folder a
// plug-in of that kind goes into and where the user chooses it.
// A library that is there but could not be loaded adds the loader's reason.
QString BadPluginMessage(const TPluginKind &kind, const QString &storedPath,
                         const QString &reason = QString());
// True when the stored path names a plug-in file in PluginFolder();
// otherwise shows BadPluginMessage, so a command asks for no file it
// cannot read.
bool RequirePlugin(const TPluginKind &kind, const QString &storedPath);
// The message when a bound library lacks exports a command calls: "Wrong
// plug-in - function not found: GetStr in IPL_X.so".
QString MissingExportsMessage(const QString &storedPath, const QStringList &missing);

// Outcome of one GetStr call.
enum class TPluginRead {
  Line,   // a text to treat
  End,    // "" or a cancel text (the text is kept)
  Failed, // the plug-in could not read (reason in the error file), or it
          // failed in the runner (TPluginProcess::Fault)
};

// A line of the error file that reports an input line the plug-in refused
// ("Line N Refused, <reason>: <text>", or "Line N Refused (<designator>),
// <reason>: <text>" for a line that names a designator).
bool IsRefusedLineReport(const QString &line);
// The designator such a report names, upper-cased; "" when it names none.
QString RefusedLineDesignator(const QString &line);

// What the error file says of a read, taken in one pass: every refused line
// is counted and the designator it names kept, however many there are; a
// log lists at most RefusedListLimit of them one by one, and every other
// report.
inline constexpr int RefusedListLimit = 1000;
// The report of refused lines a plug-in counted without reporting each,
// followed by their number.
inline constexpr const char *UnreportedRefusalsText = TARNWICK_PLUGIN_UNREPORTED_REFUSALS;
struct TPluginReports {
  int Refused = 0;        // refused lines reported
  QStringList Named;      // designators they name, upper-cased, once each in file order
  QStringList Listed;     // the reports a log lists, in their order
  int Unlisted = 0;       // refused lines not listed
  // The plug-in stopped reporting refused lines itself ("More Lines
  // Refused"): the count and the names are not whole.
  bool Incomplete = false;
};
TPluginReports ReadPluginReports(int listLimit = RefusedListLimit);

// The plug-in's error reason for a failed read, from the error file.
QString PluginFailureReason();

// An import log beside the input file, under the next free revision name,
// written UTF-8 with CR LF. Raises EInOutError when it cannot be written;
// one that cannot be made says "… Nothing was Read." (it is made before
// anything is read).
class TImportLog {
public:
  // Opens the next free revision of name in the folder of inputFile.
  TImportLog(const QString &inputFile, const QString &name);
  ~TImportLog();
  TImportLog(const TImportLog &) = delete;
  TImportLog &operator=(const TImportLog &) = delete;

  QString FileName() const { return fileName_; }
  void Write(const QString &text); // no line end
  void Line(const QString &text = QString());
  void Close();

private:
  void Put(const QByteArray &bytes);
  QString fileName_;
  std::unique_ptr<QFile> file_;
};

// Writes the reports the log lists, then "N More Lines Refused: Not Listed
// One by One" for the refused lines it does not.
void LogPluginReports(TImportLog &log, const TPluginReports &reports);
