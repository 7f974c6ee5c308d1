#include "UnsavedJob.h"

#include "GlobalData.h"

#include <exception>

namespace {

// Runs one check of the guard; a check that fails cannot say that nothing
// would be lost: its reason is kept for the question.
template <class F> void Check(QString &unsure, F &&check) {
  try {
    check();
  } catch (const std::exception &e) {
    unsure += QStringLiteral("\n\r") + QString::fromUtf8(e.what());
  }
}

} // namespace

bool MayDropJob(const QString &asked, TMsgDlgType type, const TUnsavedJobSteps &steps) {
  QString unsure;
  QString open;
  Check(unsure, [&] {
    if (steps.OpenAttachments)
      open = steps.OpenAttachments();
  });
  if (!open.isEmpty() &&
      MessageDlg(QStringLiteral("Open User Files Detected. Ignore Changes?\n\r") + open,
                 TMsgDlgType::mtWarning, mbYesNo, mbNo) != mrYes)
    return false;
  // An edited working copy is a change of the job like any other: dropped
  // with the job, it would be lost without a word.
  Check(unsure, [&] {
    if (steps.TakeBackEdits)
      steps.TakeBackEdits();
  });
  // What could not be checked counts as changed: asked about, and kept
  // unless saved or given up.
  if (!unsure.isEmpty())
    JobModified = true;
  if (!JobModified)
    return true;
  const QString question =
      unsure.isEmpty()
          ? asked
          : asked + QStringLiteral("\n\rChanges to attached files could not be checked:") + unsure;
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
