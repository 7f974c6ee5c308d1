// The package-data file reader, merging a file into the package library as a
// package-data update does.
#include "FuzzSupport.h"
#include "PackDataFile.h"
#include "PV_DMod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  TPVData &library = FuzzSupport::PackLibrary();
  const QString path = FuzzSupport::WriteInput(data, size, QStringLiteral("WebPackData.txt"));
  int deleted = 0;
  FuzzSupport::Read([&] { PackReadAllDecals(library, path, false, deleted, false); });
  return 0;
}
