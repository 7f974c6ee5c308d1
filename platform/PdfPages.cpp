/*
 * Opens PDF files with qpdf and copies chosen pages into a new document. Open turns every reading
 * failure and any encrypted file into EPdfError with a readable message. WritePdfPages checks
 * every page number, builds the new document in memory and only then writes it through
 * WriteFileChecked.
 */
#include "PdfPages.h"

#include "CheckedFile.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace {

// Every error of this file leaves through here, so callers need to catch only EPdfError.
[[noreturn]] void Fail(const QString &text) {
  throw EPdfError(text.toStdString());
}

void Open(QPDF &pdf, const QString &source) {
  pdf.setSuppressWarnings(true);
  try {
    // encodeName gives the path in the file system's local 8-bit encoding, as processFile expects
    // a char path.
    pdf.processFile(QFile::encodeName(source).constData());
  } catch (const QPDFExc &e) {
    // A password error is reported as encryption, any other qpdf or standard exception as damage.
    if (e.getErrorCode() == qpdf_e_password)
      Fail(QStringLiteral("PDF File Encrypted. Pages Can Not Be Saved: ") + source);
    Fail(QStringLiteral("PDF File Damaged: ") + source);
  } catch (const std::exception &) {
    Fail(QStringLiteral("PDF File Damaged: ") + source);
  }
  // A file that opens without a password can still be encrypted; it is refused the same way.
  if (pdf.isEncrypted())
    Fail(QStringLiteral("PDF File Encrypted. Pages Can Not Be Saved: ") + source);
}

} // namespace

int PdfPageCount(const QString &source) {
  QPDF pdf;
  Open(pdf, source);
  return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

void WritePdfPages(const QString &source, const QString &target, const QList<int> &pages) {
  QPDF in;
  Open(in, source);
  std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(in).getAllPages();
  QList<int> chosen = pages;
  if (chosen.isEmpty())
    for (int i = 1; i <= int(all.size()); ++i)
      chosen << i;
  // All numbers are checked before anything is built: for a 3-page file, the list 2, 5 fails on 5
  // with "(3 Pages)".
  for (int page : chosen)
    if (page < 1 || page > int(all.size()))
      Fail(QStringLiteral("Page Not in PDF File: ") + QString::number(page) +
           QStringLiteral(" (") + QString::number(all.size()) + QStringLiteral(" Pages)"));
  // Made in memory, then written whole through the checked writer: a
  // failed write leaves the old file as it was.
  QByteArray bytes;
  try {
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper outPages(out);
    for (int page : chosen)
      outPages.addPage(all[size_t(page - 1)], false);
    QPDFWriter writer(out);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> made = writer.getBufferSharedPointer();
    bytes = QByteArray(reinterpret_cast<const char *>(made->getBuffer()), qsizetype(made->getSize()));
  } catch (const std::exception &e) {
    // qpdf failures while copying or writing are reported as not saved, before the target is
    // touched.
    Fail(QStringLiteral("PDF Pages Not Saved: ") + QString::fromUtf8(e.what()));
  }
  QString reason;
  if (!WriteFileChecked(target, bytes, &reason))
    Fail(QStringLiteral("PDF Pages Not Saved: ") + reason);
}
