// The import plug-ins: the input as the file a host names, read line by line
// through each plug-in's converter as the host's GetStr calls do.
#include "FenwoldConvert.h"
#include "FuzzSupport.h"
#include "MarluneConvert.h"
#include "OstrelConvert.h"
#include "PluginAbi.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  const QString path = FuzzSupport::WriteInput(data, size, QStringLiteral("parts.txt"));
  using UtilDll::TOpenFailure;
  // As each library's exports make them (the refusal reports included).
  UtilDll::TPluginReader readers[] = {
      {Fenwold::Convert, u"USER CANCELED", TOpenFailure::Fail, Fenwold::RawLineRefusal,
       Fenwold::NamedDesignator},
      {Marlune::Convert, u"", TOpenFailure::Fail},
      {Ostrel::Convert, u"", TOpenFailure::EndOfInput},
  };
  for (UtilDll::TPluginReader &reader : readers) {
    reader.SetFile(reinterpret_cast<const char16_t *>(path.utf16()));
    // Lines until the end ("") or a failure (nullptr).
    FuzzSupport::Read([&] {
      while (true) {
        const char16_t *line = reader.GetStr();
        if (!line || !*line)
          break;
      }
    });
  }
  // The error hand-over file would grow over a run.
  QFile::remove(QString::fromStdString(UtilDll::BaseFolder()) +
                QStringLiteral(TARNWICK_PLUGIN_ERROR_LOG));
  return 0;
}
