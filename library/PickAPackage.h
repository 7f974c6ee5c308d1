#pragma once
// The package picker: searches the package library and hands a package
// name back to the window that asked.

#include <QWidget>

class QLabel;

class TPickPackageForm : public QWidget {
  Q_OBJECT
public:
  explicit TPickPackageForm(QWidget *parent = nullptr);
  ~TPickPackageForm() override;

  QLabel *CountLabel; // progress of the package index resync
};

extern TPickPackageForm *PickPackageForm;
