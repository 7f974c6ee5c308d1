/*
 * Implements the text helpers declared in UtilText.h. NextField hands the line to a TFieldReader
 * and cuts off what it consumed, and the typed field readers check the field with IsIntStr or
 * IsFloatStr before converting. ParseIntExpr and ParseDimensionValue both use FindOperator to
 * split the text into at most two operands and SplitNumberPrefix to separate a number from its
 * unit. ParseDimension wraps ParseDimensionValue and turns a rounding out of range into false. The
 * only state is function-local constant tables.
 */
#include "UtilText.h"

#include "FieldReader.h"

#include <QStringList>

namespace {

constexpr char16_t Blank = u' ';
constexpr char16_t Quote = u'"';

bool IsDigit(QChar c) {
  return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Position of the one operator of a two-operand expression, or -1 when
// there is none. A sign met before any digit or "." belongs to the first
// number. Returns false when the operator is the text's last character.
bool FindOperator(const QString &text, int &pos) {
  pos = -1;
  bool seenNumber = false;
  // Example: in "-5-3" the first "-" comes before any digit and is skipped, and the second is
  // found at position 2. "5-" returns false because its operator ends the text.
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (IsDigit(text[i]) || c == u'.') {
      seenNumber = true;
    } else if ((c == u'*' || c == u'+' || c == u'-' || c == u'/') && seenNumber) {
      pos = i;
      return i < text.size() - 1;
    }
  }
  return true;
}

// The number part of the text after an operator; anything behind it is
// ignored.
QString SecondOperand(const QString &text, int opPos) {
  QString unit, number;
  SplitNumberPrefix(TrimBlanks(text.mid(opPos + 1)), unit, number);
  return number;
}

// The value of a text that IsFloatStr accepts; false (value untouched)
// otherwise.
bool FloatValue(const QString &text, double &value) {
  if (!IsFloatStr(text))
    return false;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (ok)
    value = v;
  return ok;
}

} // namespace

QString NextField(QString &line) {
  TFieldReader reader(line);
  QString field = reader.Next();
  // The line loses exactly what the reader reports as taken, so repeated calls walk the line one
  // field at a time.
  line.remove(0, reader.Taken());
  return field;
}

bool NextIntField(QString &line, int32_t &value, bool &error) {
  const QString field = NextField(line);
  // IsIntStr judges the trimmed text, so the conversion uses that same trimmed text.
  if (IsIntStr(field))
    value = TrimBlanks(field).toInt();
  else
    error = true;
  // This returns the collected flag, which is still true here if an earlier field on the line
  // failed, even when this field converted.
  return error;
}

bool NextFloatField(QString &line, double &value, bool &error) {
  const QString field = NextField(line);
  if (!FloatValue(field, value))
    error = true;
  return error;
}

QString TrimBlanks(const QString &text) {
  int start = 0;
  int end = text.size();
  // The limit of 32 also removes tabs, line ends and every other control character.
  while (start < end && text[start].unicode() <= 32)
    ++start;
  while (end > start && text[end - 1].unicode() <= 32)
    --end;
  return text.mid(start, end - start);
}

QString UpperCaseAscii(const QString &text) {
  QString result = text;
  for (QChar &c : result)
    if (c.unicode() >= u'a' && c.unicode() <= u'z')
      c = QChar(char16_t(c.unicode() - 32));
  return result;
}

QString CtrlToSpace(const QString &text) {
  QString result = text;
  for (QChar &c : result)
    if (c.unicode() < 32)
      c = QChar(Blank);
  return result;
}

QString CtrlToSpaceTrim(const QString &text) {
  return TrimBlanks(CtrlToSpace(text));
}

QString &StripLeadingBlanks(QString &text) {
  // Commas and tabs are replaced throughout the whole text, not only at its front.
  for (QChar &c : text)
    if (c.unicode() == u',' || c.unicode() == u'\t')
      c = QChar(Blank);
  int pos = 0;
  while (pos < text.size() && text[pos].unicode() == Blank)
    ++pos;
  text.remove(0, pos);
  return text;
}

QString SpacesToTilde(const QString &text) {
  QString result = text;
  result.replace(QChar(Blank), QChar(u'~'));
  return result;
}

