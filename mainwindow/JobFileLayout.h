#pragma once
// What the job file's writer and reader share: the order of the layer
// sections and of the board section's lines, the job options when no
// window holds them, and reading a field by name.

#include "JobFile.h"

#include "GlobalData.h"
#include "ID_Draw.h"

#include <QString>
#include <array>
#include <cstdint>

class TDataTable;

namespace JobFileLayout {

// The drawing layers a job carries, in the order of their sections.
struct TJobLayer {
  QString Header;
  TID_DrawFileFormat &Drawing;
};
const std::array<TJobLayer, 6> &JobLayers();

// The reference points of the board section, in the order of their lines.
struct TBoardPoint {
  bool &Set;
  TPoint &Point;
};
const std::array<TBoardPoint, 8> &BoardPoints();

// The file names of the board section, in the order of their lines.
inline constexpr QString TJobFileOptions::*BoardFileNames[] = {
    &TJobFileOptions::TopCopperFileName,      &TJobFileOptions::TopSolderPasteFileName,
    &TJobFileOptions::TopSilkScreenFileName,  &TJobFileOptions::BotCopperFileName,
    &TJobFileOptions::BotSolderpasteFileName, &TJobFileOptions::BotSilkscreenFileName,
    &TJobFileOptions::InputNetlistFileName,   &TJobFileOptions::OutputNetlistFileName};

// The job options the windows hold (else the last ones set), and setting
// them.
TJobFileOptions CurrentOptions();
void SetCurrentOptions(const TJobFileOptions &options);

QString Str(TDataTable &t, const char *name);
int32_t Int(TDataTable &t, const char *name);
bool Bool(TDataTable &t, const char *name);

} // namespace JobFileLayout
