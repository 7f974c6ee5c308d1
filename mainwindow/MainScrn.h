#pragma once
// The main window: tree of line items and parts, line-item editor, commands.

#include <QMainWindow>

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget *parent = nullptr);
};

extern TMainForm *MainForm;
