#include "PackExchange.h"

#include "PackageIO.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDir>
#include <QFile>

bool ReadPackageTextFile(const QString &path, TID_Package &package, QString &version) {
  QStringList lines = ReadTextLines(path);
  // Files may put an empty line before the package text, as package-data files do.
  while (!lines.isEmpty() && TrimBlanks(lines.first()).isEmpty())
    lines.removeFirst();
  QString text;
  for (const QString &line : lines)
    text += line + QStringLiteral("\r\n");
  // The reader leaves the package as it was when it refuses the text.
  TID_Package read = package;
  QString readVersion;
  TextToPackage(text, read, readVersion);
  if (PackageReadFailed)
    return false;
  package = std::move(read);
  version = readVersion;
  return true;
}

void WriteExchangeFiles(const QString &dataDir, const TID_Package &package) {
  QString packageText;
  QString viewText;
  PackageToText(package, packageText, viewText);
  const QDir dir(dataDir);
  const QString out = dir.filePath(QLatin1String(PackageEditorOutFile));
  WriteTextFile(out, packageText + QStringLiteral("\r\n"));
  try {
    WriteTextFile(dir.filePath(QLatin1String(PackageViewFile)), viewText + QStringLiteral("\r\n"));
  } catch (...) {
    // removal: package-exchange-files (the picker takes the package only with its view)
    QFile::remove(out);
    throw;
  }
}

void WritePackageFile(const QString &path, const TID_Package &package) {
  QString packageText;
  QString viewText;
  PackageToText(package, packageText, viewText);
  WriteTextFile(path, packageText + QStringLiteral("\r\n"));
}
