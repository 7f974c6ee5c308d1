/*
 * Declares the shape dialog and its global PackEditShapeForm pointer; each instance builds
 * instance_ from that pointer and itself.
 */
#pragma once
// The package editor's shape dialog.

#include "StartUpWindows.h"

#include <QDialog>

class TPackEditShapeForm;
extern TPackEditShapeForm *PackEditShapeForm;

class TPackEditShapeForm : public QDialog {
  Q_OBJECT
public:
  explicit TPackEditShapeForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TPackEditShapeForm> instance_{PackEditShapeForm, this};
};
