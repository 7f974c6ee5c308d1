#include "UnsavedJob.h"

#include "GlobalData.h"

bool MayDropJob(const QString &question, TMsgDlgType type, const TUnsavedJobSteps &steps) {
  if (!steps.OpenAttachments.isEmpty() &&
      MessageDlg(QStringLiteral("Open User Files Detected. Ignore Changes?\n\r") +
                     steps.OpenAttachments,
                 TMsgDlgType::mtWarning, mbYesNo, mbNo) != mrYes)
    return false;
  // An edited working copy is a change of the job like any other: dropped
  // with the job, it would be lost without a word.
  if (steps.TakeBackEdits)
    steps.TakeBackEdits();
  if (!JobModified)
    return true;
  switch (MessageDlg(question, type, mbYesNoCancel, mbCancel)) {
  case mrNo:
    return true;
  case mrYes:
    if (steps.Save)
      steps.Save();
    // A save that was cancelled or failed leaves the job changed: keep it.
    return !JobModified;
  default:
    return false;
  }
}
