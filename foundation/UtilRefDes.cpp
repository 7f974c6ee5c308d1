/*
 * Parses, checks, sorts and expands reference designators, matches part numbers against token
 * formats, splits type|value|edge sort codes, names rows and builds a 12-digit bar code.
 * RefDesPrefix and RefDesNumber supply the prefix and number that the fault text, the sort, the
 * range expansion and the bar code rely on; lists are cut into fields by NextField.
 */
#include "UtilRefDes.h"

#include "UtilText.h"

#include <QStringList>
#include <algorithm>

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool IsCapital(char16_t c) {
  return c >= u'A' && c <= u'Z';
}

// The capitals without I, O, Q, S and X, positions 1 to 21.
const char16_t RowAlphabet[] = u"ABCDEFGHJKLMNPRTUVWYZ";
constexpr int RowAlphabetSize = 21;

// Every field of a list, taken with NextField.
QStringList ListFields(const QString &list) {
  QStringList fields;
  QString line = TrimBlanks(list);
  while (!line.isEmpty())
    fields << NextField(line);
  return fields;
}

} // namespace

// Example: "r12" gives "R"; "12" and "" give ""; "-5" gives "!", allowed text with no leading
// capital; "R1.5" gives "" because of the '.'.
QString RefDesPrefix(const QString &refDes) {
  const QString up = UpperCaseAscii(refDes);
  static const QString allowed = QStringLiteral("$+-/\\_");
  bool onlyDigits = true;
  for (const QChar c : up) {
    const char16_t code = c.unicode();
    if (!IsDigit(code) && !IsCapital(code) && !allowed.contains(c))
      return QString();
    if (!IsDigit(code))
      onlyDigits = false;
  }
  if (onlyDigits) // the empty text included
    return QString();
  int end = 0;
  while (end < up.size() && IsCapital(up[end].unicode()))
    ++end;
  return end == 0 ? QStringLiteral("!") : up.left(end);
}

QString RefDesFault(const QString &refDes) {
  if (refDes.isEmpty())
    return QStringLiteral("Empty");
  const QString prefix = RefDesPrefix(refDes);
  if (prefix.isEmpty()) {
    // The first character the rule does not allow, if any.
    for (qsizetype i = 0; i < refDes.size(); ++i) {
      const qsizetype n = refDes[i].isHighSurrogate() && i + 1 < refDes.size() ? 2 : 1;
      // Each character is tried behind "A", so a digit or allowed sign passes and only a
      // disallowed one empties the prefix; a surrogate pair is tried whole.
      if (RefDesPrefix(QStringLiteral("A") + refDes.mid(i, n)).isEmpty())
        return QStringLiteral("\"") + refDes.mid(i, n) + QStringLiteral("\" Not Allowed");
    }
    return QStringLiteral("a Bare Number");
  }
  if (prefix.size() > 30)
    return QStringLiteral("Prefix Longer than 30 Letters");
  if (IsDigit(refDes[0].unicode()))
    return QStringLiteral("Begins with a Digit");
  for (const QChar c : refDes)
    if (IsDigit(c.unicode()))
      return QString();
  return QStringLiteral("No Number");
}

QString RefusedLinePart(const QString &refDesField) {
  const QString refDes = UpperCaseAscii(TrimBlanks(refDesField));
  const QString prefix = RefDesPrefix(refDes);
  return !prefix.isEmpty() && prefix.size() <= 30 ? refDes : QString();
}

int32_t RefDesSequence(const QString &refDes) {
  int pos = 0;
  while (pos < refDes.size() && IsCapital(refDes[pos].unicode()))
    ++pos;
  int32_t value = 0;
  int digits = 0;
  // Only capitals are skipped, so "r12" finds no digits. One to seven digits give their value
  // ("R12A" gives 12); none, or eight, give 9999999.
  while (pos < refDes.size() && digits < 8 && IsDigit(refDes[pos].unicode())) {
    value = value * 10 + (refDes[pos].unicode() - u'0');
    ++digits;
    ++pos;
  }
  return digits >= 1 && digits <= 7 ? value : 9999999;
}

int32_t RefDesNumber(const QString &refDes) {
  int pos = 0;
  while (pos < refDes.size()) {
    const char16_t c = refDes[pos].unicode();
    // The skipped prefix is any run of '!' to '/' or 'A' to '_'; digits must then reach the end,
    // so "R12" gives 12 but "R12A", "r12" or a value past INT32_MAX give 0.
    if (!((c >= u'!' && c <= u'/') || (c >= u'A' && c <= u'_')))
      break;
    ++pos;
  }
  int64_t value = 0;
  int digits = 0;
  for (; pos < refDes.size() && IsDigit(refDes[pos].unicode()); ++pos, ++digits) {
    value = value * 10 + (refDes[pos].unicode() - u'0');
    if (value > INT32_MAX)
      return 0;
  }
  if (digits == 0 || pos < refDes.size())
    return 0;
  return int32_t(value);
}

