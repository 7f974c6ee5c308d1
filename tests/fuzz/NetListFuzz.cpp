// The PADS netlist reader, as File > Open PADs Netlist reads a netlist into
// the job's table.
#include "FuzzSupport.h"
#include "NetList.h"
#include "TW_Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  FuzzSupport::ResetJob();
  const QString path = FuzzSupport::WriteInput(data, size, QStringLiteral("board.net"));
  FuzzSupport::Read([&] {
    if (NetlistHasParts(path))
      ReadNetlist(path, *TW_Data->BOMTable);
  });
  return 0;
}
