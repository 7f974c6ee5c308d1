#pragma once
// Saving chosen pages of a PDF file as a PDF file of their own.

#include <QList>
#include <QString>
#include <stdexcept>

class EPdfError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Writes the pages (1-based, in the order given) of `source` into `target`;
// an empty list writes every page. An encrypted or damaged source, or a
// page it does not have, raises EPdfError before anything is written.
void WritePdfPages(const QString &source, const QString &target, const QList<int> &pages);

// The number of pages; raises EPdfError like WritePdfPages.
int PdfPageCount(const QString &source);