QString SortRefDesList(const QString &list) {
  TRefDesArray recs;
  for (const QString &field : ListFields(list)) {
    TRefDesRec rec;
    rec.inRefDes = field;
    rec.RefType = RefDesPrefix(field);
    rec.RefNum = RefDesNumber(field);
    if (rec.RefType.isEmpty() || rec.RefNum == 0) {
      rec.RefType = field;
      rec.RefNum = 999999;
    }
    recs << rec;
  }
  // Stable, so equal designators keep their order.
  std::stable_sort(recs.begin(), recs.end(), [](const TRefDesRec &a, const TRefDesRec &b) {
    // Case-sensitive order of prefixes, then numbers: "R10 C2 R2" becomes "C2 R2 R10"; unusable
    // fields sort by their whole text.
    const int c = QString::compare(a.RefType, b.RefType, Qt::CaseSensitive);
    return c < 0 || (c == 0 && a.RefNum < b.RefNum);
  });
  QStringList out;
  for (const TRefDesRec &rec : recs)
    out << rec.inRefDes;
  return out.join(u' ');
}

QString ExpandRefDesRanges(const QString &list) {
  QString line = list;
  line.replace(u',', u' ');
  QStringList out;
  QString previous;
  for (const QString &field : ListFields(line)) {
    const int dash = field.indexOf(u'-');
    // A dashless field is kept as written, or as a bare number joined to the last prefix ("R1 2"
    // gives "R1 R2"); a prefix longer than five characters drops it.
    if (dash < 0) {
      QString prefix = RefDesPrefix(field);
      QString refDes = field;
      if (prefix.isEmpty() && !previous.isEmpty()) {
        refDes = previous + field; // a bare number continues the last prefix
        prefix = previous;
      } else {
        previous = prefix;
      }
      if (prefix.size() <= 5)
        out << refDes;
      continue;
    }

    // A start without prefix borrows the last one, so "C1, 10-12" yields C1 C10 C11 C12; ranges
    // must rise and span under 9999 steps.
    if (dash < 2 || field.size() < 4)
      continue;
    const QString startPart = field.left(dash);
    const int32_t start = RefDesNumber(startPart);
    QString prefix = RefDesPrefix(startPart);
    if (prefix.isEmpty())
      prefix = previous;
    if (prefix.isEmpty())
      continue;
    const QString endPart = TrimBlanks(field.mid(dash + 1));
    const int32_t end = RefDesNumber(endPart);
    const QString endPrefix = RefDesPrefix(endPart);
    previous = prefix;
    if (!endPrefix.isEmpty() && endPrefix != prefix)
      continue;
    if (prefix == u"!" || endPrefix == u"!" || start < 0 || end <= 0 || start >= end ||
        end - start >= 9999)
      continue;
    for (int32_t n = start; n <= end; ++n)
      out << prefix + QString::number(n);
  }
  return out.join(u' ');
}

bool MatchPartNumberFormat(const QString &partNumber, const QString &format) {
  const QString pn = TrimBlanks(partNumber);
  if (pn.isEmpty())
    return false;
  if (format.isEmpty())
    return UpperCaseAscii(pn) != u"NEW";

  // Otherwise the part number is cut into alternating digit and non-digit runs, each taking one
  // token: a digit run needs a token equal to its length, other text a token equal to it ignoring
  // ASCII case; "AB-1234" matches "AB-" then "4", and leftover tokens fail.
  QString tokens = format;
  int pos = 0;
  while (pos < pn.size()) {
    const bool digitRun = IsDigit(pn[pos].unicode());
    const int start = pos;
    while (pos < pn.size() && IsDigit(pn[pos].unicode()) == digitRun)
      ++pos;
    const QString run = pn.mid(start, pos - start);
    if (tokens.isEmpty())
      return false;
    const QString token = NextField(tokens);
    if (digitRun) {
      if (!IsIntStr(token) || TrimBlanks(token).toInt() != run.size() || !IsIntStr(run))
        return false;
    } else if (UpperCaseAscii(token) != UpperCaseAscii(run)) {
      return false;
    }
  }
  return tokens.isEmpty();
}

QString FixSortCodeSeparators(const QString &sortCode) {
  // Exactly two "_" and not exactly two "|": each "|" becomes "-", each "_" a "|", so
  // "CAP_10uF_A1" becomes "CAP|10uF|A1".
  if (sortCode.count(u'_') != 2 || sortCode.count(u'|') == 2)
    return sortCode;
  QString fixed = sortCode;
  fixed.replace(u'|', u'-');
  fixed.replace(u'_', u'|');
  return fixed;
}

