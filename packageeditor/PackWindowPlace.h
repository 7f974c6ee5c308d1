#pragma once
// Where the package editor and its pin and pad window open on a screen: the
// editor at least as large as its controls need and inside the screen, the
// pin and pad window beside it rather than over it. Outer (frame) rectangles.

#include <QRect>
#include <QSize>

struct TEditorPlaces {
  QRect Editor;
  QRect PinPad;
};

// editor: where the editor is now; editorWant: the size its controls need;
// pinPad: where the pin and pad window is now (its size at least its need);
// area: the screen's free area.
TEditorPlaces PlaceEditorWindows(const QRect &editor, const QSize &editorWant, const QRect &pinPad,
                                 const QRect &area);
