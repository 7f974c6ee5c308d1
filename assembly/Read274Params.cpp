// Gerber reader: the persistent tables, parameter blocks, aperture
// definitions and aperture macros.

#include "Read274.h"

#include "Checked.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Aperture macro outlines and polygons draw as filled shapes, polygon
// primitives take 3 to 12 vertices.
constexpr int32_t MinPolygonVertices = 3;
constexpr int32_t MaxPolygonVertices = 12;
// All macro apertures together.
constexpr int32_t MaxMacroShapes = 1000000;
constexpr int32_t SizeOutOfRange = std::numeric_limits<int32_t>::min();

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when a number after one of the letters (after the command itself when
// letters is empty) differs from neutral: the command changes the image.
bool ChangesImage(std::string_view rest, std::string_view letters, double neutral) {
  auto differs = [&](size_t at) {
    std::string number;
    while (at < rest.size() && (IsDigit(rest[at]) || rest[at] == '.' || rest[at] == '-' ||
                                rest[at] == '+'))
      number.push_back(rest[at++]);
    return !number.empty() && std::strtod(number.c_str(), nullptr) != neutral;
  };
  if (letters.empty())
    return differs(0);
  for (size_t i = 0; i < rest.size(); ++i)
    if (letters.find(rest[i]) != std::string_view::npos && differs(i + 1))
      return true;
  return false;
}

// True when an image justification moves the image: either axis centred, or
// offset by a number other than 0 ("IJALBL*" and "IJA0B0*" leave it alone).
bool JustifiesImage(std::string_view rest) {
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != 'A' && rest[i] != 'B')
      continue;
    size_t at = i + 1;
    if (at < rest.size() && rest[at] == 'L')
      ++at;
    else if (at < rest.size() && rest[at] == 'C')
      return true;
    std::string number;
    while (at < rest.size() && (IsDigit(rest[at]) || rest[at] == '.' || rest[at] == '-' ||
                                rest[at] == '+'))
      number.push_back(rest[at++]);
    if (!number.empty() && std::strtod(number.c_str(), nullptr) != 0.0)
      return true;
  }
  return false;
}

// Commands the reader does not carry out, when they would change the image.
bool LeftOutCommand(std::string_view code, std::string_view rest) {
  if (code == "SR")
    return ChangesImage(rest, "XY", 1.0);
  if (code == "AB")
    return rest != "*"; // the opening of a block; "AB*" closes it
  if (code == "IR" || code == "LR")
    return ChangesImage(rest, "", 0.0);
  if (code == "MI" || code == "OF")
    return ChangesImage(rest, "AB", 0.0);
  if (code == "SF")
    return ChangesImage(rest, "AB", 1.0);
  if (code == "LS")
    return ChangesImage(rest, "", 1.0);
  if (code == "IP")
    return rest.starts_with("NEG");
  if (code == "LM")
    return !rest.starts_with("N*") && rest != "*";
  if (code == "IO")
    return ChangesImage(rest, "AB", 0.0);
  if (code == "AS")
    return !rest.starts_with("AXBY") && rest != "*";
  if (code == "IJ")
    return JustifiesImage(rest);
  return false;
}

const char *LeftOutName(std::string_view code) {
  static const std::pair<const char *, const char *> names[] = {
      {"SR", "step and repeat (SR)"},   {"AB", "block apertures (AB)"},
      {"IR", "image rotation (IR)"},    {"MI", "image mirroring (MI)"},
      {"IP", "negative image (IP)"},    {"SF", "scale factor (SF)"},
      {"OF", "image offset (OF)"},      {"LM", "load mirroring (LM)"},
      {"LR", "load rotation (LR)"},     {"LS", "load scaling (LS)"},
      {"IO", "image offset (IO)"},      {"AS", "axis select (AS)"},
      {"IJ", "image justify (IJ)"},
  };
  for (const auto &n : names)
    if (code == n.first)
      return n.second;
  return "unknown command";
}

