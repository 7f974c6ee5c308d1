#pragma once
// The part lookup window: finds parts of the job's parts-database copy.

#include <QWidget>

class TSearchForm : public QWidget {
  Q_OBJECT
public:
  explicit TSearchForm(QWidget *parent = nullptr);
  ~TSearchForm() override;
};

extern TSearchForm *SearchForm;
