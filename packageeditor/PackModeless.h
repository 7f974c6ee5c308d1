#pragma once
// The package editor's command form.

#include "StartUpWindows.h"

#include <QWidget>

class TPackModelessForm;
extern TPackModelessForm *PackModelessForm;

class TPackModelessForm : public QWidget {
  Q_OBJECT
public:
  explicit TPackModelessForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TPackModelessForm> instance_{PackModelessForm, this};
};