// A plain decimal number: digits, at most one ".", a "-" only in front.
bool ParseFloatText(std::string_view text, double &value) {
  bool digit = false, point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c))
      digit = true;
    else if (c == '.' && !point)
      point = true;
    else if (!(c == '-' && i == 0))
      return false;
  }
  if (!digit)
    return false;
  value = std::strtod(std::string(text).c_str(), nullptr);
  return true;
}

// Recursive-descent evaluator of aperture macro arithmetic: "+" "-" bind
// weaker than "x"/"X" and "/", parentheses group, unary signs apply to the
// factor after them. A term that is neither a number nor a variable counts
// 0; division by zero gives 0.
class TMacroExpression {
public:
  TMacroExpression(std::string_view text, const std::array<double, GerberMacroVarCount + 1> &vars)
      : Text(text), Vars(vars) {}

  double Evaluate() {
    double value = Sum();
    // Unbalanced ")" and stray text end the expression.
    return std::isfinite(value) ? value : 0.0;
  }

private:
  bool AtEnd() const { return Pos >= Text.size(); }
  char Peek() const { return AtEnd() ? '\0' : Text[Pos]; }

  double Sum() {
    double value = Product();
    while (Peek() == '+' || Peek() == '-') {
      const char op = Text[Pos++];
      const double right = Product();
      value = op == '+' ? value + right : value - right;
    }
    return value;
  }

  double Product() {
    double value = Factor();
    while (Peek() == 'x' || Peek() == 'X' || Peek() == '/') {
      const char op = Text[Pos++];
      const double right = Factor();
      if (op == '/')
        value = right == 0.0 ? 0.0 : value / right;
      else
        value *= right;
    }
    return value;
  }

  double Factor() {
    // Deep nesting from a hostile file must not exhaust the stack.
    if (++Depth > 200) {
      Pos = Text.size();
      return 0.0;
    }
    double value = 0.0;
    const char c = Peek();
    if (c == '-' || c == '+') {
      ++Pos;
      value = Factor();
      if (c == '-')
        value = -value;
    } else if (c == '(') {
      ++Pos;
      value = Sum();
      if (Peek() == ')')
        ++Pos;
    } else if (c == '$') {
      ++Pos;
      const size_t start = Pos;
      while (!AtEnd() && IsDigit(Text[Pos]))
        ++Pos;
      int32_t n = 0;
      if (Pos > start && GerberIntText(Text.substr(start, std::min<size_t>(Pos - start, 9)), n) &&
          n >= 1)
        value = Vars[std::min(n, GerberMacroVarCount)];
    } else {
      const size_t start = Pos;
      while (!AtEnd() && !IsOperator(Text[Pos]))
        ++Pos;
      if (Pos == start) {
        // An operator where a term was due (or ")"): the term counts 0.
        --Depth;
        return 0.0;
      }
      double number = 0.0;
      if (ParseFloatText(Text.substr(start, Pos - start), number))
        value = number;
    }
    --Depth;
    return value;
  }

  static bool IsOperator(char c) {
    return c == '+' || c == '-' || c == 'x' || c == 'X' || c == '/' || c == '(' || c == ')';
  }

  std::string_view Text;
  const std::array<double, GerberMacroVarCount + 1> &Vars;
  size_t Pos = 0;
  int Depth = 0;
};

// Scaled length in mils.
int32_t Mils(double value, double scale) {
  return RoundToInt(value * scale);
}

} // namespace

bool GerberIntText(std::string_view text, int32_t &value) {
  if (text.empty() || text.size() >= 10)
    return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i >= text.size())
    return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i]))
      return false;
    v = v * 10 + (text[i] - '0');
  }
  value = int32_t(negative ? -v : v);
  return true;
}

// ---- tables ----------------------------------------------------------------

