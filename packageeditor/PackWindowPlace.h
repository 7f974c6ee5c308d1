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

// editor: where the editor is now; editorWant: the size its controls ask;
// editorLeast: the smallest size at which its controls still read (on a
// small screen it gives up width down to that to keep the pin and pad
// window beside it); pinPad: where the pin and pad window is now (at the
// size it asks; a screen shorter than that cuts it, and it scrolls);
// area: the screen's free area.
TEditorPlaces PlaceEditorWindows(const QRect &editor, const QSize &editorWant,
                                 const QSize &editorLeast, const QRect &pinPad, const QRect &area);
