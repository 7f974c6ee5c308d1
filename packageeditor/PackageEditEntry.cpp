#include "PackageEditEntry.h"

#include "Messages.h"
#include "PackageEditor.h"
#include "PickAPackage.h"

#include <QEvent>
#include <QEventLoop>
#include <QScopeGuard>

namespace {

// Ends the loop when the window is hidden or closed.
class TLoopOnHide : public QObject {
public:
  explicit TLoopOnHide(QEventLoop &loop) : loop_(loop) {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
      loop_.quit();
    return false;
  }

private:
  QEventLoop &loop_;
};

// The editor's members as far as its window has them; one without a modal
// showing of its own is shown application-modal until it is hidden.
template <class TForm>
QString RunEditor(TForm *form, const QString &packIODir, const QString &packageName,
                  const TStoreEdited &store) {
  if constexpr (requires { form->PackIODir = packIODir; })
    form->PackIODir = packIODir;
  // The store is the picker's for this run only.
  form->StoreEdited = store;
  const auto forget = qScopeGuard([form] { form->StoreEdited = nullptr; });
  if constexpr (requires { form->PackageName = packageName; })
    form->PackageName = packageName;
  if constexpr (requires { form->ShowModal(); }) {
    form->ShowModal();
  } else {
    QEventLoop loop;
    TLoopOnHide watch(loop);
    form->installEventFilter(&watch);
    const Qt::WindowModality before = form->windowModality();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    if (form->isVisible())
      loop.exec();
    form->removeEventFilter(&watch);
    form->setWindowModality(before);
  }
  if constexpr (requires { QString(form->PackageName); })
    return form->PackageName;
  else
    return packageName;
}

} // namespace

QString RunPackageEditor(const QString &packIODir, const QString &packageName,
                         const TStoreEdited &store) {
  if (!PackageEditForm)
    return packageName;
  if (PackageEditForm->isVisible()) {
    // One package at a time: the open editor keeps its package.
    ShowMessage(PackageEditForm->WizardProgramRunning
                    ? QStringLiteral("The package editor is waiting for its pin wizard to end.")
                    : QStringLiteral("The package editor is already open."));
    return packageName;
  }
  return RunEditor(PackageEditForm, packIODir, packageName, store);
}

TPackageEditEntry::TPackageEditEntry(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("PackageEditEntry"));
  hooks_.Bind(PickerHooks.RunPackageEditor, &RunPackageEditor);
}
