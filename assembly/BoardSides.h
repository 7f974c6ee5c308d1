#pragma once
// The board under the parts (outline, layers, mask holes, reference points)
// of each side as last drawn, so that a selection turning the view over
// draws only the parts. A kept picture is used only while everything it was
// drawn from is as it was; any other repaint forgets the side not shown.

#include "ID_Draw.h"

#include <QImage>
#include <cstdint>
#include <vector>

// Everything the board under the parts is drawn from, as plain values.
using TBoardSideKey = std::vector<int64_t>;

// The key for the picture size and the view's state as it is now.
TBoardSideKey BoardSideKeyNow(int width, int height);

// Keeps the side's picture (just drawn under the key) and the view port's
// state after it.
void KeepBoardSide(bool top, const TBoardSideKey &key, const QImage &picture,
                   const TID_ViewPort &vp);
// Puts the side's kept picture into `picture` and the view port into the
// state drawing it left; false (nothing changed) when none is kept for the key.
bool RestoreBoardSide(bool top, const TBoardSideKey &key, QImage &picture, TID_ViewPort &vp);
void ForgetBoardSides();
