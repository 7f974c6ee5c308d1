#include "TextIndex.h"

#include "CheckedFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <unistd.h>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

// Words of fewer characters than this cannot be found through the trigram
// index.
constexpr int MinIndexedLength = 3;
// A query's work is bounded: words past this many are not searched for, and
// a word is searched for by its first characters only.
constexpr int MaxQueryWords = 12;
constexpr int MaxQueryWordLength = 40;
// More typing errors than this per word find mostly noise.
constexpr int MaxTypos = 3;
// Near words tried per query word; the closest are kept.
constexpr int MaxNearWords = 50;
constexpr int ExactScore = 100;
constexpr int ScoreLostPerTypo = 25;

QString DataFileOf(const QString &basePath) { return basePath + QStringLiteral(".JFD"); }

QString KeyOf(const QString &basePath) {
  return QDir::cleanPath(QFileInfo(basePath).absoluteFilePath());
}

std::string Utf8(const QString &s) { return s.toStdString(); }

// The one case folding of texts and queries. Qt lowers a dotted capital I to
// "i" plus a combining dot, which the plain "i" of a query never matches.
QString FoldCase(const QString &text) {
  QString folded = text;
  folded.replace(QChar(0x0130), QLatin1Char('i'));
  return folded.toLower();
}

// Characters, not UTF-16 units: a character outside the basic plane counts
// once, as the trigram index counts it.
int CharacterCount(const QString &word) {
  int count = 0;
  for (const QChar c : word)
    count += c.isLowSurrogate() ? 0 : 1;
  return count;
}

// The first `characters` characters of a word, never half a pair.
QString LeadingCharacters(const QString &word, int characters) {
  qsizetype end = 0;
  for (int n = 0; end < word.size() && n < characters; ++n)
    end += word[end].isHighSurrogate() && end + 1 < word.size() ? 2 : 1;
  return word.left(end);
}
QString FromUtf8(const char *s) { return QString::fromUtf8(s); }

// Characters that separate the words of a text; symbols that belong to part
// values (0.1uF, 1/4W, 5%, +5V, #4-40) stay inside their word.
bool IsWordChar(QChar c) {
  if (c.isLetterOrNumber())
    return true;
  switch (c.unicode()) {
  case '.': case '-': case '/': case '%': case '+': case '#': case '_': case '&':
    return true;
  default:
    return false;
  }
}

