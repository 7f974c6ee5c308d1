#include "Util_Dll.h"

#include "PluginAbi.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace UtilDll {

namespace {
constexpr char16_t kBlank = u' ';
constexpr char16_t kQuote = u'"';

// Windows-1252 code points for bytes 0x80..0x9F; the rest equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool DecodeUtf8(const std::string &bytes, Text &out) {
  out.clear();
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = bytes[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else return false;
    if (i + extra >= bytes.size() && extra > 0)
      return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = bytes[i + k];
      if ((cc & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += extra + 1;
  }
  return true;
}
} // namespace

Text CtrlToSpace(const Text &s) {
  Text r = s;
  for (char16_t &c : r)
    if (c < 32)
      c = kBlank;
  return r;
}

Text UpperCaseAscii(const Text &s) {
  Text r = s;
  for (char16_t &c : r)
    if (c >= u'a' && c <= u'z')
      c = char16_t(c - 32);
  return r;
}

Text TrimBlanks(const Text &s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= 32)
    ++b;
  while (e > b && s[e - 1] <= 32)
    --e;
  return s.substr(b, e - b);
}

bool RoundToInt(double value, int32_t &result) {
  const double t = std::trunc(value >= 0 ? value + 0.50001 : value - 0.50001);
  if (!(t >= double(std::numeric_limits<int32_t>::min()) && t <= double(std::numeric_limits<int32_t>::max())))
    return false;
  result = int32_t(t);
  return true;
}

Text Piece(const Text &line, size_t from1, size_t count) {
  return from1 - 1 < line.size() ? line.substr(from1 - 1, count) : Text();
}

Text NextWord(Text &line) {
  size_t i = 0;
  while (i < line.size() && line[i] == kBlank)
    ++i;
  size_t end = i;
  while (end < line.size() && line[end] != kBlank)
    ++end;
  Text word = line.substr(i, std::min<size_t>(end - i, 60));
  size_t rest = end;
  while (rest < line.size() && line[rest] == kBlank)
    ++rest;
  line.erase(0, rest);
  if (word == u"\"\"")
    word.clear();
  return word;
}

bool IsDigitStr(const Text &s) {
  bool digit = false;
  for (char16_t c : s) {
    if (c >= u'0' && c <= u'9')
      digit = true;
    else if (c != u'-')
      return false;
  }
  return digit;
}

Text NextField(Text &line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == kBlank || line[i] == u','))
    ++i;
  Text field;
  size_t next;
  if (i < line.size() && line[i] == kQuote && i + 1 < line.size()) {
    size_t k = i + 1;
    bool closed = false;
    while (k < line.size()) {
      if (line[k] == kQuote) {
        if (k + 1 < line.size() && line[k + 1] == kQuote) {
          field.push_back(kQuote);
          k += 2;
          continue;
        }
        closed = true;
        ++k;
        break;
      }
      field.push_back(line[k++]);
    }
    if (!closed)
      field.clear();
    next = k;
  } else {
    size_t k = i;
    while (k < line.size() && line[k] != kBlank)
      ++k;
    field = line.substr(i, k - i);
    next = k;
  }
  while (next < line.size() && (line[next] == kBlank || line[next] == u','))
    ++next;
  line.erase(0, next);
  return field;
}

Text QuoteStr(const Text &s) {
  Text r(1, kQuote);
  for (char16_t c : s) {
    r.push_back(c);
    if (c == kQuote)
      r.push_back(kQuote);
  }
  r.push_back(kQuote);
  return r;
}

Text RefDesPrefix(const Text &refDes) {
  const Text up = UpperCaseAscii(refDes);
  bool onlyDigits = true;
  for (char16_t c : up) {
    const bool ok = c == u'$' || c == u'+' || c == u'-' || c == u'/' || (c >= u'0' && c <= u'9') ||
                    (c >= u'A' && c <= u'Z') || c == u'\\' || c == u'_';
    if (!ok)
      return Text();
    if (!(c >= u'0' && c <= u'9'))
      onlyDigits = false;
  }
  if (up.empty() || onlyDigits)
    return Text();
  size_t n = 0;
  while (n < up.size() && up[n] >= u'A' && up[n] <= u'Z')
    ++n;
  return n == 0 ? Text(u"!") : up.substr(0, n);
}

