#pragma once
// Pages printed on the printer the user chose. A printer that prints to a
// PDF file ("Print to File (PDF)" in the print dialog) does not write the
// file itself: the pages go to a PDF writer through the checked writer, so
// the file is replaced whole or not at all and a failure says why.

#include <functional>

class QPagedPaintDevice;
class QPrinter;

// True when the printer writes a PDF file instead of printing.
bool PrintsToPdfFile(const QPrinter &printer);

// Paints the pages on the printer, or on a PDF writer with the printer's
// page layout, resolution, title and creator when it prints to a PDF file.
// paint begins and ends its own painter and answers false when either
// failed. Raises EInOutError or EFCreateError naming the printer or the file
// and the reason ("No space left on device") when the pages did not all
// arrive; an old file of that name is then byte for byte as it was.
void PrintPages(QPrinter &printer, const std::function<bool(QPagedPaintDevice &)> &paint);
