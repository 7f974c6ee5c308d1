/*
 * Each tick moves the debounce through states 0 to 3: a noticed change sets the pending flag,
 * quiet ticks step it to 1 and then 2, state 2 asks for the search and state 3 for the show.
 */
#include "SearchDebounce.h"

void TSearchDebounce::Reset() {
  SrchState = 0;
  TextChangedFlag = false;
  SrchPending = false;
}

TSearchDebounce::TStep TSearchDebounce::Tick(bool textEmpty) {
  if (SrchState < 0 || SrchState > 3 || textEmpty) {
    Reset();
    return TStep::None;
  }
  switch (SrchState) {
  case 0:
    if (TextChangedFlag) {
      TextChangedFlag = false;
      SrchPending = true;
    } else if (SrchPending) {
      SrchState = 1;
    }
    return TStep::None;
  case 1:
    SrchState = TextChangedFlag ? 0 : 2;
    return TStep::None;
  case 2:
    if (TextChangedFlag) {
      SrchState = 0;
      return TStep::None;
    }
    SrchState = 3;
    return TStep::Search;
  default: // 3
    SrchState = 0;
    // Pending stays set, so the search runs again once the new change settles.
    if (TextChangedFlag)
      return TStep::None;
    SrchPending = false;
    return TStep::Show;
  }
}