// Phrase of one literal word for an FTS5 query: quotes inside are doubled, so
// no character of the user's text acts as query syntax.
QString Phrase(const QString &word) {
  QString quoted = word;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Fewest edits that turn `pattern` into some substring of `text`
// (insertions, deletions, substitutions); limit + 1 when above `limit`.
int EditsWithin(const QString &pattern, const QString &text, int limit) {
  const int m = int(pattern.size());
  const int n = int(text.size());
  std::vector<int> prev(m + 1), cur(m + 1);
  for (int i = 0; i <= m; ++i)
    prev[i] = i;
  int best = prev[m];
  for (int j = 1; j <= n; ++j) {
    cur[0] = 0; // a match may start anywhere in the text
    int rowMin = 0;
    for (int i = 1; i <= m; ++i) {
      const int cost = pattern[i - 1] == text[j - 1] ? 0 : 1;
      cur[i] = std::min({prev[i - 1] + cost, prev[i] + 1, cur[i - 1] + 1});
      rowMin = std::min(rowMin, cur[i]);
    }
    best = std::min(best, cur[m]);
    std::swap(prev, cur);
    if (rowMin > limit && best <= limit)
      break;
  }
  return std::min(best, limit + 1);
}

// Typing errors allowed in a query word for a range in percent.
int TyposAllowed(int wordLength, int range) {
  if (range <= 1 || wordLength < 4)
    return 0;
  return std::clamp(wordLength * range / 100, 1, MaxTypos);
}

class TIndex {
public:
  TIndex(const QString &indexerName, const QString &basePath, bool create)
      : basePath_(basePath) {
    const QString file = DataFileOf(basePath);
    if (create) {
      QFile::remove(file);                              // removal: text-index-create
      QFile::remove(file + QStringLiteral("-journal")); // removal: text-index-create
    } else if (!QFileInfo::exists(file)) {
      throw std::runtime_error("no index");
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Made here, not by SQLite (which gives 0644 whatever the umask), so
    // that every user of a shared base folder can add to it; its journal
    // takes the same access.
    if (create) {
      const int made = CreateFileForFolder(file);
      if (made >= 0)
        ::close(made);
    }
    db_ = std::make_unique<SQLite::Database>(
        Utf8(file), create ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE : SQLite::OPEN_READWRITE);
    db_->exec("PRAGMA journal_mode=DELETE");
    db_->exec("PRAGMA cache_size=-16384");
    if (create) {
      SQLite::Transaction tx(*db_);
      db_->exec("CREATE TABLE meta (name TEXT PRIMARY KEY, value)");
      db_->exec("CREATE TABLE items (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, "
                "text TEXT NOT NULL)");
      db_->exec("CREATE VIRTUAL TABLE fts USING fts5(text, content='items', "
                "content_rowid='id', tokenize='trigram')");
      db_->exec("CREATE TABLE vocab (word TEXT PRIMARY KEY) WITHOUT ROWID");
      SQLite::Statement put(*db_, "INSERT INTO meta (name, value) VALUES (?, ?)");
      for (const auto &[name, value] :
           {std::pair<const char *, std::string>{"schema", std::to_string(IndexSchemaVersion)},
            {"indexer", Utf8(indexerName)}}) {
        put.bind(1, name);
        put.bind(2, value);
        put.exec();
        put.reset();
      }
      tx.commit();
    }
    if (Meta("schema").toInt() != IndexSchemaVersion)
      throw std::runtime_error("index of another layout");
  }

  // An unfinished batch keeps what it inserted and removes nothing; one
  // that starts the index anew, or whose write failed, leaves the index as
  // it was before the batch.
  bool Close() {
    if (!inBatch_)
      return true;
    if (renewing_ || !failed_.empty()) {
      Abandon();
      return true;
    }
    inBatch_ = false;
    try {
      db_->exec("COMMIT");
      return true;
    } catch (const std::exception &e) {
      qWarning() << "text index: closing" << basePath_ << e.what();
      return false;
    }
  }

  ~TIndex() { Close(); }

  const QString &BasePath() const { return basePath_; }

  // Statements used per item are prepared once.
  SQLite::Statement &Stmt(const char *sql) {
    auto &slot = statements_[sql];
    if (!slot)
      slot = std::make_unique<SQLite::Statement>(*db_, sql);
    else
      slot->reset();
    return *slot;
  }

  // Inside a batch, a write that failed (a full disk) fails the batch: the
  // batch then writes nothing more and ends without changing the index.
  void Insert(const QString &key, const QString &text) {
    if (inBatch_ && !failed_.empty())
      throw std::runtime_error("not written, an earlier write of the batch failed: " + failed_);
    try {
      InsertItem(key, text);
    } catch (const std::exception &e) {
      if (inBatch_)
        failed_ = e.what();
      throw;
    }
  }

  // The next batch starts the index anew, inside its own transaction: the
  // old items stay whole until the new ones are all written.
  void MarkRenew() { renew_ = true; }

  void InsertItem(const QString &key, const QString &text) {
    int64_t id = 0;
    QString oldText;
    if (FindItem(key, id, oldText)) {
      if (inBatch_)
        kept_.insert(id);
      if (oldText == text)
        return;
      Unindex(id, oldText);
      SQLite::Statement &upd = Stmt("UPDATE items SET text = ? WHERE id = ?");
      upd.bind(1, Utf8(text));
      upd.bind(2, id);
      upd.exec();
      IndexText(id, text);
      return;
    }
    SQLite::Statement &add = Stmt("INSERT INTO items (key, text) VALUES (?, ?)");
    add.bind(1, Utf8(key));
    add.bind(2, Utf8(text));
    add.exec();
    id = db_->getLastInsertRowid();
    if (inBatch_)
      kept_.insert(id);
    IndexText(id, text);
  }

  bool Delete(const QString &key) {
    int64_t id = 0;
    QString text;
    if (!FindItem(key, id, text))
      return true;
    Unindex(id, text);
    kept_.erase(id);
    SQLite::Statement del(*db_, "DELETE FROM items WHERE id = ?");
    del.bind(1, id);
    del.exec();
    return true;
  }

  void SyncStart() {
    if (inBatch_)
      return;
    db_->exec("BEGIN");
    inBatch_ = true;
    kept_.clear();
    failed_.clear();
    if (renew_) {
      renew_ = false;
      renewing_ = true;
      try {
        ClearAll();
      } catch (const std::exception &e) {
        failed_ = e.what();
        throw;
      }
    }
  }

  // Ends the batch: the items not inserted during it go, and all is
  // committed in one step. A batch whose write failed, or whose end fails,
  // is rolled back whole and raises the reason: the index is as before.
  void SyncFinish() {
    if (!inBatch_)
      return;
    try {
      if (!failed_.empty())
        throw std::runtime_error(failed_);
      RemoveNotKept();
      db_->exec("COMMIT");
    } catch (...) {
      Abandon();
      throw;
    }
    kept_.clear();
    inBatch_ = false;
    renewing_ = false;
  }

  TSrchResultArray Search(const QString &query, int range);

private:
  TSrchResultArray SearchRows(const QString &query, int range);

  void ClearAll() {
    db_->exec("INSERT INTO fts (fts) VALUES ('delete-all')");
    db_->exec("DELETE FROM items");
    db_->exec("DELETE FROM vocab");
    vocab_.clear();
  }

  // Ends a batch without changing the index (SQLite may have rolled the
  // transaction back itself after a failed write).
  void Abandon() {
    inBatch_ = false;
    renewing_ = false;
    kept_.clear();
    failed_.clear();
    if (!sqlite3_get_autocommit(db_->getHandle())) {
      try {
        db_->exec("ROLLBACK");
      } catch (const std::exception &e) {
        qWarning() << "text index: rolling back" << basePath_ << e.what();
      }
    }
    vocabLoaded_ = false; // the words cached during the batch may be gone
  }

  void RemoveNotKept() {
    if (kept_.empty()) {
      // Nothing kept (a forced resync): clear everything at once.
      ClearAll();
    } else {
      std::vector<std::pair<int64_t, QString>> gone;
      SQLite::Statement all(*db_, "SELECT id, text FROM items");
      while (all.executeStep()) {
        const int64_t id = all.getColumn(0).getInt64();
        if (!kept_.count(id))
          gone.emplace_back(id, FromUtf8(all.getColumn(1).getText()));
      }
      all.reset();
      for (const auto &[id, text] : gone) {
        Unindex(id, text);
        SQLite::Statement &del = Stmt("DELETE FROM items WHERE id = ?");
        del.bind(1, id);
        del.exec();
      }
    }
  }

  // The id and text of the key's item; false when there is none.
  bool FindItem(const QString &key, int64_t &id, QString &text) {
    SQLite::Statement &find = Stmt("SELECT id, text FROM items WHERE key = ?");
    find.bind(1, Utf8(key));
    const bool found = find.executeStep();
    if (found) {
      id = find.getColumn(0).getInt64();
      text = FromUtf8(find.getColumn(1).getText());
    }
    find.reset();
    return found;
  }

  QString Meta(const char *name) {
    SQLite::Statement q(*db_, "SELECT value FROM meta WHERE name = ?");
    q.bind(1, name);
    return q.executeStep() ? FromUtf8(q.getColumn(0).getText()) : QString();
  }

  void IndexText(int64_t id, const QString &text) {
    SQLite::Statement &add = Stmt("INSERT INTO fts (rowid, text) VALUES (?, ?)");
    add.bind(1, id);
    add.bind(2, Utf8(FoldCase(text))); // indexed folded, as queries are
    add.exec();
    AddWords(text);
  }

  void Unindex(int64_t id, const QString &oldText) {
    SQLite::Statement &del = Stmt("INSERT INTO fts (fts, rowid, text) VALUES ('delete', ?, ?)");
    del.bind(1, id);
    del.bind(2, Utf8(FoldCase(oldText)));
    del.exec();
  }

  void LoadVocab() {
    if (vocabLoaded_)
      return;
    vocab_.clear();
    SQLite::Statement q(*db_, "SELECT word FROM vocab");
    while (q.executeStep())
      vocab_.insert(FromUtf8(q.getColumn(0).getText()));
    vocabLoaded_ = true;
  }

  void AddWords(const QString &text) {
    LoadVocab();
    for (const QString &word : Index_MakeFrags(text)) {
      if (vocab_.count(word))
        continue;
      SQLite::Statement &add = Stmt("INSERT OR IGNORE INTO vocab (word) VALUES (?)");
      add.bind(1, Utf8(word));
      add.exec();
      vocab_.insert(word);
    }
  }

  QString basePath_;
  std::unique_ptr<SQLite::Database> db_;
  std::map<const char *, std::unique_ptr<SQLite::Statement>> statements_;
  std::unordered_set<QString> vocab_;
  bool vocabLoaded_ = false;
  bool inBatch_ = false;
  bool renew_ = false;    // the next batch starts the index anew
  bool renewing_ = false; // the running batch does
  std::string failed_;    // why a write of the running batch failed
  std::unordered_set<int64_t> kept_; // items inserted by the running batch
};

TSrchResultArray TIndex::Search(const QString &query, int range) {
  // One read transaction for the whole search, not one per row read.
  const bool ownTransaction = !inBatch_;
  if (ownTransaction)
    db_->exec("BEGIN");
  try {
    TSrchResultArray results = SearchRows(query, range);
    if (ownTransaction)
      db_->exec("COMMIT");
    return results;
  } catch (...) {
    if (ownTransaction)
      db_->exec("ROLLBACK");
    throw;
  }
}

TSrchResultArray TIndex::SearchRows(const QString &query, int range) {
  QStringList words;
  for (const QString &w : FoldCase(query).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    const QString word = LeadingCharacters(w, MaxQueryWordLength);
    if (!words.contains(word))
      words.append(word);
    if (words.size() == MaxQueryWords)
      break;
  }
  TSrchResultArray results;
  if (words.isEmpty())
    return results;

  // Each word the trigram index can answer stands for itself and, as the
  // range allows, for the nearest words of the index within its typos.
  struct TWord {
    QString Text;
    std::vector<std::pair<int, QString>> Near; // typos, word
  };
  std::vector<TWord> longWords;
  QStringList shortWords;
  for (const QString &w : words) {
    if (CharacterCount(w) < MinIndexedLength) {
      shortWords.append(w);
      continue;
    }
    TWord word{w, {}};
    const int typos = TyposAllowed(int(w.size()), range);
    if (typos > 0) {
      LoadVocab();
      for (const QString &v : vocab_) {
        if (CharacterCount(v) < MinIndexedLength || v.size() + typos < w.size())
          continue;
        const int edits = EditsWithin(w, v, typos);
        if (edits > 0 && edits <= typos)
          word.Near.emplace_back(edits, v);
      }
      std::sort(word.Near.begin(), word.Near.end());
      if (word.Near.size() > size_t(MaxNearWords))
        word.Near.resize(MaxNearWords);
    }
    longWords.push_back(std::move(word));
  }

  // Every word must be answered; the score of a word is its best form found.
  auto addHit = [&](const QString &key, const QString &text) {
    const QString lower = FoldCase(text);
    int sum = 0;
    for (const TWord &w : longWords) {
      int best = 0;
      if (lower.contains(w.Text))
        best = ExactScore;
      else
        for (const auto &[edits, v] : w.Near)
          if (lower.contains(v)) {
            best = ExactScore - ScoreLostPerTypo * edits;
            break; // nearest first
          }
      if (best <= 0)
        return;
      sum += best;
    }
    for (const QString &w : shortWords) {
      if (!lower.contains(w))
        return;
      sum += ExactScore;
    }
    const int weight = sum / int(words.size());
    if (weight > 0)
      results.push_back({weight, key, text});
  };

  if (longWords.empty()) {
    // Nothing the trigram index can answer: look at every text.
    SQLite::Statement all(*db_, "SELECT key, text FROM items");
    while (all.executeStep())
      addHit(FromUtf8(all.getColumn(0).getText()), FromUtf8(all.getColumn(1).getText()));
  } else {
    QStringList groups;
    for (const TWord &w : longWords) {
      QStringList forms{Phrase(w.Text)};
      for (const auto &near : w.Near)
        forms << Phrase(near.second);
      groups << QLatin1Char('(') + forms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    SQLite::Statement q(*db_, "SELECT items.key, items.text FROM fts JOIN items ON items.id = fts.rowid "
                              "WHERE fts MATCH ?");
    q.bind(1, Utf8(groups.join(QStringLiteral(" AND "))));
    // Without typo forms or short words the trigram match itself proves that
    // every word is in the text (as a case-blind substring): each hit is exact.
    const bool allExact =
        shortWords.isEmpty() &&
        std::all_of(longWords.begin(), longWords.end(), [](const TWord &w) { return w.Near.empty(); });
    while (q.executeStep()) {
      if (allExact)
        results.push_back({ExactScore, FromUtf8(q.getColumn(0).getText()), FromUtf8(q.getColumn(1).getText())});
      else
        addHit(FromUtf8(q.getColumn(0).getText()), FromUtf8(q.getColumn(1).getText()));
    }
  }
  std::sort(results.begin(), results.end(), [](const TSrchResultRec &a, const TSrchResultRec &b) {
    return a.Weight != b.Weight ? a.Weight > b.Weight : a.PartNum < b.PartNum;
  });
  return results;
}

// Why the last write into an index failed.
QString LastError;

void Failed(const char *what, const QString &basePath, const std::exception &e) {
  LastError = DataFileOf(basePath) + QStringLiteral(": ") + QString::fromUtf8(e.what());
  qWarning() << "text index:" << what << basePath << e.what();
}

struct TLibrary {
  std::map<QString, std::unique_ptr<TIndex>> open;
  TIndex *current = nullptr;
  QString lastPath;
  TIndex *lastIndex = nullptr;

  TIndex *Remember(const QString &basePath, TIndex *index) {
    lastPath = basePath;
    lastIndex = index;
    return index;
  }

  TIndex *OpenIndex(const QString &indexerName, const QString &basePath, bool create) {
    // Batches name the same index for every item.
    if (!create && lastIndex && basePath == lastPath)
      return lastIndex;
    lastIndex = nullptr;
    const QString key = KeyOf(basePath);
    auto it = open.find(key);
    if (it != open.end()) {
      if (!create)
        return Remember(basePath, it->second.get());
      if (current == it->second.get())
        current = nullptr;
      open.erase(it);
    }
    try {
      auto index = std::make_unique<TIndex>(indexerName, key, create);
      TIndex *result = index.get();
      open.emplace(key, std::move(index));
      return Remember(basePath, result);
    } catch (const std::exception &e) {
      if (create)
        Failed("cannot create", basePath, e);
      return nullptr;
    }
  }
};

TLibrary &Library() {
  static TLibrary library;
  return library;
}

// Opens or creates the index and makes it current; false when that fails.
bool MakeCurrent(const QString &indexerName, const QString &basePath, bool create) {
  TLibrary &lib = Library();
  TIndex *index = lib.OpenIndex(indexerName, basePath, create);
  if (index)
    lib.current = index;
  return index != nullptr;
}

bool WriteLines(const QString &path, const QStringList &lines, QString *reason) {
  QByteArray bytes;
  for (const QString &line : lines)
    bytes += (line + QStringLiteral("\r\n")).toUtf8();
  QString why;
  if (WriteFileChecked(path, bytes, &why))
    return true;
  if (reason)
    *reason = path + QStringLiteral(": ") + why;
  return false;
}

} // namespace

bool Indexer_Create(const QString &indexerName, const QString &masterFile, QString *reason) {
  const QFileInfo master(masterFile);
  if (!QDir().mkpath(master.absolutePath())) {
    if (reason)
      *reason = master.absolutePath() + QStringLiteral(": cannot make the folder");
    return false;
  }
  // A configuration the user has edited is kept; it is written first so that
  // the master files are never older than it.
  const QString config = master.absolutePath() + QLatin1Char('/') + indexerName + QStringLiteral("_CFG.txt");
  if (!QFileInfo::exists(config) &&
      !WriteLines(config, {QStringLiteral("Indexer=") + indexerName, QStringLiteral("Tokenizer=trigram")},
                  reason))
    return false;
  const QStringList lines{QStringLiteral("Indexer=") + indexerName,
                          QStringLiteral("Schema=") + QString::number(IndexSchemaVersion)};
  const QString list = master.absolutePath() + QLatin1Char('/') + master.completeBaseName() + QStringLiteral(".MJL");
  return WriteLines(list, lines, reason) && WriteLines(masterFile, lines, reason);
}

int IndexerMasterVersion(const QString &masterFile) {
  QFile f(masterFile);
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(QStringLiteral("Schema=")))
      return line.mid(7).toInt();
  }
  return 0;
}

