#pragma once
// Push-button form fields laid over the pages of a finished PDF, each with a
// tool-tip text, so that a reader pointing at a spot of the page sees it.
//
// The buttons draw nothing (an empty appearance, not printed) and are
// neither hidden nor "no view" (viewers show no tool tip on hidden fields). Their rectangles
// come in canvas units: thousandths of an inch from the page's top left
// corner, y pointing down.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

struct TPdfFormButton {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  QString ToolTip; // any text; written as a PDF text string
};

// Buttons of one page; element i of the list belongs to page i (from 0).
using TPdfPageButtons = std::vector<TPdfFormButton>;

class EPdfFormError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The PDF with the buttons added: fields "Btn1", "Btn2", ... numbered over
// all pages in order. Throws EPdfFormError when the PDF cannot be read or
// the list names more pages than it has.
QByteArray AddPdfFormButtons(const QByteArray &pdf, const std::vector<TPdfPageButtons> &pages);

// The same, written to fileName through the checked writer as qpdf makes it
// (the new PDF is never whole in memory): a failed run leaves the old file
// byte for byte.
void WritePdfFormButtons(const QByteArray &pdf, const std::vector<TPdfPageButtons> &pages,
                         const QString &fileName);
