// The Gerber reader in RS-274-D mode: the first line of the input is the
// format text of the options ("%FSLAX23Y23*MOIN*%"), the rest is the file,
// read after the apertures of an aperture list.
#include "FuzzSupport.h"
#include "Read274.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSupport::Init();
  ResetGerberTables();
  const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype eol = input.indexOf('\n');
  const QString mode = QString::fromLatin1(eol < 0 ? input : input.left(eol)).trimmed();
  const QByteArray rest = eol < 0 ? QByteArray() : input.mid(eol + 1);
  // D10..D13 as an aperture list defines them.
  TGerberTables &tables = GerberTables();
  const TApertureEntry list[] = {{'C', 10, 0, 0, 0, 0},
                                 {'R', 60, -30, -20, 30, 20},
                                 {'O', 20, -10, 0, 10, 0},
                                 {'C', 40, 0, 0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    tables.NewApertureFor(10 + i) = list[i];
  const QString path = FuzzSupport::WriteInput(reinterpret_cast<const uint8_t *>(rest.constData()),
                                               size_t(rest.size()), QStringLiteral("layer.pho"));
  TID_DrawFileFormat drawing;
  FuzzSupport::Read([&] { ReadGerberFile(path, drawing, mode); });
  return 0;
}
