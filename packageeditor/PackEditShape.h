#pragma once
// The package editor's shape dialog.

#include <QDialog>

class TPackEditShapeForm : public QDialog {
  Q_OBJECT
public:
  explicit TPackEditShapeForm(QWidget *parent = nullptr);
  ~TPackEditShapeForm() override;
};

extern TPackEditShapeForm *PackEditShapeForm;
