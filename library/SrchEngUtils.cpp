/*
 * Opens the search indexes, splits search text into word fragments with component values, and
 * searches the package index. SrchEngOpen must run first: it sets the index folder and the P&V
 * index name that the other functions share, remakes the indexer master files when any is missing
 * or stale, then opens or creates the P&V, package, datasheet and component-type indexes in turn.
 * SrchEngForget clears that shared state, after which SrchPackages answers no hits.
 */
#include "SrchEngUtils.h"

#include "HomeFiles.h"
#include "Messages.h"
#include "PartIndex.h"
#include "UtilFiles.h"

#include <QFileInfo>

namespace {

// Empty until SrchEngOpen runs and again after SrchEngForget; SrchPackages searches nothing while
// it is empty.
QString IndexDir;
QString PVIndexName;

// Each indexer keeps its master files, named after it with .MJF, .MJL and _CFG.txt, in the index
// folder.
const char *const Indexers[] = {"Sorlex", "Sorlex_P1", "Sorlex_CT1"};

// Startup log lines; a log that cannot be written must not stop the indexes.
void Log(const QString &line) {
  try {
    AppendToLog(IndexDir + QStringLiteral("Log_StartUp.txt"), line, false);
  } catch (const std::exception &) {
  }
}

// Milliseconds since the epoch, or 0 for a missing file.
qint64 FileTime(const QString &path) {
  const QFileInfo info(path);
  return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

// True when any master file of any indexer is missing, when a master's version is below
// IndexSchemaVersion, or when a master is older than its config file; all files are checked for
// existence before any version is read.
bool MastersOutOfDate() {
  for (const char *indexer : Indexers) {
    const QString name = QString::fromLatin1(indexer);
    for (const QString &suffix : {QStringLiteral(".MJF"), QStringLiteral(".MJL"), QStringLiteral("_CFG.txt")})
      if (!QFileInfo::exists(IndexDir + name + suffix))
        return true;
  }
  for (const char *indexer : Indexers) {
    const QString master = IndexDir + QString::fromLatin1(indexer) + QStringLiteral(".MJF");
    const QString config = IndexDir + QString::fromLatin1(indexer) + QStringLiteral("_CFG.txt");
    if (IndexerMasterVersion(master) < IndexSchemaVersion || FileTime(master) < FileTime(config))
      return true;
  }
  return false;
}

// A rebuild makes the index anew in its next batch, the old one kept until
// the new one is whole; an index that cannot be opened is made anew at once
// (its own file goes, by its exact name, and no other file of the folder).
bool OpenOrCreate(const QString &indexer, const QString &basePath, const QString &failure,
                  bool rebuild) {
  // With rebuild, Index_Renew alone decides; otherwise a failed open falls back to a create, and
  // the failure is shown only when both fail.
  if (rebuild ? Index_Renew(indexer, basePath)
              : (Index_Open(indexer, basePath) || Index_Create(indexer, basePath)))
    return true;
  ShowMessage(failure);
  return false;
}

// The value of a component-value word, or nothing. Digits with an optional
// fraction, then optionally a multiplier letter (which may stand for the
// decimal point when digits follow it), then letters of a unit.
bool NumericWord(const QString &word, double &value) {
  // Worked examples: "4K7" gives digits 4, K with factor 1e3, then 7 as the fraction, so 4.7 times
  // 1e3 is 4700; "2n2" is 2.2e-9; "10uF" is 1e-5; "1.5" is 1.5.
  int i = 0;
  const int n = int(word.size());
  auto digits = [&] {
    const int start = i;
    // Only ASCII digits count, so any other Unicode digit ends the number.
    while (i < n && word[i].isDigit() && word[i].unicode() < 128)
      ++i;
    return word.mid(start, i - start);
  };
  QString number = digits();
  if (number.isEmpty())
    return false;
  bool fraction = false;
  // A point with no digits after it, as in "5.", makes the word non-numeric.
  if (i < n && word[i] == u'.') {
    ++i;
    const QString after = digits();
    if (after.isEmpty())
      return false;
    number += QLatin1Char('.') + after;
    fraction = true;
  }
  double factor = 1;
  int letters = 0;
  if (i < n) {
    const QChar c = word[i];
    // MEG is tried first in any case, so "1meg" is 1e6, while a lone lower-case m is milli and an
    // upper-case M is mega.
    if (word.mid(i, 3).compare(QLatin1String("MEG"), Qt::CaseInsensitive) == 0) {
      factor = 1e6;
      letters = 3;
    } else {
      letters = 1;
      switch (c.unicode()) {
      case u'p': case u'P': factor = 1e-12; break;
      case u'n': case u'N': factor = 1e-9; break;
      case u'u': case u'U': case u'\u00B5': case u'\u03BC': factor = 1e-6; break;
      case u'm': factor = 1e-3; break;
      case u'k': case u'K': factor = 1e3; break;
      case u'M': factor = 1e6; break;
      case u'g': case u'G': factor = 1e9; break;
      case u'r': case u'R': factor = 1; break; // 4R7: R marks the point
      // Any other character adds no factor and is left for the unit check below.
      default: letters = 0; break;
      }
    }
    i += letters;
  }
  // Digits behind the multiplier are the fraction: 4K7, 4R7, 2n2.
  if (letters > 0 && !fraction && i < n && word[i].isDigit())
    number += QLatin1Char('.') + digits();
  // The rest must be letters or the ohm sign, as the F of "10uF"; a digit, a second point or any
  // other sign here rejects the word.
  for (; i < n; ++i)
    if (!word[i].isLetter() && word[i] != u'\u03A9')
      return false;
  bool ok = false;
  const double v = number.toDouble(&ok);
  if (!ok)
    return false;
  // The value is written only on success.
  value = v * factor;
  return true;
}

} // namespace

// Words are runs of letters, digits, points, the micro sign and the ohm sign; any other character
// ends a word, so "10uF/25V" gives the fragments 10uF with value 1e-5 and 25V with value 25.
void SrchMakeFrags(const QString &text, std::vector<TFragRec> &frags) {
  frags.clear();
  QString word;
  auto flush = [&] {
    if (word.isEmpty())
      return;
    TFragRec frag;
    frag.FStr = word;
    frag.FNumeric = NumericWord(word, frag.FValueLow);
    // NumericWord leaves the value untouched when it fails, so a non-numeric word gets 0 here.
    if (!frag.FNumeric)
      frag.FValueLow = 0;
    frags.push_back(frag);
    word.clear();
  };
  for (const QChar c : text) {
    if (c.isLetterOrNumber() || c == u'.' || c == u'\u00B5' || c == u'\u03A9')
      word += c;
    else
      flush();
  }
  flush();
}

// Every index is tried even after a failure; the answer is false when any master file could not be
// written or any index could not be opened or created, and rebuilt is true whenever the indexes
// are made anew.
bool SrchEngOpen(const QString &indexDir, const QString &pvFile, bool forceRebuild, bool &rebuilt) {
  rebuilt = false;
  bool result = true;
  IndexDir = AddBackslash(indexDir);
  // An empty P&V name skips the P&V index below.
  PVIndexName = PartIndexName(pvFile);

  if (MastersOutOfDate()) {
    Log(QStringLiteral("Rebuilding Master Indexes (.MJF and .MJL)"));
    for (const char *indexer : Indexers) {
      QString reason;
      if (!Indexer_Create(QString::fromLatin1(indexer),
                          IndexDir + QString::fromLatin1(indexer) + QStringLiteral(".MJF"), &reason)) {
        Log(QStringLiteral("Cannot write the index master files: ") + reason);
        ShowMessage(QStringLiteral("Cannot write the index master files: ") + reason);
        result = false;
      }
    }
    // New master files make every index out of date, so all of them are made anew.
    forceRebuild = true;
    rebuilt = true;
  }

  if (forceRebuild) {
    Log(QStringLiteral("Deleting all previous Indexing"));
    // Open indexes hold their files; close them before they are made anew.
    Index_Close();
    rebuilt = true;
  }

  Log(QStringLiteral("Opening PV ") + IndexDir + PVIndexName);
  if (!PVIndexName.isEmpty() &&
      !OpenOrCreate(QStringLiteral("Sorlex"), IndexDir + PVIndexName,
                    QStringLiteral("Fatal Error Opening P&V Search Engine for: ") + IndexDir +
                        PVIndexName,
                    forceRebuild))
    result = false;

  Log(QStringLiteral("Opening ") + IndexDir + QStringLiteral("PackSrchData"));
  if (!OpenOrCreate(QStringLiteral("Sorlex_P1"), IndexDir + QStringLiteral("PackSrchData"),
                    QStringLiteral("Fatal Error Opening Package Search Engine"), forceRebuild))
    result = false;

  Log(QStringLiteral("Opening DataSheet"));
  if (!OpenOrCreate(QStringLiteral("Sorlex"), IndexDir + QStringLiteral("DataSheet"),
                    QStringLiteral("Fatal Error Opening Datasheet Search Engine"), forceRebuild))
    result = false;

  Log(QStringLiteral("Opening CompType"));
  if (!OpenOrCreate(QStringLiteral("Sorlex_CT1"), IndexDir + QStringLiteral("CompType"),
                    QStringLiteral("Fatal Error Opening Component Type Search Engine"),
                    forceRebuild))
    result = false;
  return result;
}

void SrchEngClose() { Index_Close(); }

// Unlike SrchEngClose, also empties the shared folder and name, so SrchPackages finds nothing
// until SrchEngOpen runs again.
void SrchEngForget() {
  Index_Close();
  IndexDir.clear();
  PVIndexName.clear();
}

void SrchEngStop() {}

void SrchPackages(const QString &text, int32_t range, TSrchResultArray &results) {
  // Emptied first, so every early return leaves no hits; a failed open of the package index also
  // leaves it empty.
  results.clear();
  if (IndexDir.isEmpty())
    return;
  if (Index_Open(PackageIndexer(), PackageIndexPath()))
    Index_SearchData(text, range, results);
}

QString PackageIndexer() {
  return QStringLiteral("Sorlex_P1");
}

QString PackageIndexPath() {
  return HomePath(THomeFile::PackSrchData);
}

QString PackageIndexText(const QString &name, const QString &description) {
  // A description of NONE, in any case, is replaced by the package name as the indexed text.
  return description.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0 ? name : description;
}

QString SrchEngIndexDir() { return IndexDir; }
QString SrchEngPVIndexName() { return PVIndexName; }
