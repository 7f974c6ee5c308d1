#pragma once
// Grids edited in place. A command of such a window first ends the cell
// edit that is open: the row then shows what the table holds, and the
// command reads its row as it stands (a name posted later would re-sort the
// rows under a row number read before).

class QAbstractItemView;

// Gives the view the item delegate that knows its open cell editor; every
// grid edited in place calls it once.
void TrackCellEdits(QAbstractItemView &view);

// Stores the text of the cell editor open in the view and closes it. When
// the table refuses the text, asks whether to drop it (No first): No leaves
// the editor open with the text typed and returns false, and the command
// does nothing. True when no editor is open.
bool EndCellEdit(QAbstractItemView &view);

// Closes the cell editor open in the view without storing its text.
void DropCellEdit(QAbstractItemView &view);

// Runs the grid window's command once the open cell edit has ended (the
// errors it raises are shown); nothing runs when the user keeps editing.
template <class TCommand> void AfterCellEdit(QAbstractItemView &view, TCommand &&command);

#include "Messages.h"

template <class TCommand> void AfterCellEdit(QAbstractItemView &view, TCommand &&command) {
  ShowingErrors([&] {
    if (EndCellEdit(view))
      command();
  });
}
