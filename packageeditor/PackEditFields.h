#pragma once
// Reading the editor's edit fields into the package and its current lead
// group: lengths in the dimension syntax, counts as integer expressions,
// each with its test and fallback. The window calls this when it reads its
// form; on a failure it shows the named tab, focuses the control and beeps.

#include "PackEditState.h"

#include <QString>

// The field that stopped the read, and the tab it sits on.
struct TEditFieldFailure {
  QString Control;
  QString Tab;
  QString Why;        // 'Pin Pitch "0.0001" must be above 0'
  bool Reads = false; // the text reads, its value fails the field's test
};

// Reads the fields in the form's order into CurPackage and its group CurLG,
// keeping each typed text beside its value. Stops at the first field that
// does not parse or fails its test: that field gets its fallback, the fields
// after it keep their values, PackageValid is cleared and false returned.
// A value that fails its test counts as invalid too, so a package with a
// fallback in place cannot be saved as if it were sound.
bool ReadEditFields(TPackEditState &ed, TEditFieldFailure &failure);
