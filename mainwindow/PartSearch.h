#pragma once
// The part search window: finds parts of the job by number, value or
// designator and lists them as nodes of the main tree.

#include <QWidget>

class TPartSearchForm : public QWidget {
  Q_OBJECT
public:
  explicit TPartSearchForm(QWidget *parent = nullptr);
  ~TPartSearchForm() override;

  // Forgets the tree nodes of the last search (they die with the tree).
  void ClearNodes();
};

extern TPartSearchForm *PartSearchForm;
