// The Report menu: the two bills of materials, the kitting and tray labels,
// the board image and smart PDF, the default printer; and the tray-cell
// items of the Edit menu.

#include "MainScrn.h"

#include "BuildInfo.h"
#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "OptionData.h"
#include "PrintOptions.h"
#include "Reports.h"
#include "Settings.h"
#include "SmartPdf.h"
#include "TW_Data.h"
#include "TrayLabels.h"
#include "UtilRefDes.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Matches a top-level menu by its caption with the mnemonic ampersands removed, so "&Edit" is
// found as "Edit"; returns null when no action on the bar carries a menu of that title.
QMenu *FindMenu(QMenuBar *bar, const QString &title) {
  for (QAction *a : bar->actions())
    if (a->menu() && QString(a->text()).remove(u'&') == title)
      return a->menu();
  return nullptr;
}

// True only when the data module exists and its BOM table is open and holds at least one row;
// otherwise it shows "Empty BOM." and the caller stops.
bool JobHasParts() {
  if (TW_Data && TW_Data->BOMTable->Active() && !TW_Data->BOMTable->IsEmpty())
    return true;
  ShowMessage(QStringLiteral("Empty BOM."));
  return false;
}

// Shows the report in a preview with its PDF action.
void PreviewTableReport(TReportKind kind) {
  // The report is declared before the preview, so it outlives the preview that is built on it.
  const std::unique_ptr<TReport> report = MakeTableReport(kind, CurrentReportContext());
  TReportPreview preview(*report, kind);
  ShowReportPreview(preview);
}

// Runs a bill or the labels: board count, printer, table, preview.
void RunTableReport(TMainForm *form, TReportKind kind) {
  if (!JobHasParts())
    return;
  // The purchasing bill words its board-count complaint differently; the other kinds share "Bad
  // Board Quantity".
  if (!ConfirmBuildInfo(kind == TReportKind::PurchasingBOM
                            ? QStringLiteral("Invalid Board Count in Board Information Screen.")
                            : QStringLiteral("Bad Board Quantity")))
    return;
  if (!ConfirmReportPrinter())
    return;
  // Without a build information form the reports count one board.
  const int32_t boards = BuildInfoForm ? BuildInfoForm->Boards() : 1;
  switch (kind) {
  case TReportKind::PurchasingBOM:
    // BuildLineItems with a nonzero mode leaves no tree node current and holds the selection for
    // the next rebuild, so every exit after this switch calls RefreshTree.
    form->BuildLineItems(1);
    FillPurchasingSections();
    break;
  case TReportKind::AssemblyBOM:
    form->BuildLineItems(2);
    FillAssemblySections();
    break;
  case TReportKind::KittingLabels:
    form->BuildLineItems(1);
    // An empty label set ends the run with a message before any preview, and the tree is still
    // rebuilt.
    if (!FillLabelSections(BuildInfoForm ? BuildInfoForm->Choices() : TBuildChoices())) {
      ShowMessage(QStringLiteral("Empty Report - No Parts Detected"));
      form->RefreshTree();
      return;
    }
    break;
  }
  // The preview opens only when BoardProductsFit accepts the board count; the tree is rebuilt
  // either way.
  if (BoardProductsFit(boards))
    PreviewTableReport(kind);
  form->RefreshTree();
}

} // namespace

