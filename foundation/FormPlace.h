#pragma once
// Where a window opens when nothing stored places it: centred on the main
// window (on the screen while the main window is not shown yet), whole on
// that screen, made smaller where it is larger than the screen.

class QPoint;
class QWidget;

void CentreOnMainWindow(QWidget *form);

// Moves a window so that its frame's top left corner stands at the place,
// also when its native window exists but was never mapped (a window placed
// as it is shown, or before its first showing).
void MoveFrameTo(QWidget *form, const QPoint &place);
