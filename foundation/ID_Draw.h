#pragma once
// The vector drawing engine: draw files (shapes in integer drawing units), the
// 20 x 20 grid that answers which shapes meet a rectangle, the view port that
// maps drawing units onto a QPainter, its primitives and the drawing-command
// language of the package library.
//
// Drawing coordinates have y pointing up; pixels have y pointing down.
// Drawing and searching run on the user-interface thread only: the rotation
// cache and the grid search's Selected marks are shared state without locks.
// Building a drawing of its own (its shapes, extent and grid) may run on
// another thread, as job open does with the layers.

#include "UtilGeometry.h"

#include <QString>
#include <Qt>
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

class QColor;
class QImage;
class QPainter;

// A colour as stored in job files: 0x00BBGGRR, written as a decimal integer.
using TColor = int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor &color);

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint &, const TPoint &) = default;
};

using TID_IntArray = std::vector<int32_t>;
using TPointArray = std::vector<TPoint>;

// The coordinate list of a shape: a vector of integers held through one
// pointer (size and room live in front of the values), so that a drawing of
// half a million shapes keeps its records small. Behaves as TID_IntArray
// does for what shapes need, and converts to one.
//
// While a TID_XYPoolScope is open on the thread, short lists take their
// room from shared blocks of memory instead of one allocation each, with a
// four-byte head instead of eight (a large drawing's lists then need about
// a third less memory). Such a list holds a reference on its block, which
// is freed with the last list in it: copied, moved, swapped or destroyed,
// pooled lists behave as the others do, wherever their records go.
class TID_XYList {
public:
  using value_type = int32_t;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = int32_t &;
  using const_reference = const int32_t &;
  using pointer = int32_t *;
  using const_pointer = const int32_t *;
  using iterator = int32_t *;
  using const_iterator = const int32_t *;

  TID_XYList() noexcept = default;
  TID_XYList(std::initializer_list<int32_t> values) { assign(values.begin(), values.end()); }
  TID_XYList(const TID_IntArray &values) { assign(values.begin(), values.end()); }
  template <typename TIt> TID_XYList(TIt first, TIt last) { assign(first, last); }
  TID_XYList(const TID_XYList &other) { assign(other.begin(), other.end()); }
  TID_XYList(TID_XYList &&other) noexcept : Values(other.Values) { other.Values = nullptr; }
  ~TID_XYList() { Release(); }

  TID_XYList &operator=(const TID_XYList &other) {
    if (this != &other)
      assign(other.begin(), other.end());
    return *this;
  }
  TID_XYList &operator=(TID_XYList &&other) noexcept {
    if (this != &other) {
      Release();
      Values = other.Values;
      other.Values = nullptr;
    }
    return *this;
  }
  TID_XYList &operator=(std::initializer_list<int32_t> values) {
    assign(values.begin(), values.end());
    return *this;
  }
  TID_XYList &operator=(const TID_IntArray &values) {
    assign(values.begin(), values.end());
    return *this;
  }
  operator TID_IntArray() const { return TID_IntArray(begin(), end()); }