void TMainForm::CreateReportCommands() {
  // The action pointer is taken by reference, so the form member named in each call is set to the
  // new action.
  auto item = [this](QAction *&action, const char *name, const QString &caption,
                     void (TMainForm::*handler)()) {
    action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // Each trigger runs its member handler inside ShowingErrors.
    connect(action, &QAction::triggered, this, [this, handler] { ShowingErrors([&] { (this->*handler)(); }); });
    return action;
  };
  QMenuBar *bar = menuBar();
  auto *report = new QMenu(QStringLiteral("&Report"), bar);
  report->setObjectName(QStringLiteral("ReportMenu"));
  // The Report menu goes just before an existing About menu, or at the end of the bar when there
  // is none.
  if (QMenu *about = FindMenu(bar, QStringLiteral("About")))
    bar->insertMenu(about->menuAction(), report);
  else
    bar->addMenu(report);
  report->addAction(item(PrintBOM, "PrintBOM", QStringLiteral("Purchasing BOM"),
                         &TMainForm::PrintBOMClick));
  report->addAction(item(PrintProdBOM, "PrintProdBOM", QStringLiteral("Assembly BOM"),
                         &TMainForm::PrintProdBOMClick));
  report->addAction(item(PrintBarCode, "PrintBarCode", QStringLiteral("Kitting Labels"),
                         &TMainForm::PrintBarCodeClick));
  report->addAction(item(TrayLabels1, "TrayLabels1", QStringLiteral("Tray Labels"),
                         &TMainForm::TrayLabelsClick));
  report->addSeparator();
  // The same hint text becomes both the status tip and the tooltip; the action is returned so the
  // call can wrap item().
  const auto hinted = [](QAction *action, const QString &hint) {
    action->setStatusTip(hint);
    action->setToolTip(hint);
    return action;
  };
  report->addAction(hinted(item(PringPartPages1, "PringPartPages1", QStringLiteral("Board Image"),
                                &TMainForm::PringPartPages1Click),
                           QStringLiteral("Print Image of Board")));
  report->addAction(hinted(item(eDocPrint, "eDocPrint", QStringLiteral("Smart .PDF"),
                                &TMainForm::eDocPrintClick),
                           QStringLiteral("Generate .PDF Image of Board with BOM Data")));
  report->addSeparator();
  report->addAction(item(SelectPrinter, "SelectPrinter", QStringLiteral("Set Default Printer"),
                         &TMainForm::SelectPrinterClick));
  QMenu *edit = FindMenu(bar, QStringLiteral("Edit"));
  // When the bar has no Edit menu, one is added at its end before the tray-cell items are
  // appended.
  if (!edit)
    edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->addSeparator();
  edit->addAction(item(TrayCellMapping1, "TrayCellMapping1", QStringLiteral("Tray Cell Mapping"),
                       &TMainForm::TrayCellMappingClick));
  edit->addAction(item(DeleteTrayCells1, "DeleteTrayCells1", QStringLiteral("Delete Tray Cells"),
                       &TMainForm::DeleteTrayCellsClick));
}

void TMainForm::PrintBOMClick() {
  RunTableReport(this, TReportKind::PurchasingBOM);
}

void TMainForm::PrintProdBOMClick() {
  RunTableReport(this, TReportKind::AssemblyBOM);
}

void TMainForm::PrintBarCodeClick() {
  RunTableReport(this, TReportKind::KittingLabels);
}

void TMainForm::SelectPrinterClick() {
  if (!TW_Data)
    return;
  QPrintDialog *dialog = TW_Data->PrinterDialog();
  // A cancelled dialog leaves DefaultPrinter and the settings unchanged; an accepted choice is
  // saved at once.
  if (dialog->exec() != QDialog::Accepted)
    return;
  // The PDF printer has no system name; it is kept by a name of its own so
  // that the reports stop asking.
  DefaultPrinter = ChosenPrinterName(*dialog->printer());
  SaveSettings();
}

// Follows the kitting-label path of RunTableReport but asks no report printer, and shows the tray
// label form modally instead of a preview.
void TMainForm::TrayLabelsClick() {
  if (!JobHasParts())
    return;
  if (!ConfirmBuildInfo(QStringLiteral("Bad Board Quantity")))
    return;
  BuildLineItems(1);
  const bool rows = FillLabelSections(BuildInfoForm ? BuildInfoForm->Choices() : TBuildChoices());
  const int32_t boards = BuildInfoForm ? BuildInfoForm->Boards() : 1;
  if (!rows)
    ShowMessage(QStringLiteral("Empty Report - No Parts Detected"));
  else if (BoardProductsFit(boards) && TrayLabelForm) {
    // The board count is handed to the form before it opens.
    TrayLabelForm->Boards = boards;
    TrayLabelForm->exec();
  }
  RefreshTree();
}

void TMainForm::PringPartPages1Click() {
  if (!TW_Data)
    return;
  // Nothing on either side: said before any dialog, and no blank page.
  const TPrintSides sides = ChoosePrintSides(JobSideEvidence(), false);
  if (!sides.Any()) {
    ShowMessage(NoSmartPdfSideMessage);
    return;
  }
  QPrintDialog *dialog = TW_Data->PrinterDialog();
  if (dialog->exec() != QDialog::Accepted)
    return;
  // A missing option form ends the command as a cancelled one does.
  if (!PrintOptionForm || PrintOptionForm->exec() != QDialog::Accepted)
    return;
  // When the drawing hook is unset, a default-constructed drawing is tested instead.
  const TBoardDrawing drawing = BoardPrintHooks.Drawing ? BoardPrintHooks.Drawing() : TBoardDrawing();
  if (!drawing.DrawAssemblyPrint)
    return;
  // The freeze is made only after both dialogs are accepted, so a cancel there leaves the view as
  // it was.
  TAssemblyViewFreeze freeze(BoardPrintHooks.ViewControl ? BoardPrintHooks.ViewControl()
                                                         : TAssemblyViewControl());
  freeze.HideView();
  PrintBoardImage(*dialog->printer(), sides, drawing);
}

