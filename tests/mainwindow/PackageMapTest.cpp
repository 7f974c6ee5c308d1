// The package map commands on a job in memory: Save Package Map to AOT and
// its log, Apply AOT File to QZV, Update Cache and the two resets, run from
// the main window's menu items.
#include "MainFormJobFixture.h"

#include "AOT.h"
#include "CutDecals.h"
#include "FileChoice.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "MainScrnImport.h"
#include "MainScrnPackMap.h"
#include "OptionJob.h"
#include "UtilFiles.h"

#include "FullDisk.h"
#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenuBar>

namespace {

// Drives the main window's package-map commands against an in-memory job and checks what they do
// to the BOM table, the job options, the alignment file on disk and the change log. Each test adds
// parts through the fixture and edits their fields through the BOM table. It then queues file
// names and message-box answers, triggers a QAction by object name, and compares messages, fields
// and file lines. AlignLine and AOTFile build the exact text a saved file must hold, so checks
// compare whole line lists. Header1 and Header2 are the fixed first two lines of the save log.
const QString Header1 = QStringLiteral("  Deltas Detected During Write to .AOT in File Name: ");
const QString Header2 = QStringLiteral("                These were written to the AOT File");

// An alignment line as the AOT file holds it.
QString AlignLine(const QString &key, int x, int y, int rot) {
  // The key is padded on the right to 40 columns, and each number is right-aligned in 10 columns,
  // with a blank between fields and one at the end. For example, AlignLine("SO14@SOIC14", 10, 0,
  // 0) is the 11-character key, 29 spaces, a blank, eight spaces and "10", and so on.
  return key.leftJustified(40) + QStringLiteral(" %1 %2 %3 ")
                                     .arg(x, 10)
                                     .arg(y, 10)
                                     .arg(rot, 10);
}

// Sections always come in the order VERSION, *ALIGN* … *END*, *UDM* … *END*. So AOTFile({}, {}) is
// five lines, the bare file a save writes when there is nothing to record.
QStringList AOTFile(const QStringList &aligns, const QStringList &udm) {
  return QStringList{"VERSION  1.0", "*ALIGN*"} + aligns + QStringList{"*END*", "*UDM*"} + udm +
         QStringList{"*END*"};
}

// Adds the job's alignment-file path aot_ in the test home, plus helpers that trigger menu actions
// by object name, shift or set BOM fields, and read the save log.
class PackageMapTest : public MainFormJobTest {
protected:
  void SetUp() override {
    MainFormJobTest::SetUp();
    // Only a path: no file exists until a test writes one.
    aot_ = home_.File("job.aot");
  }

  void Trigger(const char *name) {
    // The action is found by objectName, not by its caption. The ASSERT inside this void helper
    // returns only from the helper, not from the calling test.
    auto *a = form_->findChild<QAction *>(QLatin1String(name));
    ASSERT_TRUE(a) << name;
    a->trigger();
  }
  // Moves a part away from its imported position.
  void Move(const QString &ref, int dx, int dy, int dRot = 0) {
    // Locating the part puts the BOM table's cursor on its row, so the Edit and Post below change
    // that row.
    ASSERT_TRUE(LocateRefStr(ref));
    TDataTable &t = *data_.BOMTable;
    t.Edit();
    // Each field gets its current value plus the delta. So Move(ref, 10, 0) on a part at X 100
    // leaves X at 110, with Y and Rotation as they were.
    const std::pair<const char *, int> moves[]{{"XLocation", dx}, {"YLocation", dy}, {"Rotation", dRot}};
    for (const auto &[field, d] : moves)
      t.FieldByName(field).SetAsInteger(t.FieldByName(field).AsInteger() + d);
    t.Post();
  }
  void Set(const QString &ref, const char *field, const QVariant &v) {
    ASSERT_TRUE(LocateRefStr(ref));
    data_.BOMTable->Edit();
    data_.BOMTable->FieldByName(field).SetValue(v);
    data_.BOMTable->Post();
  }
  QStringList LogLines() {
    // Returns an empty list when no log exists, which the save cases read as nothing changed.
    // Otherwise it checks the three-line header, whose first line ends in the log's own path with
    // native separators, and returns only the body.
    const QString log = HomePath(THomeFile::SaveAOTLog);
    if (!IsExistingFile(log))
      return {};
    QStringList lines = ReadTextLines(log);
    EXPECT_GE(lines.size(), 3);
    EXPECT_EQ(lines.value(0), Header1 + QDir::toNativeSeparators(log));
    EXPECT_EQ(lines.value(1), Header2);
    EXPECT_EQ(lines.value(2), "");
    return lines.mid(3);
  }
  // Saves into aot_, answering the contents question when it is asked.
  void SaveMap(TModalResult answer = mrNo) {
    // The name is queued before the trigger so the save dialog returns it.
    answers_ << aot_;
    messages_.QueueAnswer(answer);
    Trigger("UpdateAOT");
  }

