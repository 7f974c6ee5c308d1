#include "FenwoldConvert.h"

namespace Fenwold {

using namespace UtilDll;

namespace {

constexpr size_t kPackageWidth = 31;

bool HasCommaOrQuote(const Text &t) {
  return t.find_first_of(u",\"") != Text::npos;
}

// The first blank-separated word of a piece, whole.
Text FirstWord(const Text &piece) {
  const Text t = TrimBlanks(piece);
  return t.substr(0, t.find(u' '));
}

const Text kNotInLayout = u"Not in the Fixed-Column Layout";

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

} // namespace

Text DesignatorFault(const Text &refDes) {
  const Text none = u"No Reference Designator in Columns 1-11";
  if (refDes.empty())
    return none;
  if (RefDesPrefix(refDes).empty()) {
    // The first character the designator rules do not allow, if any.
    for (size_t i = 0; i < refDes.size(); ++i)
      if (RefDesPrefix(u"A" + refDes.substr(i, 1)).empty()) {
        // A character beyond the first plane is shown whole.
        const bool pair = refDes[i] >= 0xD800 && refDes[i] <= 0xDBFF && i + 1 < refDes.size();
        return none + u" (\"" + refDes.substr(i, pair ? 2 : 1) + u"\" Not Allowed)";
      }
    return none + u" (a Bare Number)";
  }
  size_t letters = 0;
  while (letters < refDes.size() && refDes[letters] >= u'A' && refDes[letters] <= u'Z')
    ++letters;
  if (letters > 30)
    return none + u" (Prefix Longer than 30 Letters)";
  // A net name (317GND) or a quantity begins with a digit; a word of a
  // title or a line of dashes has no number.
  if (IsDigit(refDes.front()))
    return none + u" (Begins with a Digit)";
  for (char16_t c : refDes)
    if (IsDigit(c))
      return Text();
  return none + u" (No Number)";
}

Text NamedDesignator(const Text &rawLine) {
  // Tabs, commas and semicolons separate the fields of other lists.
  Text rest = CtrlToSpace(rawLine);
  for (char16_t &c : rest)
    if (c == u',' || c == u';')
      c = u' ';
  // A line in the columns refused for its designator still names it (1R,
  // R): the job may hold such a part, which the list then does not leave
  // out. A title or a line of dashes names nothing.
  const Text first = UpperCaseAscii(NextField(rest));
  if (DesignatorFault(first).empty())
    return first;
  const bool letter = first.find_first_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ") != Text::npos;
  return !RefDesPrefix(first).empty() && letter && InLayout(CtrlToSpace(rawLine)) ? first
                                                                                 : Text();
}

bool InLayout(const Text &line) {
  // The designator stands alone in its columns.
  const Text refDes = TrimBlanks(Piece(line, 1, 11));
  if (refDes.find(u' ') != Text::npos || HasCommaOrQuote(refDes))
    return false;
  // Text running from the designator's columns straight on into the
  // value's cannot be cut safely: a longer designator would be read as a
  // shorter one, another part's (R12345678901 as R1234567890), and a
  // Gerber block (X106814000Y-69487000D03*) as a part.
  const Text value = TrimBlanks(Piece(line, 12, 17));
  const Text edge = Piece(line, 11, 2);
  if (edge.size() == 2 && edge[0] != u' ' && edge[1] != u' ')
    return false;
  // A value may hold a comma, but does not begin with one (a designator
  // column cut short by a comma), nor share them with the columns after it.
  if (!value.empty() && value.front() == u',')
    return false;
  const Text after = Piece(line, 29);
  if (value.find(u',') != Text::npos && after.find(u',') != Text::npos)
    return false;
  return !HasCommaOrQuote(FirstWord(after));
}

Text RawLineRefusal(const Text &rawLine) {
  // Tabs after the last field move nothing.
  size_t end = rawLine.size();
  while (end > 0 && rawLine[end - 1] <= u' ')
    --end;
  if (rawLine.find(u'\t') < end)
    return u"Tab-Separated, " + kNotInLayout;
  return Text();
}

TConvert Convert(const Text &line, Text &out, Text &warning) {
  if (TrimBlanks(line).empty())
    return TConvert::Refuse;
  if (!InLayout(line)) {
    // A designator longer than its columns is said as such.
    const Text word = FirstWord(line);
    warning = word.size() > 11 && DesignatorFault(UpperCaseAscii(word)).empty()
                  ? u"Designator Runs into the Value Column, " + kNotInLayout
                  : kNotInLayout;
    return TConvert::Refuse;
  }
  Text refPiece = Piece(line, 1, 11);
  const Text refDes = UpperCaseAscii(NextField(refPiece));
  const Text value = TrimBlanks(Piece(line, 12, 17));
  Text pkgPiece = Piece(line, 29, kPackageWidth);
  Text package = UpperCaseAscii(NextField(pkgPiece));

  const Text desc = value + u" " + package;

  // A package that ends in "_<designator>" loses that suffix, unless the
  // suffix is all there is.
  if (!refDes.empty() && package.size() > refDes.size()) {
    const size_t at = package.find(u"_" + refDes);
    if (at != Text::npos && at + 1 == package.size() - refDes.size() && at + 1 > 1)
      package.resize(at);
  }

  if (const Text fault = DesignatorFault(refDes); !fault.empty()) {
    warning = fault;
    return TConvert::Refuse;
  }
  // A designator alone (or a one-word footer) names no part to read.
  if (TrimBlanks(Piece(line, 12)).empty()) {
    warning = u"Designator Only, No Value or Package";
    return TConvert::Refuse;
  }

  // The package columns end at 59: a longer decal is cut there, and said.
  const Text whole = FirstWord(Piece(line, 29));
  if (whole.size() > kPackageWidth)
    warning = refDes + u": decal " + whole + u" cut to 31 characters: " +
              UpperCaseAscii(whole.substr(0, kPackageWidth));
  // A decal holding a blank or a comma ends there as a field: said too.
  const Text columns = TrimBlanks(Piece(line, 29, kPackageWidth));
  if (!package.empty() && columns.size() > package.size() &&
      UpperCaseAscii(columns.substr(0, package.size())) == package &&
      (columns[package.size()] == u' ' || columns[package.size()] == u',') &&
      whole.size() <= kPackageWidth)
    warning = refDes + u": decal " + columns + u" cut at its blank or comma: " + package;

  const Text sep = u"  ";
  const Text empty = u"\"\"";
  out = refDes + sep + QuoteStr(value) + sep + empty + sep + (package.empty() ? empty : package) +
        sep + empty + sep + desc;
  return TConvert::Accept;
}

} // namespace Fenwold
