#pragma once

class QRadioButton;

// Sets a radio button's state from the program. Unchecking one of an
// exclusive group needs the exclusivity lifted for a moment, else Qt keeps it
// checked; no toggle is sent when the state does not change.
void SetRadioChecked(QRadioButton *button, bool checked);