  QString aot_;
};

TEST_F(PackageMapTest, MenusHoldTheCommands) {
  QHash<QString, QStringList> menus; // title -> item names
  for (QAction *a : form_->menuBar()->actions())
    if (a->menu())
      for (QAction *item : a->menu()->actions())
        menus[QString(a->text()).remove(u'&')] << item->objectName();
  for (const char *name : {"UpdateCache1", "EditPackages1", "ReportPackages1", "UpdateAOT", "ApplyAOT"})
    EXPECT_TRUE(menus["Packages"].contains(QLatin1String(name))) << std::string(name);
  for (const char *name : {"ResetXYAOTData1", "ResetDecals", "DecalMap1"})
    EXPECT_TRUE(menus["Edit"].contains(QLatin1String(name))) << std::string(name);
  // In Qt, "&&" in an action's text shows a single literal ampersand rather than marking an
  // accelerator.
  EXPECT_EQ(form_->ResetXYAOTData1->text(), "Reset XY && AOT Data");
  EXPECT_EQ(form_->UpdateAOT->statusTip(), "Save All Package Mappings to .AOT File");
}

TEST_F(PackageMapTest, AOTNameGetsExtensionOnlyWithoutOne) {
  // An extension is added only when the typed name has none. An existing extension is kept in any
  // case and of any kind. A dot in a folder name does not count, so "/j.d/map" still gets ".aot".
  const std::vector<std::pair<QString, QString>> cases{
      {"/j/map", "/j/map.aot"},
      {"/j/map.AOT", "/j/map.AOT"},
      {"/j/map.aot", "/j/map.aot"},
      {"/j/map.txt", "/j/map.txt"},
      {"/j.d/map", "/j.d/map.aot"},
  };
  for (const auto &[typed, used] : cases)
    EXPECT_EQ(AOTFileNameChosen(FinalSaveName(typed, "aot")), used) << typed.toStdString();
}

// One key per case: what the file holds before, where the part stands, and
// the log line and alignment row that result.
struct TSaveCase {
  const char *Name;
  QStringList FileAligns, FileMap;
  // Offsets from the imported position 100,200 that the case puts the part at before saving.
  int Dx, Dy;
  QStringList Log;
  QStringList AlignsAfter;
};

TEST_F(PackageMapTest, SaveLogsEachChangeOfAKey) {
  const QString key = "SO14@SOIC14";
  // In "back at the imported position", the file holds +10 but the part stands where it was
  // imported, so the alignment is deleted and no row remains. In "decal map replaced", the file
  // maps SO14 to SO14W and is rewritten to SOIC14. Every case ends with the same UDM line.
  const std::vector<TSaveCase> cases{
      {"new alignment", {}, {"\"SO14\"   \"SOIC14\""}, 10, 0,
       {"Adding   Alignment For: SO14@SOIC14"}, {AlignLine(key, 10, 0, 0)}},
      {"changed alignment", {AlignLine(key, 5, 5, 0)}, {"\"SO14\"   \"SOIC14\""}, 10, 0,
       {"Changing Alignment For: SO14@SOIC14 : U1"}, {AlignLine(key, 10, 0, 0)}},
      {"back at the imported position", {AlignLine(key, 10, 0, 0)}, {"\"SO14\"   \"SOIC14\""}, 0, 0,
       {"Deleting Alignment For: SO14@SOIC14"}, {}},
      {"unchanged", {AlignLine(key, 10, 0, 0)}, {"\"SO14\"   \"SOIC14\""}, 10, 0, {},
       {AlignLine(key, 10, 0, 0)}},
      {"decal map added", {}, {}, 0, 0, {"Adding    Decal Map For: SO14@SOIC14"}, {}},
      {"decal map replaced", {}, {"\"SO14\"   \"SO14W\""}, 0, 0,
       {"Replacing Decal Map For: SO14@SOIC14"}, {}},
  };
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100, .Y = 200});
  for (const TSaveCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // ClearAOT, the log removal and the rewritten file give each case the same start, so one
    // case's save cannot carry into the next.
    ClearAOT();
    QFile::remove(HomePath(THomeFile::SaveAOTLog));
    WriteTextLines(aot_, AOTFile(c.FileAligns, c.FileMap));
    ASSERT_TRUE(LocateRefStr("U1"));
    data_.BOMTable->Edit();
    // Positions are set outright rather than with Move, because the row still carries the previous
    // case's offset.
    data_.BOMTable->FieldByName("XLocation").SetAsInteger(100 + c.Dx);
    data_.BOMTable->FieldByName("YLocation").SetAsInteger(200 + c.Dy);
    data_.BOMTable->Post();
    opened_.clear();
    SaveMap(mrNo);
    EXPECT_EQ(LogLines(), c.Log);
    // The log is opened only when it has lines, and then once. An unchanged save opens nothing.
    EXPECT_EQ(opened_, c.Log.isEmpty() ? QStringList() : QStringList{HomePath(THomeFile::SaveAOTLog)});
    EXPECT_EQ(ReadTextLines(aot_), AOTFile(c.AlignsAfter, {"\"SO14\"   \"SOIC14\""}));
    // Every case ends with the saved file recorded as the job's alignment file.
    EXPECT_EQ(JobOptions.AlignFileName, aot_);
  }
}

