#include "About.h"

#include "HomeFiles.h"
#include "StartUpWindows.h"
#include "UtilFiles.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutForm *AboutForm = nullptr;
TAboutHotKeyForm *AboutHotKeyForm = nullptr;

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "AboutForm", QStringLiteral("About Tarnwick"), "About");
  auto *layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Date = new QLabel(this);
  Date->setObjectName(QStringLiteral("Date"));
  layout->addWidget(Label1);
  layout->addWidget(Date);
  for (const char *line : {"Part Placment and BOM Control", "Software for", "PCB Module Assembly"})
    layout->addWidget(new QLabel(QLatin1String(line), this));
  auto *manual = new QPushButton(QStringLiteral("Click Here for Manual (.pdf)"), this);
  auto *notes = new QPushButton(QStringLiteral("Click Here for Release Notes"), this);
  layout->addWidget(manual);
  layout->addWidget(notes);
  connect(manual, &QPushButton::clicked, this, &TAboutForm::ManualBtnClick);
  connect(notes, &QPushButton::clicked, this, &TAboutForm::ReleaseNotesBtnClick);
}

void TAboutForm::ManualBtnClick() {
  ShellOpen(this, QString(), HomePath(THomeFile::Manual));
}

void TAboutForm::ReleaseNotesBtnClick() {
  ShellOpen(this, QString(), HomePath(THomeFile::ReadMe));
}

TAboutHotKeyForm::TAboutHotKeyForm(QWidget *parent) : QDialog(parent) {
  SetUpStartUpWindow(this, "AboutHotKeyForm", QStringLiteral("Hot Keys"), "AboutHotKey");
}
