/*
 * Builds and prints pill-box labels. MakePillBoxReport lays out one fixed report band whose text
 * variables are filled from a label record. Its data callbacks walk the label list, so each record
 * prints on its own page. PrintLabs picks the output from the first label's Printer text: a PDF
 * file for the print dialog's PDF printer, otherwise the first system printer whose name contains
 * that text. Printers are listed and opened through replaceable hooks that SetLabelPrinters swaps.
 */
#include "LabelEngPB.h"

#include "Messages.h"
#include "Reports.h"

#include <QPrinter>
#include <QPrinterInfo>

TLabelEngPB *LabelEngPB = nullptr;

const char *const LabelIssuerAddress = "www.halvern.example";

namespace {

// Made on first use, as a function-local static; empty entries mean the system's printers.
TLabelPrinters &Printers() {
  static TLabelPrinters printers;
  return printers;
}

QStringList PrinterNames() {
  // An empty Names hook falls back to the system's printer list.
  if (Printers().Names)
    return Printers().Names();
  return QPrinterInfo::availablePrinterNames();
}

std::unique_ptr<QPagedPaintDevice> OpenPrinter(const QString &name) {
  if (Printers().Open)
    return Printers().Open(name);
  // Full-page mode puts the drawing origin at the paper's corner instead of inside the printable
  // margin.
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setPrinterName(name);
  printer->setFullPage(true);
  return printer;
}

} // namespace

TLabelPrinters SetLabelPrinters(TLabelPrinters printers) {
  TLabelPrinters previous = Printers();
  Printers() = std::move(printers);
  return previous;
}

std::unique_ptr<TReport> MakePillBoxReport(const std::vector<TLabFormatPBRec> &labs,
                                           const QString &printerName) {
  auto r = std::make_unique<TReport>();
  r->Page = TReportPageSetup{1100, 70, 0, 0, 0, 0};
  // A printer name containing this text gets a top margin of 15 instead of 0.
  if (printerName.contains(QLatin1String("Zebra")))
    r->Page.TopMargin = 15;
  TReportBand &d = r->Detail;
  d.Name = QStringLiteral("DetailBand1");
  d.Height = 70;
  // Adds a turned text variable, centred both ways, for the narrow columns left of the fold.
  auto turned = [&d](const QRectF &rect, const char *var, double size, bool bold) {
    TReportItem &item = d.AddVar(rect, QString::fromLatin1(var), size, bold);
    item.Turned = true;
    item.Align = Qt::AlignHCenter | Qt::AlignVCenter;
  };
  turned({2, 2, 12, 66}, "SctJobName", 5, false);
  // Index of the type item; fill reaches it and the next item, the value, by position, so no item
  // may be added between them.
  const size_t typeItem = d.Items.size();
  turned({16, 2, 16, 70}, "SctCompType", 7, true);
  turned({33, 2, 16, 70}, "SctCompValue", 7, true);
  turned({51, 2, 16, 32}, "SctTopEC", 10, true);
  turned({51, 36, 16, 32}, "SctBotEC", 10, true);
  d.AddLine({70, 0}, {70, 70}); // the fold
  d.AddBarCode({80, 4, 300, 40}, QStringLiteral("SctBarCodeLabel1"), 2);
  d.AddVar({80, 46, 320, 14}, QStringLiteral("SctContNumPartNum"), 8);
  // The label cannot grow: its texts wrap and shrink to keep inside it.
  d.AddVar({410, 2, 680, 48}, QStringLiteral("SctDesc"), 8);
  d.AddVar({410, 52, 680, 16}, QStringLiteral("SctBotBoldQuorvel"), 9, true);
  d.AddVar({80, 58, 320, 10}, QStringLiteral("SctExtra"), 5);

  TReport *rp = r.get();
  // Shared counter of the label to print; each callback copies the shared pointer, so all of them
  // see one count.
  auto next = std::make_shared<size_t>(0);
  // Each label sets its texts, and the type and value make room for the
  // cell letters when it has a cell.
  auto fill = [rp, typeItem](const TLabFormatPBRec &lab) {
    const bool edge = !lab.EdgeCode.isEmpty();
    // With an edge code, the type and value run from 10 with a height of 59, ending at 69; without
    // one they run from 2 to 72.
    const double top = edge ? 10 : 2, high = edge ? 59 : 70;
    for (size_t i : {typeItem, typeItem + 1}) {
      QRectF &rect = rp->Detail.Items[i].Rect;
      rect.setTop(top);
      rect.setHeight(high);
    }
    const QString stock =
        edge ? lab.Quantity + QStringLiteral(" - (") + lab.BinEdgeCode + QStringLiteral(")")
             : QStringLiteral("(") + lab.BinEdgeCode + QStringLiteral(")");
    rp->SetVar(QStringLiteral("SctBotBoldQuorvel"),
               stock + QStringLiteral("  ") + QString::fromLatin1(LabelIssuerAddress));
    rp->SetVar(QStringLiteral("SctContNumPartNum"),
               lab.BarCodeNum + QStringLiteral("  ") + lab.PartNumStr);
    rp->SetVar(QStringLiteral("SctDesc"), lab.Desc);
    rp->SetVar(QStringLiteral("SctCompType"), lab.CompType);
    rp->SetVar(QStringLiteral("SctCompValue"), lab.CompValue);
    rp->SetVar(QStringLiteral("SctJobName"), lab.JobName);
    rp->SetVar(QStringLiteral("SctExtra"), QString());
    // The first and second characters of the edge code go to the two cell fields; an empty code
    // leaves both empty, and a one-letter code leaves the second empty.
    rp->SetVar(QStringLiteral("SctTopEC"), lab.EdgeCode.left(1));
    rp->SetVar(QStringLiteral("SctBotEC"), lab.EdgeCode.mid(1, 1));
    rp->SetVar(QStringLiteral("SctBarCodeLabel1"), lab.BarCodeNum);
  };
  // Filled once at build time, so the report holds the first label's texts before DataFetch runs.
  if (!labs.empty())
    fill(labs.front());
  // Each run starts again at the first label; an empty list prints nothing.
  r->DataStart = [next, labs] {
    *next = 0;
    return !labs.empty();
  };
  // The labels are captured by value, so the report does not depend on the caller's vector after
  // this returns.
  r->DataFetch = [next, labs, fill] {
    if (*next >= labs.size())
      return false;
    fill(labs[*next]);
    return true;
  };
  r->DataSkip = [next] { ++*next; };
  // One label a page.
  d.BeforePrint = [rp] { rp->Detail.NewPage = true; };
  return r;
}