TEST_F(PackageMapTest, SaveWithNothingChangedLeavesNoLogButWritesTheFile) {
  AddPart({.Ref = "R1", .Package = "UNASSIGNED", .Decal = "R0603"});
  // A folder that is not there is not made: said, nothing written.
  const QString fresh = home_.File("AOT/fresh"); // no extension
  // The folder AOT does not exist yet.
  answers_ << fresh;
  Trigger("UpdateAOT");
  EXPECT_EQ(messages_.Texts(), QStringList{"Folder Not Found: " + home_.File("AOT") +
                                           ". Package Map Not Saved."});
  // The missing folder stays missing, and the job keeps no file name.
  EXPECT_FALSE(QFileInfo::exists(home_.File("AOT")));
  EXPECT_TRUE(JobOptions.AlignFileName.isEmpty());
  // Blanks typed around the folder's and the file's names are no part of them.
  messages_.Clear();
  QDir().mkpath(home_.File("AOT"));
  // The blank after "AOT" and the one after "fresh" are dropped, so the file lands at
  // AOT/fresh.aot and no "AOT " folder appears.
  answers_ << home_.File("AOT /fresh ");
  Trigger("UpdateAOT");
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
  EXPECT_FALSE(IsExistingFile(HomePath(THomeFile::SaveAOTLog)));
  EXPECT_TRUE(opened_.isEmpty());
  // One UNASSIGNED part that has not moved leaves nothing to record, so the file is the five-line
  // skeleton.
  EXPECT_EQ(ReadTextLines(fresh + ".aot"), AOTFile({}, {}));
  // Listing hidden files too means any extra file left beside fresh.aot fails the check.
  EXPECT_EQ(QDir(home_.File("AOT")).entryList(QDir::Files | QDir::Hidden), QStringList{"fresh.aot"});
  EXPECT_FALSE(QFileInfo::exists(home_.File("AOT ")));
  EXPECT_EQ(JobOptions.AlignFileName, fresh + ".aot");
  // Cancel in the dialog changes nothing.
  Trigger("UpdateAOT");
  EXPECT_EQ(JobOptions.AlignFileName, fresh + ".aot");
}

