#pragma once

// The debounce of a search box shared by the part lookup window (50 ms ticks)
// and the package picker (100 ms ticks). The window calls TextChanged() when
// its text changes and Tick() on each timer tick; the answer says what to do.
// The search runs on the third tick after the tick that noticed the last
// change and the results are shown on the fourth; a change in between
// restarts the count.
class TSearchDebounce {
public:
  enum class TStep { None, Search, Show };

  void TextChanged() { TextChangedFlag = true; }
  void Reset();
  TStep Tick(bool textEmpty);

  int State() const { return SrchState; }
  bool Changed() const { return TextChangedFlag; }
  bool Pending() const { return SrchPending; }

private:
  int SrchState = 0;
  bool TextChangedFlag = false;
  bool SrchPending = false;
};
