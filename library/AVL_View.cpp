#include "AVL_View.h"

#include "StartUpWindows.h"

TSearchForm *SearchForm = nullptr;

TSearchForm::TSearchForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "SearchForm", QStringLiteral("AVL Search Screen"), "Search");
  SearchForm = this;
}

TSearchForm::~TSearchForm() {
  if (SearchForm == this)
    SearchForm = nullptr;
}
