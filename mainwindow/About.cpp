/*
 * Shows the About dialog and the hot key dialog. The About dialog's two buttons open the manual
 * and the release notes from the home folder through ShellOpen, and a missing file is reported
 * instead of opened. The hot key dialog builds one group box per entry of HotKeyGroups and places
 * each box in a two-column grid by its position in that list.
 */
#include "About.h"

#include "FormEvents.h"
#include "FormPlace.h"
#include "HomeFiles.h"
#include "Messages.h"
#include "StartUpWindows.h"
#include "UtilFiles.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutForm *AboutForm = nullptr;
TAboutHotKeyForm *AboutHotKeyForm = nullptr;

QString ManualPath() {
  return HomePath(THomeFile::Manual);
}

QString ReleaseNotesPath() {
  return HomePath(THomeFile::ReadMe);
}

// A path that is not an existing file only produces a message naming it, and the shell is not
// asked to open it.
void OpenInstalledDocument(QWidget *owner, const QString &path) {
  if (!IsExistingFile(path)) {
    ShowMessage(QStringLiteral("File Not Found: ") + path);
    return;
  }
  ShellOpen(owner, QString(), path);
}

// Centring happens only on the show that IsFormOpening reports as the opening one, so later shows
// keep the dialog where it was.
void TAboutForm::showEvent(QShowEvent *event) {
  if (IsFormOpening(event))
    CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

// Label1 and Date are added with no text here. The three fixed lines follow them in the vertical
// layout.
TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "AboutForm", QStringLiteral("About Tarnwick"), "About");
  auto *layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Date = new QLabel(this);
  Date->setObjectName(QStringLiteral("Date"));
  layout->addWidget(Label1);
  layout->addWidget(Date);
  for (const char *line : {"Part Placement and BOM Control", "Software for", "PCB Module Assembly"})
    layout->addWidget(new QLabel(QLatin1String(line), this));
  auto *manual = new QPushButton(QStringLiteral("Click Here for Manual (.pdf)"), this);
  manual->setObjectName(QStringLiteral("ManualBtn"));
  auto *notes = new QPushButton(QStringLiteral("Click Here for Release Notes"), this);
  notes->setObjectName(QStringLiteral("ReleaseNotesBtn"));
  layout->addWidget(manual);
  layout->addWidget(notes);
  // The handlers run inside ShowingErrors, so an error raised while opening a document is shown
  // instead of leaving the slot.
  connect(manual, &QPushButton::clicked, this, [this] { ShowingErrors([this] { ManualBtnClick(); }); });
  connect(notes, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { ReleaseNotesBtnClick(); }); });
}

void TAboutForm::ManualBtnClick() {
  OpenInstalledDocument(this, ManualPath());
}

void TAboutForm::ReleaseNotesBtnClick() {
  OpenInstalledDocument(this, ReleaseNotesPath());
}

// Built once on the first call and returned by reference. The order of the groups decides where
// TAboutHotKeyForm places them.
const std::vector<THotKeyGroup> &HotKeyGroups() {
  static const std::vector<THotKeyGroup> groups{
      {QStringLiteral("Main Tree Hot Keys"),
       {QStringLiteral("F4  Open Pick A Package"), QStringLiteral("F5  Toggle No Stuff "),
        QStringLiteral("F6  Set as Machine SMT"), QStringLiteral("F7  Set as Hand SMT"),
        QStringLiteral("F8  Set as Hand THT"), QStringLiteral("F12  Refresh Tree"),
        QStringLiteral("^E  Open the Job Folder"), QStringLiteral("^F  Find / Search"),
        QStringLiteral("^Z  Toggle Auto Zoom (Assembly View)"),
        QStringLiteral("ESC  Un-Select Tree Item")}},
      {QStringLiteral("Assembly View Pan & Zoom"),
       {QStringLiteral("HOME         ZoomAll Parts/Gerbers"), QStringLiteral("Page Up      Zoom In"),
        QStringLiteral("Page Down Zoom Out"), QStringLiteral("Insert        Centre at the Mouse")}},
      {QStringLiteral("Assembly View Part Placement"),
       {QStringLiteral("^ LMB         Pick Up Part"), QStringLiteral("^ RMB        Rot Part 90 Degree"),
        QStringLiteral("^ Sft RMB  Rot Part 5 Degree"), QStringLiteral("ALT Arrow   Move Parts "),
        QStringLiteral("                   (Shift = 5 mils)")}},
      {QStringLiteral("Assembly View Comp. Ref. Point (CRP)"),
       {QStringLiteral("^ Alt LMB   Move CRP using Component Pickup & Drop "),
        QStringLiteral("^R             Move CRP using ALT Arrow Keys (Shft = 5 mil)")}},
      {QStringLiteral("Assembly View Misc."),
       {QStringLiteral("^B    Start Board Outline"), QStringLiteral("^C    Copy Graphics to Clipboard"),
        QStringLiteral("^O    Add Orientation Mark"), QStringLiteral("^P     Enter Placement List"),
        QStringLiteral("^W    Mask Holes"),
        QStringLiteral("ESC   Cancel Current Action")}},
  };
  return groups;
}

TAboutHotKeyForm::TAboutHotKeyForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "AboutHotKeyForm", QStringLiteral("Hot Key Descriptions"),
                     "AboutHotKey");
  // The main tree's keys on the left, the assembly view's on the right.
  auto *layout = new QGridLayout(this);
  const std::vector<THotKeyGroup> &groups = HotKeyGroups();
  // Placement by index: 0 spans rows 0–1 of column 0, and 4 spans rows 2–3 of column 0. Indexes 1,
  // 2 and 3 go to rows 0, 1 and 2 of column 1. Any later index would also go to column 1, at row
  // i-1.
  for (size_t i = 0; i < groups.size(); ++i) {
    // A group box title takes "&" as a mnemonic mark; the text keeps it.
    auto *box = new QGroupBox(QString(groups[i].Title).replace(u'&', QStringLiteral("&&")), this);
    auto *lines = new QVBoxLayout(box);
    for (const QString &line : groups[i].Lines) {
      auto *label = new QLabel(line, box);
      // Plain text stops Qt from taking a line as rich text.
      label->setTextFormat(Qt::PlainText);
      lines->addWidget(label);
    }
    // Keeps the lines at the top of a box that its grid cell or row span makes taller than they
    // need.
    lines->addStretch();
    if (i == 0)
      layout->addWidget(box, 0, 0, 2, 1);
    else if (i == 4)
      layout->addWidget(box, 2, 0, 2, 1);
    else
      layout->addWidget(box, int(i) - 1, 1);
  }
  // The dialog cannot be shrunk below the size its group boxes need.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
}
