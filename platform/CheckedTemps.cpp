#include "CheckedTemps.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

const char *const CheckedTempSuffix = ".tarnwick-new";
const char *const CheckedAsideSuffix = ".tarnwick-old";

bool IsCheckedTempName(const QString &fileName, const QStringList &earlierExtensions) {
  static const QRegularExpression own(QStringLiteral("^.+\\.[A-Za-z0-9]{6}") +
                                      QRegularExpression::escape(QLatin1String(CheckedTempSuffix)) +
                                      u'$');
  static const QRegularExpression earlier(QStringLiteral("^.+\\.([^.]+)\\.([A-Za-z0-9]{6})$"));
  if (own.match(fileName).hasMatch())
    return true;
  const QRegularExpressionMatch m = earlier.match(fileName);
  if (!m.hasMatch() || !earlierExtensions.contains(m.captured(1), Qt::CaseInsensitive))
    return false;
  // Random letters have more than one kind; a word ("backup") or a number
  // someone put there has one.
  const QString random = m.captured(2);
  const auto has = [&random](auto test) { return std::any_of(random.begin(), random.end(), test); };
  const int kinds = int(has([](QChar c) { return c.isLower(); })) +
                    int(has([](QChar c) { return c.isUpper(); })) +
                    int(has([](QChar c) { return c.isDigit(); }));
  return kinds > 1;
}

QStringList RemoveStaleCheckedTemps(const QString &folder, const QDateTime &before,
                                    const QStringList &earlierExtensions) {
  QStringList removed;
  const QFileInfoList files =
      QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo &file : files)
    if (IsCheckedTempName(file.fileName(), earlierExtensions) && file.lastModified() < before &&
        QFile::remove(file.filePath()))
      removed << file.filePath();
  return removed;
}