TGerberTables::TGerberTables() {
  InitDrawFile(MacroShapes);
  InitDrawFile(ApertureShapes);
  Reset();
}

void TGerberTables::Reset() {
  ApertureTable.assign(2, TApertureEntry{});
  ApertureCount = 2;
  DCodeMap.fill(1);
  MacroTable.clear();
  InitDrawFile(MacroShapes);
}

const TApertureEntry &TGerberTables::ApertureOfDCode(int32_t dCode) const {
  int32_t entry = 1;
  if (dCode >= 1 && dCode <= GerberMaxDCode)
    entry = DCodeMap[dCode];
  if (entry < 1 || entry >= int32_t(ApertureTable.size()))
    entry = 1;
  return ApertureTable[entry];
}

TApertureEntry &TGerberTables::NewApertureFor(int32_t dCode) {
  const int32_t entry = ApertureCount;
  if (entry >= int32_t(ApertureTable.size()))
    ApertureTable.resize(entry + 1);
  if (dCode >= 1 && dCode <= GerberMaxDCode)
    DCodeMap[dCode] = entry;
  ++ApertureCount;
  return ApertureTable[entry];
}

const TAMacro *TGerberTables::FindMacro(std::string_view name) const {
  for (const TAMacro &macro : MacroTable)
    if (macro.Name == name)
      return &macro;
  return nullptr;
}

TGerberTables &GerberTables() {
  static TGerberTables tables;
  return tables;
}

void ResetGerberTables() {
  GerberTables().Reset();
}

// ---- geometry helpers ------------------------------------------------------

void RotatePointDeg(int32_t angle, int32_t cx, int32_t cy, int32_t &x, int32_t &y) {
  RotateAbout((angle % 360) * 1000, cx, cy, x, y, x, y);
}

int32_t MakePolygonAperture(TID_DrawFileFormat &drawing, int32_t diameter, int32_t vertices,
                            int32_t rotation) {
  if (vertices < MinPolygonVertices)
    return 0;
  // More vertices than the format allows would only cost memory.
  vertices = std::min(vertices, MaxPolygonVertices);
  const int32_t step = 360000 / vertices;
  TPointArray points(vertices);
  for (int32_t i = 0; i < vertices; ++i)
    RotateAbout((i * step + rotation % 360000) % 360000, 0, 0, diameter / 2, 0, points[i].X,
                points[i].Y);
  AddPolygon(drawing, 0, 0, 0, points);
  CalcShapeExtent(drawing.Shapes[drawing.ShapeCount - 1]);
  return 1;
}

// ---- parameter blocks ------------------------------------------------------

void TGerberReader::ParseParameterBlock(std::string_view block) {
  std::string text;
  text.reserve(block.size());
  for (char c : block)
    if (static_cast<unsigned char>(c) > 32)
      text.push_back(c);
  const size_t open = text.find('%');
  if (open == std::string::npos)
    return;
  std::string_view pending(text);
  pending.remove_prefix(open + 1);
  const size_t close = pending.find('%');
  if (close != std::string_view::npos)
    pending = pending.substr(0, close);
  while (!pending.empty()) {
    std::string_view command;
    if (pending.starts_with("AM")) {
      // A macro keeps its inner "*" signs.
      command = pending;
    } else {
      const size_t star = pending.find('*');
      command = star == std::string_view::npos ? pending : pending.substr(0, star + 1);
    }
    pending.remove_prefix(command.size());
    DoParameter(command);
  }
}

