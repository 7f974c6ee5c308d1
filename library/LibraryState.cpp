/*
 * Returns each library module value to its start: search engines, flags, every drill entry and
 * count, drill adder, sync list.
 */
#include "LibraryState.h"

#include "PDFViewer.h"
#include "PackageDetails.h"
#include "PackageIO.h"
#include "SrchEngUtils.h"
#include "VA4_Import.h"

void ResetLibraryState() {
  SrchEngForget();
  MRPTableDirty = false;
  GridRefreshDue = false;
  PackageReadFailed = false;
  for (TDrillSize &size : DrillSizes)
    size = TDrillSize();
  DrillSizeCount = 0;
  DrillAdder = 0;
  PdfSyncList.clear();
}
