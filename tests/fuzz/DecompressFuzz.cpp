// DecompressString on a stored text, as the package library's compressed
// package texts are read.
#include "FuzzSupport.h"
#include "UtilFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  const QString stored = DecodeWindows1252(
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
  FuzzSupport::Read([&] { DecompressString(stored); });
  return 0;
}
