#include "DecalMap.h"

#include "DataLayer.h"
#include "Settings.h"

#include <QLineEdit>
#include <QVBoxLayout>

TDecalMapForm *DecalMapForm = nullptr;

void CreateDecalNameMapTable(TDataTable &table) {
  using F = TDataFieldType;
  table.Close();
  table.FieldDefs = {{QStringLiteral("KeyField"), F::AutoInc, 0, true},
                     {QStringLiteral("MyDecalName"), F::String, 80, false},
                     {QStringLiteral("UsrDecalName"), F::String, 80, false}};
  table.IndexDefs = {
      {QStringLiteral("Primary"), QStringLiteral("KeyField"), true, false, false},
      {QStringLiteral("MyDecalNameIndex"), QStringLiteral("MyDecalName"), false, false, true}};
  table.CreateTable();
  table.Open();
  table.SetIndexName(QStringLiteral("MyDecalNameIndex"));
}

TDecalMapForm::TDecalMapForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  SetUpStartUpWindow(this, "DecalMapForm", QStringLiteral("Decal Map Table"), "DecalMap");
  DecalMapFileName = new QLineEdit(this);
  DecalMapFileName->setObjectName(QStringLiteral("DecalMapFileName"));
  (new QVBoxLayout(this))->addWidget(DecalMapFileName);
  RegisterSettingControl(SettingTargets::DecalMapFileName, DecalMapFileName);
}

TDecalMapForm::~TDecalMapForm() {
  UnregisterSettingTarget(SettingTargets::DecalMapFileName);
}