  size_t size() const noexcept {
    if (!Values)
      return 0;
    const uint32_t head = Head();
    return (head & PooledBit) ? head & PooledSizeMask : head;
  }
  size_t capacity() const noexcept {
    if (!Values)
      return 0;
    const uint32_t head = Head();
    return (head & PooledBit) ? (head >> PooledRoomShift) & PooledSizeMask
                              : reinterpret_cast<const uint32_t *>(Values)[-2];
  }
  bool empty() const noexcept { return size() == 0; }
  static constexpr size_t max_size() noexcept { return size_t(1) << 30; }
  int32_t *data() noexcept { return Values; }
  const int32_t *data() const noexcept { return Values; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  int32_t &operator[](size_t i) noexcept { return Values[i]; }
  const int32_t &operator[](size_t i) const noexcept { return Values[i]; }
  int32_t &at(size_t i);
  const int32_t &at(size_t i) const;
  int32_t &front() noexcept { return (*this)[0]; }
  const int32_t &front() const noexcept { return (*this)[0]; }
  int32_t &back() noexcept { return (*this)[size() - 1]; }
  const int32_t &back() const noexcept { return (*this)[size() - 1]; }

  void clear() noexcept {
    if (Values)
      SetSize(0);
  }
  void reserve(size_t n) {
    if (n > capacity())
      Regrow(n);
  }
  void shrink_to_fit();
  void resize(size_t n, int32_t value = 0);
  void push_back(int32_t value) {
    const size_t used = size();
    if (used == capacity())
      Regrow(std::max<size_t>(2 * used, 4));
    Values[used] = value;
    SetSize(used + 1);
  }
  void pop_back() noexcept { SetSize(size() - 1); }
  template <typename TIt> void assign(TIt first, TIt last) {
    const size_t n = size_t(std::distance(first, last));
    clear();
    reserve(n);
    if (n)
      std::copy(first, last, Values);
    if (Values)
      SetSize(n);
  }
  void assign(std::initializer_list<int32_t> values) { assign(values.begin(), values.end()); }
  void assign(size_t n, int32_t value) {
    clear();
    resize(n, value);
  }
  iterator erase(const_iterator first, const_iterator last);
  iterator erase(const_iterator position) { return erase(position, position + 1); }
  template <typename TIt> iterator insert(const_iterator position, TIt first, TIt last) {
    const TID_IntArray values(first, last); // may come from this list itself
    return InsertValues(position, values.data(), values.size());
  }
  iterator insert(const_iterator position, std::initializer_list<int32_t> values) {
    return insert(position, values.begin(), values.end());
  }
  iterator insert(const_iterator position, int32_t value) {
    return InsertValues(position, &value, 1);
  }
  void swap(TID_XYList &other) noexcept { std::swap(Values, other.Values); }

  // True when the list's room lies in a shared block (see TID_XYPoolScope).
  bool pooled() const noexcept { return Values && (Head() & PooledBit); }

  friend bool operator==(const TID_XYList &a, const TID_XYList &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const TID_XYList &a, const TID_IntArray &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  // The word in front of the values. A list of its own allocation: the size
  // (below 2^30), with the room in the word before it. A pooled list: the
  // pooled bit, the room in bits 16..30 and the size in bits 0..15.
  static constexpr uint32_t PooledBit = 0x80000000u;
  static constexpr uint32_t PooledSizeMask = 0x7FFFu;
  static constexpr int PooledRoomShift = 16;
  uint32_t Head() const noexcept { return reinterpret_cast<const uint32_t *>(Values)[-1]; }
  void SetSize(size_t n) noexcept {
    uint32_t &head = reinterpret_cast<uint32_t *>(Values)[-1];
    head = (head & PooledBit) ? (head & ~PooledSizeMask) | uint32_t(n) : uint32_t(n);
  }
  void Regrow(size_t capacity);
  void Release() noexcept {
    if (Values)
      Free(Values);
    Values = nullptr;
  }
  static void Free(int32_t *values) noexcept;
  iterator InsertValues(const_iterator position, const int32_t *values, size_t count);

  int32_t *Values = nullptr;

  friend class TID_XYPoolScope;
};

// While one is open, the short coordinate lists made on this thread take
// their room from shared blocks (see TID_XYList). Readers of large drawings
// open one for the read; scopes nest.
class TID_XYPoolScope {
public:
  TID_XYPoolScope() noexcept;
  ~TID_XYPoolScope();
  TID_XYPoolScope(const TID_XYPoolScope &) = delete;
  TID_XYPoolScope &operator=(const TID_XYPoolScope &) = delete;

  // Room for a list of capacity values (at most 2^15 - 1) with its head set
  // for size 0; nullptr when no scope is open on this thread or the list is
  // too long for a shared block.
  static int32_t *Allocate(size_t capacity);

private:
  TID_XYPoolScope *Outer;
  char *Block = nullptr; // the block being filled (this scope holds a reference)
  size_t Used = 0;
};

// Five integers; Left/Bot/Right/Top are also BotLeft/TopRight and X1/Y1/X2/Y2.
struct TID_Rect {
  int32_t numMod = 0; // carried along, never set or read by the engine
  int32_t Left = 0;
  int32_t Bot = 0;
  int32_t Right = 0;
  int32_t Top = 0;

  int32_t &X1() { return Left; }
  int32_t &Y1() { return Bot; }
  int32_t &X2() { return Right; }
  int32_t &Y2() { return Top; }
  int32_t X1() const { return Left; }
  int32_t Y1() const { return Bot; }
  int32_t X2() const { return Right; }
  int32_t Y2() const { return Top; }
  TPoint BotLeft() const { return {Left, Bot}; }
  TPoint TopRight() const { return {Right, Top}; }
  void SetBotLeft(TPoint p) { Left = p.X, Bot = p.Y; }
  void SetTopRight(TPoint p) { Right = p.X, Top = p.Y; }
  // Left <= Right and Bot <= Top.
  void Normalise();
  friend bool operator==(const TID_Rect &, const TID_Rect &) = default;
};

// Ordinals are stored in job files.
enum class TID_GraphicType : uint8_t {
  SolidCircle = 0,
  SolidRect = 1,
  PolyLine = 2,
  ArcPoints = 3,
  Polygon = 4,
  SolidRRect = 5,
};

enum class TID_FindItemType : uint8_t { None = 0, Vertex = 1, MidPoint = 2, ArcCenter = 3 };

// The empty extent: growing it by any box gives that box.
constexpr int32_t ID_EmptyMin = 1000000;
constexpr int32_t ID_EmptyMax = -1000000;

// One shape. Coordinates of XYList are relative to (X, Y); the extent fields
// too. A default-constructed record is in the Clear() state.
struct TID_DrawRecord {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t XMax = ID_EmptyMax;
  int32_t XMin = ID_EmptyMin;
  int32_t YMax = ID_EmptyMax;
  int32_t YMin = ID_EmptyMin;
  int32_t Width = 0;
  bool Deleted = false;  // not drawn, not counted in the drawing's extent
  bool Hidden = false;   // skipped by FindNearestShape
  bool Selected = false; // scratch mark of the grid search only
  TID_GraphicType GraphicType = TID_GraphicType::SolidCircle;
  int32_t XYCount = 0;
  int32_t RefID = -1;
  TID_XYList XYList;

  void Clear();
  // Values of XYList in use: XYCount, but never beyond the list.
  size_t UsedValues() const { return std::min(size_t(std::max(XYCount, 0)), XYList.size()); }
};
// Large Gerber layers hold hundreds of thousands of records.
static_assert(sizeof(TID_DrawRecord) <= 48);

// ---- Spatial grid ---------------------------------------------------------

constexpr int ID_GridSize = 20;

struct TID_RGItem {
  int32_t Item = 0;
  int32_t X = 0;
  int32_t Y = 0;
  TID_Rect Reg;
};

// RGList's length is the room; Alloc entries are in use.
struct TID_RGCell {
  int32_t Alloc = 0;
  std::vector<TID_RGItem> RGList;
};

struct TID_ClipArray {
  bool Active = false;
  TID_Rect XYSpan{0, -1, -1, -1, -1};
  double CellWidth = 0.0;
  double CellHeight = 0.0;
  TID_Rect CellSpan{0, -1, -1, -1, -1};
  TID_Rect LastRegion;
  int32_t LastItem = -1;
  // Column (x) first, then row (y).
  std::array<std::array<TID_RGCell, ID_GridSize>, ID_GridSize> Cells;

  void Clear();
  void Free();
  void SetSpan(const TID_Rect &SReg);
  void FindCell(TPoint InPoint, int32_t &Col, int32_t &Row) const;
  void Add(int32_t Item, TID_Rect Rect);
  bool Find(TPoint InPnt, int32_t &ItemIndex);
  bool FindList(TPoint InPnt, TID_IntArray &IDList);
  void XY2Cell(TID_Rect XYRect, TID_Rect &CellRect) const;
};

// ---- Draw files -----------------------------------------------------------

// One drawing. Only the first ShapeCount slots of Shapes are in use; more
// than 100 free slots are always kept (AllocatedCount == Shapes.size()).
struct TID_DrawFileFormat {
  int32_t XMin = ID_EmptyMin;
  int32_t YMin = ID_EmptyMin;
  int32_t XMax = ID_EmptyMax;
  int32_t YMax = ID_EmptyMax;
  TColor Color = clWhite;
  int32_t ShapeCount = 0;
  TID_ClipArray ClipArray;
  int32_t AllocatedCount = 0;
  std::vector<TID_DrawRecord> Shapes;

  // Appends to IDList the shapes whose boxes meet SReg and are not yet in
  // it (through the grid); true when the list grew.
  bool Search(TID_Rect SReg, TID_IntArray &IDList);
  // Shapes in use: ShapeCount, but never beyond the slots.
  int32_t UsedShapes() const {
    return int32_t(std::min(size_t(std::max(ShapeCount, 0)), Shapes.size()));
  }
};

struct TID_FindRec {
  int32_t ShapeID = -1;
  TID_DrawRecord Shape;
  int32_t FindXY = -1;
  TID_FindItemType FindType = TID_FindItemType::None;
  int64_t Distance = -1; // squared; on entry the bound to beat (< 0: none)
  TPoint ItemPnt;
};

void InitDrawFile(TID_DrawFileFormat &drawing);
// The slot the next shape of the drawing goes into (throws when it has
// none), and the step that counts it and keeps the free slots; for the
// draw-file routines.
TID_DrawRecord &NextDrawSlot(TID_DrawFileFormat &drawing);
void CommitDrawSlot(TID_DrawFileFormat &drawing);
void ClearDrawFile(TID_DrawFileFormat &drawing);
void AddSolidCircle(TID_DrawFileFormat &drawing, int32_t X, int32_t Y, int32_t D);
void AddSolidRect(TID_DrawFileFormat &drawing, int32_t X, int32_t Y, int32_t X1, int32_t Y1,
                  int32_t X2, int32_t Y2);
void AddSolidRoundRect(TID_DrawFileFormat &drawing, int32_t X, int32_t Y, int32_t X1, int32_t Y1,
                       int32_t X2, int32_t Y2);
void AddArc(TID_DrawFileFormat &drawing, int32_t width, int32_t X, int32_t Y, int32_t SX,
            int32_t SY, int32_t EX, int32_t EY);
void AddPolyLine(TID_DrawFileFormat &drawing, int32_t width, int32_t X, int32_t Y,
                 const TPointArray &points);
void AddPolygon(TID_DrawFileFormat &drawing, int32_t width, int32_t X, int32_t Y,
                const TPointArray &points);
void AddShape(TID_DrawFileFormat &drawing, const TID_DrawRecord &shape);
void DeleteShape(TID_DrawFileFormat &drawing, int32_t index);
void CalcShapeExtent(TID_DrawRecord &shape);
void CalcFileExtent(TID_DrawFileFormat &drawing);
void CopyRec(const TID_DrawRecord &source, TID_DrawRecord &target);
void CopyDrawFile(const TID_DrawFileFormat &source, TID_DrawFileFormat &target);
bool SameDrawRecord(const TID_DrawRecord &a, const TID_DrawRecord &b);
void FindNearestShape(const TID_DrawFileFormat &drawing, int32_t X, int32_t Y, TID_FindRec &F);
// Seen from (CX, CY): the counter-clockwise turn from point 1 to point 2 is
// less than half a turn.
bool CompareArcPoints(int32_t CX, int32_t CY, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);

// Rebuilds the drawing's grid over its current extent.
void BuildClipArray(TID_DrawFileFormat &drawing);

// ---- View port ------------------------------------------------------------

// Binds a canvas to a rectangle of drawing coordinates. A plain record owned
// by its window or routine; initialise it again whenever the canvas or the
// scale changes. The canvas's pen and brush are shared state that every
// primitive leaves as it set them.
struct TID_ViewPort {
  QPainter *VPCanvas = nullptr; // not owned
  bool ViewPortActive = false;
  int32_t FS_X = 0; // drawing units mapped onto the pixel width / height
  int32_t FS_Y = 0;
  int32_t XMax = 0; // pixel width / height of the drawing area
  int32_t YMax = 0;
  int32_t XMin = 0; // drawing coordinates at the left / bottom pixel edge
  int32_t YMin = 0;
  int32_t XOffset = 0;
  int32_t YOffset = 0;
  double ImageScale = 0.0; // pixels per drawing unit
  int32_t LastX = 0;
  int32_t LastY = 0;
  int32_t Rotate = 0; // thousandths of a degree, counter-clockwise about (0, 0)
  bool MirrorX = false;
  int32_t Width = 1;    // line width in drawing units
  int32_t OR_Width = 0; // pen width in pixels overriding Width; 0 = none
  TColor ForeColor = clBlack;
  TColor BackColor = clWhite;
  Qt::BrushStyle PolyBrushStyle = Qt::SolidPattern;
  bool OutLineMode = false;
  bool RoundRect = false;
  double CLI_Scale = 1.0;
  double CLI_XOffset = 0.0;
  double CLI_YOffset = 0.0;
  int32_t CLI_Rotate = 0;
  TID_DrawFileFormat CLI_File;
  // The painter that InitViewPortBitmap opened on its bitmap; it paints until
  // the view port is initialised again, released or destroyed.
  std::shared_ptr<QPainter> BitmapCanvas;
};

void InitViewPort(TID_ViewPort &vp, QPainter *canvas, int32_t XMax, int32_t YMax, int32_t FS_X,
                  int32_t FS_Y, int32_t XMin, int32_t YMin);
void InitViewPortBitmap(TID_ViewPort &vp, QImage &bitmap, int32_t FS_X, int32_t FS_Y, int32_t XMin,
                        int32_t YMin);
// Ends the painter that InitViewPortBitmap opened (so the bitmap can be used).
void ReleaseViewPortBitmap(TID_ViewPort &vp);
void SetOrigin(TID_ViewPort &vp, int32_t X, int32_t Y);
void SetRotate(TID_ViewPort &vp, int32_t rotate);
void SetMirrorX(TID_ViewPort &vp, bool mirror);
void SetOutLineMode(TID_ViewPort &vp, bool outline);
void SetColors(TID_ViewPort &vp, TColor fore, TColor back);
// Returns the canvas brush's style before the call.
Qt::BrushStyle SetPolyBrushStyle(TID_ViewPort &vp, Qt::BrushStyle style);
void SetPenWidth(TID_ViewPort &vp, int32_t width);
void SetOverrideWidth(TID_ViewPort &vp, int32_t pixels);
double GetImageScale(const TID_ViewPort &vp);

int32_t WorldToScreenX(const TID_ViewPort &vp, int32_t x);
int32_t WorldToScreenY(const TID_ViewPort &vp, int32_t y);
inline int32_t ViewPortX(const TID_ViewPort &vp, int32_t x) {
  return WorldToScreenX(vp, x);
}
inline int32_t ViewPortY(const TID_ViewPort &vp, int32_t y) {
  return WorldToScreenY(vp, y);
}
int32_t ScaleWidth(const TID_ViewPort &vp, int32_t length);
void ScreenToWorld(const TID_ViewPort &vp, int32_t px, int32_t py, int32_t &x, int32_t &y);
// (X, Y) turned about (CX, CY); one formula and cache with RotateAbout.
void RotatePoint(int32_t angle, int32_t CX, int32_t CY, int32_t X, int32_t Y, int32_t &RX,
                 int32_t &RY);
bool RectVisible(const TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The closed 25-point outline of a rectangle with corners rounded by a quarter
// of its shorter side, clockwise from the top left.
void MakeRoundRectPoints(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TPointArray &P);

void DrawPixel(TID_ViewPort &vp, int32_t X, int32_t Y, TColor color);
void DrawLine(TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
void DrawThickLine(TID_ViewPort &vp, int32_t W, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
void DrawRectOutline(TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
void FillBackground(TID_ViewPort &vp, TColor color);
void DrawSolidRect(TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
void DrawSolidRoundRect(TID_ViewPort &vp, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
void DrawCircle(TID_ViewPort &vp, int32_t X, int32_t Y, int32_t r);
void DrawSolidCircle(TID_ViewPort &vp, int32_t X, int32_t Y, int32_t r);
void DrawArcPoints(TID_ViewPort &vp, int32_t SX, int32_t SY, int32_t EX, int32_t EY, int32_t CX,
                   int32_t CY);
void DrawArcAngles(TID_ViewPort &vp, int32_t CX, int32_t CY, int32_t r, int32_t A1, int32_t A2);
void DrawPolygon(TID_ViewPort &vp, const TPointArray &P);
void DrawStrokeText(TID_ViewPort &vp, const QString &text, int32_t X, int32_t Y, int32_t size);
void DrawShape(TID_ViewPort &vp, const TID_DrawRecord &S);
void DrawFileShape(TID_ViewPort &vp, const TID_DrawFileFormat &drawing, int32_t n);
void DrawFile(TID_ViewPort &vp, const TID_DrawFileFormat &drawing);

// ---- Drawing-command language ---------------------------------------------

// Draws a drawing-command text ("SC 100 200 25 V 5 0 0 50 0 ") on the view
// port with its current colours, origin, rotation, mirror and outline mode.
void DrawCommandString(TID_ViewPort &vp, const QString &text);
inline void RunDrawCommands(TID_ViewPort &vp, const QString &text) {
  DrawCommandString(vp, text);
}
// A drawing-command text taken apart once (its commands and their numbers),
// for a picture drawn many times. Drawn with DrawParsedCommands it gives the
// same pixels as DrawCommandString of the text.
struct TDrawCommands {
  struct TEntry {
    uint8_t Command = 0;
    int32_t First = 0; // index of its first number in Numbers
    int32_t Count = 0;
  };
  std::vector<TEntry> Entries;
  std::vector<int32_t> Numbers;
  bool IsEmpty() const { return Entries.empty(); }
};
TDrawCommands ParseDrawCommands(const QString &text);
void DrawParsedCommands(TID_ViewPort &vp, const TDrawCommands &commands);
// The drawing as a drawing-command text, one command per live shape in
// absolute drawing units, every number followed by one blank.
QString DrawFileToCommands(const TID_DrawFileFormat &drawing);