int32_t RefDesNumber(const Text &refDes) {
  size_t i = 0;
  while (i < refDes.size() && ((refDes[i] >= u'!' && refDes[i] <= u'/') || (refDes[i] >= u'A' && refDes[i] <= u'_')))
    ++i;
  int64_t value = 0;
  size_t digits = 0;
  while (i < refDes.size() && refDes[i] >= u'0' && refDes[i] <= u'9') {
    value = value * 10 + (refDes[i] - u'0');
    if (value > std::numeric_limits<int32_t>::max())
      value = std::numeric_limits<int64_t>::max() / 20; // stays out of range
    ++digits;
    ++i;
  }
  if (digits == 0 || i < refDes.size() || value > std::numeric_limits<int32_t>::max())
    return 0;
  return int32_t(value);
}

Text FromAscii(const char *s) {
  Text r;
  while (*s)
    r.push_back(char16_t(static_cast<unsigned char>(*s++)));
  return r;
}

std::string ToUtf8(const Text &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

Text DecodeCp1252(const std::string &bytes) {
  Text out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes)
    out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c));
  return out;
}

// The bytes up to the next line end (CR LF, LF or a CR alone, dropped), at
// most limit of them kept; false at the end of the input. tooLong tells
// that the line had more.
bool ReadRawLine(std::istream &in, std::string &line, size_t limit, bool &tooLong) {
  using Traits = std::char_traits<char>;
  line.clear();
  tooLong = false;
  std::streambuf *buffer = in.rdbuf();
  int c = buffer->sbumpc();
  if (c == Traits::eof())
    return false;
  for (; c != Traits::eof() && c != '\n' && c != '\r'; c = buffer->sbumpc()) {
    if (line.size() < limit)
      line.push_back(char(c));
    else
      tooLong = true;
  }
  if (c == '\r' && buffer->sgetc() == '\n')
    buffer->sbumpc();
  return true;
}