void TGerberReader::DoParameter(std::string_view command) {
  if (command.size() <= 2)
    return;
  const std::string_view code = command.substr(0, 2);
  const std::string_view rest = command.substr(2);
  if (code == "FS") {
    ParseFormatSpec(rest);
  } else if (code == "MO") {
    Params.Scale = rest == "IN*" ? 1000.0 : 39.37;
  } else if (code == "AD") {
    DefineAperture(rest);
  } else if (code == "AM") {
    StoreApertureMacro(rest);
  } else if (LeftOutCommand(code, rest)) {
    LeftOut.Count(LeftOutName(code));
  } else if (code == "LP") {
    const char p = rest.empty() ? '\0' : rest[0];
    if (p == 'D' || p == 'd' || p == 'C' || p == 'c') {
      const bool dark = p == 'D' || p == 'd';
      // What was drawn so far keeps the polarity it was drawn with.
      if (dark != Params.DarkPolarity && Target)
        FinishPath();
      Params.DarkPolarity = dark;
    }
  }
  // "IN" and every other command: no effect.
}

void TGerberReader::ParseFormatSpec(std::string_view spec) {
  Params.ZeroOmission = TZeroOmission::None;
  if (spec.size() <= 5)
    return;
  bool xFound = false, yFound = false, notationFound = false;
  while (!spec.empty()) {
    if (spec[0] == 'L' || spec[0] == 'T') {
      Params.ZeroOmission = spec[0] == 'L' ? TZeroOmission::Leading : TZeroOmission::Trailing;
      spec.remove_prefix(1);
    }
    if (!spec.empty() && (spec[0] == 'A' || spec[0] == 'I')) {
      Params.Incremental = spec[0] == 'I';
      notationFound = true;
      spec.remove_prefix(1);
    }
    if (spec.empty())
      break;
    const char letter = spec[0];
    if (letter == 'D' || letter == 'G' || letter == 'M' || letter == 'N' || letter == 'X' ||
        letter == 'Y') {
      size_t n = 1;
      while (n < spec.size() && IsDigit(spec[n]))
        ++n;
      const std::string_view digits = spec.substr(1, n - 1);
      if (digits.size() == 2 && (letter == 'X' || letter == 'Y')) {
        TCoordFormat &format = letter == 'X' ? Params.XFormat : Params.YFormat;
        format.IntDigits = digits[0] - '0';
        format.TotalDigits = (digits[0] - '0') + (digits[1] - '0');
        (letter == 'X' ? xFound : yFound) = true;
      }
      spec.remove_prefix(n);
    } else {
      break;
    }
  }
  if (xFound && yFound && notationFound)
    Params.FormatFound = true;
}

int32_t TGerberReader::ParseApertureModifiers(std::string_view modifiers, int32_t &firstSize,
                                              int32_t &secondSize) {
  // Trim and upper-case.
  while (!modifiers.empty() && static_cast<unsigned char>(modifiers.front()) <= 32)
    modifiers.remove_prefix(1);
  while (!modifiers.empty() && static_cast<unsigned char>(modifiers.back()) <= 32)
    modifiers.remove_suffix(1);
  std::string text(modifiers);
  for (char &c : text)
    if (c >= 'a' && c <= 'z')
      c = char(c - 'a' + 'A');
  Tables.MacroVars.fill(0.0);
  int32_t count = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("X*", start);
    if (end == std::string::npos)
      end = text.size();
    double value = 0.0;
    if (count < GerberMacroVarCount &&
        ParseFloatText(std::string_view(text).substr(start, end - start), value))
      Tables.MacroVars[++count] = value;
    start = end + 1;
  }
  // A size beyond the drawing's integers is marked SizeOutOfRange; the shapes that use
  // it are not defined (a polygon's second number is its vertex count).
  auto size = [this](double value) {
    const double mils = value * Params.Scale;
    return std::fabs(mils) < 2.0e9 ? RoundToInt(mils) : SizeOutOfRange;
  };
  if (count >= 1)
    firstSize = size(Tables.MacroVars[1]);
  if (count >= 2)
    secondSize = size(Tables.MacroVars[2]);
  return count;
}

