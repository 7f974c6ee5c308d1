/*
 * Recognises the checked writer's temporary and aside file names and sorts a folder's plain files
 * by them. KeptLeftovers puts each file in at most one list: writer temporaries last changed
 * before `before`, aside copies, or names like earlier temporary files. It only reports what it
 * finds.
 */
#include "CheckedTemps.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

const char *const CheckedTempSuffix = ".tarnwick-new";
const char *const CheckedAsideSuffix = ".tarnwick-old";

namespace {

// "<name>.XXXXXX" and the ending.
bool IsWriterName(const QString &fileName, const char *suffix) {
  // At least one character, a dot, then exactly six letters or digits, checked after the ending is
  // chopped off.
  static const QRegularExpression random(QStringLiteral("^.+\\.[A-Za-z0-9]{6}$"));
  const QLatin1String ending(suffix);
  return fileName.endsWith(ending) && random.match(fileName.chopped(ending.size())).hasMatch();
}

QFileInfoList FilesIn(const QString &folder) {
  // Hidden files are included and symbolic links are skipped.
  return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
}

} // namespace

bool IsCheckedTempName(const QString &fileName) {
  return IsWriterName(fileName, CheckedTempSuffix);
}

bool LooksLikeEarlierTempName(const QString &fileName, const QStringList &earlierExtensions) {
  static const QRegularExpression earlier(QStringLiteral("^.+\\.([^.]+)\\.([A-Za-z0-9]{6})$"));
  const QRegularExpressionMatch m = earlier.match(fileName);
  if (!m.hasMatch() || !earlierExtensions.contains(m.captured(1), Qt::CaseInsensitive))
    return false;
  const QString random = m.captured(2);
  // Counts the kinds present: "Rev2A0" has capitals and digits, so two kinds and true; "backup"
  // has only small letters, so false.
  const auto has = [&random](auto test) { return std::any_of(random.begin(), random.end(), test); };
  const int kinds = int(has([](QChar c) { return c.isLower(); })) +
                    int(has([](QChar c) { return c.isUpper(); })) +
                    int(has([](QChar c) { return c.isDigit(); }));
  return kinds > 1;
}

TKeptLeftovers KeptLeftovers(const QString &folder, const QStringList &earlierExtensions,
                             const QDateTime &before) {
  TKeptLeftovers kept;
  for (const QFileInfo &file : FilesIn(folder))
    if (IsCheckedTempName(file.fileName())) {
      // A temporary file changed at or after `before` goes into no list at all.
      if (file.lastModified() < before)
        kept.Unfinished << file.filePath();
    } else if (IsWriterName(file.fileName(), CheckedAsideSuffix))
      kept.Aside << file.filePath();
    else if (LooksLikeEarlierTempName(file.fileName(), earlierExtensions))
      kept.Earlier << file.filePath();
  return kept;
}