// On a full disk the alignment file is as it was: a new one is not made
// empty, an old one is not emptied (Yes) nor cut (No), and the user reads
// the system's reason.
TEST_F(PackageMapTest, SaveOnAFullDiskLeavesTheFileAsItWas) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100});
  Move("U1", 10, 0);
  const QString folder = home_.File("disk");
  QDir().mkpath(folder);
  TestSupport::TFullDisk disk(folder, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  const QStringList old = AOTFile({AlignLine("OLD@PKG", 1, 2, 90)}, {"\"OLD\"   \"PKG\""});
  const struct {
    const char *Name;
    bool Exists;
    TModalResult Answer;
  } cases[] = {{"a new file", false, mrNone}, {"replaced (Yes)", true, mrYes}, {"merged (No)", true, mrNo}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    ClearAOT();
    const QString file = folder + "/map.aot";
    QFile::remove(file);
    if (c.Exists)
      WriteTextLines(file, old);
    // Read before the disk is filled and compared byte for byte after the save. For the new-file
    // case it is what ReadAll gives for a missing file.
    const QByteArray before = TestSupport::ReadAll(file);
    // Fill is asserted, so a disk that did not fill cannot let a case pass.
    ASSERT_TRUE(disk.Fill());
    messages_.Clear();
    opened_.clear();
    answers_ << file;
    if (c.Exists)
      messages_.QueueAnswer(c.Answer);
    Trigger("UpdateAOT");
    // Freed before the checks so the reads below and the next case have room.
    disk.Free();
    EXPECT_TRUE(opened_.isEmpty()) << "no log of a write that did not happen";
    EXPECT_EQ(QFileInfo::exists(file), c.Exists);
    EXPECT_EQ(TestSupport::ReadAll(file), before);
    // With hidden files listed, no temporary or partial file may remain beside map.aot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              c.Exists ? QStringList{"map.aot"} : QStringList());
    ASSERT_FALSE(messages_.Texts().isEmpty());
    // The last message must name the file and carry strerror's ENOSPC text, converted from the
    // local 8-bit encoding.
    EXPECT_TRUE(messages_.Texts().last().contains(file) &&
                messages_.Texts().last().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << messages_.Texts().join("|").toStdString();
  }
}

TEST_F(PackageMapTest, NoMergesYesReplacesAndCancelKeepsAnExistingFile) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100});
  Move("U1", 10, 0);
  const QStringList old = AOTFile({AlignLine("OLD@PKG", 1, 2, 90)}, {"\"OLD\"   \"PKG\""});
  const QStringList ours = AOTFile({AlignLine("SO14@SOIC14", 10, 0, 0)}, {"\"SO14\"   \"SOIC14\""});
  // With No, OLD's alignment and map rows are kept and U1's are appended after them. With Yes,
  // only U1's rows remain. With Cancel, the old lines stay as they were.
  struct {
    TModalResult Answer;
    QStringList After;
  } const cases[]{
      {mrCancel, old},
      {mrNo, AOTFile({AlignLine("OLD@PKG", 1, 2, 90), AlignLine("SO14@SOIC14", 10, 0, 0)},
                     {"\"OLD\"   \"PKG\"", "\"SO14\"   \"SOIC14\""})},
      {mrYes, ours},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.Answer));
    ClearAOT();
    WriteTextLines(aot_, old);
    messages_.Clear();
    SaveMap(c.Answer);
    ASSERT_EQ(messages_.Texts().size(), 1);
    // Exactly one question is asked whatever the answer, with two blanks before the bracket.
    EXPECT_EQ(messages_.Texts()[0],
              "Delete Current Contents of : " + aot_ + "  (No Will Merge)");
    EXPECT_EQ(messages_.Messages()[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(ReadTextLines(aot_), c.After);
  }
}

// The log of the changes is shown once the file holds them: a viewer that
// cannot start (its box still up) never stands between the user and a
// written file.
TEST_F(PackageMapTest, TheLogIsShownOnlyOnceTheFileIsWritten) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100});
  Move("U1", 10, 0);
  WriteTextLines(aot_, AOTFile({AlignLine("OLD@PKG", 1, 2, 90)}, {}));
  QStringList fileWhenShown;
  // The hook takes a snapshot of the file at the moment the log is opened, so the check below
  // shows the write had already finished. It appends to opened_ itself so that check also sees the
  // opening.
  SetShellOpenHook([&](const QString &, const QString &doc) {
    opened_ << doc;
    fileWhenShown = ReadTextLines(aot_);
  });
  SaveMap(mrNo);
  EXPECT_EQ(opened_, QStringList{HomePath(THomeFile::SaveAOTLog)});
  // The snapshot holds the merge: OLD's alignment kept and U1's added. The UDM section holds only
  // SO14, because the old file had none.
  EXPECT_EQ(fileWhenShown,
            AOTFile({AlignLine("OLD@PKG", 1, 2, 90), AlignLine("SO14@SOIC14", 10, 0, 0)},
                    {"\"SO14\"   \"SOIC14\""}));
}

