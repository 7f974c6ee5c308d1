// The KiCad reader of the development viewer, as it reads a board,
// footprint, schematic or symbol library file.
#include "FuzzSupport.h"
#include "KiCAD_IO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  KiCadParts.clear(); // a read appends; the runs would pile up
  FuzzSupport::Read([&] {
    ReadKiCadBytes(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)),
                   QStringLiteral("board.kicad_pcb"));
  });
  return 0;
}