void TGerberReader::DefineAperture(std::string_view rest) {
  if (rest.empty() || rest[0] != 'D')
    return;
  size_t n = 1;
  while (n < rest.size() && IsDigit(rest[n]))
    ++n;
  int32_t dCode = 0;
  if (!GerberIntText(rest.substr(1, n - 1), dCode))
    return;
  std::string_view after = rest.substr(n);
  const size_t comma = after.find(',');
  std::string_view name, modifiers;
  if (comma != std::string_view::npos) {
    name = after.substr(0, comma);
    modifiers = after.substr(comma + 1);
  } else {
    name = after.substr(0, after.find('*'));
  }
  if (dCode < 10 || dCode > GerberMaxDCode)
    return;

  int32_t firstSize = 0, secondSize = 0, count = 0;
  if (comma != std::string_view::npos) {
    count = ParseApertureModifiers(modifiers, firstSize, secondSize);
    if (count == 0)
      return;
    if (firstSize == SizeOutOfRange ||
        ((name == "R" || name == "O" || name == "C") && secondSize == SizeOutOfRange))
      return; // a size beyond any board
    firstSize = std::max(firstSize, 1);
  } else {
    // A definition without modifiers starts from zeroed variables.
    Tables.MacroVars.fill(0.0);
  }

  Params.ApertureDefined = true;
  TApertureEntry &entry = Tables.NewApertureFor(dCode);
  const bool oneLetter = name.size() == 1;
  const char type = oneLetter ? name[0] : '\0';
  try {
    if (oneLetter && type == 'C') {
      entry = {'C', firstSize};
      // A round hole makes a ring; a rectangular one (two sizes) cannot be shown.
      if (count >= 2 && Tables.MacroVars[2] > 0)
        entry.Hole = count >= 3 && Tables.MacroVars[3] > 0 ? -1 : std::max(secondSize, 1);
    } else if (oneLetter && type == 'R') {
      if (count < 2)
        secondSize = firstSize;
      entry = {'R', firstSize, -(firstSize / 2), -(secondSize / 2), firstSize / 2, secondSize / 2};
    } else if (oneLetter && type == 'O') {
      if (count < 2) {
        // One size only: a round obround, i.e. a circle.
        entry = {'O', firstSize};
      } else if (firstSize < secondSize) {
        entry = {
            'O', firstSize, 0, firstSize / 2 - secondSize / 2, 0, secondSize / 2 - firstSize / 2};
      } else {
        entry = {'O', secondSize, secondSize / 2 - firstSize / 2, 0, firstSize / 2 - secondSize / 2,
                 0};
      }
    } else if (oneLetter && type == 'P') {
      const int32_t diameter = Mils(Tables.MacroVars[1], Params.Scale);
      const int32_t before = Tables.ApertureShapes.ShapeCount;
      const int32_t added =
          MakePolygonAperture(Tables.ApertureShapes, diameter, RoundToInt(Tables.MacroVars[2]),
                              RoundToInt(Tables.MacroVars[3] * 1000.0));
      SpendShapesFrom(Tables.ApertureShapes, before);
      const int32_t first = Tables.ApertureShapes.ShapeCount - added;
      entry = {'P', diameter, first < 0 ? 0 : first, first < 0 ? 0 : added};
    } else if (const TAMacro *macro = Tables.FindMacro(name)) {
      // The body is copied: expanding may not alias the table.
      const std::string body = macro->Def;
      const int32_t first = Tables.MacroShapes.ShapeCount;
      const int32_t added = ExpandApertureMacro(body);
      // Strokes drawn with a macro aperture use the smaller side of its box.
      int64_t xMin = INT64_MAX, yMin = INT64_MAX, xMax = INT64_MIN, yMax = INT64_MIN;
      for (int32_t i = first; i < first + added; ++i) {
        const TID_DrawRecord &s = Tables.MacroShapes.Shapes[i];
        xMin = std::min(xMin, int64_t(s.X) + s.XMin);
        xMax = std::max(xMax, int64_t(s.X) + s.XMax);
        yMin = std::min(yMin, int64_t(s.Y) + s.YMin);
        yMax = std::max(yMax, int64_t(s.Y) + s.YMax);
      }
      int32_t size = 0;
      if (added > 0)
        size = int32_t(std::clamp<int64_t>(std::min(xMax - xMin, yMax - yMin), 0, INT32_MAX));
      entry = {'M', size, first, added};
    }
    // An unknown macro name leaves the entry as it was.
    // Rectangles, obrounds and polygons take their hole after their sizes.
    const int holeVar = type == 'P' ? 4 : 3;
    if (oneLetter && (type == 'R' || type == 'O' || type == 'P') && count >= holeVar &&
        Tables.MacroVars[size_t(holeVar)] > 0)
      entry.Hole = -1;
  } catch (const ERangeError &) {
    // Sizes beyond the drawing's integers: the entry stays undefined.
  } catch (const EIntOverflow &) {
  }
}

