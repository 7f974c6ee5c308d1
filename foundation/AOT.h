#pragma once
// Decal alignments and the user decal map, kept in TW_Data->AlignTable and
// TW_Data->UDMTable and on disk in an alignment (AOT) file:
//
//   VERSION  1.0
//   *ALIGN*
//   <key padded to 40> <XOffset:10> <YOffset:10> <Rotation:10>
//   *END*
//   *UDM*
//   "<decal>"   "<package>"
//   *END*
//
// A key is the decal and package joined by "@"; offsets are mils in the
// part's own frame, the rotation whole degrees 0..359. The state lives in the
// job globals AOTLoaded, AOTFileName, AOTModified and AOTMissingShown.

#include <QString>
#include <cstdint>
#include <functional>

// The job's alignment file name while the job options window changes it
// (else the job options record's).
struct TAOTHooks {
  std::function<QString()> AlignFileName;
};
extern TAOTHooks AOTHooks;

// The job options' alignment file name.
QString JobAlignFileName();

// "decal@package", "UNASSIGNED" standing in for an empty name.
QString AlignmentKey(const QString &decal, const QString &package);

// Reads the file into the tables; rows already held win. A missing file
// reads nothing and leaves AOTLoaded as it was. Lines that cannot be read,
// keys longer than their field among them, are skipped. Returns AOTLoaded.
bool LoadAOTFile(const QString &fileName);

// Takes the file as the loaded alignment file without reading it (one to be
// made, or one whose rows are to be replaced); nothing is written until the
// tables are.
void StartAOTFile(const QString &fileName);

// Writes the tables to the alignment file when they changed, then forgets
// the file (the tables keep their rows). False when the file could not be
// written (told): the alignments stay changed.
bool SaveAOTFile();

// After changed alignments could not be written (the reason told): asks the
// question (whether the step goes on and loses them), No first. Yes gives
// them up: the file is forgotten and they no longer count as changed.
bool GiveUpUnsavedAlignments(const QString &question);

// Writes the tables, whether changed or not, to the file they were loaded
// from, replacing its rows with exactly theirs (a caller that loaded the file
// holds its rows already, and rows it deleted must stay deleted); then
// forgets the file as SaveAOTFile does. The caller has told the user which
// file that is and asked about replacing it. False when it could not be
// written (told).
bool WriteAOTFileAsHeld();

// Empties both tables and forgets the file.
void ClearAOT();

// With alignment in use: saves changed alignments (asking first unless
// AutoAOT when no file was loaded), then ClearAOT.
void FlushAOT();

// Changed alignments are saved before they would be dropped. Unless AutoAOT
// the user is asked first when no file was loaded (or always, with
// askAlways). False only when the file could not be written; a "No" counts
// as done.
bool SaveChangedAlignments(bool askAlways = false);

// True for a file this program may rewrite as an alignment file: a ".aot"
// name, or a file whose content is empty or holds an alignment section.
bool IsAlignmentFile(const QString &fileName);
// True for an existing file that holds something and no alignment section
// (a ".aot" name does not count): writing a map over it loses the user's data.
bool HoldsOtherThanAlignments(const QString &fileName);
// The file a save into the named file writes: the named file, or, when that
// is an existing file of another kind, its name with ".AOT" in the AOT
// folder (the folder of DefaultAOT).
QString AOTFileWritten(const QString &named);
// Asks before a map replaces a file that is no alignment file, No first.
bool AskReplaceOtherFile(const QString &fileName);
// True for a file that holds an alignment or decal-map section, whatever
// its name: what Apply AOT File takes.
bool HoldsAlignmentSection(const QString &fileName);

// Stores the alignment of a part moved by (DX, DY) and turned by DRot from
// its imported position; Rot is its current rotation. A key longer than the
// table's DecalName field is refused with a message and nothing is stored.
void SetDecalAlignment(const QString &key, int32_t DX, int32_t DY, int32_t Rot, int32_t DRot,
                       const QString &Side);

// True when the stored alignment equals what SetDecalAlignment would store.
bool SameDecalAlignment(const QString &key, int32_t DX, int32_t DY, int32_t DRot, int32_t Rot,
                        const QString &Side);

// Adds the stored alignment of the key to a part's position and rotation.
void ApplyDecalAlignment(const QString &key, int32_t &X, int32_t &Y, int32_t &Rot,
                         const QString &Side);

// Records decal -> package in the user decal map; false when no alignment
// file can be read or the decal name is longer than the map's field (told).
bool SetUserDecalMap(const QString &decal, const QString &package);

// An angle in whole degrees brought into 0..359.
int32_t NormalizeDegrees(int32_t degrees);
