/*
 * Binds, in the constructor, the main tree's picker hooks to the package picker and the pack
 * target edit, the job reader's rename hook to PackRename, and the picker's preview and key hooks
 * to the main tree hooks and MainForm. Each lambda reads its global target when called, so a call
 * made while that target is null does nothing.
 */
#include "PickerLinks.h"

#include "JobFile.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "PickAPackage.h"
#include "ReNameList.h"

TPickerLinks::TPickerLinks(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("PickerLinks"));
  hooks_.Bind(MainTreeHooks.SetPickDesc, [](const QString &text) {
    if (PickPackageForm)
      PickPackageForm->SetPickDesc(text);
  });
  hooks_.Bind(MainTreeHooks.SetPackTargetEdit, [](QLineEdit *edit) { SetPackTargetEdit(edit); });
  // False without a main window as well as when its editor shows no item.
  hooks_.Bind(PickerHooks.PackTargetShown,
              [] { return MainForm && MainForm->EditorShowsAnItem(); });
  hooks_.Bind(MainTreeHooks.ShowPackagePicker, [] {
    if (PickPackageForm)
      PickPackageForm->ShowPicker();
  });
  hooks_.Bind(JobFileHooks.PackRenameBOM, [](QString &packageName) {
    if (PackRename)
      PackRename->BOM(packageName);
  });
  // The assembly view shows the picked package; an empty hook skips it.
  hooks_.Bind(PickerHooks.SetPreviewPackage,
              [](const QString &name) { CallHook(MainTreeHooks.SetPreviewPackage, name); });
  hooks_.Bind(PickerHooks.NudgePreviewPackage, [](int dx, int dy, int dRot) {
    CallHook(MainTreeHooks.NudgePreviewPackage, dx, dy, dRot);
  });
  hooks_.Bind(PickerHooks.MainKeyDown, [](int key, Qt::KeyboardModifiers modifiers) {
    if (MainForm)
      MainForm->FormKeyDown(key, modifiers);
  });
}
