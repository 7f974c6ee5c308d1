#include "FenwoldConvert.h"

#include <vector>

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

// The fields of a comma-separated line, split at the commas outside double
// quotes, each trimmed and without its quotes.
std::vector<Text> CommaFields(const Text &line) {
  std::vector<Text> fields(1);
  bool quoted = false;
  for (char16_t c : line) {
    if (c == u'"')
      quoted = !quoted;
    else if (c == u',' && !quoted)
      fields.emplace_back();
    else
      fields.back().push_back(c);
  }
  for (Text &f : fields)
    f = TrimBlanks(f);
  return fields;
}

// A line the fixed-column layout refuses goes on whole as its designator
// (quoted), which the import refuses and logs; a lone word that would pass
// as a designator there is left out here.
TConvert PassOnRefused(const Text &line, Text &out) {
  const Text whole = TrimBlanks(line);
  if (whole.empty() || !RefDesPrefix(whole).empty())
    return TConvert::Refuse;
  const Text empty = u"\"\"";
  const Text sep = u"  ";
  out = QuoteStr(whole) + sep + empty + sep + empty + sep + empty + sep + empty + sep;
  return TConvert::Accept;
}

} // namespace

bool InLayout(const Text &line) {
  // The designator stands alone in its columns.
  const Text refDes = TrimBlanks(Piece(line, 1, 11));
  if (refDes.find(u' ') != Text::npos || HasCommaOrQuote(refDes))
    return false;
  // A value may hold a comma, but does not begin with one (a designator
  // column cut short by a comma), nor share them with the columns after it.
  const Text value = TrimBlanks(Piece(line, 12, 17));
  if (!value.empty() && value.front() == u',')
    return false;
  const Text after = Piece(line, 29);
  if (value.find(u',') != Text::npos && after.find(u',') != Text::npos)
    return false;
  return !HasCommaOrQuote(FirstWord(after));
}

bool IsCommaHeader(const Text &line) {
  if (InLayout(line))
    return false;
  // A bill's header names at least a designator, a value and one more.
  const std::vector<Text> fields = CommaFields(line);
  if (fields.size() < 3)
    return false;
  for (const Text &f : fields) {
    bool letter = false;
    for (char16_t c : f) {
      if (c >= u'0' && c <= u'9')
        return false;
      if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        letter = true;
    }
    if (!letter)
      return false;
  }
  return true;
}

TConvert ConvertInCommaFile(const Text &line, Text &out, Text &) {
  return PassOnRefused(line, out);
}

TConvert Convert(const Text &line, Text &out, Text &warning) {
  // Only a line with the commas or quotes of a comma-separated list is
  // passed on; any other line is read by its columns.
  if (HasCommaOrQuote(line) && !InLayout(line))
    return PassOnRefused(line, out);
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

  if (refDes.empty() || RefDesPrefix(refDes).empty() || RefDesNumber(refDes) < 0)
    return TConvert::Refuse;

  // The package columns end at 59: a longer decal is cut there, and said.
  const Text whole = FirstWord(Piece(line, 29));
  if (whole.size() > kPackageWidth)
    warning = refDes + u": decal " + whole + u" cut to 31 characters: " +
              UpperCaseAscii(whole.substr(0, kPackageWidth));

  const Text sep = u"  ";
  const Text empty = u"\"\"";
  out = refDes + sep + QuoteStr(value) + sep + empty + sep + (package.empty() ? empty : package) +
        sep + empty + sep + desc;
  return TConvert::Accept;
}

} // namespace Fenwold