bool Index_Open(const QString &indexerName, const QString &basePath) {
  return MakeCurrent(indexerName, basePath, false);
}

bool Index_Create(const QString &indexerName, const QString &basePath) {
  return MakeCurrent(indexerName, basePath, true);
}

bool Index_Renew(const QString &indexerName, const QString &basePath) {
  if (!MakeCurrent(indexerName, basePath, false))
    return MakeCurrent(indexerName, basePath, true);
  Library().current->MarkRenew();
  return true;
}

bool Index_Insert(const QString &indexerName, const QString &basePath, const QString &key,
                  const QString &text) {
  TIndex *index = Library().OpenIndex(indexerName, basePath, false);
  if (!index) {
    LastError = DataFileOf(basePath) + QStringLiteral(": cannot be opened");
    return false;
  }
  try {
    index->Insert(key, text);
    return true;
  } catch (const std::exception &e) {
    Failed("insert into", basePath, e);
    return false;
  }
}

bool Index_DeleteItem(const QString &key) {
  TIndex *index = Library().current;
  if (!index)
    return false;
  try {
    return index->Delete(key);
  } catch (const std::exception &e) {
    Failed("delete from", index->BasePath(), e);
    return false;
  }
}

void Index_SyncStart() {
  if (TIndex *index = Library().current) {
    try {
      index->SyncStart();
    } catch (const std::exception &e) {
      // Remembered by the batch: its end says so.
      qWarning() << "text index: batch start" << index->BasePath() << e.what();
    }
  }
}

