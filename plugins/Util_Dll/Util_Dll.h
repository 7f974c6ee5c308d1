#pragma once
// Text helpers and the common read loop of the import plug-ins.
//
// Plug-ins stay free of Qt: texts are std::u16string (UTF-16 code units, as
// they cross the plug-in interface). The routines behave as the program's
// own text helpers of the same names.

#include "PluginAbi.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace UtilDll {

using Text = std::u16string;

Text CtrlToSpace(const Text &s);     // characters below 32 become blanks
Text UpperCaseAscii(const Text &s);  // a..z upper-cased, all else kept
Text TrimBlanks(const Text &s);      // characters of code 32 and below cut at both ends
// Adds 0.50001 (subtracts it below 0) and truncates; false when the result
// does not fit 32 bits.
bool RoundToInt(double value, int32_t &result);

// Up to count characters from the 1-based position from1; "" past the end.
Text Piece(const Text &line, size_t from1, size_t count = Text::npos);

// The next blank-separated word (only blanks separate); at most its first
// 60 characters are kept, "" (two double quotes) reads as the empty word.
Text NextWord(Text &line);
// Digits and "-" only, with at least one digit.
bool IsDigitStr(const Text &s);

// The program's field syntax (blanks and commas separate, double-quoted
// fields with doubled quotes).
Text NextField(Text &line);
Text QuoteStr(const Text &s);
Text RefDesPrefix(const Text &refDes);
int32_t RefDesNumber(const Text &refDes);

Text FromAscii(const char *s);
std::string ToUtf8(const Text &s);
// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
Text DecodeFileBytes(const std::string &bytes);
// The text of a file: UTF-16 (either byte order) or UTF-8 after its
// byte-order mark, else as DecodeFileBytes. False, with the reason, for a
// file that is no text it can read: a broken marked text, UTF-32, or bytes
// of zero without a mark (no text, or UTF-16 whose mark is missing).
bool DecodeTextFile(const std::string &bytes, Text &text, Text &reason);

// The base folder ($TARNWICK_HOME, else ~/.local/share/Tarnwick) with "/".
std::string BaseFolder();
// Appends one line to the plug-in error hand-over file of the base folder.
void ReportError(const Text &message);

// Outcome of converting one input line. An accepted line may come with a
// warning in error, which goes to the error hand-over file; a refused line
// with a reason there is reported by its number (RefusedLineText).
enum class TConvert { Accept, Refuse, Fail };
using TConverter = std::function<TConvert(const Text &line, Text &out, Text &error)>;
// The reason a line as read (control characters kept) is refused before it
// is converted, or "".
using TRawLineCheck = std::function<Text(const Text &rawLine)>;
// The designator a refused line as read names, where it can be found, or "".
using TNamedDesignator = std::function<Text(const Text &rawLine)>;

// "Line N Refused, <reason>: <line>", or "Line N Refused (<designator>),
// <reason>: <line>" for a line that names a designator; the line's text
// trimmed and, when long, cut with "..." (a log shows it; the file holds it
// whole).
Text RefusedLineText(size_t lineNumber, const Text &reason, const Text &line,
                     const Text &refDes = Text());

// What GetStr gives for an input file that cannot be read: a failure
// (nullptr, the reason in the hand-over file), or the end of the input.
enum class TOpenFailure { Fail, EndOfInput };

// The state machine every plug-in shares: SetFile names the input, each
// GetStr returns the next accepted line, "" once at the end of the input,
// then the idle text until SetFile names a file again.
class TPluginReader {
public:
  // rawCheck, when given, judges each line as read before the converter;
  // named, when given, finds the designator of a refused line, which its
  // report carries.
  TPluginReader(TConverter converter, Text idleResult,
                TOpenFailure openFailure = TOpenFailure::Fail, TRawLineCheck rawCheck = {},
                TNamedDesignator named = {})
      : converter_(std::move(converter)), idle_(std::move(idleResult)), openFailure_(openFailure),
        rawCheck_(std::move(rawCheck)), named_(std::move(named)) {}

  void SetFile(const char16_t *path);
  // nullptr when the input cannot be read or a line fails to convert; the
  // reason is in the error hand-over file.
  const char16_t *GetStr();

  // A line longer than any parts list holds: the file is refused, naming
  // the line. Bounds each line (in characters as decoded), not the file.
  static constexpr size_t LineLimit = size_t(8) << 20;
  // A file whose first RefusedLimit lines are all refused is no list of
  // this kind: the read stops there, in bounded time and memory. Every
  // refused line is made known, so that the host knows each part a refused
  // line names: the first ReportLimit one by one with their reasons, later
  // ones short ("Line N Refused (<designator>), Not Listed") when they name
  // a part, and the rest by their number at the end of the read
  // (UnreportedRefusals and the number).
  static constexpr size_t RefusedLimit = 10000;
  static constexpr size_t ReportLimit = 1000;
  static constexpr const char16_t *UnreportedRefusals = u"" TARNWICK_PLUGIN_UNREPORTED_REFUSALS;

private:
  enum class TOpen { Opened, Unreadable, Refused };
  TOpen Open();
  void Rewind();
  bool NextLine(Text &line);
  void Finish();
  // Reports the refused lines counted but not reported, once.
  void ReportUncounted();

  TConverter converter_;
  Text idle_;
  TOpenFailure openFailure_;
  TRawLineCheck rawCheck_;
  TNamedDesignator named_;
  Text fileName_;
  bool opened_ = false;
  size_t lineNumber_ = 0; // of the line read last
  size_t accepted_ = 0;   // lines accepted in this read
  size_t refused_ = 0;    // lines refused in this read
  size_t unreported_ = 0; // of those, lines not reported one by one
  std::ifstream in_;
  bool utf8_ = true;      // an 8-bit file's encoding, found as it is opened
  size_t textStart_ = 0;  // the bytes of its UTF-8 mark
  bool utf16_ = false;    // a UTF-16 file after its mark
  bool bigEndian_ = false; // of a UTF-16 file
  // The file's size as it was opened: a read that ends before it met a
  // read error (or the file was cut meanwhile), not the end of the input.
  std::streamoff size_ = 0;
  bool readFailed_ = false;
  Text result_;
};

} // namespace UtilDll
