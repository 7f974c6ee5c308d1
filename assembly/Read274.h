#pragma once
// Gerber RS-274-X and RS-274-D reader: turns a photoplot file into a draw
// file in integer mils.
//
// The aperture, D-code and macro tables outlive a read: apertures of one file
// (or of an aperture list read before it) stay defined for the next file
// until ResetGerberTables. Everything else belongs to the read in progress.

#include "ID_Draw.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A Gerber file that cannot be read: not opened, or a coordinate that does not
// fit the drawing's integers.
class EGerberError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One aperture. Type: 'C' circle, 'R' rectangle, 'O' obround, 'P' polygon,
// 'M' macro, 'E' undefined. Size in mils: the diameter (C, P), the X size (R),
// the stroke width (O: the smaller size; M: the smaller side of its shapes'
// box; E: 40). X1..Y2 by type: R the lower-left and upper-right corners about
// the centre; O the two end-circle centres about the flash point; P and M the
// first shape (X1) and the number of shapes (Y1) in the shape drawing.
// Hole: the diameter of a round hole (mils), 0 for none; -1 for a hole the
// drawing cannot show (a rectangular one, or one in a non-round aperture).
struct TApertureEntry {
  char Type = 'E';
  int32_t Size = 40;
  int32_t X1 = 0;
  int32_t Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;
  int32_t Hole = 0;

  int32_t FirstShape() const { return X1; }
  int32_t ShapeCount() const { return Y1; }
};

struct TAMacro {
  std::string Name;
  std::string Def; // the body: primitive and assignment statements, "*"-separated
};

constexpr int GerberMaxDCode = 4000;
constexpr int GerberMacroVarCount = 100;

// The tables that persist between reads.
class TGerberTables {
public:
  TGerberTables();
  // Every D-code back on the undefined aperture, no macros, no macro shapes.
  void Reset();

  // The aperture a D-code draws with (the undefined one for unmapped codes).
  const TApertureEntry &ApertureOfDCode(int32_t dCode) const;
  // Maps the D-code onto the next free table entry and returns that entry.
  // Also the way in for aperture lists read from outside the file.
  TApertureEntry &NewApertureFor(int32_t dCode);
  // The first macro of that name, or nullptr.
  const TAMacro *FindMacro(std::string_view name) const;

  // Entry 0 is unused, entry 1 the undefined aperture; definitions fill
  // 2, 3, ... and the table grows as needed.
  std::vector<TApertureEntry> ApertureTable;
  int32_t ApertureCount = 2;                          // the next entry to fill
  std::array<int32_t, GerberMaxDCode + 1> DCodeMap{}; // D-code -> entry
  std::vector<TAMacro> MacroTable;
  std::array<double, GerberMacroVarCount + 1> MacroVars{}; // $1..$100
  std::vector<double> MacroParams;   // the parameters of the primitive being drawn
  TID_DrawFileFormat MacroShapes;    // shapes of every macro aperture defined
  TID_DrawFileFormat ApertureShapes; // shapes of this read's polygon apertures
};

// The program's one set of tables.
TGerberTables &GerberTables();
void ResetGerberTables();

enum class TZeroOmission : uint8_t { None, Leading, Trailing };

struct TCoordFormat {
  int IntDigits = 0;
  int TotalDigits = 0;
};

// What a read met but does not draw, and the D-codes it drew with the
// undefined (40-mil) aperture: a drawing read with any of these is not the
// whole layer, and the windows that read it say so.
struct TGerberLeftOut {
  // Command and how often it was left out, in the order first met.
  std::vector<std::pair<std::string, int32_t>> Commands;
  // Distinct D-codes selected without a definition, in the order first used.
  std::vector<int32_t> DefaultDCodes;

  // The file ended without its end command (M02): it may be cut short.
  bool EndMissing = false;

  void Count(const char *command);
  void UsedDefault(int32_t dCode);
  bool NothingLeftOut() const { return Commands.empty(); }
  // "step and repeat (SR): 1, clear-polarity objects (LPC): 12"; "" when none.
  QString CommandsText() const;
  // "D12, D370" (the first ten, then "..."); "" when none.
  QString DefaultDCodesText() const;
};

// What the parameter blocks set.
struct TGerberParams {
  double Scale = 1000.0; // mils per file unit
  TZeroOmission ZeroOmission = TZeroOmission::None;
  bool Incremental = false;
  TCoordFormat XFormat;
  TCoordFormat YFormat;
  bool DarkPolarity = true;
  bool FormatFound = false;
  bool ApertureDefined = false;
};

