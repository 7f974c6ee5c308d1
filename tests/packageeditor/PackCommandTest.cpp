// The command line: each line of the command table against a recording
// stand-in for the editor with two lead groups, beeps included.

#include "PackCommand.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <array>
#include <map>

namespace {

// Pins 1, 2 and OUT in group 1, pin A1 in group 0; every call is written down.
class TRecorder : public TPackCommandTarget {
public:
  // Each override appends one line of text, so a test compares the whole call sequence at once by
  // joining it with "|".
  QStringList Calls;
  bool Refuses = false; // the editor refuses origin and align moves (out of range)
  // Origin stack, newest at the back: OrigHasXY reports whether it holds anything, OrigPush
  // appends and OrigPop takes from the back, so pops come last in, first out.
  std::vector<std::pair<int32_t, int32_t>> Stack;
  // Each value is {id, lead group, x, y}; e.g. "OUT" is id 2 in group 1 at (5000, 0). The keys are
  // upper case while the command lines type "a1" and "out", so the matching must ignore case.
  std::map<QString, std::array<int32_t, 4>> Pins{{QStringLiteral("1"), {0, 1, 1000, 2000}},
                                                 {QStringLiteral("2"), {1, 1, 3000, 2000}},
                                                 {QStringLiteral("OUT"), {2, 1, 5000, 0}},
                                                 {QStringLiteral("A1"), {3, 0, -1000, 0}}};
  bool PinExists(const QString &n) const override { return Pins.count(n) > 0; }
  void SetGrid(int32_t x, int32_t y, QChar u) override {
    Calls << QStringLiteral("grid %1 %2 %3").arg(x).arg(y).arg(u);
  }
  void SetGridDot(int32_t d, QChar u) override { Calls << QStringLiteral("dot %1 %2").arg(d).arg(u); }
  void SetPosition(int32_t x, int32_t y) override { Calls << QStringLiteral("pos %1 %2").arg(x).arg(y); }
  void SelectPin(const QString &n) override { Calls << QStringLiteral("pin ") + n; }
  int LeadGroupCount() const override { return 2; }
  void SelectLeadGroup(int lg) override { Calls << QStringLiteral("lg %1").arg(lg); }
  bool OrigHasXY() const override { return !Stack.empty(); }
  // Stack must not be empty here; the pair is read from back() before it is removed.
  void OrigPop(int32_t &x, int32_t &y) override {
    x = Stack.back().first;
    y = Stack.back().second;
    Stack.pop_back();
    Calls << QStringLiteral("pop");
  }
  void OrigPush(int32_t x, int32_t y) override {
    Stack.push_back({x, y});
    Calls << QStringLiteral("push %1 %2").arg(x).arg(y);
  }
  void OrigResetCurrent() override {
    Stack.clear();
    Calls << QStringLiteral("reset");
  }
  bool SetOriginXY(int32_t x, int32_t y, QChar u) override {
    Calls << QStringLiteral("origin %1 %2 %3").arg(x).arg(y).arg(u);
    return !Refuses;
  }
  // Pins.at throws for a name that is not in the map. The pin's own x and y come back in unit 'M',
  // and the table expects exactly that pair to be pushed next.
  void SetOriginPin(const QString &n, QChar e, int32_t &x, int32_t &y, QChar &u) override {
    x = Pins.at(n)[2];
    y = Pins.at(n)[3];
    u = QLatin1Char('M');
    Calls << QStringLiteral("originpin %1 %2").arg(n, e);
  }
  // An unknown name sets id and lg to -1 and leaves x and y untouched.
  void GetPinInfo(const QString &n, int32_t &id, int32_t &lg, int32_t &x, int32_t &y) const override {
    id = lg = -1;
    if (!PinExists(n))
      return;
    const auto &p = Pins.at(n);
    id = p[0], lg = p[1], x = p[2], y = p[3];
  }
  // Every pin is 200 by 400: T is +200 in Y, B -200, L -100 in X, R +100.
  void EdgeOffset(int32_t, QChar e, int32_t &x, int32_t &y) const override {
    x = e == QLatin1Char('L') ? -100 : e == QLatin1Char('R') ? 100 : 0;
    y = e == QLatin1Char('T') ? 200 : e == QLatin1Char('B') ? -200 : 0;
  }
  bool AlignPin(const QString &n, int32_t lg, int32_t dx, int32_t dy) override {
    Calls << QStringLiteral("align %1 %2 %3 %4").arg(n).arg(lg).arg(dx).arg(dy);
    return !Refuses;
  }
  void MovePin(const QString &n, int32_t x, int32_t y) override {
    Calls << QStringLiteral("move %1 %2 %3").arg(n).arg(x).arg(y);
  }
  void Beep() override { Calls << QStringLiteral("beep"); }
};

// Worked rows: "a p 1t p 2b" aligns pin 1's top (1000, 2200) to pin 2's bottom (3000, 1800),
// giving a delta of (-2000, 400), and pushes its negation. "a p 1 0.5 0.5" gives pin minus target,
// (1000-500, 2000-500). "m p 1t 2.0 3.0" puts the top edge at the target, so the pin goes to
// 3000-200. "o 1.0 2.0" sets the origin to the negated point. "l 2" selects group 1, while "l 3"
// beeps because there are only two groups.
TEST(PackCommand, LinesOfTheCommandTable) {
  const struct {
    const char *line;
    bool taken;
    const char *calls; // joined by "|"
  } cases[] = {
      {"g 1.27", true, "grid 1270 1270 M"},
      {"g 50 25", true, "grid 1270 635 I"},
      {"g xx", true, ""},
      {"gd 0.5", true, "dot 500 M"},
      // No dot grid at or below zero, nor one too dense for any view.
      {"GD -1", true, "beep"},
      {"gd 0", true, "beep"},
      {"gd 0.001", true, "beep"},
      {"gd 0.01", true, "dot 10 M"},
      {"s 1.0", true, ""},
      {"s 1.0 2.0", true, "pos 1000 2000"},
      {"p a1", true, "pin A1"},
      {"p 1t", true, "pin 1"},
      {"p out", true, "pin OUT"}, // a whole name wins over the edge letter
      {"l 3", true, "beep"},
      {"l 2", true, "lg 1"},
      {"lg2", true, "lg 1"},
      {"o", true, ""},
      {"o 1.0 2.0", true, "origin -1000 -2000 M|push 1000 2000"},
      {"o p 1", true, "originpin 1 C|push 1000 2000"},
      {"a p 1t p 2b", true, "align 1 1 -2000 400|push 2000 -400"},
      {"a p a1 p 2", true, "beep"}, // pin A1 is in lead group 0
      {"a 1 2", true, "beep"},
      {"a p 1 0.5 0.5", true, "align 1 1 500 1500|push -500 -1500"},
      {"m p 1 2.0 3.0", true, "move 1 2000 3000"},
      {"m p 1t 2.0 3.0", true, "move 1 2000 2800"},
      {"m p 1 p 2", true, "move 1 3000 2000"},
      {"m p 9 1 1", true, ""},
      {"x 5", false, ""},
      {"g", false, ""},
  };
  // A fresh recorder for each row keeps calls and the origin stack from carrying over between
  // rows. A line can be taken yet make no call ("g xx", "s 1.0", "m p 9 1 1"); only "x 5" and a
  // bare "g" are not taken.
  for (const auto &c : cases) {
    TRecorder r;
    EXPECT_EQ(RunPackCommandLine(QString::fromLatin1(c.line), r), c.taken) << c.line;
    EXPECT_EQ(r.Calls.join(QLatin1Char('|')), QString::fromLatin1(c.calls)) << c.line;
  }
}

TEST(PackCommand, OriginPopsThenResets) {
  TRecorder r;
  r.Stack = {{100, 200}, {300, 400}};
  EXPECT_TRUE(RunPackCommandLine(QStringLiteral("o"), r));
  EXPECT_EQ(r.Calls.join(QLatin1Char('|')), QStringLiteral("pop|origin 300 400 M"));
  r.Calls.clear();
  EXPECT_TRUE(RunPackCommandLine(QStringLiteral("o r"), r));
  EXPECT_EQ(r.Calls.join(QLatin1Char('|')), QStringLiteral("pop|origin 100 200 M|reset"));
}

// "o 5 x" has no second number, so 5 mils (127) serves both axes, as one value does for "g 1.27".
// None of the four refused moves is followed by a push, so the stack still holds only {100, 200}.
TEST(PackCommand, ARefusedOriginOrAlignLeavesTheOriginStackAsItWas) {
  TRecorder r;
  r.Stack = {{100, 200}};
  r.Refuses = true;
  for (const char *line : {"o 1.0 2.0", "o 5 x", "a p 1 0.5 0.5", "a p 1t p 2b"})
    EXPECT_TRUE(RunPackCommandLine(QString::fromLatin1(line), r)) << line;
  EXPECT_EQ(r.Calls.join(QLatin1Char('|')),
            QStringLiteral("origin -1000 -2000 M|origin -127 -127 I|align 1 1 500 1500|"
                           "align 1 1 -2000 400"));
  // Undo goes back to the last place that was set.
  r.Calls.clear();
  r.Refuses = false;
  EXPECT_TRUE(RunPackCommandLine(QStringLiteral("o"), r));
  EXPECT_EQ(r.Calls.join(QLatin1Char('|')), QStringLiteral("pop|origin 100 200 M"));
  EXPECT_TRUE(r.Stack.empty());
}

// The three strings are reused: after 'o' filled them, 'x' leaves all three empty, so the function
// clears its outputs for a letter it does not know.
TEST(PackCommand, HelpLinesByLetter) {
  QString a, b, c;
  CommandHelpLines(QLatin1Char('o'), a, b, c);
  EXPECT_EQ(c, QStringLiteral("Origin Reset:       O R   (For LG > 1)"));
  CommandHelpLines(QLatin1Char('x'), a, b, c);
  EXPECT_TRUE(a.isEmpty() && b.isEmpty() && c.isEmpty());
}

} // namespace
