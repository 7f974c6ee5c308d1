#pragma once
// The pill-box label: one small label per tray cell, printed straight to a
// label printer found by name, or to a PDF file.

#include "ReportEngine.h"
#include "StartUpWindows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;

// The content of one pill-box label.
struct TLabFormatPBRec {
  QString BarCodeNum;
  QString Printer; // a part of the printer's name
  QString CompType;
  QString CompValue;
  QString EdgeCode;
  QString PartNumStr;
  QString Desc;
  QString JobName;
  QString Quantity;
  QString BinEdgeCode;

  void Clear() { *this = TLabFormatPBRec(); }
  void CopyTo(TLabFormatPBRec &target) const {
    target.Clear();
    target = *this;
  }
};

// The system's printers and a printer opened by name; tests put PDF files
// in their place.
struct TLabelPrinters {
  std::function<QStringList()> Names;
  std::function<std::unique_ptr<QPagedPaintDevice>(const QString &name)> Open;
};
// Replaces the printers (an empty entry uses the system's); returns the
// previous set.
TLabelPrinters SetLabelPrinters(TLabelPrinters printers);

// The web address on every label's stock line.
extern const char *const LabelIssuerAddress;

// The report of labels for the named printer, one label a page.
std::unique_ptr<TReport> MakePillBoxReport(const std::vector<TLabFormatPBRec> &labs,
                                           const QString &printerName);
std::unique_ptr<TReport> MakePillBoxReport(const TLabFormatPBRec &lab, const QString &printerName);

class TLabelEngPB;
extern TLabelEngPB *LabelEngPB;

class TLabelEngPB : public QObject {
  Q_OBJECT
public:
  explicit TLabelEngPB(QObject *parent = nullptr);

  TLabFormatPBRec Lab; // the label being printed

  // Prints one label on the first printer whose name contains its Printer
  // text; false (after the message) when there is none.
  bool PrintLab(const TLabFormatPBRec &MyLab);
  // Prints the labels in one run on the printer of the first label's
  // Printer text: the first system printer whose name contains it, or a PDF
  // file for the print dialog's PDF printer (the job's name with
  // "_TrayLab.pdf", asked for as the reports ask). Answers the labels
  // printed and, in *where, the printer or the file; a printer not found is
  // said once and prints nothing.
  int PrintLabs(const std::vector<TLabFormatPBRec> &labs, QString *where = nullptr);

private:
  TInstanceSlot<TLabelEngPB> instance_{LabelEngPB, this};
};
