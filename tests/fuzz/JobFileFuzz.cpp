// The job file reader, every version, as File > Open reads a job into the
// job's table.
#include "FuzzSupport.h"
#include "JobFile.h"
#include "TW_Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  FuzzSupport::ResetJob();
  const QString path = FuzzSupport::WriteInput(data, size, QStringLiteral("Job.QZV"));
  QStringList attached;
  FuzzSupport::Read([&] { ReadJobFile(path, *TW_Data->BOMTable, attached); });
  return 0;
}
