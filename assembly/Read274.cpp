// Gerber reader: file reading and data blocks (moves, strokes, arcs, flashes
// and regions).

#include "Read274.h"

#include "Checked.h"
#include "LargePages.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace {

// A path keeps its first points and the latest one beyond this.
constexpr size_t MaxPathPoints = 80000;
// The digits of a coordinate that count: a format has at most 9 + 9 digits,
// and without a format more than these cannot be a position on any board.
constexpr size_t MaxCoordDigits = 18;
// A word's number as kept: "-" and one digit more than ever counts.
constexpr size_t MaxWordChars = MaxCoordDigits + 2;
constexpr size_t ReadBufferSize = 1 << 16;
// Typical file bytes per shape, for reserving the shapes ahead of a read.
constexpr int64_t ShapeBytes = 24;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}


bool IsCoordText(std::string_view text) {
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  if (i == text.size())
    return false;
  for (; i < text.size(); ++i)
    if (!IsDigit(text[i]))
      return false;
  return true;
}

// The exact powers of ten a double holds, as std::pow gives them.
constexpr std::array<double, 23> PowersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double PowerOfTen(int exponent) {
  if (exponent >= 0 && size_t(exponent) < PowersOfTen.size())
    return PowersOfTen[size_t(exponent)];
  return std::pow(10.0, exponent);
}

// The program's rounding (see RoundToInt) into 64 bits.
int64_t RoundToInt64(double value) {
  const double t = std::trunc(value >= 0 ? value + 0.50001 : value - 0.50001);
  if (!(std::fabs(t) < 9.0e18))
    throw ERangeError("Range check error");
  return int64_t(t);
}

// An angle of VectorAngle in 0 .. 2 pi.
double FullAngle(double dx, double dy) {
  double a = VectorAngle(dx, dy);
  while (a < 0)
    a += 2 * M_PI;
  while (a >= 2 * M_PI)
    a -= 2 * M_PI;
  return a;
}

constexpr const char *LeftOutClear = "clear-polarity objects (LPC)";
constexpr const char *LeftOutBadArc = "single-quadrant arcs whose ends are not on one circle (G74)";
constexpr const char *LeftOutLongPath =
    "regions and strokes of more than 80000 points (the rest drawn as one straight line)";
static_assert(MaxPathPoints == 80000, "LeftOutLongPath names the limit");

// Thrown when a read reaches its shape or point limit.
struct ETooManyShapes {
  int64_t Limit;
};
struct ETooManyPoints {
  int64_t Limit;
};

// Gerber is text: a first buffer with more than one byte in ten outside
// printable ASCII and the line ends is some other file. Comments may carry
// UTF-8, which stays far below that share; NUL bytes do not count, as old
// photoplotter files are padded with them.
bool LooksLikeText(std::string_view bytes) {
  size_t other = 0, padding = 0;
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0)
      ++padding;
    else if ((c < 32 && c != '\r' && c != '\n' && c != '\t') || c >= 127)
      ++other;
  }
  return other * 10 <= bytes.size() - padding;
}

// M02 ends a Gerber file (M00 and M30 in older RS-274-D output).
bool IsEndOfFileBlock(std::string_view block) {
  for (size_t i = 0; i < block.size(); ++i) {
    if (block[i] != 'M' && block[i] != 'm')
      continue;
    size_t k = i + 1;
    int value = 0, digits = 0;
    while (k < block.size() && IsDigit(block[k]) && digits < 3) {
      value = value * 10 + (block[k] - '0');
      ++k, ++digits;
    }
    if (digits > 0 && (value == 2 || value == 0 || value == 30))
      return true;
  }
  return false;
}

bool IsCommentBlock(std::string_view block) {
  while (!block.empty() && block[0] == ' ')
    block.remove_prefix(1);
  return block.starts_with("G4") || block.starts_with("G04");
}

} // namespace

TGerberReader::TGerberReader(TGerberTables &tables) : Tables(tables) {}

// ---- what a read leaves out ------------------------------------------------

void TGerberLeftOut::Count(const char *command) {
  for (auto &entry : Commands)
    if (entry.first == command) {
      ++entry.second;
      return;
    }
  Commands.emplace_back(command, 1);
}

void TGerberLeftOut::UsedDefault(int32_t dCode) {
  if (std::find(DefaultDCodes.begin(), DefaultDCodes.end(), dCode) == DefaultDCodes.end())
    DefaultDCodes.push_back(dCode);
}

