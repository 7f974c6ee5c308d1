/*
 * Sends printed pages either straight to the printer or, for PDF file output, through a QPdfWriter
 * into a TCheckedFile. That file replaces the target only on Commit; every failure becomes an
 * exception naming the printer or path and the reason.
 */
#include "PrintedPages.h"

#include "CheckedFile.h"
#include "UtilFiles.h"

#include <QPdfWriter>
#include <QPrinter>

namespace {

[[noreturn]] void RaiseWrite(const QString &path, const QString &reason) {
  throw EFCreateError(
      QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason).toStdString());
}

} // namespace

bool PrintsToPdfFile(const QPrinter &printer) {
  // A PDF format with no file name is not treated as file output.
  return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

void PrintPages(QPrinter &printer, const std::function<bool(QPagedPaintDevice &)> &paint) {
  if (!PrintsToPdfFile(printer)) {
    if (!paint(printer))
      throw EInOutError("Cannot print on " + printer.printerName().toStdString());
    return;
  }
  // The printer's own file output cannot tell a failed write: a full disk
  // left a cut file in place of the old one, and no word.
  const QString path = printer.outputFileName();
  TCheckedFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    RaiseWrite(path, file.Reason());
  bool painted = false;
  {
    // The writer lives in its own block so it is destroyed before the file is judged and
    // committed.
    QPdfWriter writer(&file);
    writer.setPdfVersion(printer.pdfVersion());
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
    writer.setTitle(printer.docName());
    writer.setCreator(printer.creator());
    painted = paint(writer);
  }
  if (!painted) {
    // When the file itself reports no reason, the failure is put on the drawing.
    const QString reason = file.Reason();
    file.Cancel();
    RaiseWrite(path, reason.isEmpty() ? QStringLiteral("The pages could not be drawn.") : reason);
  }
  if (!file.Commit())
    RaiseWrite(path, file.Reason());
}
