#include "MainWindowState.h"

#include "JobFile.h"
#include "KiCAD_IO.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "NetList.h"
#include "SmartPdf.h"

void ResetMainWindowState() {
  LastJobRead = TJobReadResult();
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
