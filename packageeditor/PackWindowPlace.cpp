#include "PackWindowPlace.h"

#include <algorithm>

namespace {

// The rectangle moved (not resized, unless larger than the area) into the area.
QRect Inside(QRect r, const QRect &area) {
  r.setSize(r.size().boundedTo(area.size()));
  r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
  r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
  return r;
}

} // namespace

TEditorPlaces PlaceEditorWindows(const QRect &editor, const QSize &editorWant,
                                 const QSize &editorLeast, const QRect &pinPad, const QRect &area) {
  TEditorPlaces places{editor, pinPad};
  if (area.isEmpty())
    return places;
  places.Editor.setSize(editor.size().expandedTo(editorWant));
  places.Editor = Inside(places.Editor, area);
  places.PinPad = Inside(pinPad, area);
  if (!places.PinPad.intersects(places.Editor))
    return places; // where the user left it
  QRect &e = places.Editor;
  QRect &p = places.PinPad;
  if (e.right() + p.width() <= area.right()) {
    p.moveLeft(e.right() + 1);
  } else if (e.left() - p.width() >= area.left()) {
    p.moveRight(e.left() - 1);
  } else if (e.width() + p.width() <= area.width()) {
    // Both fit side by side: the editor makes room.
    e.moveLeft(area.left());
    p.moveLeft(e.right() + 1);
  } else if (std::min(editorWant.width(), editorLeast.width()) + p.width() <= area.width()) {
    // Side by side when the editor gives up what it has beyond its need.
    e.setWidth(area.width() - p.width());
    e.moveLeft(area.left());
    p.moveLeft(e.right() + 1);
  } else {
    p.moveRight(area.right()); // no room: at the screen's edge, over as little as can be
  }
  p.moveTop(std::clamp(e.top(), area.top(), area.bottom() + 1 - p.height()));
  return places;
}