QString TildesToSpaces(const QString &text) {
  QString result = text;
  result.replace(QChar(u'~'), QChar(Blank));
  return result;
}

QString QuoteStr(const QString &text) {
  QString inner = text;
  inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  // Example: a"b becomes "a""b", which NextField reads back as a"b.
  return QChar(Quote) + inner + QChar(Quote);
}

QString PadTo(const QString &text, int width) {
  if (width <= 0)
    return QString();
  // Example: "ABCDE" at width 3 gives "ABC"; "AB" at width 4 gives "AB" followed by two blanks.
  if (text.size() >= width)
    return text.left(width);
  return text + QString(width - text.size(), QChar(Blank));
}

QString AppendInt(const QString &text, int32_t value) {
  return text + QString::number(value);
}

QString SanitizeText(const QString &text, QChar replacement) {
  QString cleaned = text;
  // The size test keeps a bare "0." whole; "0.1UF" becomes ".1UF".
  if (cleaned.size() > 2 && cleaned.startsWith(QStringLiteral("0.")))
    cleaned.remove(0, 1);

  static const QString dropped = QStringLiteral("&'()*+:;<>?@[\\]^_`");
  for (QChar &c : cleaned) {
    const char16_t code = c.unicode();
    // The blank (32) and "!" (33) are below 34 and are replaced too, so the blank collapsing below
    // only has an effect when replacement is a blank. Codes above 255 are kept.
    if (code < 34 || (code >= 127 && code <= 255) || dropped.contains(c))
      c = replacement;
  }

  // Runs of blanks become one blank and no blank trails.
  QString result;
  result.reserve(cleaned.size());
  // Example with a blank replacement: "A  B " becomes "A B". A blank is dropped when another blank
  // follows it or when it ends the text.
  for (int i = 0; i < cleaned.size(); ++i) {
    if (cleaned[i].unicode() == Blank &&
        (i == cleaned.size() - 1 || cleaned[i + 1].unicode() == Blank))
      continue;
    result += cleaned[i];
  }
  return result;
}

bool IsShortName(const QString &text) {
  return text.size() >= 1 && text.size() <= 30;
}

bool IsIntStr(const QString &text) {
  const QString trimmed = TrimBlanks(text);
  // At most 9 characters, such as "999999999" or "-99999999", so toInt cannot leave 32 bits. An
  // empty or all-blank text has no digit and fails.
  if (trimmed.size() >= 10)
    return false;
  bool digit = false;
  for (int i = 0; i < trimmed.size(); ++i) {
    if (IsDigit(trimmed[i]))
      digit = true;
    else if (trimmed[i].unicode() != u'-' || i > 0)
      return false;
  }
  return digit;
}

bool IsFloatStr(const QString &text) {
  bool digit = false;
  bool point = false;
  // "-.5" and "5." are accepted; "." and "1.2.3" are not.
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (IsDigit(text[i])) {
      digit = true;
    } else if (c == u'.') {
      if (point)
        return false;
      point = true;
    } else if (c != u'-' || i > 0) {
      return false;
    }
  }
  return digit;
}

void SplitNumberPrefix(const QString &text, QString &unit, QString &number) {
  unit.clear();
  number.clear();
  const QString s = TrimBlanks(UpperCaseAscii(text));
  int pos = 0;
  // Signs and points are taken anywhere in the run, so "1-2" is one number here; IsIntStr or
  // IsFloatStr rejects it later.
  while (pos < s.size() && (IsDigit(s[pos]) || s[pos].unicode() == u'+' ||
                            s[pos].unicode() == u'-' || s[pos].unicode() == u'.'))
    ++pos;
  number = s.left(pos);
  unit = TrimBlanks(s.mid(pos));
}