std::unique_ptr<TReport> MakePillBoxReport(const TLabFormatPBRec &lab, const QString &printerName) {
  return MakePillBoxReport(std::vector<TLabFormatPBRec>{lab}, printerName);
}

TLabelEngPB::TLabelEngPB(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("LabelEngPB"));
}

bool TLabelEngPB::PrintLab(const TLabFormatPBRec &MyLab) {
  // True only when exactly one label was printed; a missing printer or a failed PDF gives false.
  return PrintLabs({MyLab}) == 1;
}

int TLabelEngPB::PrintLabs(const std::vector<TLabFormatPBRec> &labs, QString *where) {
  if (labs.empty())
    return 0;
  // Lab keeps the first label, and its Printer text decides the output for every label in the run.
  labs.front().CopyTo(Lab);
  // The print dialog's PDF printer has no system name: its labels go to a
  // file as every report's do.
  if (Lab.Printer == PdfPrinterName) {
    const QString title = QStringLiteral("Tray Labels");
    const QString path = ChooseReportPdf(JobPdfName(QStringLiteral("_TrayLab.pdf")), title);
    if (path.isEmpty())
      return 0;
    std::unique_ptr<TReport> report = MakePillBoxReport(labs, Lab.Printer);
    if (!WriteReportPdf(*report, false, path, title))
      return 0;
    if (where)
      *where = path;
    return int(labs.size());
  }
  QString found;
  // A substring match: the first system name containing the text wins, e.g. "Label" matches "Label
  // Printer 2".
  for (const QString &name : PrinterNames())
    if (name.contains(Lab.Printer)) {
      found = name;
      break;
    }
  if (found.isEmpty()) {
    ShowMessage(QStringLiteral("Default Printer: ") + Lab.Printer + QStringLiteral(" Not Found."));
    return 0;
  }
  std::unique_ptr<QPagedPaintDevice> device = OpenPrinter(found);
  // A hook may return no device; nothing prints then, and no message is shown.
  if (!device)
    return 0;
  // Built for the full system name that was found, so the top-margin rule tests that name and not
  // the Printer text.
  std::unique_ptr<TReport> report = MakePillBoxReport(labs, found);
  report->Run(device.get(), false);
  // *where gets the Printer text, not the full system name that was opened.
  if (where)
    *where = Lab.Printer;
  return int(labs.size());
}
