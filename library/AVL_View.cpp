#include "AVL_View.h"

TSearchForm *SearchForm = nullptr;

TSearchForm::TSearchForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "SearchForm", QStringLiteral("AVL Search Screen"), "Search");
}
