/*
 * Changes the button only when its state differs, so an unchanged state sends no toggle.
 */
#include "RadioButtons.h"

#include <QRadioButton>

void SetRadioChecked(QRadioButton *button, bool checked) {
  if (button->isChecked() == checked)
    return;
  if (checked) {
    button->setChecked(true);
    return;
  }
  // Exclusivity is restored at once, so the user's clicks still switch the group.
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}
