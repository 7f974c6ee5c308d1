#pragma once
// The field cursor behind NextField and the job reader.

#include "UtilText.h"

#include <QString>
#include <QStringView>

// The fields of a line one after the other, by the rules NextField states
// (UtilText.h), without cutting the line at every field. Numbers and flags
// are read where they lie, without a string of their own. The line must
// outlive the reader.
class TFieldReader {
public:
  explicit TFieldReader(const QString &line) : line_(line) {}

  QString Next() {
    const QStringView field = NextView();
    if (wasQuoted_)
      return quoted_;
    return line_.mid(field.data() - line_.constData(), field.size());
  }
  // As NextIntField: the value when the field is a whole number, else left.
  void NextInt(int32_t &value) {
    QStringView field = NextView();
    // IsIntStr on the trimmed field, then its value.
    while (!field.isEmpty() && field.front().unicode() <= 32)
      field = field.sliced(1);
    while (!field.isEmpty() && field.back().unicode() <= 32)
      field.chop(1);
    if (field.size() >= 10)
      return;
    bool digit = false;
    for (qsizetype i = 0; i < field.size(); ++i) {
      const char16_t c = field[i].unicode();
      if (c >= u'0' && c <= u'9')
        digit = true;
      else if (c != u'-' || i > 0)
        return;
    }
    if (digit)
      value = field.toInt();
  }
  // Whether the field in capitals starts with c (an ASCII capital).
  bool NextStartsWith(char16_t c) {
    const QStringView field = NextView();
    if (field.isEmpty())
      return false;
    if (field.front().unicode() < 0x80)
      return AsciiUpper(field.front().unicode()) == c;
    return UpperCaseAscii(field.toString()).startsWith(QChar(c));
  }
  // Whether the field in capitals is c alone (an ASCII capital).
  bool NextIs(char16_t c) {
    const QStringView field = NextView();
    for (const QChar ch : field)
      if (ch.unicode() >= 0x80)
        return UpperCaseAscii(field.toString()) == QString(QChar(c));
    return field.size() == 1 && AsciiUpper(field.front().unicode()) == c;
  }
  // What follows the fields taken.
  QString Rest() const { return line_.mid(Skip(pos_)); }
  // How far the fields taken reach, the blanks and commas after them included.
  qsizetype Taken() const { return pos_; }

private:
  static char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
  qsizetype Skip(qsizetype pos) const {
    while (pos < line_.size() && (line_[pos] == u' ' || line_[pos] == u','))
      ++pos;
    return pos;
  }
  // The next field, in the line or, when quoted, in quoted_.
  QStringView NextView() {
    const qsizetype n = line_.size();
    const QChar *d = line_.constData();
    pos_ = Skip(pos_);
    wasQuoted_ = pos_ < n - 1 && d[pos_] == u'"';
    if (wasQuoted_) {
      quoted_.clear();
      bool closed = false;
      ++pos_;
      while (pos_ < n) {
        if (d[pos_] == u'"') {
          if (pos_ + 1 < n && d[pos_ + 1] == u'"') {
            quoted_ += QChar(u'"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          closed = true;
          break;
        }
        quoted_ += d[pos_++];
      }
      if (!closed)
        quoted_.clear();
      pos_ = Skip(pos_);
      return quoted_;
    }
    const qsizetype start = pos_;
    while (pos_ < n && d[pos_] != u' ')
      ++pos_;
    const QStringView field(d + start, pos_ - start);
    pos_ = Skip(pos_);
    return field;
  }

  const QString &line_;
  qsizetype pos_ = 0;
  QString quoted_;
  bool wasQuoted_ = false;
};
