#include "FenwoldConvert.h"

namespace Fenwold {

using namespace UtilDll;

TConvert Convert(const Text &line, Text &out, Text &) {
  Text refPiece = Piece(line, 1, 11);
  const Text column = UpperCaseAscii(TrimBlanks(refPiece));
  const Text field = UpperCaseAscii(NextField(refPiece));
  // A comma or a quote in the designator columns marks a line that is not
  // in the fixed-column layout (a comma-separated list): it goes on with
  // its whole designator columns, so that the import refuses it and says so.
  const bool inLayout = column.find_first_of(u",\"") == Text::npos;
  const Text refDes = inLayout ? field : column;
  const Text value = TrimBlanks(Piece(line, 12, 17));
  Text pkgPiece = Piece(line, 29, 31);
  Text package = UpperCaseAscii(NextField(pkgPiece));

  const Text desc = value + u" " + package;

  // A package that ends in "_<designator>" loses that suffix, unless the
  // suffix is all there is.
  if (!refDes.empty() && package.size() > refDes.size()) {
    const size_t at = package.find(u"_" + refDes);
    if (at != Text::npos && at + 1 == package.size() - refDes.size() && at + 1 > 1)
      package.resize(at);
  }

  if (refDes.empty())
    return TConvert::Refuse;
  if (inLayout && (RefDesPrefix(refDes).empty() || RefDesNumber(refDes) < 0))
    return TConvert::Refuse;

  const Text sep = u"  ";
  const Text empty = u"\"\"";
  out = (inLayout ? refDes : QuoteStr(refDes)) + sep + QuoteStr(value) + sep + empty + sep +
        (package.empty() ? empty : package) + sep + empty + sep + desc;
  return TConvert::Accept;
}

} // namespace Fenwold
