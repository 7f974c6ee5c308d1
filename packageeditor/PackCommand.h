#pragma once
// The command line of the package editor: a typed line parsed into one
// command record, then run on the editor's operations. The parser knows
// nothing of the package but whether a pin name exists.

#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>

enum class TPackCmdKind { None, Grid, GridDot, Position, SelectPin, LeadGroup, Origin, Align, Move };

// A pin named in the line, with the edge letter read behind it ('C' when none).
struct TPinOperand {
  bool Valid = false;
  QString Name;
  QChar Edge = QLatin1Char('C');
};

struct TPackCommand {
  TPackCmdKind Kind = TPackCmdKind::None;
  // Lengths in µm and the unit letter of the first ('M' or 'I').
  bool HasX = false;
  bool HasY = false;
  int32_t X = 0;
  int32_t Y = 0;
  QChar Unit = QLatin1Char('M');
  TPinOperand Pin;
  TPinOperand Target; // a pin as target of align and move
  int32_t LeadGroup = 0; // 1-based as typed; 0 when none was read
  bool OriginPop = false;
  bool OriginReset = false;
  bool Failed = false; // a target or number could not be read
};

// The help lines shown for the command letter.
void CommandHelpLines(QChar letter, QString &line1, QString &line2, QString &line3);

// The command a completed line asks for (Kind None: no command takes it).
TPackCommand ParsePackCommand(const QString &line,
                              const std::function<bool(const QString &)> &pinExists);

// The editor operations a command calls.
class TPackCommandTarget {
public:
  virtual ~TPackCommandTarget() = default;
  virtual bool PinExists(const QString &name) const = 0;
  virtual void SetGrid(int32_t x, int32_t y, QChar unit) = 0;
  virtual void SetGridDot(int32_t d, QChar unit) = 0;
  virtual void SetPosition(int32_t x, int32_t y) = 0;
  virtual void SelectPin(const QString &name) = 0;
  virtual int LeadGroupCount() const = 0;
  virtual void SelectLeadGroup(int lg) = 0;
  virtual bool OrigHasXY() const = 0;
  virtual void OrigPop(int32_t &x, int32_t &y) = 0;
  virtual void OrigPush(int32_t x, int32_t y) = 0;
  virtual void OrigResetCurrent() = 0;
  // The origin and align moves are false when the editor refuses them.
  virtual bool SetOriginXY(int32_t x, int32_t y, QChar unit) = 0;
  virtual void SetOriginPin(const QString &name, QChar edge, int32_t &x, int32_t &y, QChar &unit) = 0;
  // pinID -1 when no lead has the name.
  virtual void GetPinInfo(const QString &name, int32_t &pinID, int32_t &lg, int32_t &x,
                          int32_t &y) const = 0;
  virtual void EdgeOffset(int32_t pinID, QChar edge, int32_t &x, int32_t &y) const = 0;
  virtual bool AlignPin(const QString &name, int32_t lg, int32_t dx, int32_t dy) = 0;
  virtual void MovePin(const QString &name, int32_t x, int32_t y) = 0;
  virtual void Beep() = 0;
};

// Runs a completed line; false when no command took it (the line stays).
bool RunPackCommandLine(const QString &line, TPackCommandTarget &target);
