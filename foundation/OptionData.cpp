/*
 * Holds the two global option records and the functions that change them and tell the windows. The
 * reference-designator map functions move rows between SystemOptions.RefDesMap and the map file
 * and keep RefDesMapEdited in step with what the file holds. Clearing and resetting copy chosen
 * fields from a default record, so the fields they skip keep their values. Every change notice is
 * a signal of one shared notifier object, so windows connect to it once and hear all later
 * changes.
 */
#include "OptionData.h"

#include "GlobalData.h"
#include "Messages.h"
#include "UtilFiles.h"

TSystemOptions SystemOptions;
TJobOptions JobOptions;

// ---- Reference-designator map ---------------------------------------------------

TRefDesMapRows ReadRefDesMapFile(const QString &fileName) {
  TRefDesMapRows rows;
  for (const QString &line : ReadTextLines(fileName)) {
    const qsizetype eq = line.indexOf(u'=');
    // A line splits at its first "=": "R=Resistor" gives ("R", "Resistor"), "C=a=b" gives ("C",
    // "a=b"), and "X" gives ("X", "").
    rows.emplace_back(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
  }
  return rows;
}

void WriteRefDesMapFile(const QString &fileName, const TRefDesMapRows &rows) {
  QStringList lines;
  for (const auto &[letter, type] : rows)
    lines << letter + u'=' + type;
  WriteTextLines(fileName, lines);
}

void LoadRefDesMap() {
  const QString name = SystemOptions.RefDesMapFile;
  if (IsExistingFile(name))
    SystemOptions.RefDesMap = ReadRefDesMapFile(name);
  // When the file is missing, the rows stay as they were, but the list file is still set and the
  // edited flag is still cleared.
  SystemOptions.RefDesMapListFile = name;
  RefDesMapEdited = false;
  SystemOptionsChanged();
}

void SaveRefDesMap() {
  if (!RefDesMapEdited)
    return;
  const QString name = SystemOptions.RefDesMapFile;
  if (!IsExistingFile(name)) {
    MessageDlg(
        QStringLiteral("Ref Des Mapping File Not Found: ") + name +
            QStringLiteral("\nThe edited list is kept; use Save to Default List to store it."),
        TMsgDlgType::mtWarning);
    return;
  }
  // The flag is cleared only after the write returns, so a write that throws leaves the edits
  // flagged.
  WriteRefDesMapFile(name, SystemOptions.RefDesMap);
  RefDesMapEdited = false;
}

void ReloadRefDesMap() {
  const QString name = SystemOptions.RefDesMapFile;
  const bool exists = IsExistingFile(name);
  // Edits are written before the file is read back; otherwise the reread would drop them.
  if (exists && RefDesMapEdited)
    WriteRefDesMapFile(name, SystemOptions.RefDesMap);
  SystemOptions.RefDesMapListFile = name;
  // Without its file an edited list has not been stored anywhere yet.
  if (exists) {
    RefDesMapEdited = false;
    SystemOptions.RefDesMap = ReadRefDesMapFile(name);
  }
  SystemOptionsChanged();
}

// ---- Job options --------------------------------------------------------------

void ClearJobOptions(TJobOptions &options) {
  // Fields are copied one by one rather than replacing the whole record, so the attributes,
  // plug-ins and alignment file survive.
  const TJobOptions cleared;
  options.InputNetlistFileName = cleared.InputNetlistFileName;
  options.OutputNetlistFileName = cleared.OutputNetlistFileName;
  options.TopCopperFileName = cleared.TopCopperFileName;
  options.TopSolderPasteFileName = cleared.TopSolderPasteFileName;
  options.TopSilkScreenFileName = cleared.TopSilkScreenFileName;
  options.BotCopperFileName = cleared.BotCopperFileName;
  options.BotSolderpasteFileName = cleared.BotSolderpasteFileName;
  options.BotSilkscreenFileName = cleared.BotSilkscreenFileName;
  options.GerberXOffset = cleared.GerberXOffset;
  options.GerberYOffset = cleared.GerberYOffset;
  options.GerberOffsetsValid = cleared.GerberOffsetsValid;
  options.RS274D_Mode = cleared.RS274D_Mode;
  options.ForceCWTop = cleared.ForceCWTop;
  options.ForceCWBot = cleared.ForceCWBot;
  options.UserJobName = cleared.UserJobName;
  options.IPL_FileStamp = cleared.IPL_FileStamp;
  options.XYRS_FileStamp = cleared.XYRS_FileStamp;
}

void ResetJobOptions(TJobOptions &options, const TSystemOptions &system) {
  const TJobOptions cleared;
  options.GerberOffsetsValid = cleared.GerberOffsetsValid;
  options.GerberXOffset = cleared.GerberXOffset;
  options.GerberYOffset = cleared.GerberYOffset;
  options.TopCopperFileName = cleared.TopCopperFileName;
  options.TopSolderPasteFileName = cleared.TopSolderPasteFileName;
  options.TopSilkScreenFileName = cleared.TopSilkScreenFileName;
  options.BotCopperFileName = cleared.BotCopperFileName;
  options.BotSolderpasteFileName = cleared.BotSolderpasteFileName;
  options.BotSilkscreenFileName = cleared.BotSilkscreenFileName;
  // The Gerber format and clockwise switches come from the system options, not from the cleared
  // record's defaults.
  options.RS274D_Mode = system.RS274D_Mode;
  options.ForceCWTop = system.ForceCWTop;
  options.ForceCWBot = system.ForceCWBot;
  options.UserJobName = cleared.UserJobName;
  options.IPL_FileStamp = cleared.IPL_FileStamp;
  options.XYRS_FileStamp = cleared.XYRS_FileStamp;
  // A new job names the configured plug-ins, as a job read from a file
  // starts with them.
  options.InputProc = IPL_FileName;
  options.ONL_Proc = ONL_FileName;
  options.XYRS_Proc = XYRS_FileName;
}

void EditJobOptions(const std::function<void(TJobOptions &)> &change) {
  // The notice follows the change, so windows that read the record on the signal see the new
  // values.
  change(JobOptions);
  JobOptionsChanged();
}

// ---- Change notices -------------------------------------------------------------

TOptionsNotifier &OptionsNotifier() {
  // Built on first use; every signal passes through this one object.
  static TOptionsNotifier notifier;
  return notifier;
}

void SystemOptionsChanged() {
  emit OptionsNotifier().SystemOptionsChanged();
}

void JobOptionsChanged() {
  emit OptionsNotifier().JobOptionsChanged();
}

void ResetOptionRecords() {
  // Both records are replaced before either notice, so a listener that reads the other record sees
  // its defaults too.
  SystemOptions = TSystemOptions();
  JobOptions = TJobOptions();
  SystemOptionsChanged();
  JobOptionsChanged();
}