// A decal that came in cut to its field is no key: Save Package Map maps
// and aligns every other part, and names the whole decal it left out.
TEST_F(PackageMapTest, ACutDecalIsNeitherMappedNorAlignedAndIsNamed) {
  // whole is 4 + 86 = 90 characters, so cut is its first 80. NoteCutDecal records the pair, which
  // lets the message name the whole decal.
  const QString whole = "QFN_" + QString(86, 'X');
  const QString cut = whole.left(80);
  NoteCutDecal(cut, whole);
  AddPart({.Ref = "U1", .Package = "QFN90", .Decal = cut, .X = 100});
  AddPart({.Ref = "U2", .Package = "QFN90", .Decal = cut, .X = 300});
  AddPart({.Ref = "U3", .Package = "SOIC14", .Decal = "SO14", .X = 100});
  // All three parts are moved, yet only U3's alignment and map reach the file.
  for (const char *ref : {"U1", "U2", "U3"})
    Move(ref, 10, 0);
  answers_ << aot_;
  Trigger("UpdateAOT");
  // One message for the decal, though both U1 and U2 carry it.
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Decal Map Not Saved. Name Longer Than 80 Characters: " + whole});
  EXPECT_EQ(ReadTextLines(aot_),
            AOTFile({AlignLine("SO14@SOIC14", 10, 0, 0)}, {"\"SO14\"   \"SOIC14\""}));
}

TEST_F(PackageMapTest, SaveDialogStartsAtTheJobsFileOrTheDefault) {
  // With no job file set, the save dialog opens in DefaultAOT's folder with its file name. The
  // DefaultDir set alongside is not where it starts.
  DefaultAOT = home_.File("AOT_Files/Default.AOT");
  SystemOptions.DefaultDir = home_.File("BOMs");
  Trigger("UpdateAOT");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(asked_[0].Save);
  EXPECT_EQ(asked_[0].Folder, home_.File("AOT_Files"));
  EXPECT_EQ(asked_[0].FileName, "Default.AOT");
  EXPECT_TRUE(asked_[0].Filter.contains("*.aot") && asked_[0].Filter.contains("*.AOT"));
  // An empty but existing file is enough for the job to name it.
  WriteTextLines(aot_, {});
  EditJobOptions([this](TJobOptions &o) { o.AlignFileName = aot_; });
  Trigger("ApplyAOT");
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_FALSE(asked_[1].Save);
  EXPECT_EQ(asked_[1].Folder, home_.Path());
  EXPECT_EQ(asked_[1].FileName, "job.aot");
}

struct TApplyCase {
  const char *Name;
  TPartRow Part;
  bool Smt;
  QString PackageAfter;
};

TEST_F(PackageMapTest, ApplyMapOnlyOntoUnassignedHandlessThtPartsWithALibraryPackage) {
  // The library holds SOIC14 and marks it SMT, which is why the taken part's SMT_Part ends True.
  OpenPackLibrary({"SOIC14"}, /*smt=*/true);
  // Each case after "taken" differs from it in one condition, which alone keeps its package.
  const std::vector<TApplyCase> cases{
      {"taken", {.Ref = "U1", .Package = "UNASSIGNED", .Decal = "SO14"}, false, "SOIC14"},
      {"has a package", {.Ref = "U2", .Package = "DIP14", .Decal = "SO14"}, false, "DIP14"},
      {"hand placed", {.Ref = "U3", .Package = "UNASSIGNED", .Decal = "SO14", .Placed = "HU"},
       false, "UNASSIGNED"},
      {"SMT", {.Ref = "U4", .Package = "UNASSIGNED", .Decal = "SO14"}, true, "UNASSIGNED"},
      {"not in library", {.Ref = "U5", .Package = "UNASSIGNED", .Decal = "SO8"}, false, "UNASSIGNED"},
      {"no map", {.Ref = "U6", .Package = "UNASSIGNED", .Decal = "QFP"}, false, "UNASSIGNED"},
  };
  for (const TApplyCase &c : cases) {
    AddPart(c.Part);
    Set(c.Part.Ref, "SMT_Part", c.Smt);
  }
  WriteTextLines(aot_, AOTFile({}, {"\"SO14\"   \"SOIC14\"", "\"SO8\"   \"SOIC8\""}));
  answers_ << aot_;
  // Yes to the map question, then No to the X/Y question, in the order the two messages appear.
  messages_.QueueAnswer(mrYes);
  messages_.QueueAnswer(mrNo);
  Trigger("ApplyAOT");
  EXPECT_EQ(messages_.Texts(),
            QStringList({"Apply Decal/Package Map from:  " + aot_ + " ?",
                         "Apply X/Y Rotations from:  " + aot_ + " ?"}));
  for (const TApplyCase &c : cases) {
    EXPECT_EQ(Field(c.Part.Ref, "Package"), c.PackageAfter) << c.Name;
    // A part given the library package takes the library's SMT flag. Every other part keeps the
    // flag it was given.
    EXPECT_EQ(Field(c.Part.Ref, "SMT_Part"),
              c.PackageAfter == "SOIC14" ? "True" : (c.Smt ? "True" : "False"))
        << c.Name;
  }
  EXPECT_TRUE(JobModified);
}

