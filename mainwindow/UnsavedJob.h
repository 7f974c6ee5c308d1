#pragma once
// The one guard before the open job is emptied or replaced: New, Open, a
// recent job, Open PADs Netlist, a job handed over by a second start, and
// Exit all pass it. The job goes only once it was saved, had nothing
// unsaved, or the user said No to saving it.

#include "Messages.h"

#include <QString>
#include <functional>

// What the guard needs of the window that holds the job.
struct TUnsavedJobSteps {
  // Attached files whose working copy another program holds open, one a
  // line ("" none): their edits cannot be taken back into the job.
  std::function<QString()> OpenAttachments;
  std::function<void()> TakeBackEdits; // changed working copies back into the job
  std::function<void()> Save;          // File > Save; clears JobModified once written
};

// Asks, in this order: with attachments held open elsewhere, "Open User
// Files Detected. Ignore Changes?" (Yes, No; No by default); then, with
// unsaved changes (JobModified), the question given (Yes, No, Cancel;
// Cancel by default), where Yes saves. True when the job may go: a Yes
// whose save was cancelled or failed keeps it, as Cancel and Esc do. A check
// that fails (raises) never reads as "nothing to lose": the job then counts
// as changed and the question says why.
bool MayDropJob(const QString &question, TMsgDlgType type, const TUnsavedJobSteps &steps);
