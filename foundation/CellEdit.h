#pragma once
// Grids edited in place. A command of such a window first ends the cell
// edit that is open: the row then shows what the table holds, and the
// command reads its row as it stands (a name posted later would re-sort the
// rows under a row number read before).
//
// Every way an edit ends passes through one place here: Enter, Tab, a
// command, a click anywhere (on the grid, its row headers or another
// control) and closing the window. A text the grid refuses is asked about
// (No keeps it in its editor). A click on the grid acts on the record that
// showed under the pointer when it was made, wherever storing the text
// moved that record.

#include <QString>
#include <functional>

class QAbstractItemView;
class QModelIndex;
class QVariant;

// Gives the view the item delegate that knows its open cell editor; every
// grid edited in place calls it once.
void TrackCellEdits(QAbstractItemView &view);

// Why a cell refuses a text, empty when it takes it. Asked before the
// grid's model is given the text.
using TCellCheck = std::function<QString(const QModelIndex &cell, const QVariant &typed)>;
void SetCellCheck(QAbstractItemView &view, TCellCheck check);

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
