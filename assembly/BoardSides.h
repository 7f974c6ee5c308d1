#pragma once
// The board under the parts (outline, layers, mask holes, reference points)
// of each side as last drawn, so that a selection turning the view over
// draws only the parts. A kept picture is used only while everything it was
// drawn from is as it was; any other repaint forgets the kept sides.

#include "ID_Draw.h"

#include <QImage>
#include <cstdint>
#include <vector>

// Everything the board under the parts is drawn from, as plain values.
using TBoardSideKey = std::vector<int64_t>;

// The key for the picture size and the view's state as it is now.
TBoardSideKey BoardSideKeyNow(int width, int height);

// After a paint put the board of the side shown, drawn under the key, into
// BackBitmap: notes it with the view port's state as drawing it left.
void NoteBackBoard(bool top, const TBoardSideKey &key, const TID_ViewPort &vp);
// Before a turn over: keeps the board noted in BackBitmap for its side and
// takes the image (BackBitmap holds no board until the paint draws one).
void KeepBackBoard();
// Puts the side's kept picture into `picture` and the view port into the
// state drawing it left; false (nothing changed) when none is kept for the key.
bool RestoreBoardSide(bool top, const TBoardSideKey &key, QImage &picture, TID_ViewPort &vp);
void ForgetBoardSides();
// Forgets them and frees their pictures (the window closes).
void ReleaseBoardSides();
