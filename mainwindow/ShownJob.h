#pragma once
// What the main window shows of a job beside the foundation's job state,
// named once with it: TMainForm::SwapShownJob exchanges all of it in one
// step, and every command that makes another job goes through
// TMainForm::ReplaceJob (scripts/check-job-replaced keeps it so).

#include "JobState.h"
#include "NetList.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <sys/stat.h>

// A job file as this run last read or wrote it. Another copy of the program
// (or any other program) that writes it meanwhile changes one of these.
struct TJobOnDisk {
  QString Path;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Changed{};
  // The section the file ends early in when the job was read from it cut
  // short ("" when read whole or written here): the window's title says so,
  // and Save asks before it writes over the file.
  QString CutSection;
};

struct TShownJob {
  TJobState Job;
  QStringList AttachedList;  // "name"  "description" per attachment
  bool NameMadeUp = false;   // Save asks for a name first
  std::optional<TJobOnDisk> OnDisk;
  std::optional<bool> IgnoreStatusErrors; // the part search's box; unset: as shown
  QString HeldRefDes, HeldText;           // the tree's remembered selection
  int HeldLevel = 0;
  int ShownErrorCount = 0;
  std::optional<QString> Title; // the window caption; unset: as shown
  // The netlist the back-annotation is named after: a job read into this
  // one starts from the name in use.
  QString LastNetlistFileName = ::LastNetlistFileName;
};
