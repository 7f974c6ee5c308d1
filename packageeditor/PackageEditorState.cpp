/*
 * Puts the beep count, the pin wizard's run flag and its time limit back to their start values.
 */
#include "PackageEditorState.h"

#include "PackPicking.h"
#include "PackageEditor.h"
#include "PinWizard.h"

void ResetPackageEditorState() {
  PackBeepCount = 0;
  PinWizardRunning = false;
  PinWizardTimeoutMs = DefaultPinWizardTimeoutMs;
}