// The same for UTF-16 code units after the file's mark (an even count of
// bytes, checked as the file is opened).
bool ReadUtf16Line(std::istream &in, bool bigEndian, Text &line, size_t limit, bool &tooLong) {
  using Traits = std::char_traits<char>;
  std::streambuf *buffer = in.rdbuf();
  const auto unit = [&]() -> int32_t {
    const int a = buffer->sbumpc();
    if (a == Traits::eof())
      return -1;
    const int b = buffer->sbumpc();
    if (b == Traits::eof())
      return -1;
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  const auto peekIsLf = [&]() {
    char bytes[2];
    if (buffer->sgetn(bytes, 2) != 2)
      return false;
    const unsigned char a = bytes[0], b = bytes[1];
    if ((bigEndian ? (a << 8) | b : (b << 8) | a) == u'\n')
      return true;
    buffer->pubseekoff(-2, std::ios::cur, std::ios::in);
    return false;
  };
  line.clear();
  tooLong = false;
  int32_t c = unit();
  if (c < 0)
    return false;
  for (; c >= 0 && c != u'\n' && c != u'\r'; c = unit()) {
    if (line.size() < limit)
      line.push_back(char16_t(c));
    else
      tooLong = true;
  }
  if (c == u'\r')
    peekIsLf();
  return true;
}

// A high surrogate without its low one, or a low one alone.
bool HasLoneSurrogate(const Text &text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

} // namespace

Text DecodeFileBytes(const std::string &bytes) {
  Text out;
  if (DecodeUtf8(bytes, out))
    return out;
  return DecodeCp1252(bytes);
}

namespace {

bool StartsWith(const std::string &bytes, const char *mark, size_t n) {
  return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0;
}

// UTF-16 after its mark; false on a cut or a lone surrogate.
bool DecodeUtf16(const std::string &bytes, bool bigEndian, Text &out) {
  if (bytes.size() % 2 != 0)
    return false;
  out.clear();
  out.reserve(bytes.size() / 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned char a = bytes[i], b = bytes[i + 1];
    out.push_back(char16_t(bigEndian ? (a << 8) | b : (b << 8) | a));
  }
  return !HasLoneSurrogate(out);
}

Text Number(size_t n) {
  Text digits;
  do {
    digits.insert(digits.begin(), char16_t(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  return digits;
}

} // namespace

bool DecodeTextFile(const std::string &bytes, Text &text, Text &reason) {
  text.clear();
  if (StartsWith(bytes, "\xFF\xFE\0\0", 4) || StartsWith(bytes, "\0\0\xFE\xFF", 4)) {
    reason = u"UTF-32 Text is Not Read";
    return false;
  }
  const bool little = StartsWith(bytes, "\xFF\xFE", 2);
  if (little || StartsWith(bytes, "\xFE\xFF", 2)) {
    if (bytes.size() % 2 != 0) {
      reason = u"UTF-16 Text Cut Short (an Odd Number of Bytes)";
      return false;
    }
    if (!DecodeUtf16(bytes, !little, text)) {
      reason = u"Broken UTF-16 Text (a Lone Surrogate)";
      return false;
    }
    return true;
  }
  if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) {
    if (!DecodeUtf8(bytes.substr(3), text)) {
      reason = u"Marked as UTF-8 but is No UTF-8 Text";
      return false;
    }
    return true;
  }
  if (bytes.find('\0') != std::string::npos) {
    reason = u"Holds Bytes of Zero: No Text, or UTF-16 without its Byte-Order Mark";
    return false;
  }
  text = DecodeFileBytes(bytes);
  return true;
}

Text RefusedLineText(size_t lineNumber, const Text &reason, const Text &line, const Text &refDes) {
  constexpr size_t kShown = 120;
  Text shown = TrimBlanks(CtrlToSpace(line));
  if (shown.size() > kShown)
    shown = shown.substr(0, kShown) + u"...";
  const Text named = refDes.empty() ? Text() : u" (" + refDes + u")";
  return u"Line " + Number(lineNumber) + u" Refused" + named + u", " + reason + u": " + shown;
}

std::string BaseFolder() {
  if (const char *home = std::getenv("TARNWICK_HOME"); home && *home) {
    std::string s = home;
    return s.back() == '/' ? s : s + "/";
  }
  const char *user = std::getenv("HOME");
  return std::string(user ? user : "") + "/.local/share/Tarnwick/";
}

namespace {

// Appends reports, each ended by CR LF, to the hand-over file.
void AppendToErrorLog(const std::string &bytes) {
  std::ofstream log(BaseFolder() + TARNWICK_PLUGIN_ERROR_LOG, std::ios::app | std::ios::binary);
  log.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

void ReportError(const Text &message) {
  AppendToErrorLog(ToUtf8(message) + "\r\n");
}

void TPluginReader::SetFile(const char16_t *path) {
  Finish();
  fileName_ = path ? Text(path) : Text();
  result_.clear();
}

void TPluginReader::Rewind() {
  in_.clear();
  in_.seekg(std::streamoff(textStart_));
}

namespace {

// The bytes a file's byte-order mark takes: 2 for UTF-16, 3 for UTF-8, 4
// for UTF-32, else 0.
size_t MarkLength(const std::string &head) {
  if (StartsWith(head, "\xFF\xFE\0\0", 4) || StartsWith(head, "\0\0\xFE\xFF", 4))
    return 4;
  if (StartsWith(head, "\xEF\xBB\xBF", 3))
    return 3;
  if (StartsWith(head, "\xFF\xFE", 2) || StartsWith(head, "\xFE\xFF", 2))
    return 2;
  return 0;
}

} // namespace

// An 8-bit file is read line by line where it lies: memory follows the
// longest line, not the file. One pass first finds the encoding (UTF-8 when
// its mark says so or every line is, else Windows-1252) and refuses a file
// with a line longer than any parts list holds, before any line is handed
// over. A UTF-16 file after its mark is read the same way, two bytes a
// character. Lines end at CR LF, LF or a CR alone (old Macintosh files).
TPluginReader::TOpen TPluginReader::Open() {
  in_.close();
  in_.clear();
  utf16_ = false;
  textStart_ = 0;
  in_.open(ToUtf8(fileName_), std::ios::binary);
  if (!in_) {
    if (openFailure_ == TOpenFailure::Fail)
      ReportError(u"Cannot open file: " + fileName_);
    return TOpen::Unreadable;
  }
  auto refuse = [&](const Text &reason) {
    ReportError(u"File Not Read, " + reason + u": " + fileName_);
    return TOpen::Refused;
  };
  auto tooLong = [&](size_t number) {
    ReportError(u"Line " + Number(number) + u" Larger Than " + Number(LineLimit >> 20) +
                u" MB, File Not Read: " + fileName_);
    return TOpen::Refused;
  };
  readFailed_ = false;
  in_.seekg(0, std::ios::end);
  size_ = in_.tellg();
  if (size_ < 0)
    return refuse(u"Cannot read file");
  in_.seekg(0);
  std::string head(4, '\0');
  in_.read(head.data(), 4);
  head.resize(size_t(in_.gcount()));
  in_.clear();
  const size_t mark = MarkLength(head);
  if (mark == 4)
    return refuse(u"UTF-32 Text is Not Read");
  textStart_ = mark;
  if (mark == 2) {
    // Read line by line as an 8-bit file is: each line is bounded, not the file.
    in_.seekg(0, std::ios::end);
    const std::streamoff size = in_.tellg();
    if (size < 0)
      return refuse(u"Cannot read file");
    if (size % 2 != 0)
      return refuse(u"UTF-16 Text Cut Short (an Odd Number of Bytes)");
    utf16_ = true;
    bigEndian_ = head[0] == '\xFE';
    Rewind();
    Text line;
    bool over = false;
    for (size_t number = 1; ReadUtf16Line(in_, bigEndian_, line, LineLimit, over); ++number) {
      if (over)
        return tooLong(number);
      if (HasLoneSurrogate(line))
        return refuse(u"Broken UTF-16 Text (a Lone Surrogate)");
    }
    if (in_.bad())
      return refuse(u"Cannot read file");
    Rewind();
    lineNumber_ = 0;
    opened_ = true;
    return TOpen::Opened;
  }
  Rewind();
  utf8_ = true;
  std::string bytes;
  Text scratch;
  bool over = false;
  for (size_t number = 1; ReadRawLine(in_, bytes, LineLimit, over); ++number) {
    if (over)
      return tooLong(number);
    if (mark == 0 && bytes.find('\0') != std::string::npos)
      return refuse(u"Holds Bytes of Zero: No Text, or UTF-16 without its Byte-Order Mark");
    if (utf8_)
      utf8_ = DecodeUtf8(bytes, scratch);
    if (mark == 3 && !utf8_)
      return refuse(u"Marked as UTF-8 but is No UTF-8 Text");
  }
  if (in_.bad()) {
    if (openFailure_ == TOpenFailure::Fail)
      ReportError(u"Cannot read file: " + fileName_);
    return TOpen::Unreadable;
  }
  Rewind();
  lineNumber_ = 0;
  opened_ = true;
  return TOpen::Opened;
}

bool TPluginReader::NextLine(Text &line) {
  bool tooLong = false;
  std::string bytes;
  const bool read = utf16_ ? ReadUtf16Line(in_, bigEndian_, line, LineLimit, tooLong)
                           : ReadRawLine(in_, bytes, LineLimit, tooLong);
  if (!read) {
    // The stream ends at a read error as at the end of the file: short of
    // the size the file had, the input is not all there.
    readFailed_ = in_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in) < size_;
    return false;
  }
  if (!utf16_ && (!utf8_ || !DecodeUtf8(bytes, line)))
    line = DecodeCp1252(bytes);
  return true;
}

void TPluginReader::Finish() {
  ReportUncounted();
  opened_ = false;
  lineNumber_ = 0;
  accepted_ = 0;
  refused_ = 0;
  utf16_ = false;
  in_.close();
  in_.clear();
  fileName_.clear();
}

namespace {

// The reports of one GetStr call, appended to the hand-over file in a few
// writes rather than one opening of the file a line: a long file may have
// many refused lines. Written out when large and when the call returns.
class TReportBatch {
public:
  TReportBatch() = default;
  TReportBatch(const TReportBatch &) = delete;
  TReportBatch &operator=(const TReportBatch &) = delete;
  ~TReportBatch() { Flush(); }
  void Add(const Text &message) {
    bytes_ += ToUtf8(message) + "\r\n";
    if (bytes_.size() >= kFlushBytes)
      Flush();
  }
  void Flush() {
    if (bytes_.empty())
      return;
    AppendToErrorLog(bytes_);
    bytes_.clear();
  }
private:
  static constexpr size_t kFlushBytes = 64 * 1024;
  std::string bytes_;
};

} // namespace

const char16_t *TPluginReader::GetStr() {
  TOpen open = TOpen::Opened;
  if (fileName_.empty()) {
    result_ = idle_;
    return result_.c_str();
  }
  if (!opened_ && (open = Open()) != TOpen::Opened) {
    Finish();
    if (open == TOpen::Unreadable && openFailure_ == TOpenFailure::EndOfInput) {
      result_.clear();
      return result_.c_str();
    }
    return nullptr;
  }
  result_.clear();
  TReportBatch reports;
  Text line;
  while (result_.empty() && NextLine(line)) {
    ++lineNumber_;
    Text error = rawCheck_ ? rawCheck_(line) : Text();
    const TConvert outcome =
        error.empty() ? converter_(CtrlToSpace(line), result_, error) : TConvert::Refuse;
    switch (outcome) {
    case TConvert::Accept:
      ++accepted_;
      if (!error.empty())
        reports.Add(error);
      break;
    case TConvert::Refuse:
      result_.clear();
      if (error.empty())
        break;
      // Every refused line is made known: the host counts them all and takes
      // no part they name for one the file lacks. Past the lines a log
      // lists, a line is reported short, and only when it names a part;
      // the others are counted at the end of the read.
      if (++refused_ <= ReportLimit) {
        reports.Add(RefusedLineText(lineNumber_, error, line, named_ ? named_(line) : Text()));
      } else if (const Text named = named_ ? named_(line) : Text(); !named.empty()) {
        reports.Add(u"Line " + Number(lineNumber_) + u" Refused (" + named + u"), Not Listed");
      } else {
        ++unreported_;
      }
      if (accepted_ == 0 && refused_ >= RefusedLimit) {
        reports.Add(u"File Not Read, Its First " + Number(RefusedLimit) +
                    u" Lines were All Refused: No List of This Kind: " + fileName_);
        reports.Flush();
        Finish();
        return nullptr;
      }
      break;
    case TConvert::Fail:
      reports.Add(error);
      reports.Flush();
      Finish();
      return nullptr;
    }
  }
  if (readFailed_) {
    reports.Add(u"Read Error after Line " + Number(lineNumber_) +
                u", the File was Not Read to Its End: " + fileName_);
    reports.Flush();
    Finish();
    return nullptr;
  }
  reports.Flush(); // before the count Finish reports
  if (result_.empty())
    Finish();
  return result_.c_str();
}

void TPluginReader::ReportUncounted() {
  if (unreported_ > 0)
    ReportError(Text(UnreportedRefusals) + Number(unreported_));
  unreported_ = 0;
}

} // namespace UtilDll
