/*
 * Keeps an ini file in memory as sections of lines, and each line remembers its raw text, so a
 * rewrite keeps comments, blank lines, unknown keys and the file's order. The constructor decodes
 * the file and hands the text to SetText, which parses it. Reads go through FindSection and
 * FindLine and return the first match. Writes edit that line or insert a new one, and Text
 * rebuilds the whole file with CR LF line ends for UpdateFile.
 */
#include "IniFile.h"

#include "CheckedFile.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <cmath>

namespace {

// Settings files written on Windows are in its ANSI code page; anything that
// is not valid UTF-8 is read that way.
QString DecodeText(const QByteArray &bytes) {
  // Stateless decoding of the whole buffer sets hasError on any invalid sequence, such as a lone
  // accented byte from a code-page file, and that sends the text to the fallback.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError())
    return text;
  QStringDecoder cp1252("windows-1252");
  // The decoder is invalid when Qt has no windows-1252 codec; Latin-1 then maps each byte to the
  // code point of the same value.
  if (cp1252.isValid())
    return cp1252.decode(bytes);
  return QString::fromLatin1(bytes);
}

bool SameName(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName) {
  QFile f(fileName);
  // An empty name or an unopenable file skips SetText, so sections_ stays empty and has no unnamed
  // leading section.
  if (!fileName.isEmpty() && f.open(QIODevice::ReadOnly))
    SetText(DecodeText(f.readAll()));
}

void TIniFile::SetText(const QString &text) {
  sections_.clear();
  // The unnamed section gathers the lines that come before the first header.
  sections_.push_back(TSection{});
  QString normalized = text;
  // CR LF is replaced first, so it becomes one line break and not two.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = normalized.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    // A text that ends in a line break splits into a trailing empty string: "a=1\n" gives ["a=1",
    // ""]. Keeping it would add a blank line on every read and write.
    if (i == lines.size() - 1 && line.isEmpty())
      break; // the final line end
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
      // "[ Main ]" names "Main". A repeated header makes a second section, which FindSection never
      // reaches.
      sections_.push_back(TSection{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
      continue;
    }
    TLine entry;
    entry.raw = line;
    const int eq = line.indexOf(QLatin1Char('='));
    // Requiring eq > 0 means a line that starts with "=" is not a key, and lines starting with ";"
    // stay comments even when they hold "=".
    if (eq > 0 && !trimmed.startsWith(QLatin1Char(';'))) {
      // Blanks around the "=" are not part of the key or the value, as the
      // ini format reads them: "PV_File = Sample.db " names "Sample.db".
      entry.key = line.left(eq).trimmed();
      // "  =x" still gets an empty key here, so it is kept as a raw line.
      entry.value = line.mid(eq + 1).trimmed();
    }
    sections_.back().lines.push_back(entry);
  }
}

QString TIniFile::Text() const {
  QString out;
  for (const TSection &s : sections_) {
    // Every section gets a header except an unnamed first one, so the lines before the first
    // header come back without one.
    if (!s.name.isEmpty() || &s != &sections_.front())
      out += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
    for (const TLine &l : s.lines)
      out += (l.key.isEmpty() ? l.raw : l.key + QLatin1Char('=') + l.value) + QStringLiteral("\r\n");
  }
  return out;
}

// Unnamed sections never match, so asking for an empty section name finds nothing.
TIniFile::TSection *TIniFile::FindSection(const QString &section) {
  for (TSection &s : sections_)
    if (!s.name.isEmpty() && SameName(s.name, section))
      return &s;
  return nullptr;
}

const TIniFile::TSection *TIniFile::FindSection(const QString &section) const {
  return const_cast<TIniFile *>(this)->FindSection(section);
}

// Only the first line with a matching key is found; later duplicates are invisible to every read.
const TIniFile::TLine *TIniFile::FindLine(const QString &section, const QString &key) const {
  const TSection *s = FindSection(section);
  if (!s)
    return nullptr;
  for (const TLine &l : s->lines)
    if (!l.key.isEmpty() && SameName(l.key, key))
      return &l;
  return nullptr;
}

bool TIniFile::SectionExists(const QString &section) const { return FindSection(section); }

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
  return FindLine(section, key);
}

QStringList TIniFile::ReadSection(const QString &section) const {
  QStringList keys;
  if (const TSection *s = FindSection(section))
    for (const TLine &l : s->lines)
      if (!l.key.isEmpty())
        keys << l.key;
  return keys;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
  const TLine *l = FindLine(section, key);
  return l ? l->value : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
  const TLine *l = FindLine(section, key);
  if (!l)
    return def;
  QString v = l->value.trimmed();
  bool ok = false;
  int result;
  // "0x1F" and "$1F" both read as 31. Trailing text or an out-of-range number makes toInt fail,
  // and def is returned.
  if (v.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
    result = v.mid(2).toInt(&ok, 16);
  else if (v.startsWith(QLatin1Char('$')))
    result = v.mid(1).toInt(&ok, 16);
  else
    result = v.toInt(&ok, 10);
  return ok ? result : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const {
  // "true" is not an integer, so it yields def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const {
  const TLine *l = FindLine(section, key);
  double value;
  // A value such as "1,5" fails under the C locale, and def is returned.
  if (l && TextToFloat(l->value.trimmed(), value))
    return value;
  return def;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
  TSection *s = FindSection(section);
  if (!s) {
    // A missing section is appended at the end under the name as given.
    sections_.push_back(TSection{section, {}});
    s = &sections_.back();
  }
  for (TLine &l : s->lines)
    if (!l.key.isEmpty() && SameName(l.key, key)) {
      // Only the first matching line changes; duplicates keep their old values.
      l.value = value;
      return;
    }
  // New keys go after the section's last key, before trailing blank lines.
  auto pos = s->lines.end();
  // With lines [a=1, "", ""], pos stops after a=1, so the new key goes to index 1 and the blank
  // lines stay last. A comment line stops the walk.
  while (pos != s->lines.begin() && (pos - 1)->key.isEmpty() && (pos - 1)->raw.trimmed().isEmpty())
    --pos;
  s->lines.insert(pos, TLine{QString(), key, value});
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString &section, const QString &key, double value) {
  WriteString(section, key, FloatToText(value));
}

void TIniFile::DeleteKey(const QString &section, const QString &key) {
  TSection *s = FindSection(section);
  if (!s)
    return;
  // Every line with the key is removed, duplicates included.
  std::erase_if(s->lines, [&](const TLine &l) { return !l.key.isEmpty() && SameName(l.key, key); });
}

void TIniFile::EraseSection(const QString &section) {
  // The unnamed leading section cannot be erased this way.
  std::erase_if(sections_, [&](const TSection &s) { return !s.name.isEmpty() && SameName(s.name, section); });
}

bool TIniFile::UpdateFile(QString *reason) const {
  // The file is written as UTF-8 whatever encoding it was read in.
  return WriteFileChecked(fileName_, Text().toUtf8(), reason);
}

QString TIniFile::FloatToText(double value) {
  // Shortest text that reads back to the same double; QString::number never
  // uses the process locale.
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool TIniFile::TextToFloat(const QString &text, double &value) {
  bool ok = false;
  const double v = QLocale::c().toDouble(text, &ok);
  // A non-finite result is refused, and value is left untouched on failure.
  if (!ok || !std::isfinite(v))
    return false;
  value = v;
  return true;
}
