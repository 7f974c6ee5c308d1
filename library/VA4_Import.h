#pragma once
// The parts-database import window: the job's local copy of the parts
// database (TW_Data->MRPTable) and the part index built from it.

#include <QWidget>

class QLabel;

class TPV4_Form : public QWidget {
  Q_OBJECT
public:
  explicit TPV4_Form(QWidget *parent = nullptr);
  ~TPV4_Form() override;

  QLabel *CntLabel; // progress: rows done " of " the total

  // Rebuilds the local copy from the parts database, then the part index.
  // Without a connected parts database the user is told and the copy stays.
  void SynctoPV();
};

extern TPV4_Form *VA4_Form;
