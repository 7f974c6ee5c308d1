#include "FenwoldConvert.h"

namespace Fenwold {

using namespace UtilDll;

TConvert Convert(const Text &line, Text &out, Text &) {
  Text refPiece = Piece(line, 1, 11);
  const Text refDes = UpperCaseAscii(NextField(refPiece));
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

  if (refDes.empty() || RefDesPrefix(refDes).empty() || RefDesNumber(refDes) < 0)
    return TConvert::Refuse;

  const Text sep = u"  ";
  const Text empty = u"\"\"";
  out = refDes + sep + QuoteStr(value) + sep + empty + sep + (package.empty() ? empty : package) + sep +
        empty + sep + desc;
  return TConvert::Accept;
}

} // namespace Fenwold
