/*
 * Splits one MRP line into five words plus the rest of the line, and writes them as six columns
 * separated by two blanks. A line without a first word is refused.
 */
#include "OstrelConvert.h"

namespace Ostrel {

using namespace UtilDll;

TConvert Convert(const Text &line, Text &out, Text &) {
  Text rest = line;
  const Text partNum = NextWord(rest);
  const Text package = UpperCaseAscii(NextWord(rest));
  const Text decal = UpperCaseAscii(NextWord(rest));
  const Text sortCode = NextWord(rest);
  const Text oldPartNum = NextWord(rest);
  // This is whatever the five NextWord calls left in rest.
  const Text &desc = rest;
  if (partNum.empty())
    return TConvert::Refuse;
  const Text sep = u"  ";
  // An empty column is written as "" so that every output line keeps its six fields.
  auto column = [](const Text &t) { return t.empty() ? Text(u"\"\"") : t; };
  out = partNum + sep + column(package) + sep + column(decal) + sep + column(sortCode) + sep +
        column(oldPartNum) + sep + column(desc);
  return TConvert::Accept;
}

} // namespace Ostrel