TEST_F(PackageMapTest, ApplyXYGivesImportedPlusAlignmentAndTranslatedCodes) {
  struct {
    const char *Ref, *Placed, *PlacedAfter;
  } const parts[]{{"U1", "P", "T"}, {"U2", "U", "T"}, {"U3", "HP", "HT"}, {"U4", "HU", "HT"},
                  {"U5", "T", "T"}};
  for (const auto &p : parts) {
    AddPart({.Ref = p.Ref, .Package = "SOIC14", .Decal = "SO14", .Placed = p.Placed, .X = 100,
             .Y = 50, .Rot = 90});
    // Each part now stands at 133,43 rotated 180, so the checks below show the result is built
    // from the imported values, not the current ones.
    Move(p.Ref, 33, -7, 90); // wherever the user left it
  }
  // Stored in the part's frame: 10 mils along its x at rotation 90 is +y.
  WriteTextLines(aot_, AOTFile({AlignLine("SO14@SOIC14", 10, 0, 180)}, {}));
  answers_ << aot_;
  messages_.QueueAnswer(mrNo);
  messages_.QueueAnswer(mrYes);
  Trigger("ApplyAOT");
  for (const auto &p : parts) {
    SCOPED_TRACE(p.Ref);
    // The imported 100,50 plus the stored 10,0 turned by the imported 90 gives 100,60. The
    // imported 90 plus the stored 180 gives 270.
    EXPECT_EQ(Field(p.Ref, "XLocation"), "100");
    EXPECT_EQ(Field(p.Ref, "YLocation"), "60");
    EXPECT_EQ(Field(p.Ref, "Rotation"), "270");
    EXPECT_EQ(Field(p.Ref, "Placed"), p.PlacedAfter);
  }
}

TEST_F(PackageMapTest, ApplyMakesTheFileTheJobsEvenOnNoNoAndRefusesAMissingFile) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100});
  Move("U1", 5, 0);
  WriteTextLines(aot_, AOTFile({AlignLine("SO14@SOIC14", 10, 0, 0)}, {}));
  answers_ << aot_;
  // Two No answers decline both questions. The file still becomes the job's, and U1 stays at 105
  // from the move (100 + 5).
  messages_.QueueAnswer(mrNo);
  messages_.QueueAnswer(mrNo);
  Trigger("ApplyAOT");
  EXPECT_EQ(JobOptions.AlignFileName, aot_);
  EXPECT_EQ(Field("U1", "XLocation"), "105");

  const QString missing = home_.File("none.aot");
  answers_ << missing;
  messages_.Clear();
  Trigger("ApplyAOT");
  EXPECT_EQ(messages_.Texts(), QStringList{"AOT File : " + missing + "Not Found. Aborting."});
  // A refused file leaves the job's earlier file name in place.
  EXPECT_EQ(JobOptions.AlignFileName, aot_);
}

