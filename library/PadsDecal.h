#pragma once
// PCB decals in the PADS ASCII library format: a decal file (".d") and, for
// format version 50 and below, a part-type file (".p") beside it. Version 90
// writes the V9 decal layout only. The texts are built in memory first, so a
// package that cannot be written leaves every file as it was.

#include "PackageDetails.h"

#include <QString>
#include <cstdint>

// A length as the library files write it: millimetres with 3 decimals when
// the package's units are "M", else mils with 2 decimals, rounded half away
// from zero ("." as separator, "0.00" for 0).
QString PadsLength(int32_t microns, const QString &units);

// A decal name is one field of the decal and part-type lines: true when it
// holds a blank or a control character, which the files cannot carry.
bool DecalNameHasBlank(const QString &name);

// The two texts of one export (lines joined by "\n"; the writer ends them
// with CR LF). PartTypeText stays empty above version 50.
struct TPadsDecalText {
  QString DecalText;
  QString PartTypeText;
  QString DecalName; // the name as written (cut to 40 characters)
};

// Builds the texts for one package. A decal name with a blank, or a live
// lead without a pad shape (ShapeID -1 or past the pads) or with an arc as
// its pad, or anything UnbuildablePackageText names (a size no part has,
// two live pins of one name, pads that touch or overlap) cannot be written:
// false, with the reason in error. A package
// without live leads declares no pad stack. newLibrary adds the library
// header and "*END*".
bool BuildPADSDecal(const QString &decalName, const TID_Package &package, int32_t version,
                    bool newLibrary, double createDate, TPadsDecalText &text, QString &error);

// True when a decal of that version is written with its part-type file.
bool DecalWritesPartTypes(int32_t version);
// The part-type file beside a decal file: its extension replaced by ".p".
QString PartTypeFileName(const QString &decalFileName);

// Writes the package as a decal. A new library replaces the decal file (and
// the part-type file for version 50 and below); otherwise the texts are
// appended. A V9 export leaves an existing ".p" file alone. A name over 40
// characters is cut, with the message "Decal name Truncated to: ". A package
// that cannot be written is reported and no file is touched; false then.
bool WritePADSDecal(const QString &fileName, const QString &decalName, const TID_Package &package,
                    int32_t version, bool newLibrary, double createDate);
// The same for a decal already built by BuildPADSDecal (a caller that had to
// know it can be built before asking for the file).
void WriteBuiltPADSDecal(const QString &fileName, const QString &decalName,
                         const TPadsDecalText &text, int32_t version, bool newLibrary);

// KiCad footprints are not written in this version: says so, touches no file.
void WriteKiCadFootprint(const QString &fileName, const QString &decalName,
                         const TID_Package &package, double createDate);
