#pragma once
// Text fields and numbers: the field parser behind every line-oriented
// reader, the number tests that guard every conversion, the typed-length
// parser and the small cleaning routines.
//
// A character is one UTF-16 code unit; a blank is U+0020 only. Nothing here
// depends on the process locale: numbers always use "." as the decimal
// separator. After IsIntStr / IsFloatStr accept a text, convert it with
// TrimBlanks(text).toInt() / text.toDouble() (QString converts in the C
// locale), or use NextIntField / NextFloatField.

#include "Checked.h"

#include <QChar>
#include <QString>
#include <cstdint>

// Field parsing -------------------------------------------------------------

// Cuts the next field off the front of line. Blanks and commas before and
// after the field are skipped; an unquoted field runs to the next blank (a
// comma behind it belongs to it); a field in double quotes may hold blanks,
// "" standing for one quote. An open quote consumes the line and gives "".
QString NextField(QString &line);

// NextField, converted when IsIntStr accepts it; otherwise error is set and
// value kept. error is only ever set, so one flag can collect a whole line.
// Returns error.
bool NextIntField(QString &line, int32_t &value, bool &error);

// The same for a real (IsFloatStr).
bool NextFloatField(QString &line, double &value, bool &error);

// Cleaning and shaping ------------------------------------------------------

// Without the characters of code 32 or less at both ends.
QString TrimBlanks(const QString &text);
// "a".."z" to upper case; every other character unchanged.
QString UpperCaseAscii(const QString &text);
// Every character below code 32 becomes a blank.
QString CtrlToSpace(const QString &text);
QString CtrlToSpaceTrim(const QString &text);
// In place: commas and tabs become blanks, then leading blanks go.
// Returns the text for convenience.
QString &StripLeadingBlanks(QString &text);
QString SpacesToTilde(const QString &text);
QString TildesToSpaces(const QString &text);
// Enclosed in double quotes, inner quotes doubled (the form NextField reads).
QString QuoteStr(const QString &text);
// Padded with blanks on the right, or cut, to exactly width characters.
QString PadTo(const QString &text, int width);
QString AppendInt(const QString &text, int32_t value);
// Cleans an imported value text: "0.1UF" loses its leading zero, characters
// outside the kept set become replacement, runs of blanks shrink to one and
// no blank trails.
QString SanitizeText(const QString &text, QChar replacement);

// Tests and numbers ---------------------------------------------------------

// 1 to 30 characters.
bool IsShortName(const QString &text);
// The trimmed text is digits with an optional leading "-", fewer than 10
// characters in all (so it always fits 32 bits).
bool IsIntStr(const QString &text);
// Digits with at most one "." and an optional leading "-"; no trimming,
// no "+", no exponent.
bool IsFloatStr(const QString &text);

// Upper-cases and trims text; number is its leading run of "+-.0123456789",
// unit the trimmed rest.
void SplitNumberPrefix(const QString &text, QString &unit, QString &number);

// An integer or two integers joined by one of "*+-/" ("5--3" is 8; "/"
// truncates toward zero). False on bad input or division by zero, value then
// untouched; a result outside 32 bits throws EIntOverflow.
bool ParseIntExpr(const QString &text, int32_t &value);

// A typed length in micrometres, optionally with one operation. The unit
// comes from the whole text: "MM" millimetres, else "M" mils, else a double
// quote or "IN" inches, else "." millimetres, else mils. unitLetter is 'M'
// for millimetres, 'I' for inches and mils. "+" and "-" read the second
// number in the same unit, "*" and "/" take it as a plain factor. False on
// bad input, division by zero or a length outside 32 bits; outputs then
// untouched. Each number must be the whole of its operand but for a unit
// (MM, M, MIL, MILS, IN, INCH or a double quote): "1,5" and "1e9" are bad
// input.
bool ParseDimension(const QString &text, int32_t &microns, QChar &unitLetter);
// The same without rounding or a range: the length in micrometres as read.
bool ParseDimensionValue(const QString &text, double &microns, QChar &unitLetter);
