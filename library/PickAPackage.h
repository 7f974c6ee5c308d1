#pragma once
// The package picker: searches the package library and hands a package
// name back to the window that asked.

#include "StartUpWindows.h"

#include <QWidget>

class QLabel;

class TPickPackageForm;
extern TPickPackageForm *PickPackageForm;

class TPickPackageForm : public QWidget {
  Q_OBJECT
public:
  explicit TPickPackageForm(QWidget *parent = nullptr);

  QLabel *CountLabel; // progress of the package index resync

private:
  TInstanceSlot<TPickPackageForm> instance_{PickPackageForm, this};
};