TEST_F(PackageMapTest, UpdateCacheAsksOnceAndTakesTheLibrarysFlagOnYes) {
  OpenPackLibrary({"SOIC14"}, /*smt=*/true);
  // U1 and U3 are in the library but flagged THT. U4's package is not in the library, so its flag
  // is never changed.
  for (const char *ref : {"U1", "U2", "U3"})
    AddPart({.Ref = ref, .Package = "SOIC14", .Decal = "SO14"});
  AddPart({.Ref = "U4", .Package = "DIP14", .Decal = "DIP14"}); // not in the library
  for (const char *ref : {"U1", "U3", "U4"})
    Set(ref, "SMT_Part", false);
  for (TModalResult answer : {mrNo, mrYes}) {
    messages_.Clear();
    messages_.QueueAnswer(answer);
    // LocalDecals is emptied first so the Locate check shows the cache was reloaded whatever the
    // answer.
    data_.LocalDecals->EmptyTable();
    Trigger("UpdateCache1");
    EXPECT_EQ(messages_.Texts(),
              QStringList{"SMT Parts have been marked as THT. Change to SMT?"});
    const QString expected = answer == mrYes ? "True" : "False";
    EXPECT_EQ(Field("U1", "SMT_Part"), expected);
    EXPECT_EQ(Field("U3", "SMT_Part"), expected);
    EXPECT_EQ(Field("U4", "SMT_Part"), "False");
    EXPECT_TRUE(data_.LocalDecals->Locate("PackageName", {"SOIC14"})) << "reloaded all the same";
  }
  messages_.Clear();
  // After the Yes round, U1 and U3 match the library, so no question is asked.
  Trigger("UpdateCache1"); // every flag matches now
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(PackageMapTest, ResetsPutPositionsAndDecalsBack) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100, .Y = 50, .Rot = 90});
  AddPart({.Ref = "U2", .Package = "SOIC8", .Decal = "SO8", .X = 10});
  form_->RefreshTree();
  Move("U1", 10, 20, 90);
  WriteTextLines(aot_, AOTFile({AlignLine("SO14@SOIC14", 10, 0, 0)}, {"\"SO14\"   \"SOIC14\""}));
  // Loading fills the alignment and UDM tables from the file, so the reset has rows to clear.
  LoadAOTFile(aot_);
  JobModified = false;

  Trigger("ResetXYAOTData1");
  EXPECT_EQ(Field("U1", "XLocation"), "100");
  EXPECT_EQ(Field("U1", "YLocation"), "50");
  EXPECT_EQ(Field("U1", "Rotation"), "90");
  EXPECT_TRUE(data_.AlignTable->IsEmpty());
  EXPECT_TRUE(data_.UDMTable->IsEmpty());
  // Seven lines: the five-line skeleton plus one alignment row and one map row.
  EXPECT_EQ(ReadTextLines(aot_).size(), 7) << "the file is not touched";
  EXPECT_TRUE(JobModified);

  JobModified = false;
  Trigger("ResetDecals");
  for (const char *ref : {"U1", "U2"}) {
    EXPECT_EQ(Field(ref, "Package"), "UNASSIGNED");
    EXPECT_EQ(Field(ref, "PCBDecal"), "UNASSIGNED");
  }
  // The reset must reach BOMArray as well as the BOM table.
  for (const TBOM_Rec &part : BOMArray)
    EXPECT_EQ(part.Package, "UNASSIGNED") << part.RefStr.toStdString();
  EXPECT_TRUE(JobModified);
}

} // namespace