QString TGerberLeftOut::CommandsText() const {
  QStringList parts;
  for (const auto &entry : Commands)
    parts << QString::fromUtf8(entry.first) + QStringLiteral(": ") + QString::number(entry.second);
  return parts.join(QStringLiteral(", "));
}

QString TGerberLeftOut::DefaultDCodesText() const {
  constexpr size_t Shown = 10;
  QStringList parts;
  for (size_t i = 0; i < DefaultDCodes.size() && i < Shown; ++i)
    parts << QStringLiteral("D") + QString::number(DefaultDCodes[i]);
  if (DefaultDCodes.size() > Shown)
    parts << QStringLiteral("...");
  return parts.join(QStringLiteral(", "));
}

// ---- words and coordinates -------------------------------------------------

TGerberCoord TGerberReader::CoordToMils(std::string_view digits, const TCoordFormat &format) const {
  bool negative = false;
  if (!digits.empty() && digits[0] == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  // Digits beyond the declared format do not count. Without a format every
  // digit counts, and more than a board can need is out of range.
  if (format.TotalDigits > 0 && digits.size() > size_t(format.TotalDigits))
    digits = digits.substr(0, size_t(format.TotalDigits));
  if (digits.size() > MaxCoordDigits)
    throw ERangeError("Range check error");
  int64_t number = 0;
  for (char c : digits)
    number = number * 10 + (c - '0');
  const int length = int(digits.size());
  // Where the decimal point goes: leading zeros omitted counts the decimals
  // from the right, otherwise the integer digits count from the left.
  int decimals;
  if (Params.ZeroOmission == TZeroOmission::Leading)
    decimals = format.TotalDigits - format.IntDigits;
  else if (Params.ZeroOmission == TZeroOmission::Trailing)
    decimals = std::max(length, format.TotalDigits) - format.IntDigits;
  else
    decimals = std::max(length - format.IntDigits, 0);
  double value = double(number) / PowerOfTen(decimals);
  if (Params.ZeroOmission == TZeroOmission::Trailing && length < format.TotalDigits)
    value *= PowerOfTen(format.TotalDigits - length);
  if (negative)
    value = -value;
  return {RoundToInt(Params.Scale * value), RoundToInt64(Params.Scale * value * 100.0)};
}

void TGerberReader::SplitDataWords(std::string_view block, TWords &words) const {
  words = TWords{};
  const size_t end = std::min(block.find('*'), block.size());
  size_t i = 0;
  while (i < end) {
    char letter = block[i++];
    if (letter >= 'a' && letter <= 'z')
      letter = char(letter - 'a' + 'A');
    if (letter != 'D' && letter != 'G' && letter != 'I' && letter != 'J' && letter != 'X' &&
        letter != 'Y')
      continue;
    // The word's number without its "+" signs. Of a longer one the first
    // characters are kept: digits beyond the format are dropped anyway, and
    // without a format the kept text is too long to be in range.
    std::array<char, MaxWordChars> digits;
    size_t length = 0;
    bool signAfterDigits = false;
    while (i < end && (IsDigit(block[i]) || block[i] == '+' || block[i] == '-')) {
      if (block[i] == '-' && length > 0)
        signAfterDigits = true;
      if (block[i] != '+' && length < digits.size())
        digits[length++] = block[i];
      ++i;
    }
    if (signAfterDigits)
      continue; // "12-3" is no number
    const std::string_view number(digits.data(), length);
    if (letter == 'G' || letter == 'D') {
      int32_t value = 0;
      if (!GerberIntText(number, value))
        continue;
      if (letter == 'G' && words.HasG && words.EarlierGCount < int(words.EarlierG.size()))
        words.EarlierG[size_t(words.EarlierGCount++)] = words.G;
      (letter == 'G' ? words.G : words.D) = value;
      (letter == 'G' ? words.HasG : words.HasD) = true;
      continue;
    }
    if (!IsCoordText(number))
      continue;
    const bool xAxis = letter == 'X' || letter == 'I';
    const TGerberCoord coord = CoordToMils(number, xAxis ? Params.XFormat : Params.YFormat);
    switch (letter) {
    case 'X':
      words.X = coord, words.HasX = true;
      break;
    case 'Y':
      words.Y = coord, words.HasY = true;
      break;
    case 'I':
      words.I = coord, words.HasI = true;
      break;
    default:
      words.J = coord, words.HasJ = true;
      break;
    }
  }
}

// ---- the read --------------------------------------------------------------

void TGerberReader::BeginRead(TID_DrawFileFormat &drawing) {
  Target = &drawing;
  InterpolationMode = 1;
  MultiQuadrant = false;
  CurrentDCode = 11;
  SavedDCode = 1;
  Drawing = false;
  Region = false;
  CurX = CurY = 0;
  CurX100 = CurY100 = 0;
  Stroke = StrokeOf(CurrentDCode);
  Path.clear();
  PathCut = false;
  Path.reserve(MaxPathPoints);
  ShapesMade = PointsMade = 0;
}

void TGerberReader::EndRead() {
  if (Target)
    FinishPath();
}

bool TGerberReader::ReadFile(const QString &fileName, TID_DrawFileFormat &drawing,
                             const QString &rs274dMode) {
  // The shapes' short coordinate lists share blocks: a large layer holds
  // hundreds of thousands of them.
  TID_XYPoolScope pool;
  Target = nullptr;
  InitDrawFile(Tables.ApertureShapes);
  Params = TGerberParams{};
  LeftOut = TGerberLeftOut{};
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EGerberError(QStringLiteral("Cannot open Gerber file %1: %2")
                           .arg(fileName, file.errorString())
                           .toStdString());
  // What a file of this size can describe: beyond it the shapes repeat what
  // the file does not hold (macro apertures flashed again and again).
  const int64_t bytes = std::max<int64_t>(file.size(), 0);
  ShapeBudget = std::min<int64_t>(ShapeLimit, ShapesPerFile + ShapesPerByte * bytes);
  PointBudget = std::min<int64_t>(PointLimit, PointsPerFile + PointsPerByte * bytes);
  struct TBudgetEnd {
    TGerberReader &Reader;
    ~TBudgetEnd() { Reader.ShapeBudget = Reader.PointBudget = -1; }
  } budgetEnd{*this};
  // The read fills a drawing of its own: a file that fails leaves the
  // caller's drawing as it was.
  TID_DrawFileFormat result;
  InitDrawFile(result);
  // Room for the shapes a file of this size usually holds, so the drawing
  // is not copied as it grows, whatever its size: the reservation is
  // address space that only the shapes read touch, and it stays within the
  // shapes the file may make (ShapesPerByte).
  result.Shapes.reserve(size_t(std::min<int64_t>(bytes / ShapeBytes, ShapeBudget)) + 1000);
  AdviseLargePages(result.Shapes.data(), result.Shapes.capacity() * sizeof(TID_DrawRecord));
  BeginRead(result);

  // One pass over the bytes: a block that lies whole in the buffer is read
  // where it lies; only a block broken by line ends or by the end of the
  // buffer is gathered into pending.
  std::vector<char> buffer(ReadBufferSize);
  std::string pending;
  std::string_view block; // the block being interpreted, for the error text
  bool inParameter = false;
  bool firstBuffer = true;
  bool endSeen = false;
  auto endBlock = [&](std::string_view text) {
    block = text;
    if (text.size() > 1 && !IsCommentBlock(text)) {
      if (text.find('%') != std::string_view::npos) {
        ParseParameterBlock(text);
      } else {
        DoDataBlock(text);
        endSeen = endSeen || IsEndOfFileBlock(text);
      }
    }
    block = {};
  };

  try {
    // The job's format text may come from a job file: it is read under the
    // same limits as the file.
    ParseParameterBlock(rs274dMode.toStdString());
    // Only the file itself counts as having a format and apertures.
    Params.FormatFound = false;
    Params.ApertureDefined = false;
    while (true) {
      const qint64 got = file.read(buffer.data(), qint64(buffer.size()));
      if (got < 0)
        throw EGerberError(QStringLiteral("Cannot read Gerber file %1: %2")
                               .arg(fileName, file.errorString())
                               .toStdString());
      if (got == 0)
        break;
      const char *bytes = buffer.data();
      const size_t count = size_t(got);
      if (firstBuffer && !LooksLikeText(std::string_view(bytes, count)))
        throw EGerberError(QStringLiteral("%1 is not a Gerber file: it holds binary data, not "
                                          "the text of Gerber commands; it is not read")
                               .arg(fileName)
                               .toStdString());
      firstBuffer = false;
      size_t start = 0; // first byte of the block's part in the buffer
      for (size_t k = 0; k < count; ++k) {
        const unsigned char c = static_cast<unsigned char>(bytes[k]);
        if (c > '*') // neither a control byte nor a delimiter
          continue;
        if (c < 32) {
          pending.append(bytes + start, k - start);
          start = k + 1;
          continue;
        }
        if (c != '*' && c != '%')
          continue;
        // The block so far, this byte included.
        const bool gathered = !pending.empty();
        if (gathered) {
          pending.append(bytes + start, k + 1 - start);
          start = k + 1;
        }
        const std::string_view text =
            gathered ? std::string_view(pending) : std::string_view(bytes + start, k + 1 - start);
        if (inParameter ? c == '%' : c == '*') {
          inParameter = false;
          endBlock(text);
          pending.clear();
          start = k + 1;
        } else if (!inParameter && !IsCommentBlock(text)) {
          // A "%" inside a comment is part of the comment.
          inParameter = true;
        }
      }
      pending.append(bytes + start, count - start);
    }
    endBlock(pending);
    pending.clear();
    EndRead();
    LeftOut.EndMissing = !endSeen;
  } catch (const ETooManyShapes &e) {
    Target = nullptr;
    throw EGerberError(QStringLiteral("Gerber file %1 makes more than %2 shapes, more than a file "
                                      "of its size can describe; it is not read")
                           .arg(fileName)
                           .arg(e.Limit)
                           .toStdString());
  } catch (const ETooManyPoints &e) {
    Target = nullptr;
    throw EGerberError(QStringLiteral("Gerber file %1 makes more than %2 points (its apertures "
                                      "repeat too many points), more than a file of its size can "
                                      "describe; it is not read")
                           .arg(fileName)
                           .arg(e.Limit)
                           .toStdString());
  } catch (const std::exception &e) {
    Target = nullptr;
    if (!dynamic_cast<const ERangeError *>(&e) && !dynamic_cast<const EIntOverflow *>(&e))
      throw;
    const QString near =
        QString::fromLatin1(block.data(), qsizetype(std::min<size_t>(block.size(), 80)));
    throw EGerberError(QStringLiteral("Coordinate out of range in Gerber file %1 near \"%2\"")
                           .arg(fileName, near)
                           .toStdString());
  }
  Target = nullptr;
  drawing = std::move(result);
  return Params.FormatFound && Params.ApertureDefined;
}

bool ReadGerberFile(const QString &fileName, TID_DrawFileFormat &drawing,
                    const QString &rs274dMode, TGerberLeftOut *leftOut) {
  TGerberReader reader(GerberTables());
  const bool complete = reader.ReadFile(fileName, drawing, rs274dMode);
  if (leftOut)
    *leftOut = std::move(reader.LeftOut);
  return complete;
}

// ---- data blocks -----------------------------------------------------------

TGerberReader::TStroke TGerberReader::StrokeOf(int32_t dCode) const {
  const TApertureEntry &entry = Tables.ApertureOfDCode(dCode);
  TStroke stroke;
  stroke.Width = entry.Size;
  if (entry.Type == 'R') {
    stroke.Type = 'R';
    stroke.X1 = entry.X1, stroke.Y1 = entry.Y1, stroke.X2 = entry.X2, stroke.Y2 = entry.Y2;
  } else {
    // Undefined, obround, polygon and macro apertures stroke round, with
    // their smaller size.
    stroke.Type = 'C';
  }
  return stroke;
}

void TGerberReader::DoDataBlock(std::string_view block) {
  TWords w;
  SplitDataWords(block, w);
  if (w.HasG && w.G == 4)
    return;
  for (int k = 0; k < w.EarlierGCount; ++k)
    if (w.EarlierG[size_t(k)] == 4)
      return;

  int32_t tx = CurX, ty = CurY;
  int64_t tx100 = CurX100, ty100 = CurY100;
  if (w.HasX) {
    tx = Params.Incremental ? CheckedAdd(CurX, w.X.Mils) : w.X.Mils;
    tx100 = Params.Incremental ? CurX100 + w.X.Hundredths : w.X.Hundredths;
  }
  if (w.HasY) {
    ty = Params.Incremental ? CheckedAdd(CurY, w.Y.Mils) : w.Y.Mils;
    ty100 = Params.Incremental ? CurY100 + w.Y.Hundredths : w.Y.Hundredths;
  }
  const bool hasXY = w.HasX || w.HasY;

  // Older files put several G words in one block ("G75G03..."); each counts.
  for (int k = 0; k < w.EarlierGCount; ++k)
    ApplyGWord(w.EarlierG[size_t(k)], w.HasD);
  if (w.HasG)
    ApplyGWord(w.G, w.HasD);

  if (!Region && w.HasD && w.D == 1) {
    if (Path.empty() && InterpolationMode == 1)
      StartPath();
    Drawing = true;
  }

  // Inside a region the D-code variable holds the contour state.
  const bool regionDraw =
      Region && ((w.HasD && w.D == 1) || (!w.HasD && CurrentDCode == 1 && hasXY));
  if (Region) {
    if (w.HasD && w.D == 2) {
      // A move ends the contour whatever the interpolation mode.
      FinishPath();
      CurrentDCode = 2;
    } else if (regionDraw && InterpolationMode == 1) {
      if (Path.empty())
        AddPathPoint(CurX, CurY);
      AddPathPoint(tx, ty);
      CurrentDCode = 1;
    }
  }

  if (!Region && w.HasD && (w.D == 2 || w.D == 3)) {
    FinishPath();
    Drawing = false;
  }

  if (w.HasD && w.D >= 10 && w.D <= 3999) {
    if (Tables.ApertureOfDCode(w.D).Type == 'E')
      LeftOut.UsedDefault(w.D);
    FinishPath();
    Region = false;
    Drawing = false;
    CurrentDCode = SavedDCode = w.D;
    Stroke = StrokeOf(w.D);
  }

  if (Drawing && !Region && InterpolationMode == 1 && hasXY) {
    if (Path.empty())
      StartPath();
    AddPathPoint(tx, ty);
  }

  if ((InterpolationMode == 2 || InterpolationMode == 3) && (hasXY || w.HasI || w.HasJ) &&
      ((Drawing && !Region) || regionDraw)) {
    DoArc(w, tx, ty, tx100, ty100);
    if (Region)
      CurrentDCode = 1;
  }

  if (!Region && w.HasD && w.D == 3) {
    Flash(tx, ty);
    Drawing = false;
  }

  CurX = tx;
  CurY = ty;
  CurX100 = tx100;
  CurY100 = ty100;
}

void TGerberReader::ApplyGWord(int32_t g, bool withD) {
  const bool inRegion = Region; // before G36 or G37 changes it
  if (g != InterpolationMode)
    DoGCode(g);
  if (!inRegion) {
    if (!withD)
      Stroke = StrokeOf(CurrentDCode);
  } else if (g == 10 || g == 11 || g == 12) {
    // Inside a region the old linear codes count as G01 (DoGCode has set
    // the mode for G01 to G03 already).
    InterpolationMode = 1;
  }
}

void TGerberReader::DoGCode(int32_t g) {
  if (!Region)
    FinishPath();
  switch (g) {
  case 1:
    InterpolationMode = 1;
    break;
  case 2:
  case 3:
    InterpolationMode = g;
    break;
  case 36:
    Region = true;
    SavedDCode = CurrentDCode;
    break;
  case 37:
    FinishPath();
    Region = false;
    Drawing = false;
    CurrentDCode = SavedDCode;
    break;
  case 70:
    Params.Scale = 1000.0;
    break;
  case 71:
    Params.Scale = 39.37;
    break;
  case 74:
    MultiQuadrant = false;
    InterpolationMode = 1;
    break;
  case 75:
    MultiQuadrant = true;
    break;
  case 90:
    Params.Incremental = false;
    break;
  case 91:
    Params.Incremental = true;
    break;
  default:
    break;
  }
}

// ---- paths -----------------------------------------------------------------

void TGerberReader::StartPath() {
  Stroke = StrokeOf(CurrentDCode);
  AddPathPoint(CurX, CurY);
}

void TGerberReader::AddPathPoint(int32_t x, int32_t y) {
  if (Region)
    Stroke.Width = 0;
  const int32_t half = Stroke.Width / 2;
  const int64_t x1 = int64_t(x) - half, x2 = int64_t(x) + half;
  const int64_t y1 = int64_t(y) - half, y2 = int64_t(y) + half;
  if (Path.empty()) {
    PathXMin = x1, PathXMax = x2, PathYMin = y1, PathYMax = y2;
  } else {
    PathXMin = std::min(PathXMin, x1), PathXMax = std::max(PathXMax, x2);
    PathYMin = std::min(PathYMin, y1), PathYMax = std::max(PathYMax, y2);
  }
  if (Path.size() >= MaxPathPoints) {
    Path.back() = {x, y};
    PathCut = true;
  } else
    Path.push_back({x, y});
}

void TGerberReader::Spend(int64_t shapes, int64_t points) {
  const int64_t shapeLimit = ShapeBudget >= 0 ? ShapeBudget : ShapeLimit;
  const int64_t pointLimit = PointBudget >= 0 ? PointBudget : PointLimit;
  if (ShapesMade + shapes > shapeLimit)
    throw ETooManyShapes{shapeLimit};
  if (PointsMade + points > pointLimit)
    throw ETooManyPoints{pointLimit};
  ShapesMade += shapes;
  PointsMade += points;
}

void TGerberReader::CheckPointRoom(int64_t points) const {
  const int64_t pointLimit = PointBudget >= 0 ? PointBudget : PointLimit;
  if (PointsMade + points > pointLimit)
    throw ETooManyPoints{pointLimit};
}

void TGerberReader::SpendShapesFrom(const TID_DrawFileFormat &drawing, int32_t first) {
  int64_t points = 0;
  for (int32_t i = std::max(first, 0); i < drawing.ShapeCount; ++i)
    points += int64_t(drawing.Shapes[size_t(i)].UsedValues() / 2);
  Spend(drawing.ShapeCount - std::max(first, 0), points);
}

void TGerberReader::FinishPath() {
  if (Path.empty())
    return;
  // Clear polarity is not copper: such objects are left out.
  if (!Params.DarkPolarity || !Target) {
    if (Target && (Path.size() >= 2 || Region))
      LeftOut.Count(LeftOutClear);
    Path.clear();
    PathCut = false;
    return;
  }
  Spend(1, int64_t(Path.size()));
  // A path longer than its room is drawn with its last points cut to a
  // chord: the drawing is not the whole layer, and the read says so.
  if (PathCut)
    LeftOut.Count(LeftOutLongPath);
  PathCut = false;
  const int32_t cx = CheckedToInt((PathXMin + PathXMax) / 2);
  const int32_t cy = CheckedToInt((PathYMin + PathYMax) / 2);
  TPointArray &points = PathPoints; // reused: its room outlives the path
  points.resize(Path.size());
  for (size_t i = 0; i < Path.size(); ++i)
    points[i] = {CheckedSub(Path[i].X, cx), CheckedSub(Path[i].Y, cy)};

  if (Region) {
    if (points.size() >= 3)
      AddPolygon(*Target, 1, cx, cy, points);
  } else if (points.size() >= 3) {
    AddPolyLine(*Target, Stroke.Width, cx, cy, points);
  } else if (points.size() == 2) {
    const TPoint a = Path[0], b = Path[1];
    const bool upright = a.X == b.X || a.Y == b.Y;
    if (upright && Stroke.Type == 'R') {
      // The rectangle swept by the aperture's corners.
      const int64_t lowX = int64_t(std::min(a.X, b.X)) + Stroke.X1;
      const int64_t highX = int64_t(std::max(a.X, b.X)) + Stroke.X2;
      const int64_t lowY = int64_t(std::min(a.Y, b.Y)) + Stroke.Y1;
      const int64_t highY = int64_t(std::max(a.Y, b.Y)) + Stroke.Y2;
      if (lowX != highX || lowY != highY)
        AddSolidRect(*Target, cx, cy, CheckedToInt(lowX - cx), CheckedToInt(lowY - cy),
                     CheckedToInt(highX - cx), CheckedToInt(highY - cy));
    } else if (Stroke.Width != 0 || a != b) {
      AddPolyLine(*Target, Stroke.Width, cx, cy, points);
    }
  }
  Path.clear();
}

// ---- arcs ------------------------------------------------------------------

void TGerberReader::DoArc(const TWords &w, int32_t ex, int32_t ey, int64_t ex100, int64_t ey100) {
  if (!Region)
    FinishPath();
  const int32_t sx = CurX, sy = CurY;
  const bool ccw = InterpolationMode == 3;
  int64_t i = w.HasI ? w.I.Mils : 0;
  int64_t j = w.HasJ ? w.J.Mils : 0;
  int64_t cx, cy;
  if (!MultiQuadrant) {
    i = std::abs(i);
    j = std::abs(j);
    if (sx == ex && sy == ey) {
      // A single-quadrant arc cannot turn full circle: it is the aperture
      // drawn where it stands, a dot.
      if (!Region)
        StrokeDot(sx, sy);
      return;
    }
    if (sx == ex || sy == ey) {
      // Ends level or upright: the quadrant is not told by the signs.
      if (!SingleQuadrantCentre(i, j, ex, ey, ccw, cx, cy)) {
        LeftOut.Count(LeftOutBadArc);
        return;
      }
    } else {
      if (ccw) {
        cx = ey < sy ? sx + i : sx - i;
        cy = ex < sx ? sy - j : sy + j;
      } else {
        cx = ey > sy ? sx + i : sx - i;
        cy = ex > sx ? sy - j : sy + j;
      }
      // The signs pick the quadrant; the ends must still lie on its circle.
      if (!EndsOnOneCircle(double(sx - cx), double(sy - cy), double(ex - cx), double(ey - cy))) {
        LeftOut.Count(LeftOutBadArc);
        return;
      }
    }
  } else {
    cx = sx + i;
    cy = sy + j;
    if (sx == ex && sy == ey) {
      // Start and end in the same mil: a full circle unless the hundredths
      // say the arc is a tiny one.
      const int64_t i100 = w.HasI ? w.I.Hundredths : 0;
      const int64_t j100 = w.HasJ ? w.J.Hundredths : 0;
      if (CompareArcPoints(CheckedToInt(i100), CheckedToInt(j100), 0, 0,
                           CheckedToInt(ex100 - CurX100), CheckedToInt(ey100 - CurY100)))
        return;
    }
  }

  if (!Region) {
    if (!Params.DarkPolarity) {
      LeftOut.Count(LeftOutClear);
      return;
    }
    const int32_t c32x = CheckedToInt(cx), c32y = CheckedToInt(cy);
    const int32_t svx = CheckedToInt(sx - cx), svy = CheckedToInt(sy - cy);
    const int32_t evx = CheckedToInt(ex - cx), evy = CheckedToInt(ey - cy);
    const int32_t width = StrokeOf(CurrentDCode).Width;
    Spend(1, 2);
    if (ccw)
      AddArc(*Target, width, c32x, c32y, svx, svy, evx, evy);
    else
      AddArc(*Target, width, c32x, c32y, evx, evy, svx, svy);
  } else {
    if (Path.empty())
      AddPathPoint(sx, sy);
    AddArcPoints(cx, cy, ex, ey, ccw);
  }
}

void TGerberReader::StrokeDot(int32_t x, int32_t y) {
  if (!Params.DarkPolarity) {
    LeftOut.Count(LeftOutClear);
    return;
  }
  const int32_t width = StrokeOf(CurrentDCode).Width;
  if (width <= 0)
    return;
  Spend(1, 0);
  AddSolidCircle(*Target, x, y, width);
}

bool TGerberReader::EndsOnOneCircle(double sdx, double sdy, double edx, double edy) {
  // Up to the rounding of the ends to mils.
  const double rs = std::hypot(sdx, sdy), re = std::hypot(edx, edy);
  return std::fabs(rs - re) <= 2.0 + 0.01 * rs;
}

bool TGerberReader::SingleQuadrantCentre(int64_t i, int64_t j, int32_t ex, int32_t ey, bool ccw,
                                         int64_t &cx, int64_t &cy) const {
  // A quarter turn and a little for the rounding of the ends to mils.
  constexpr double MaxSweep = M_PI / 2 + 0.02;
  double best = -1;
  for (int k = 0; k < 4; ++k) {
    const int64_t x = CurX + ((k & 1) ? -i : i);
    const int64_t y = CurY + ((k & 2) ? -j : j);
    const double sdx = double(CurX - x), sdy = double(CurY - y);
    const double edx = double(ex - x), edy = double(ey - y);
    const double rs = std::hypot(sdx, sdy), re = std::hypot(edx, edy);
    if (rs == 0 || re == 0)
      continue;
    double sweep = std::atan2(edy, edx) - std::atan2(sdy, sdx);
    if (!ccw)
      sweep = -sweep;
    while (sweep < 0)
      sweep += 2 * M_PI;
    while (sweep >= 2 * M_PI)
      sweep -= 2 * M_PI;
    const double error = std::fabs(rs - re);
    if (sweep > MaxSweep || !EndsOnOneCircle(sdx, sdy, edx, edy))
      continue;
    if (best < 0 || error < best) {
      best = error;
      cx = x;
      cy = y;
    }
  }
  return best >= 0;
}

void TGerberReader::AddArcPoints(int64_t cx, int64_t cy, int32_t ex, int32_t ey,
                                 bool counterClockwise) {
  const double sdx = double(CurX - cx), sdy = double(CurY - cy);
  const int64_t radius = RoundToInt64(std::hypot(sdx, sdy));
  if (radius < 3) {
    AddPathPoint(ex, ey);
    return;
  }
  const double start = FullAngle(sdx, sdy);
  const double end = FullAngle(double(ex - cx), double(ey - cy));
  constexpr double Step = M_PI / 8;
  double sweep;
  if (std::fabs(end - start) < 0.0001)
    sweep = 2 * M_PI;
  else if (counterClockwise)
    sweep = end > start ? end - start : end - start + 2 * M_PI;
  else
    sweep = start > end ? start - end : start - end + 2 * M_PI;
  const int steps = std::max(1, int(std::ceil(sweep / Step - 1e-9)));
  const double first = sweep - (steps - 1) * Step;
  const double direction = counterClockwise ? 1.0 : -1.0;
  for (int k = 0; k < steps - 1; ++k) {
    const double a = start + direction * (first + k * Step);
    AddPathPoint(CheckedToInt(RoundToInt64(double(cx) + double(radius) * std::cos(a))),
                 CheckedToInt(RoundToInt64(double(cy) + double(radius) * std::sin(a))));
  }
  AddPathPoint(ex, ey);
}

// ---- flashes ---------------------------------------------------------------

void TGerberReader::CopyShapes(const TID_DrawFileFormat &source, int32_t first, int32_t count,
                               int32_t x, int32_t y) {
  // The entry may come from an earlier read whose shapes are gone.
  if (first < 0 || count <= 0 || first >= source.ShapeCount)
    return;
  const int32_t last = int32_t(std::min<int64_t>(int64_t(first) + count, source.ShapeCount));
  TID_DrawRecord &shape = FlashShape; // reused: its list keeps its room
  for (int32_t i = first; i < last; ++i) {
    // Each flash repeats all of the aperture's points.
    Spend(1, int64_t(source.Shapes[i].UsedValues() / 2));
    shape = source.Shapes[i];
    shape.X = CheckedAdd(shape.X, x);
    shape.Y = CheckedAdd(shape.Y, y);
    AddShape(*Target, shape);
  }
}

void TGerberReader::Flash(int32_t x, int32_t y) {
  if (!Params.DarkPolarity) {
    LeftOut.Count(LeftOutClear);
    return;
  }
  const TApertureEntry &entry = Tables.ApertureOfDCode(CurrentDCode);
  switch (entry.Type) {
  case 'R':
    Spend(1, 2);
    AddSolidRect(*Target, x, y, entry.X1, entry.Y1, entry.X2, entry.Y2);
    break;
  case 'O': {
    Spend(1, 2);
    PathPoints.assign({{entry.X1, entry.Y1}, {entry.X2, entry.Y2}});
    AddPolyLine(*Target, entry.Size, x, y, PathPoints);
    break;
  }
  case 'P':
    CopyShapes(Tables.ApertureShapes, entry.FirstShape(), entry.ShapeCount(), x, y);
    break;
  case 'M':
    CopyShapes(Tables.MacroShapes, entry.FirstShape(), entry.ShapeCount(), x, y);
    break;
  default: // 'C' and undefined
    if (entry.Hole > 0) {
      // A ring: a circle outline as wide as the copper around the hole.
      if (entry.Hole >= entry.Size)
        break; // the hole takes the whole pad
      const int32_t r = int32_t((int64_t(entry.Size) + entry.Hole) / 4);
      Spend(1, 2);
      AddArc(*Target, (entry.Size - entry.Hole) / 2, x, y, r, 0, r, 0);
      break;
    }
    Spend(1, 0);
    AddSolidCircle(*Target, x, y, entry.Size);
    break;
  }
  // A hole the drawing cannot show: the pad is drawn whole.
  if (entry.Hole < 0)
    LeftOut.Count("aperture holes (AD)");
}

bool LooksLikeDrillFile(const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  // The header is at the top: a few kilobytes tell.
  const QList<QByteArray> lines = file.read(8192).split('\n');
  bool toolLine = false, unitLine = false;
  for (QByteArray line : lines) {
    line = line.trimmed().toUpper();
    if (line.isEmpty() || line.startsWith(';'))
      continue;
    if (line == "M48")
      return true;
    if (line.startsWith("METRIC") || line.startsWith("INCH"))
      unitLine = true;
    else if (line.size() > 2 && line[0] == 'T' && IsDigit(line[1]) && line.contains('C') &&
             !line.contains('*'))
      toolLine = true;
  }
  return toolLine && unitLine;
}
