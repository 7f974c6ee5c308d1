#pragma once
// The system options and the job options as plain records. The settings ini
// loads and saves the system options (Settings.h), the job file keeps the job
// options; the option windows edit the records, and every other module reads
// them here, never a window's controls.
//
// Code outside the windows that changes a record says so through
// SystemOptionsChanged or EditJobOptions, so that a window on screen shows
// the new values.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// ---- System options -----------------------------------------------------------

// The reference-designator map: letter and component type, in list order.
using TRefDesMapRows = std::vector<std::pair<QString, QString>>;

// The system options window and the default folders window. The defaults are
// those of a settings ini without the key; paths are in the form the ini
// keeps them (LoadSettings maps them into the base folder).
struct TSystemOptions {
  bool DispCoPN = true;                        // "Show Company PN in Tree": main tree texts
  QString DecalVersion = QStringLiteral("90"); // the PADS decal export
  bool UseVendPNums = false;                   // vendor part numbers in place of company ones
  bool UpdateAOTEn = false;                    // alignment applied by the line-item update
  bool PrintImageRefDes = false;               // designators on the printed board image
  bool ForceCWTop = false, ForceCWBot = false; // copied into the job when it is cleared
  bool PrintEmptyPages = false;                // the smart PDF export
  bool ColorPrinter = false;                   // the assembly drawing print
  bool PolyHatch = true;                       // Gerber polygons hatched; not stored
  QString RefDesMapFile;                       // the map file ("" until the start settles it)
  QString PVFile = QStringLiteral("C:\\Tarnwick\\Data\\Sample.db");         // parts database
  QString PackDataFile = QStringLiteral("C:\\Tarnwick\\Data\\PackData.db"); // package library
  QString UserEmail = QStringLiteral("support@tarnwick.example");           // print header
  QString RS274D_Mode = QStringLiteral("%FSLAX35Y35*MOIN*%"); // Gerber format of a new job

  // Default folders (no trailing separator; "NONE..." = unused).
  QString DefaultDir = QStringLiteral("C:\\Tarnwick\\BOMs");
  QString DefGerberDir = QStringLiteral("C:\\Tarnwick");
  QString DefInNetListDir = QStringLiteral("C:\\Tarnwick");
  QString DefOutNetListDir = QStringLiteral("C:\\Tarnwick");
  QString DefPackPdfDir; // "" = "PackPDFs" beside the parts database's folder

  // The map in use and the file it was last loaded from (shown above the
  // list; none before the first load). Edits since then are flagged by
  // RefDesMapEdited (GlobalData.h).
  TRefDesMapRows RefDesMap;
  std::optional<QString> RefDesMapListFile;

  friend bool operator==(const TSystemOptions &, const TSystemOptions &) = default;
};

extern TSystemOptions SystemOptions;

// The rows of a map file (a line without "=" is a letter with no type).
// Raises EFOpenError.
TRefDesMapRows ReadRefDesMapFile(const QString &fileName);
// Writes the rows as "letter=type" lines. Raises EFCreateError.
void WriteRefDesMapFile(const QString &fileName, const TRefDesMapRows &rows);

// Loads the map from its file when the file exists; clears RefDesMapEdited.
void LoadRefDesMap();
// Writes an edited map to its file. A missing file keeps the edits and
// RefDesMapEdited, and the user is told.
void SaveRefDesMap();
// Writes an edited map, then loads the map file again.
void ReloadRefDesMap();

// ---- Job options --------------------------------------------------------------

// The job options window: the settings of the open job, kept in the job file.
// A default record is a cleared one.
struct TJobOptions {
  QString TopCopperFileName;
  QString TopSolderPasteFileName;
  QString TopSilkScreenFileName;
  QString BotCopperFileName;
  QString BotSolderpasteFileName;
  QString BotSilkscreenFileName;
  QString InputNetlistFileName;
  QString OutputNetlistFileName;
  bool GerberOffsetsValid = false;
  QString GerberXOffset = QStringLiteral("0");
  QString GerberYOffset = QStringLiteral("0");
  bool ForceCWTop = false;
  bool ForceCWBot = false;
  QString PartNumAttributes;
  QString RS274D_Mode;
  QString ValueAttributes;
  QString DescAttributes;
  QString InputProc; // shows IPL_FileName, the plug-in in use
  QString AlignFileName;
  QString ONL_Proc;
  QString XYRS_Proc;
  QString UserJobName;
  QString IPL_FileStamp;
  QString XYRS_FileStamp;

  friend bool operator==(const TJobOptions &, const TJobOptions &) = default;
};

extern TJobOptions JobOptions;

// "Clear All": netlists, layer files, offsets, Gerber format, clockwise
// switches, job name and import stamps; attributes, plug-ins and alignment
// file stay.
void ClearJobOptions(TJobOptions &options);
// What clearing the job resets: offsets, layer files, the Gerber format and
// clockwise switches from the system options, job name and import stamps.
void ResetJobOptions(TJobOptions &options, const TSystemOptions &system);

// Changes the job options and tells the windows.
void EditJobOptions(const std::function<void(TJobOptions &)> &change);

// ---- Change notices -------------------------------------------------------------

class TOptionsNotifier : public QObject {
  Q_OBJECT
signals:
  void SystemOptionsChanged();
  void JobOptionsChanged();
  void SettingsLoaded(); // after LoadSettings, with the globals of the job state
};
TOptionsNotifier &OptionsNotifier();

// Tells the windows that code outside them changed a record.
void SystemOptionsChanged();
void JobOptionsChanged();

// Both records back to their defaults (tests).
void ResetOptionRecords();
