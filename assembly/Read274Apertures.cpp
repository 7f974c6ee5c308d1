// Gerber reader: aperture lists read from outside the Gerber file, through
// the plug-in that converts their kind.

#include "Read274.h"

#include "Checked.h"
#include "FileKind.h"
#include "HomeFiles.h"
#include "Messages.h"
#include "PluginHost.h"
#include "PluginProcess.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The signature must stand in one of the list's first lines; lines longer
// than this are only looked at so far (a list comes from outside).
constexpr int SignatureLines = 20;
constexpr qint64 MaxSignatureLineBytes = 64 * 1024;
constexpr int MinSignatureLength = 4;

// The first lines of the list as 8-bit text, each cut at the limit.
QStringList FirstListLines(const QString &listFile) {
  QFile file(listFile);
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError(QStringLiteral("Cannot open aperture list %1: %2")
                          .arg(listFile, file.errorString())
                          .toStdString());
  QStringList lines;
  while (lines.size() < SignatureLines && !file.atEnd()) {
    QByteArray line = file.readLine(MaxSignatureLineBytes);
    if (!line.endsWith('\n')) {
      char c = 0; // the rest of an over-long line
      while (file.getChar(&c) && c != '\n') {
      }
    }
    while (line.endsWith('\n') || line.endsWith('\r'))
      line.chop(1);
    lines << QString::fromLatin1(line);
  }
  return lines;
}

// A plug-in is named by its file name in IntfTools/ only.
bool IsPlainLibraryName(const QString &name) {
  return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
         !name.contains(QLatin1String("..")) && !name.contains(u':');
}

// The aperture read ends on the empty text only.
bool EndsApertureList(const QString &text) {
  return text.isEmpty();
}

void Tell(const QString &text) {
  MessageDlg(text, TMsgDlgType::mtError);
}

} // namespace

QString FindApertureLibrary(const QString &controlFile, const QString &listFile) {
  const QStringList control = ReadTextLines(controlFile);
  const QStringList list = FirstListLines(listFile);
  for (QString line : control) {
    const QString signature = NextField(line);
    if (signature.startsWith(u';') || signature.size() < MinSignatureLength)
      continue;
    for (const QString &listLine : list)
      if (listLine.contains(signature, Qt::CaseSensitive)) {
        const QString library = NextField(line);
        if (!library.isEmpty())
          return library;
        break;
      }
  }
  return QString();
}

bool StoreApertureLine(TGerberTables &tables, const QString &text) {
  QString line = CtrlToSpace(text);
  const QString dCode = NextField(line);
  const QString shape = UpperCaseAscii(NextField(line));
  const QString xText = NextField(line);
  const QString yText = NextField(line);
  if (!dCode.startsWith(u'D') || !IsIntStr(dCode.mid(1)) || !IsIntStr(xText) || !IsIntStr(yText))
    return false;
  const int32_t code = dCode.mid(1).toInt();
  const int32_t xMicrons = xText.toInt(), yMicrons = yText.toInt();
  // Sizes from outside: no negative ones.
  if (code < 1 || code > GerberMaxDCode || xMicrons < 0 || yMicrons < 0)
    return false;
  const int32_t x = RoundToInt(xMicrons / 25.4);
  const int32_t y = RoundToInt(yMicrons / 25.4);
  if (x == 0)
    return false;
  TApertureEntry entry;
  if (shape == QLatin1String("RND")) {
    entry.Type = 'C';
    entry.Size = x;
  } else if (shape == QLatin1String("RECT") || shape == QLatin1String("SQR")) {
    const int32_t high = shape == QLatin1String("SQR") ? x : y;
    entry.Type = 'R';
    entry.Size = x;
    entry.X1 = -x / 2, entry.Y1 = -high / 2, entry.X2 = x / 2, entry.Y2 = high / 2;
  } else if (shape == QLatin1String("OVAL")) {
    entry.Type = 'O';
    if (x >= y) {
      entry.Size = y;
      entry.X1 = y / 2 - x / 2, entry.X2 = x / 2 - y / 2;
    } else {
      entry.Size = x;
      entry.Y1 = x / 2 - y / 2, entry.Y2 = y / 2 - x / 2;
    }
  } else {
    return false;
  }
  tables.NewApertureFor(code) = entry;
  return true;
}

QStringList ApertureDumpLines(const TGerberTables &tables) {
  QStringList lines;
  for (int32_t code = 1; code < GerberMaxDCode; ++code) {
    const TApertureEntry &entry = tables.ApertureOfDCode(code);
    if (entry.Type != 'E')
      lines << QStringLiteral("%1 %2  %3").arg(code, 5).arg(QLatin1Char(entry.Type)).arg(entry.Size);
  }
  return lines;
}

bool ReadApertureFile(const QString &fileName) {
  const QString control = HomePath(THomeFile::GerberApertures);
  if (!QFileInfo(control).isFile()) {
    Tell(QStringLiteral("File Gerb_Apertures.txt not found. Must Have."));
    return false;
  }
  QString library;
  try {
    library = FindApertureLibrary(control, fileName);
  } catch (const EFOpenError &e) {
    // The Gerber file is still read, with the tables as they were.
    Tell(QString::fromLocal8Bit(e.what()));
    return false;
  }
  if (!IsPlainLibraryName(library) || PluginLoadPath(library).isEmpty() ||
      !QFileInfo(PluginLoadPath(library)).isFile()) {
    Tell(QStringLiteral("Aperture File is Unknown. Aborting."));
    return false;
  }
  // A file of another kind (a layer, a drill file) is no aperture list.
  if (const TFileKind kind = ForeignKind(fileName); kind != TFileKind::Text) {
    Tell(ForeignFileText(fileName, kind, QStringLiteral("Aperture List")));
    return false;
  }
  TPluginProcess plugin; // ended on every way out
  if (!plugin.Load(library)) {
    Tell(QStringLiteral("Bad or Missing .DLL : ") + library + QStringLiteral(" (") +
         plugin.ErrorString() + QLatin1Char(')'));
    return false;
  }
  if (const QStringList missing = plugin.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR});
      !missing.isEmpty()) {
    Tell(MissingExportsMessage(library, missing));
    return false;
  }

  DeletePluginErrorLog();
  plugin.SetFile(QFileInfo(fileName).absoluteFilePath());
  // Lines are stored only once the whole list is read: a list the plug-in
  // fails on leaves the tables as they were.
  QStringList lines;
  QString text;
  while (true) {
    const TPluginRead read = plugin.GetStr(text, EndsApertureList);
    if (read == TPluginRead::End)
      break;
    if (read == TPluginRead::Failed) {
      Tell(QStringLiteral("Aperture list not read: ") + fileName + u'\n' +
           (plugin.Fault().isEmpty() ? PluginFailureReason() : plugin.FaultText()));
      return false;
    }
    lines << text;
  }
  plugin.Unload();

  TGerberTables &tables = GerberTables();
  bool stored = false;
  for (const QString &line : lines)
    stored = StoreApertureLine(tables, line) || stored;
  WriteTextLines(HomePath(THomeFile::ApertureDump), ApertureDumpLines(tables));
  if (!stored)
    Tell(QStringLiteral("No aperture was read from ") + fileName +
         QStringLiteral(" by the aperture plug-in ") + library + QLatin1Char('.'));
  return stored;
}