bool ParseIntExpr(const QString &text, int32_t &value) {
  const QString s = TrimBlanks(UpperCaseAscii(text));
  int opPos;
  if (!FindOperator(s, opPos))
    return false;

  // A negative opPos means there is no operator, and the whole text is the single operand.
  const QString first = opPos < 0 ? s : TrimBlanks(s.left(opPos));
  if (!IsIntStr(first))
    return false;
  const int32_t a = first.toInt();
  if (opPos < 0) {
    value = a;
    return true;
  }

  const QString secondText = SecondOperand(s, opPos);
  if (!IsIntStr(secondText))
    return false;
  const int32_t b = TrimBlanks(secondText).toInt();
  switch (s[opPos].unicode()) {
  case u'*':
    value = CheckedMul(a, b);
    break;
  case u'+':
    value = CheckedAdd(a, b);
    break;
  case u'-':
    value = CheckedSub(a, b);
    break;
  default:
    // Division by zero is rejected before CheckedDiv is reached, and value stays unchanged.
    if (b == 0)
      return false;
    value = CheckedDiv(a, b);
    break;
  }
  return true;
}

namespace {

// What may stand behind a number of a length: nothing or a unit.
bool IsLengthUnit(const QString &unit) {
  // The empty entry lets a number with no unit pass.
  static const QStringList units = {QString(),
                                    QStringLiteral("MM"),
                                    QStringLiteral("M"),
                                    QStringLiteral("MIL"),
                                    QStringLiteral("MILS"),
                                    QStringLiteral("IN"),
                                    QStringLiteral("INCH"),
                                    QString(QChar(Quote))};
  return units.contains(unit);
}

} // namespace

bool ParseDimensionValue(const QString &text, double &microns, QChar &unitLetter) {
  const QString s = TrimBlanks(UpperCaseAscii(text));
  int opPos;
  if (!FindOperator(s, opPos))
    return false;

  // Each number is the whole of its operand but for a unit: "1,5" or "1e9"
  // is no length, not the "1" in front.
  QString unit, firstText;
  SplitNumberPrefix(opPos < 0 ? s : TrimBlanks(s.left(opPos)), unit, firstText);
  double first = 0;
  if (!FloatValue(firstText, first) || !IsLengthUnit(unit))
    return false;

  double second = 0;
  if (opPos >= 0) {
    QString secondUnit, secondText;
    SplitNumberPrefix(TrimBlanks(s.mid(opPos + 1)), secondUnit, secondText);
    if (!FloatValue(secondText, second) || !IsLengthUnit(secondUnit))
      return false;
    if (s[opPos].unicode() == u'/' && second == 0)
      return false;
  }

  double factor;
  QChar letter;
  // "MM" must be tested before "M", because "MM" also contains "M". The unit comes from the whole
  // text, so "1MM+2IN" reads both numbers as millimetres. Examples: "2.5" has no letters but has a
  // point, giving 2500 µm; "100" gives 2540 µm (mils); "1IN" gives 25400 µm.
  if (s.contains(QStringLiteral("MM"))) {
    factor = 1000;
    letter = u'M';
  } else if (s.contains(QChar(u'M'))) {
    factor = 25.4;
    letter = u'I';
  } else if (s.contains(QChar(Quote)) || s.contains(QStringLiteral("IN"))) {
    factor = 25400;
    letter = u'I';
  } else if (s.contains(QChar(u'.'))) {
    factor = 1000;
    letter = u'M';
  } else {
    factor = 25.4;
    letter = u'I';
  }

  double result = first * factor;
  if (opPos >= 0) {
    switch (s[opPos].unicode()) {
    case u'+':
      result += second * factor;
      break;
    case u'-':
      result -= second * factor;
      break;
    case u'*':
      // "*" and "/" use the second number as a plain factor, without converting it to micrometres.
      result *= second;
      break;
    default:
      result /= second;
      break;
    }
  }

  microns = result;
  unitLetter = letter;
  return true;
}

bool ParseDimension(const QString &text, int32_t &microns, QChar &unitLetter) {
  double value = 0;
  QChar letter;
  if (!ParseDimensionValue(text, value, letter))
    return false;
  // A length beyond 32 bits is bad input like any other, not a crash.
  int32_t rounded;
  try {
    // RoundToInt reports a value it cannot hold by throwing ERangeError. That becomes false, and
    // microns and unitLetter stay unchanged.
    rounded = RoundToInt(value);
  } catch (const ERangeError &) {
    return false;
  }
  microns = rounded;
  unitLetter = letter;
  return true;
}