void TGerberReader::StoreApertureMacro(std::string_view rest) {
  const size_t star = rest.find('*');
  if (star == std::string_view::npos || star == 0 || star == rest.size() - 1)
    return;
  Tables.MacroTable.push_back(
      {std::string(rest.substr(0, star)), std::string(rest.substr(star + 1))});
}

int32_t TGerberReader::ExpandApertureMacro(std::string_view body) {
  MacroFirstShape = Tables.MacroShapes.ShapeCount;
  int32_t added = 0;
  while (!body.empty()) {
    if (body[0] == '*') {
      body.remove_prefix(1);
      continue;
    }
    const size_t star = body.find('*');
    std::string_view statement = body.substr(0, star);
    body.remove_prefix(star == std::string_view::npos ? body.size() : star);

    // Primitive 0 is a comment.
    if (statement[0] == '0' &&
        (statement.size() == 1 || !(IsDigit(statement[1]) || statement[1] == '.')))
      continue;
    const size_t comma = statement.find(',');
    int32_t code = 0;
    bool hasCode = false;
    if (comma != std::string_view::npos && GerberIntText(statement.substr(0, comma), code)) {
      hasCode = true;
      statement.remove_prefix(comma + 1);
      if (code <= 0 || statement.empty())
        continue;
    }
    EvaluateMacroStatement(statement);
    // A file that defines macro shapes without end gets no more.
    if (Tables.MacroShapes.ShapeCount >= MaxMacroShapes)
      continue;
    if (!Tables.MacroParams.empty() && hasCode) {
      try {
        added += DrawMacroPrimitive(code);
      } catch (const ERangeError &) {
        // A primitive beyond the drawing's integers is left out.
      } catch (const EIntOverflow &) {
      }
    }
  }
  // A long outline's parameters are not kept for the rest of the session.
  if (Tables.MacroParams.capacity() > 4096) {
    Tables.MacroParams.clear();
    Tables.MacroParams.shrink_to_fit();
  }
  return added;
}

void TGerberReader::EvaluateMacroStatement(std::string_view statement) {
  Tables.MacroParams.clear();
  while (true) {
    const size_t comma = statement.find(',');
    std::string_view item = statement.substr(0, comma);
    int32_t target = 0;
    const size_t equals = item.find('=');
    if (equals != std::string_view::npos) {
      std::string_view name = item.substr(0, equals);
      if (!name.empty() && name[0] == '$')
        name.remove_prefix(1);
      if (!GerberIntText(name, target))
        target = 0;
      item.remove_prefix(equals + 1);
    }
    const double value = EvaluateMacroExpression(item);
    // Every parameter stands in the file with its comma: the list is bounded
    // by the file's size, and what it draws by the read's point budget.
    if (target > 0)
      Tables.MacroVars[std::min(target, GerberMacroVarCount)] = value;
    else
      Tables.MacroParams.push_back(value);
    if (comma == std::string_view::npos)
      break;
    statement.remove_prefix(comma + 1);
  }
}

