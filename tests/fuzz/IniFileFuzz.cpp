// The ini reader: a settings file read, its values read as the settings do,
// and written back.
#include "FuzzSupport.h"
#include "IniFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  const QString path = FuzzSupport::WriteInput(data, size, QStringLiteral("Tarnwick.ini"));
  FuzzSupport::Read([&] {
    TIniFile ini(path);
    for (const QString &section : {QStringLiteral("Settings"), QStringLiteral("Options"),
                                   QString()}) {
      if (!ini.SectionExists(section))
        continue;
      for (const QString &key : ini.ReadSection(section)) {
        ini.ReadString(section, key, QString());
        ini.ReadInteger(section, key, 0);
        ini.ReadBool(section, key, false);
        ini.ReadFloat(section, key, 0.0);
      }
    }
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Fuzz"), QStringLiteral("1"));
    // What the file held survives a rewrite.
    const QString text = ini.Text();
    TIniFile again(path + QStringLiteral(".copy"));
    again.SetText(text);
    if (again.Text() != text)
      std::abort();
  });
  return 0;
}
