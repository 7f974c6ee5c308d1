/*
 * Turns one aperture-table line into a D-code, a shape name and two sizes in micrometres. A line
 * that does not look like an aperture row is refused without a message, while a size that cannot
 * be converted fails with one in error.
 */
#include "MarluneConvert.h"

#include <string>

namespace Marlune {

using namespace UtilDll;

namespace {
// Whole mils to micrometres; false when the word is no number in range.
bool ToMicrons(const Text &word, int32_t &microns, Text &error) {
  const std::string ascii = ToUtf8(word);
  char *end = nullptr;
  const long long mils = std::strtoll(ascii.c_str(), &end, 10);
  // strtoll must use the whole word, and the product must round through RoundToInt. For example,
  // 10 mils times 25.4 gives 254.
  if (end == ascii.c_str() || *end != '\0' || !RoundToInt(double(mils) * 25.4, microns)) {
    error = u"Marlune: bad aperture size " + word;
    return false;
  }
  return true;
}
} // namespace

TConvert Convert(const Text &line, Text &out, Text &error) {
  Text codePiece = Piece(line, 1, 11);
  const Text dcode = NextWord(codePiece);
  const Text shape = TrimBlanks(UpperCaseAscii(Piece(line, 12, 9)));
  Text rest = Piece(line, 21);
  const Text x = NextWord(rest);
  const Text y = NextWord(rest);

  Text mapped;
  if (shape == u"ELLIPSE")
    mapped = x == y ? u"RND" : u"OVAL";
  else if (shape == u"RD RECT")
    mapped = u"OVAL";
  else if (shape == u"SQ RECT")
    mapped = u"RECT";

  // Refuse leaves error empty. Only a failed size conversion below returns Fail.
  if (dcode.empty() || mapped.empty())
    return TConvert::Refuse;
  // The D-code's first character is skipped, so "D10" checks "10".
  if (!IsDigitStr(dcode.substr(1)) || !IsDigitStr(y) || !IsDigitStr(x))
    return TConvert::Refuse;

  int32_t xMicrons = 0, yMicrons = 0;
  if (!ToMicrons(x, xMicrons, error) || !ToMicrons(y, yMicrons, error))
    return TConvert::Fail;

  const Text sep = u"  ";
  auto number = [](int32_t v) { return FromAscii(std::to_string(v).c_str()); };
  // A 10 by 10 mil ellipse coded D10 gives "D10  RND  254  254".
  out = dcode + sep + mapped + sep + number(xMicrons) + sep + number(yMicrons);
  return TConvert::Accept;
}

} // namespace Marlune
