#pragma once
// The package PDF window: the datasheet PDFs of packages, kept in a local
// folder.

#include "GlobalData.h"

#include <QString>
#include <QWidget>

class TPDFViewForm : public QWidget {
  Q_OBJECT
public:
  explicit TPDFViewForm(QWidget *parent = nullptr);
  ~TPDFViewForm() override;

  // The local folder of the package PDFs, with a trailing "/".
  const QString &PackPdfDir() const { return packPdfDir_; }
  // An existing folder becomes the value; a missing one is created (one
  // level) and the value stays as it was. A failed creation raises
  // EInOutError.
  void StorePackPdfDir(const QString &folder);

private:
  QString packPdfDir_;
  THookBinder hooks_;
};

extern TPDFViewForm *PDFViewForm;