void TMainForm::eDocPrintClick() {
  const TBoardDrawing drawing = BoardPrintHooks.Drawing ? BoardPrintHooks.Drawing() : TBoardDrawing();
  if (!drawing.DrawAssemblyPrint)
    return;
  // The view stays still while its view port is on the page, and comes
  // back on every way out, a cancelled dialog included.
  TAssemblyViewFreeze freeze(BoardPrintHooks.ViewControl ? BoardPrintHooks.ViewControl()
                                                         : TAssemblyViewControl());
  if (PrintOptionForm)
    PrintOptionForm->SetAll();
  // The buttons are cleared before any early return, so a run that stops at the side check or the
  // file dialog leaves the list empty.
  SmartPdfButtons.clear();
  const TPrintSides sides =
      ChoosePrintSides(JobSideEvidence(), SystemOptions.PrintEmptyPages);
  if (!sides.Any()) {
    ShowMessage(NoSmartPdfSideMessage);
    return;
  }
  const TSmartPdfSaveName name = SmartPdfSaveName(JobFileName, SystemOptions.DefaultDir);
  TJobFileDialog dialog;
  dialog.Save = true;
  dialog.Folder = name.Folder;
  dialog.FileName = name.FileName;
  dialog.Filter = QStringLiteral("Acrobat Files (*.pdf)");
  dialog.Title = QStringLiteral("Output .PDF File");
  dialog.DefaultSuffix = QStringLiteral("pdf");
  const QString file = RunJobFileDialog(this, dialog);
  // An empty name from the dialog means it was cancelled.
  if (file.isEmpty())
    return;
  freeze.HideView();
  // Written beside the name and renamed over it: a file of that name is
  // replaced only by a whole new one.
  WriteSmartPdf(file, sides, drawing);
}

void TMainForm::TrayCellMappingClick() {
  TDataTable &bom = *TW_Data->BOMTable;
  const QString index = bom.IndexName();
  // The index is dropped for the pass and put back at the end; the new part numbers are collected
  // first and written in a second pass, so no row is edited while the scan still moves through the
  // table.
  bom.SetIndexName(QString());
  std::vector<std::pair<int64_t, QString>> changes;
  for (bom.First(); !bom.Eof(); bom.Next()) {
    const QString partNum = bom.FieldByName(QStringLiteral("PartNum")).AsString();
    QString cell;
    // The cell is written into the out parameter; a part without a tray cell leaves it empty and
    // its row unchanged.
    FindTrayLabel(partNum, cell);
    if (cell.isEmpty())
      continue;
    TDataTable &mrp = *TW_Data->MRPTable;
    // Rows whose part number has no MRP row, or whose sort code does not split, keep their part
    // number.
    if (!mrp.Locate(QStringLiteral("PartNum"), {partNum}))
      continue;
    QString type, value, edge;
    if (!SplitSortCode(mrp.FieldByName(QStringLiteral("SortCode")).AsString(), type, value, edge))
      continue;
    // With cell "A3", type "CAP" and value "10 uF" the new part number is "A3-CAP_10-uF": the
    // blank, like any other character up to a space, becomes '-'.
    QString mapped = cell + u'-' + type + u'_' + value;
    for (QChar &c : mapped)
      if (c <= QChar(u' '))
        c = u'-';
    // The bookmark finds this row again in the writing pass.
    changes.push_back({bom.Bookmark(), mapped});
  }
  for (const auto &[row, mapped] : changes) {
    bom.GotoBookmark(row);
    bom.Edit();
    bom.FieldByName(QStringLiteral("PartNum")).SetAsString(mapped);
    bom.Post();
  }
  bom.SetIndexName(index);
  // The job is marked modified only when some row got a new part number; the tree is rebuilt
  // either way.
  if (!changes.empty())
    JobModified = true;
  RefreshTree();
}

void TMainForm::DeleteTrayCellsClick() {
  // Clearing an already empty list does not mark the job modified.
  if (!TrayLabelList.empty())
    JobModified = true;
  TrayLabelList.clear();
  RefreshTree();
}
