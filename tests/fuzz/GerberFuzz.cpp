// The Gerber reader on an RS-274-X file (the file carries its own format and
// apertures), with the program's tables fresh for every input.
#include "FuzzSupport.h"
#include "Read274.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  ResetGerberTables();
  const QString path = FuzzSupport::WriteInput(data, size, QStringLiteral("layer.gbr"));
  TID_DrawFileFormat drawing;
  FuzzSupport::Read([&] { ReadGerberFile(path, drawing, QStringLiteral("%FSLAX35Y35*MOIN*%")); });
  return 0;
}