// A file of another kind, or one without an alignment or decal-map
// section, is refused whole: nothing asked, the job's alignment file and
// parts as they were.
TEST_F(PackageMapTest, ApplyAOTRefusesAFileOfAnotherKind) {
  AddPart({.Ref = "U1", .Package = "UNASSIGNED", .Decal = "SO14"});
  // The job names aot_ and JobModified is cleared, so the checks show a refused file leaves both
  // alone.
  EditJobOptions([this](TJobOptions &o) { o.AlignFileName = aot_; });
  JobModified = false;
  const QString png = home_.File("board.aot");
  // The explicit length of 16 keeps the embedded zero bytes in the data written.
  TestSupport::WriteAll(png, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  const QString list = home_.File("parts.txt");
  // A plain text line with neither section, named with a .txt extension.
  WriteTextLines(list, {"R1         10K              R0603"});
  for (const QString &file : {png, list}) {
    SCOPED_TRACE(file.toStdString());
    messages_.Clear();
    answers_ << file;
    Trigger("ApplyAOT");
    // A single OK-only message whose text starts with the refused file's name.
    ASSERT_EQ(messages_.Messages().size(), 1u) << messages_.Texts().join('|').toStdString();
    EXPECT_EQ(messages_.Messages()[0].Buttons, mbOK);
    EXPECT_TRUE(messages_.Texts()[0].startsWith(file)) << messages_.Texts()[0].toStdString();
    EXPECT_EQ(JobOptions.AlignFileName, aot_);
    EXPECT_EQ(Field("U1", "Package"), "UNASSIGNED");
    EXPECT_FALSE(JobModified);
  }
}

// A chosen file of another kind is never written over: the map goes to
// <name>.AOT in the AOT folder, the user hears which file before the write,
// whatever AutoAOT says, and a file of the user's there is replaced only on
// an explicit Yes (No first).
TEST_F(PackageMapTest, AFileOfAnotherKindIsNamedAndReplacedOnlyOnYes) {
  AddPart({.Ref = "U1", .Package = "SOIC14", .Decal = "SO14", .X = 100});
  Move("U1", 10, 0);
  const QString savedDefault = DefaultAOT;
  // Globals saved here and restored at the end of the test.
  const bool savedAuto = AutoAOT;
  DefaultAOT = home_.File("AOT_Files/Default.AOT");
  const QString notes = home_.File("notes.txt");
  const QString moved = home_.File("AOT_Files/notes.AOT");
  const QStringList ours = AOTFile({AlignLine("SO14@SOIC14", 10, 0, 0)}, {"\"SO14\"   \"SOIC14\""});
  // The notice names both the typed file and the .AOT file in DefaultAOT's folder that receives
  // the map.
  const QString told = notes + " is No AOT File. Package Map Will be Saved to: " + moved;
  const auto replace = [](const QString &f) {
    return "Replace " + f +
           "? It is No AOT File (it holds no *ALIGN* or *UDM* section): its contents would be lost.";
  };
  const struct {
    const char *Name;
    QString Typed;
    QByteArray There; // at the file written; empty: none
    TModalResult Answer;
    QStringList Said;
    bool Written;
  } cases[] = {
      {"nothing there", notes, "", mrNone, {told}, true},
      {"a file of the user's there, No", notes, "my own notes\r\n", mrNo, {told, replace(moved)}, false},
      {"a file of the user's there, Esc", notes, "my own notes\r\n", mrCancel, {told, replace(moved)},
       false},
      {"a file of the user's there, Yes", notes, "my own notes\r\n", mrYes, {told, replace(moved)}, true},
  };
  // Every case runs with AutoAOT off and then on, and must give the same messages both times.
  for (bool autoAOT : {false, true}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (autoAOT ? ", AutoAOT" : ""));
      AutoAOT = autoAOT;
      ClearAOT();
      // The AOT_Files folder is removed each round, so "nothing there" really has no file.
      QDir(home_.File("AOT_Files")).removeRecursively();
      WriteTextLines(notes, {"a note of the user's"});
      const QByteArray notesBefore = TestSupport::ReadAll(notes);
      if (!c.There.isEmpty()) {
        QDir().mkpath(home_.File("AOT_Files"));
        TestSupport::WriteAll(moved, c.There);
      }
      messages_.Clear();
      answers_ << c.Typed;
      if (c.Answer != mrNone) {
        // When a question follows, the notice is answered first. The nothing-there case queues
        // nothing.
        messages_.QueueAnswer(mrOk); // the note of the file written
        messages_.QueueAnswer(c.Answer);
      }
      Trigger("UpdateAOT");
      EXPECT_EQ(messages_.Texts(), c.Said);
      if (c.Said.size() > 1) {
        EXPECT_EQ(messages_.Messages()[1].Buttons, mbYesNo);
        // No is the default button, so taking the default keeps the user's file.
        EXPECT_EQ(messages_.Messages()[1].DefaultButton, unsigned(mbNo));
      }
      // The typed file is untouched in every case.
      EXPECT_EQ(TestSupport::ReadAll(notes), notesBefore);
      if (c.Written)
        EXPECT_EQ(ReadTextLines(moved), ours);
      else
        EXPECT_EQ(TestSupport::ReadAll(moved), c.There);
    }
  }
  // A file of another kind named with ".aot" itself is asked about the same way.
  const QString odd = home_.File("odd.aot");
  // This file already ends in ".aot", so no notice of a new name comes before the replace
  // question, and No leaves it as it was.
  TestSupport::WriteAll(odd, "not a map\r\n");
  messages_.Clear();
  answers_ << odd;
  messages_.QueueAnswer(mrNo);
  Trigger("UpdateAOT");
  EXPECT_EQ(messages_.Texts(), QStringList{replace(odd)});
  EXPECT_EQ(TestSupport::ReadAll(odd), QByteArray("not a map\r\n"));
  DefaultAOT = savedDefault;
  AutoAOT = savedAuto;
}