double TGerberReader::EvaluateMacroExpression(std::string_view expression) const {
  return TMacroExpression(expression, Tables.MacroVars).Evaluate();
}

int32_t TGerberReader::DrawMacroPrimitive(int32_t code) {
  // Moiré and thermal primitives carry no exposure: they are never drawn.
  if (code == 6 || code == 7) {
    LeftOut.Count(code == 6 ? "moire primitives (AM 6)" : "thermal primitives (AM 7)");
    return 0;
  }
  // Primitive 3 ends the macro in the old numbering: nothing to draw.
  if (code == 3)
    return 0;
  if (code != 1 && code != 2 && code != 20 && code != 21 && code != 22 && code != 4 && code != 5) {
    LeftOut.Count(("unknown macro primitives (AM " + std::to_string(code) + ")").c_str());
    return 0;
  }
  const std::vector<double> &p = Tables.MacroParams;
  const int32_t count = int32_t(p.size());
  if (count < 1)
    return 0;
  const double scale = Params.Scale;
  if (p[0] != 1.0) {
    // Clear exposure erases what the macro drew under it. The drawing has
    // no erasing: a clear circle inside a dark one makes a ring, anything
    // else is named as left out.
    if (code == 1 && count >= 4) {
      int32_t x = Mils(p[2], scale), y = Mils(p[3], scale);
      if (count >= 5)
        RotatePointDeg(RoundToInt(p[4]) % 360, 0, 0, x, y);
      if (ClearMacroCircle(x, y, Mils(p[1], scale)))
        return 0;
    }
    LeftOut.Count("clear macro primitives (AM exposure 0)");
    return 0;
  }
  TID_DrawFileFormat &shapes = Tables.MacroShapes;
  const int32_t before = shapes.ShapeCount;
  // Every primitive turns about the macro origin.
  auto turn = [](int32_t rotation, TPointArray &points) {
    if (rotation % 360 != 0)
      for (TPoint &pt : points)
        RotatePointDeg(rotation, 0, 0, pt.X, pt.Y);
  };

  switch (code) {
  case 1: { // circle: diameter, centre; optional rotation
    if (count < 4)
      break;
    int32_t x = Mils(p[2], scale), y = Mils(p[3], scale);
    if (count >= 5)
      RotatePointDeg(RoundToInt(p[4]) % 360, 0, 0, x, y);
    AddSolidCircle(shapes, x, y, Mils(p[1], scale));
    break;
  }
  case 2:
  case 20: { // vector line: width, start, end, rotation
    if (count < 7)
      break;
    TPointArray points{{Mils(p[2], scale), Mils(p[3], scale)},
                       {Mils(p[4], scale), Mils(p[5], scale)}};
    turn(RoundToInt(p[6]), points);
    AddPolyLine(shapes, RoundToInt(p[1] * scale + 0.5), 0, 0, points);
    break;
  }
  case 21:
  case 22: { // rectangle by centre (21) or lower-left corner (22): width, height, point, rotation
    if (count < 6)
      break;
    double left = p[3], bottom = p[4];
    if (code == 21) {
      left -= p[1] / 2;
      bottom -= p[2] / 2;
    }
    const int32_t x1 = Mils(left, scale), y1 = Mils(bottom, scale);
    const int32_t x2 = Mils(left + p[1], scale), y2 = Mils(bottom + p[2], scale);
    TPointArray points{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    turn(RoundToInt(p[5]), points);
    AddPolygon(shapes, 0, 0, 0, points);
    break;
  }
  case 4: { // outline: vertex count n, n + 1 points, rotation
    if (count < 2)
      break;
    const double n = p[1];
    if (!(n >= 1) || 2.0 * n + 5 > count)
      break;
    const int32_t vertices = int32_t(n);
    CheckPointRoom(int64_t(vertices) + 1);
    TPointArray points(vertices + 1);
    for (int32_t i = 0; i <= vertices; ++i)
      points[i] = {Mils(p[2 + 2 * i], scale), Mils(p[3 + 2 * i], scale)};
    turn(RoundToInt(p[4 + 2 * vertices]), points);
    AddPolygon(shapes, 0, 0, 0, points);
    break;
  }
  case 5: { // regular polygon: vertex count, centre, diameter, rotation
    if (count < 6)
      break;
    const int32_t vertices = RoundToInt(p[1]);
    if (vertices < MinPolygonVertices || vertices > MaxPolygonVertices)
      break;
    const double radius = p[4] * scale / 2;
    const double cx = p[2] * scale, cy = p[3] * scale;
    TPointArray points(vertices + 1);
    for (int32_t i = 0; i <= vertices; ++i) {
      const double angle = 2.0 * M_PI * (i % vertices) / vertices;
      points[i] = {RoundToInt(cx + radius * std::cos(angle)),
                   RoundToInt(cy + radius * std::sin(angle))};
    }
    turn(RoundToInt(p[5]), points);
    AddPolygon(shapes, 0, 0, 0, points);
    break;
  }
  default:
    break;
  }
  for (int32_t i = before; i < shapes.ShapeCount; ++i)
    CalcShapeExtent(shapes.Shapes[i]);
  SpendShapesFrom(shapes, before);
  return shapes.ShapeCount - before;
}

bool TGerberReader::ClearMacroCircle(int32_t x, int32_t y, int32_t diameter) {
  if (diameter <= 0)
    return true; // erases nothing
  TID_DrawFileFormat &shapes = Tables.MacroShapes;
  const int32_t last = shapes.ShapeCount - 1;
  if (last < MacroFirstShape || last < 0)
    return false;
  TID_DrawRecord &s = shapes.Shapes[size_t(last)];
  if (s.X != x || s.Y != y)
    return false;
  int64_t outer = 0, inner = 0;
  if (s.GraphicType == TID_GraphicType::SolidCircle) {
    outer = s.Width;
  } else if (s.GraphicType == TID_GraphicType::ArcPoints && s.UsedValues() >= 4 &&
             s.XYList[0] == s.XYList[2] && s.XYList[1] == s.XYList[3]) {
    const int64_t r = RoundToInt(std::hypot(double(s.XYList[0]), double(s.XYList[1])));
    outer = 2 * r + s.Width;
    inner = 2 * r - s.Width;
  } else {
    return false;
  }
  if (diameter <= inner)
    return true; // within the hole already
  if (diameter >= outer)
    return false;
  // The ring is right only when the clear circle erases nothing else.
  const int64_t reach = diameter / 2 + 1;
  for (int32_t i = MacroFirstShape; i < last; ++i) {
    const TID_DrawRecord &o = shapes.Shapes[size_t(i)];
    // An arc's box is that of its centre line: its width reaches further.
    const int64_t near =
        reach + (o.GraphicType == TID_GraphicType::ArcPoints ? o.Width / 2 + 1 : 0);
    if (int64_t(o.X) + o.XMax >= x - near && int64_t(o.X) + o.XMin <= x + near &&
        int64_t(o.Y) + o.YMax >= y - near && int64_t(o.Y) + o.YMin <= y + near)
      return false;
  }
  // A ring is a circle outline of a width: the middle of the two edges.
  const int32_t r = CheckedToInt((outer + diameter) / 4);
  const int32_t width = CheckedToInt((outer - diameter) / 2);
  Spend(0, 2);
  s.GraphicType = TID_GraphicType::ArcPoints;
  s.Width = width;
  s.XYList = {r, 0, r, 0};
  s.XYCount = 4;
  CalcShapeExtent(s);
  return true;
}

bool GerberDrawingEmpty(const TID_DrawFileFormat &drawing) {
  return drawing.ShapeCount <= 0 || drawing.XMax < drawing.XMin || drawing.YMax < drawing.YMin;
}
