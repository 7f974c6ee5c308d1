#pragma once
// The main window's plug-in commands: File > Import > Parts List, X/Y Rot
// Side and MRP Data, File > Export > Netlist to PCB Design, and the parts-list
// read the job comparison uses. They bind the imports to the job state, ask
// for the files and rebuild the views afterwards.

#include "FileChoice.h"
#include "OptionData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QWidget;
class TDataTable;

// A default folder of the system options.
QString DefaultFolder(QString TSystemOptions::*field);
// The folder of the job file when that file exists, else "".
QString JobFolder();
// True while a job is open; else says so.
bool JobTablesReady();

void PartsList1Click(QWidget *owner);
// What IPL_Load read.
struct TPartsListLoad {
  bool Refused = false; // the file was refused whole (the read said why)
  bool Stopped = false; // the plug-in's read stopped early: the lines after it are unknown
  // The designators (upper-cased) the list names only on lines not read.
  QStringList NamedNotRead;
};
// Reads a parts list into another table of the job's layout (emptied first).
TPartsListLoad IPL_Load(const QString &infileName, TDataTable &myTable);
void XYRotSide1Click(QWidget *owner);
void DrivePCBClick(QWidget *owner);
void MRPImportClick();

// The menu items of these commands, with their names, captions and hints,
// owned by owner: PartsList1, XYRotSide1, MRPImport, DrivePCB.
QList<QAction *> CreateImportActions(QWidget *owner);

// Points the imports at the package library (SMT flag of a package) and at
// the line-item model's local decals.
void BindImportsToLibrary();
