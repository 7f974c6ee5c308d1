// The package text reader: a package text of any version, as the package
// library and the editor's exchange files hand it over.
#include "FuzzSupport.h"
#include "PackageIO.h"
#include "UtilFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  const QString text =
      DecodeText(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
  TID_Package package;
  QString version;
  FuzzSupport::Read([&] { TextToPackage(text, package, version); });
  return 0;
}
