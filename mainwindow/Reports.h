#pragma once
// The report table and the printed lists built from it: the purchasing and
// assembly bills of materials, the kitting labels, and their output to a
// print preview or a PDF file.

#include "ReportEngine.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPrinter;
struct TBuildChoices;

// Which parts of the line items a report section takes.
struct TReportFilter {
  bool NotStuffed = false;
  bool Top = false, Bot = false;
  bool Mach = false, Hand = false;
  bool SMT = false, THT = false;
  bool UnAssignedPN = false;
  bool AssignedPN = false;
};

void ClearReportOptions(TReportFilter &filter);

// Adds one section of rows to the report table from the line items. The
// counter belongs to the caller: at 0 the table is defined anew and the
// counter becomes 1; every row takes Find from it.
void FillReportTable(int32_t &counter, const TReportFilter &filter, const QString &title);

// The sections of each printed list, on line items already built.
void FillPurchasingSections(); // then ordered by type and part number, renumbered
void FillAssemblySections();
// The kitting and tray label sections for the build choices; false when no
// row was added.
bool FillLabelSections(const TBuildChoices &choices);

// The title of a report row's Type ("M  "Title"" gives Title).
QString ReportTypeTitle(const QString &type);

// False (after telling the user) when some row's count times the board
// count does not fit 32 bits.
bool BoardProductsFit(int32_t boards);

// What the bills and labels show besides the report table.
struct TReportContext {
  int32_t Boards = 1;
  QString UserJobName;
  QString JobFileName;
  QString Stamp; // the label stamp line
};
TReportContext CurrentReportContext();

// A report over the report table with its events bound. Kinds: the two
// bills and the kitting labels.
enum class TReportKind { PurchasingBOM, AssemblyBOM, KittingLabels };
std::unique_ptr<TReport> MakeTableReport(TReportKind kind, const TReportContext &context);
bool ReportTwoPass(TReportKind kind);
// The job file with its extension replaced by the kind's ending
// ("_PurBOM.pdf", "_AB.pdf", "_KitLab.pdf"); "" without a job file (none,
// or a name the program made up and never saved).
QString ReportPdfName(TReportKind kind);
QString ReportPdfTitle(TReportKind kind);
// The job file with its extension replaced by the ending; "" as above.
QString JobPdfName(const QString &ending);
// The PDF file a report is saved to: the job's name, asked for (titled
// "Save " + title) when there is none or the settings say so; "" when the
// dialog was cancelled.
QString ChooseReportPdf(const QString &jobPdf, const QString &title);

// Writes the report's pages to a PDF file, replacing it whole; false (after
// telling the user) when the file is open elsewhere or cannot be written.
bool WriteReportPdf(TReport &report, bool twoPass, const QString &path, const QString &title);

// A print preview of a report with its "Save PDF" action.
class TReportPreview {
public:
  TReportPreview(TReport &report, TReportKind kind);
  // Asks for the file when the settings say so or when there is no job
  // file; answers the file written, "" when none was.
  QString SavePdf();
  // Draws the pages on a printer (the preview's paint request).
  void Paint(QPrinter *printer);
  // Prints the pages on the printer the print dialog set up; a PDF file is
  // written whole or not at all (PrintPages). False, after telling the user
  // why, when the pages did not all arrive.
  bool Print(QPrinter &printer);
  TReport &Report() { return report_; }

private:
  TReport &report_;
  TReportKind kind_;
};

// Shows the preview dialog (or runs the hook instead).
void ShowReportPreview(TReportPreview &preview);

// Replaces the preview dialog (tests); returns the previous hook.
using TReportPreviewHook = std::function<void(TReportPreview &)>;
TReportPreviewHook SetReportPreviewHook(TReportPreviewHook hook);

// The printer a report goes to: DefaultPrinter, else the one confirmed in the
// print dialog; false when the dialog was cancelled.
bool ConfirmReportPrinter();

// The name Set Default Printer keeps for the print dialog's PDF printer,
// which has no system name.
extern const QString PdfPrinterName; // "Print to File (PDF)"
// The name to keep for the printer a print dialog was confirmed with.
QString ChosenPrinterName(const QPrinter &printer);
// Whether the kept printer is there now (the PDF printer always is).
bool PrinterPresent(const QString &name);

// The build-information step of the print commands: shows the window
// modally; false (after the message) when its board count is no integer.
bool ConfirmBuildInfo(const QString &badCountMessage);
