/*
 * Puts the main window's module values back to how the program starts: each is cleared or
 * default-built, except JobLayersReadAhead, which goes back to true, and PCBDesignMode, which goes
 * back to false.
 */
#include "MainWindowState.h"

#include "AttachedFiles.h"
#include "CutDecals.h"
#include "JobFile.h"
#include "KiCAD_IO.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "NetList.h"
#include "SmartPdf.h"

void ResetMainWindowState() {
  LastJobRead = TJobReadResult();
  ReadLogFailureShown.clear();
  ForgetCutDecals();
  ForgetWrittenCopies();
  JobLayersReadAhead = true;
  KiCadParts.clear();
  KiCadApplication.clear();
  KiCadVersion.clear();
  KiCadGenerator.clear();
  PCBDesignMode = false;
  LineItemCounts = TLineItemCounts();
  CaptionPrefix.clear();
  LastNetlistFileName.clear();
  SmartPdfButtons.clear();
}
