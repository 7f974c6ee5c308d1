#pragma once
// The package text ("0.52"): every field of a package, read back by
// TextToPackage; and the view text ("VER 0.3"): a summary in mils with the
// pins, outline and pads as drawing commands, for the package library.

#include "PackageDetails.h"

#include <QString>

// Version of the package text this program writes; newer texts are refused.
inline constexpr const char *PackageTextVersion = "0.52";
inline constexpr const char *PackageViewVersion = "VER 0.3";

// Fills packageText with the package text and viewText with the view text
// (lines joined by CR LF, no line end after the last). The package needs at
// least one lead group.
void PackageToText(const TID_Package &package, QString &packageText, QString &viewText);

// Appends one drawing as drawing-text lines.
void DrawFileToText(const TID_DrawFileFormat &drawing, QString &text);

// Appends one drawing as one line of view commands. With filterLeads set,
// shape i is written only when the first lead whose ShapeID is i is live.
void DrawFileToViewText(const TID_DrawFileFormat &drawing, QString &text, bool filterLeads,
                        const TLeadArray &leads);

// Reads a package text of any version up to "0.52" into the package and hands
// back its version line. A text whose first line is no version, a newer
// version, or a text that ends before the package does, leaves the package
// as it was, sets PackageReadFailed and says why in a message box, every
// time.
void TextToPackage(const QString &text, TID_Package &package, QString &version);

// The same read without a word: false, with why set to what TextToPackage
// would say, for a text that does not read.
bool ReadPackageText(const QString &text, TID_Package &package, QString &version, QString &why);

// The package text with its name line set to the name (the name a package
// is stored under is the one its text carries); texts without a name line
// come back as they are.
QString PackageTextNamed(const QString &text, const QString &name);