bool Index_SyncFinish() {
  if (TIndex *index = Library().current) {
    try {
      index->SyncFinish();
    } catch (const std::exception &e) {
      Failed("batch finish", index->BasePath(), e);
      return false;
    }
  }
  return true;
}

void Index_SearchData(const QString &text, int32_t range, TSrchResultArray &results) {
  results.clear();
  TIndex *index = Library().current;
  if (!index)
    return;
  try {
    results = index->Search(text, range);
  } catch (const std::exception &e) {
    qWarning() << "text index: search in" << index->BasePath() << e.what();
    results.clear();
  }
}

QStringList Index_MakeFrags(const QString &text) {
  QStringList words;
  const QString lower = FoldCase(text);
  qsizetype start = -1;
  for (qsizetype i = 0; i <= lower.size(); ++i) {
    const bool inWord = i < lower.size() && IsWordChar(lower[i]);
    if (inWord && start < 0)
      start = i;
    else if (!inWord && start >= 0) {
      words.append(lower.mid(start, i - start));
      start = -1;
    }
  }
  return words;
}

void Index_SearchAbort() {}

bool Index_Close() {
  TLibrary &lib = Library();
  lib.current = nullptr;
  lib.lastIndex = nullptr;
  bool ok = true;
  for (auto &[key, index] : lib.open)
    ok = index->Close() && ok;
  lib.open.clear();
  return ok;
}

QString Index_LastError() {
  return LastError;
}
