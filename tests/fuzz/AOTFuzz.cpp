// The AOT reader: an alignment file loaded into the alignment and user decal
// map tables, as a job with alignment in use loads it.
#include "AOT.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  const QString path = FuzzSupport::WriteInput(data, size, QStringLiteral("Board.AOT"));
  FuzzSupport::Read([&] {
    IsAlignmentFile(path);
    LoadAOTFile(path);
  });
  ClearAOT();
  return 0;
}