// A coordinate word converted to mils and to hundredths of a mil.
struct TGerberCoord {
  int32_t Mils = 0;
  int64_t Hundredths = 0;
};

// One read: the parameter and data block interpreter over a set of tables.
class TGerberReader {
public:
  explicit TGerberReader(TGerberTables &tables = GerberTables());

  // Reads the file into drawing (emptied first). The RS-274-D format text
  // is parsed before the file. True when the file itself held a complete
  // format statement and at least one aperture definition. Throws
  // EGerberError when the file cannot be opened or a coordinate is out of
  // range; the file is closed either way.
  bool ReadFile(const QString &fileName, TID_DrawFileFormat &drawing, const QString &rs274dMode);

  // ---- parameters ----
  void ParseParameterBlock(std::string_view block);
  void DoParameter(std::string_view command);
  void ParseFormatSpec(std::string_view spec);
  void DefineAperture(std::string_view rest);
  void StoreApertureMacro(std::string_view rest);
  // Runs a macro body with the current MacroVars; returns the shapes added to
  // MacroShapes.
  int32_t ExpandApertureMacro(std::string_view body);
  void EvaluateMacroStatement(std::string_view statement);
  // Evaluates one macro arithmetic expression over MacroVars.
  double EvaluateMacroExpression(std::string_view expression) const;
  int32_t DrawMacroPrimitive(int32_t code);

  // ---- data ----
  // Starts a read into drawing: the read state back to its initial values.
  void BeginRead(TID_DrawFileFormat &drawing);
  // One data block (text up to and including its "*").
  void DoDataBlock(std::string_view block);
  // Flushes what is still open; call after the last block.
  void EndRead();
  TGerberCoord CoordToMils(std::string_view digits, const TCoordFormat &format) const;

  TGerberParams Params;
  // What this read left out (emptied by ReadFile).
  TGerberLeftOut LeftOut;
  // A read that would make more shapes or more points (the coordinate pairs
  // of its shapes, of its macro and polygon apertures included) ends with an
  // error. ReadFile also holds a file to what its size can describe: at
  // most ShapesPerFile plus one shape and PointsPerFile plus four points for
  // each byte of the file, so a small file cannot claim a large memory.
  int32_t ShapeLimit = 10000000;
  int64_t PointLimit = 100000000;
  static constexpr int64_t ShapesPerFile = 250000;
  static constexpr int64_t PointsPerFile = 1000000;
  static constexpr int64_t ShapesPerByte = 1;
  static constexpr int64_t PointsPerByte = 4;

private:
  struct TStroke {
    char Type = 'C';
    int32_t Width = 40;
    // Rectangle strokes: the aperture's corners about its centre.
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  };
  struct TWords {
    bool HasG = false, HasD = false, HasX = false, HasY = false, HasI = false, HasJ = false;
    int32_t G = 0, D = 0;
    TGerberCoord X, Y, I, J;
    // G words before the last one of the block, in order.
    std::array<int32_t, 8> EarlierG{};
    int EarlierGCount = 0;
  };

  int32_t ParseApertureModifiers(std::string_view modifiers, int32_t &firstSize,
                                 int32_t &secondSize);
  void SplitDataWords(std::string_view block, TWords &words) const;
  void ApplyGWord(int32_t g, bool withD);
  void DoGCode(int32_t g);
  TStroke StrokeOf(int32_t dCode) const;
  void StartPath();
  void AddPathPoint(int32_t x, int32_t y);
  void FinishPath();
  void DoArc(const TWords &words, int32_t ex, int32_t ey, int64_t ex100, int64_t ey100);
  // The current aperture drawn once at (x, y), as an arc of no sweep shows.
  void StrokeDot(int32_t x, int32_t y);
  void AddArcPoints(int64_t cx, int64_t cy, int32_t ex, int32_t ey, bool counterClockwise);
  void Flash(int32_t x, int32_t y);
  // Counts shapes and points the read makes; throws at the read's limit.
  void Spend(int64_t shapes, int64_t points);
  // Throws when the read has no room left for that many more points.
  void CheckPointRoom(int64_t points) const;
  // A clear circle of a macro over the dark circle just drawn, alone at its
  // centre, turns it into a ring; false when the circle cannot be shown so.
  bool ClearMacroCircle(int32_t x, int32_t y, int32_t diameter);
  // The start and end, as offsets from a centre, lie on one circle.
  static bool EndsOnOneCircle(double sdx, double sdy, double edx, double edy);
  // The centre of a single-quadrant arc whose ends share an X or a Y: of
  // the four candidates, the one of a sweep up to 90 degrees whose radii at
  // both ends agree best; false when none fits.
  bool SingleQuadrantCentre(int64_t i, int64_t j, int32_t ex, int32_t ey, bool ccw, int64_t &cx,
                            int64_t &cy) const;
  // Spends what the shapes from first on of drawing hold.
  void SpendShapesFrom(const TID_DrawFileFormat &drawing, int32_t first);
  void CopyShapes(const TID_DrawFileFormat &source, int32_t first, int32_t count, int32_t x,
                  int32_t y);

