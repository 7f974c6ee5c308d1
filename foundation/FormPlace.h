#pragma once
// Where a window opens when nothing stored places it: centred on the main
// window (on the screen while the main window is not shown yet), whole on
// that screen, made smaller where it is larger than the screen.

class QPoint;
class QWidget;

void CentreOnMainWindow(QWidget *form);

// Moves a window so that its frame's top left corner stands at the place,
// also when its native window exists but is not mapped yet (a window placed
// as it is shown, or after its native window was made).
void MoveFrameTo(QWidget *form, const QPoint &place);

// As a window is shown, after Qt has laid it out: a window that
// MoveFrameTo placed and nothing moved since keeps its frame at that place.
void RenewFramePlace(QWidget *form);
