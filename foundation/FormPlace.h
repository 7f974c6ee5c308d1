#pragma once
// Where a window opens when nothing stored places it: centred on the main
// window (on the screen while the main window is not shown yet), whole on
// that screen, made smaller where it is larger than the screen.

class QWidget;

void CentreOnMainWindow(QWidget *form);