  TGerberTables &Tables;
  TID_DrawFileFormat *Target = nullptr;
  // The first shape of the macro being expanded in MacroShapes.
  int32_t MacroFirstShape = 0;

  // read state
  int32_t InterpolationMode = 1; // 1 linear, 2 clockwise, 3 counter-clockwise
  bool MultiQuadrant = false;
  int32_t CurrentDCode = 11; // inside a region: the region's D01/D02 state
  int32_t SavedDCode = 1;
  bool Drawing = false;
  bool Region = false;
  int32_t CurX = 0, CurY = 0;
  int64_t CurX100 = 0, CurY100 = 0;
  TStroke Stroke;
  // What the read made so far, and its limits (the members above, or less
  // for a small file).
  int64_t ShapesMade = 0, PointsMade = 0;
  int64_t ShapeBudget = -1, PointBudget = -1; // -1: ShapeLimit, PointLimit
  std::vector<TPoint> Path;
  bool PathCut = false; // the path ran past its room: its last points became one chord
  // Scratch of FinishPath, Flash and CopyShapes, kept so that their room is
  // allocated once per read rather than once per shape.
  TPointArray PathPoints;
  TID_DrawRecord FlashShape;
  int64_t PathXMin = 0, PathXMax = 0, PathYMin = 0, PathYMax = 0; // with the stroke's half width
};

// Reads one Gerber file with the program's tables (see TGerberReader::ReadFile);
// leftOut, when given, receives what the read left out.
bool ReadGerberFile(const QString &fileName, TID_DrawFileFormat &drawing,
                    const QString &rs274dMode, TGerberLeftOut *leftOut = nullptr);

// Reads an aperture list (an RS-274-D file's apertures, kept apart from it)
// into the program's tables through the plug-in that the control file
// IntfTools/Gerb_Apertures.txt names for its kind. True when at least one
// aperture was stored; the tables are not reset first. Tells the user why
// when the list is not read.
bool ReadApertureFile(const QString &fileName);

// The steps of ReadApertureFile, for the tests.
// The library named by the first control line whose signature stands in one
// of the list's first 20 lines; "" when none.
QString FindApertureLibrary(const QString &controlFile, const QString &listFile);
// Stores one converted aperture line ("D10 RND 254 254": D-code, shape,
// X and Y in micrometres); false when the line is not a valid aperture.
bool StoreApertureLine(TGerberTables &tables, const QString &line);
// The dump of every defined D-code: "   10 C  10" per code.
QStringList ApertureDumpLines(const TGerberTables &tables);

// A regular polygon of the given diameter (mils), vertex count and rotation
// (thousandths of a degree) at (0, 0) as one filled shape; returns the
// shapes added (1, or 0 for fewer than 3 vertices).
int32_t MakePolygonAperture(TID_DrawFileFormat &drawing, int32_t diameter, int32_t vertices,
                            int32_t rotation);

// An integer as the program accepts one in a file: an optional "-" and
// digits, fewer than 10 characters in all.
bool GerberIntText(std::string_view text, int32_t &value);

// Turns (x, y) by whole degrees about (cx, cy).
void RotatePointDeg(int32_t angle, int32_t cx, int32_t cy, int32_t &x, int32_t &y);

// True when the file's first lines are those of an Excellon drill file
// (its "M48" header, or tool lines such as "T1C0.8" beside a unit line),
// which a Gerber read makes nothing of.
bool LooksLikeDrillFile(const QString &fileName);

// True when the drawing holds nothing to render (its extent is still the
// empty one).
bool GerberDrawingEmpty(const TID_DrawFileFormat &drawing);
