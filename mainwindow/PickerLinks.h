#pragma once
// Joins the package picker and the package rename map to the main window:
// the main window's editor reaches the picker (search text, target edit,
// showing it), the job reader the rename map, and the picker the assembly
// view's preview and the main window's hot keys. Start-up makes one beside
// the picker; its hooks live as long as it does.

#include "GlobalData.h"

#include <QObject>

class TPickerLinks : public QObject {
  Q_OBJECT
public:
  explicit TPickerLinks(QObject *parent = nullptr);

private:
  THookBinder hooks_;
};
