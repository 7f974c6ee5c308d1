/*
 * Drives TSearchDebounce through its tick sequence: the tick after a text change notices it,
 * Search comes three ticks later and Show on the tick after that. A further change restarts the
 * count, and an empty text resets everything.
 */
#include "SearchDebounce.h"

#include <gtest/gtest.h>

using TStep = TSearchDebounce::TStep;

TEST(SearchDebounce, SearchesOnTheThirdTickAndShowsOnTheFourth) {
  TSearchDebounce debounce;
  EXPECT_EQ(debounce.Tick(false), TStep::None); // nothing changed yet
  debounce.TextChanged();
  EXPECT_EQ(debounce.Tick(false), TStep::None); // notices the change
  EXPECT_EQ(debounce.Tick(false), TStep::None);
  EXPECT_EQ(debounce.Tick(false), TStep::None);
  EXPECT_EQ(debounce.Tick(false), TStep::Search);
  // Show follows Search directly, and after it nothing is pending.
  EXPECT_EQ(debounce.Tick(false), TStep::Show);
  EXPECT_FALSE(debounce.Pending());
  EXPECT_EQ(debounce.Tick(false), TStep::None); // quiet until the next change
}

TEST(SearchDebounce, AFurtherChangeRestartsTheCount) {
  TSearchDebounce debounce;
  debounce.TextChanged();
  debounce.Tick(false);
  debounce.Tick(false);
  debounce.TextChanged(); // typed again in state 1
  EXPECT_EQ(debounce.Tick(false), TStep::None);
  EXPECT_EQ(debounce.Tick(false), TStep::None); // notices it
  EXPECT_EQ(debounce.Tick(false), TStep::None);
  EXPECT_EQ(debounce.Tick(false), TStep::None);
  EXPECT_EQ(debounce.Tick(false), TStep::Search);
  debounce.TextChanged(); // typed between search and show: no stale hits
  // Show does not come for the old text, and the new change stays pending.
  EXPECT_EQ(debounce.Tick(false), TStep::None);
  EXPECT_TRUE(debounce.Pending());
}

TEST(SearchDebounce, AnEmptyTextResetsEverything) {
  TSearchDebounce debounce;
  debounce.TextChanged();
  debounce.Tick(false);
  // Passing true, as for an empty text, drops the change at once: state 0, nothing pending or
  // changed.
  EXPECT_EQ(debounce.Tick(true), TStep::None);
  EXPECT_EQ(debounce.State(), 0);
  EXPECT_FALSE(debounce.Pending());
  EXPECT_FALSE(debounce.Changed());
}
