/*
 * Declares the lead-group dialog and its global PackEditLeadForm pointer; each instance builds
 * instance_ from that pointer and itself.
 */
#pragma once
// The package editor's lead dialog.

#include "StartUpWindows.h"

#include <QDialog>

class TPackEditLeadForm;
extern TPackEditLeadForm *PackEditLeadForm;

class TPackEditLeadForm : public QDialog {
  Q_OBJECT
public:
  explicit TPackEditLeadForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TPackEditLeadForm> instance_{PackEditLeadForm, this};
};
