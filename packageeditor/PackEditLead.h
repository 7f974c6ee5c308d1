#pragma once
// The package editor's lead dialog.

#include <QDialog>

class TPackEditLeadForm : public QDialog {
  Q_OBJECT
public:
  explicit TPackEditLeadForm(QWidget *parent = nullptr);
  ~TPackEditLeadForm() override;
};

extern TPackEditLeadForm *PackEditLeadForm;