bool SplitSortCode(const QString &sortCode, QString &compType, QString &compValue,
                   QString &edgeCode) {
  compType.clear();
  compValue.clear();
  edgeCode.clear();

  QString s = sortCode;
  for (QChar &c : s)
    if (c.unicode() < 32 || c.unicode() > 126)
      c = u' ';
  s = TrimBlanks(s);

  const int first = s.indexOf(u'|');
  const int second = first < 0 ? -1 : s.indexOf(u'|', first + 1);
  if (s.count(u'|') != 2 || first < 1 || second < 3 || s.size() < 4 || first >= s.size() - 2)
    return false;

  compType = UpperCaseAscii(TrimBlanks(s.left(first)));
  compValue = TrimBlanks(s.mid(first + 1, second - first - 1));
  if (s.size() - second - 1 >= 2)
    edgeCode = UpperCaseAscii(TrimBlanks(s.mid(second + 1)));

  // Example: " cap | 10uF | a1" gives "CAP", "10uF", "A1" and true. When only the edge code fails,
  // type and value stay filled.
  if (!compType.isEmpty() && !compValue.isEmpty() && edgeCode.size() == 2 &&
      IsCapital(edgeCode[0].unicode()) && IsDigit(edgeCode[1].unicode()))
    return true;
  edgeCode.clear();
  return false;
}

QChar RowLetter(int position) {
  if (position < 1 || position > RowAlphabetSize)
    return QChar();
  return QChar(RowAlphabet[position - 1]);
}

QString RowLetters(int index) {
  if (index < 1 || index > (RowAlphabetSize + 1) * 400)
    return QString();
  // index - 1 splits into c and b by 400; non-zero c adds a first letter, b / 20 a middle one, and
  // b % 20 picks the last from the first 20 letters: 1 gives "A", 20 "Y", 21 "AA", 41 "BA".
  const int c = (index - 1) / 400;
  const int b = (index - 1) % 400;
  QString name;
  if (c > 0)
    name += RowLetter(c);
  if (b / 20 > 0)
    name += RowLetter(b / 20);
  name += RowLetter(b % 20 + 1);
  return name;
}

int RowLetterIndex(QChar letter) {
  for (int i = 0; i < RowAlphabetSize; ++i)
    if (RowAlphabet[i] == letter.unicode())
      return i + 1;
  return -1;
}

int CharWeight(QChar c) {
  const char16_t code = c.unicode();
  // Digits weigh 707 ('0') to 1616 ('9'), capitals 31 to 806, everything else 0.
  if (IsDigit(code))
    return (code - 41) * 101;
  if (IsCapital(code))
    return (code - 64) * 31;
  return 0;
}

QString StripValuePrefixes(const QString &text) {
  QString s = text;
  const int first = s.indexOf(u'=');
  // Only a first '=' in the first four characters and not last is removed with what precedes it; a
  // second '=' searched from that offset is removed likewise, so "A=B=C" gives "C".
  if (first < 0 || first > 3 || first == s.size() - 1)
    return s;
  s.remove(0, first + 1);
  const int next = s.indexOf(u'=', first);
  if (next >= 0 && next < s.size() - 1)
    s.remove(0, next + 1);
  return s;
}

QString MakeBarCode(const QString &partText, const QString &refDesList,
                    const QString &description) {
  const auto checksum = [](const QString &text) {
    int sum = 0;
    for (const QChar c : text)
      sum = (sum + CharWeight(c)) % 1024;
    return sum;
  };

  const QString part = UpperCaseAscii(TrimBlanks(partText));
  int64_t partSum = 0;
  if (part != u"UNASSIGNED") {
    partSum = checksum(part);
    if (partSum == 0)
      partSum = 1;
  }
  const int64_t descSum = checksum(UpperCaseAscii(StripValuePrefixes(description)));

  const QStringList fields = ListFields(refDesList);
  int64_t number = fields.isEmpty() ? 0 : RefDesNumber(fields.first());
  if (number >= 512)
    number = 512 + number % 512;
  int64_t count = fields.size();
  if (count >= 192)
    count = 192 + count % 64;

  // Part checksum from bit 28, description checksum from bit 18, folded first number (0 to 1023)
  // from bit 8, folded count (0 to 255) below; part "A1" (31 + 808 = 839), no description and "R5
  // R6" give 225217348866.
  const int64_t code = (partSum << 28) + (descSum << 18) + (number << 8) + count;
  return QStringLiteral("%1").arg(code, 12, 10, QChar(u'0'));
}
