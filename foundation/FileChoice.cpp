#include "FileChoice.h"

#include "UtilFiles.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

TFileChoiceHook fileChoiceHook;

} // namespace

TFileChoiceHook SetFileChoiceHook(TFileChoiceHook hook) {
  std::swap(hook, fileChoiceHook);
  return hook;
}

QString ChooseFile(QWidget *owner, const TFileChoice &c) {
  return ChooseFile(owner, c, QString());
}

QString ChooseFile(QWidget *owner, const TFileChoice &c, const QString &selectedFilter) {
  if (fileChoiceHook)
    return fileChoiceHook(c);
  // A file pattern is the filter's business here; the dialog opens on the
  // folder. A save offers a plain name as the file to write; an open
  // selects the named file when it exists.
  QString start = c.Folder;
  if (!c.FileName.isEmpty() && !c.FileName.contains(u'*') && !c.FileName.contains(u'?')) {
    const QString named =
        QFileInfo(c.FileName).isAbsolute() ? c.FileName : AddBackslash(c.Folder) + c.FileName;
    if (c.Save || IsExistingFile(named))
      start = named;
  }
  QString selected = selectedFilter;
  QString *startFilter = selected.isEmpty() ? nullptr : &selected;
  return c.Save ? QFileDialog::getSaveFileName(owner, c.Title, start, c.Filter, startFilter)
                : QFileDialog::getOpenFileName(owner, c.Title, start, c.Filter, startFilter);
}
