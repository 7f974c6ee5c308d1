/*
 * Records the starting state of a window's controls and writes it back later: the check state of
 * checkable buttons, slider values and edit field texts. Capture clears the three lists and
 * refills them from the window's children, skipping any control named in except or nested inside
 * one. Restore walks the same lists and skips any control deleted since, whose QPointer has become
 * null, so Capture must run before the first Restore.
 */
#include "ControlDefaults.h"

#include "RadioButtons.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// True when w is one of the named controls or lies inside one; null entries in the list are passed
// over.
bool Excluded(const QWidget *w, std::initializer_list<QWidget *> except) {
  for (const QWidget *e : except)
    if (e && (w == e || e->isAncestorOf(w)))
      return true;
  return false;
}

} // namespace

void TControlDefaults::Capture(QWidget *window, std::initializer_list<QWidget *> except) {
  buttons_.clear();
  sliders_.clear();
  fields_.clear();
  // Only checkable buttons are kept, so push buttons without a check state are never touched by
  // Restore.
  for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
    if (b->isCheckable() && !Excluded(b, except))
      buttons_.append({b, b->isChecked()});
  for (QAbstractSlider *s : window->findChildren<QAbstractSlider *>())
    if (!Excluded(s, except))
      sliders_.append({s, s->value()});
  for (QLineEdit *e : window->findChildren<QLineEdit *>())
    if (!Excluded(e, except))
      fields_.append({e, e->text()});
}

void TControlDefaults::Restore() const {
  // Unchecked buttons first: a radio button's group then takes its checked one.
  for (const TButton &b : buttons_)
    if (b.Control && !b.Checked) {
      // The blocker holds only for this button, so a toggle this step causes on another button of
      // the group can still signal.
      const QSignalBlocker quiet(b.Control);
      if (auto *radio = qobject_cast<QRadioButton *>(b.Control.data()))
        SetRadioChecked(radio, false);
      else
        b.Control->setChecked(false);
    }
  for (const TButton &b : buttons_)
    if (b.Control && b.Checked) {
      const QSignalBlocker quiet(b.Control);
      b.Control->setChecked(true);
    }
  for (const TSlider &s : sliders_)
    if (s.Control) {
      const QSignalBlocker quiet(s.Control);
      s.Control->setValue(s.Value);
    }
  for (const TField &f : fields_)
    if (f.Control) {
      const QSignalBlocker quiet(f.Control);
      f.Control->setText(f.Text);
    }
}
