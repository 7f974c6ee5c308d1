#include "PDFViewer.h"

#include "GlobalData.h"
#include "StartUpWindows.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFileInfo>

TPDFViewForm *PDFViewForm = nullptr;

TPDFViewForm::TPDFViewForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "PDFViewForm", QStringLiteral("Package PDF Editor"), "PDFView");
  PDFViewForm = this;
  hooks_.Bind(FoundationHooks.SetPackPdfDir,
              [this](const QString &folder) { StorePackPdfDir(folder); });
}

TPDFViewForm::~TPDFViewForm() {
  if (PDFViewForm == this)
    PDFViewForm = nullptr;
}

void TPDFViewForm::StorePackPdfDir(const QString &folder) {
  const QString path = MapStoredPath(folder);
  if (QFileInfo(path).isDir()) {
    packPdfDir_ = AddBackslash(path);
    return;
  }
  if (!QDir().mkdir(RemoveBackslash(path)))
    throw EInOutError(("Cannot create the folder " + path).toStdString());
}
