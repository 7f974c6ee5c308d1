#include "FileChoice.h"

#include "Messages.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

TFileChoiceHook fileChoiceHook;
bool shownHeadless = false;

// Where the dialog starts: the folder; a save offers a plain name as the
// file to write, an open selects the named file when it exists.
QString StartPath(const TFileChoice &c) {
  if (c.FileName.isEmpty() || c.FileName.contains(u'*') || c.FileName.contains(u'?'))
    return c.Folder;
  const QString named =
      QFileInfo(c.FileName).isAbsolute() ? c.FileName : AddBackslash(c.Folder) + c.FileName;
  return c.Save || IsExistingFile(named) ? named : c.Folder;
}

// The save dialog: a name accepted is first made final, and an existing file
// of that name (or one written beside it) is asked about; No keeps the
// dialog open on the name, as Qt's own question does.
class TSaveDialog : public QFileDialog {
public:
  TSaveDialog(QWidget *owner, const TFileChoice &choice)
      : QFileDialog(owner, choice.Title), choice_(choice) {
    setOption(QFileDialog::DontUseNativeDialog);
    // The question is asked here about the final name, not by Qt about
    // the name as typed.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
  }
  QString Chosen() const { return chosen_; }

  void accept() override {
    const QStringList files = selectedFiles();
    if (files.isEmpty() || QFileInfo(files.first()).isDir()) {
      QFileDialog::accept(); // a folder is opened, not chosen
      return;
    }
    const QString target = FinalSaveName(files.first(), choice_.Suffix);
    if (target.isEmpty())
      return;
    if (QFileInfo(target).isDir()) {
      ShowMessage(QDir::toNativeSeparators(target) + QStringLiteral(" is a folder."));
      return;
    }
    if (!choice_.CommandAsks && !MayReplace(target, choice_))
      return;
    chosen_ = target;
    QFileDialog::accept();
  }

private:
  TFileChoice choice_;
  QString chosen_;
};

QString RunSaveDialog(QWidget *owner, const TFileChoice &c, QString *selectedFilter) {
  TSaveDialog dialog(owner, c);
  if (!c.Folder.isEmpty())
    dialog.setDirectory(c.Folder);
  if (!c.Filter.isEmpty())
    dialog.setNameFilter(c.Filter);
  if (selectedFilter && !selectedFilter->isEmpty())
    dialog.selectNameFilter(*selectedFilter);
  const QString start = StartPath(c);
  if (start != c.Folder)
    dialog.selectFile(start);
  if (dialog.exec() != QDialog::Accepted)
    return QString();
  return dialog.Chosen();
}

QString RunOpenDialog(QWidget *owner, const TFileChoice &c, QString *selectedFilter) {
  QFileDialog dialog(owner, c.Title, StartPath(c));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(c.AnyName ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (c.ShowHidden)
    dialog.setFilter(dialog.filter() | QDir::Hidden);
  if (!c.Filter.isEmpty())
    dialog.setNameFilter(c.Filter);
  if (selectedFilter && !selectedFilter->isEmpty())
    dialog.selectNameFilter(*selectedFilter);
  // A name still to be made stands in the name field.
  if (c.AnyName && !c.FileName.isEmpty() && !c.FileName.contains(u'*') &&
      StartPath(c) == c.Folder)
    dialog.selectFile(c.FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().first();
}

// A save's name typed to a hook made final and asked about, as the dialog
// does; "" when cancelled or No.
QString SaveNameAnswered(const QString &typed, const TFileChoice &c);

} // namespace

TFileChoiceHook SetFileChoiceHook(TFileChoiceHook hook) {
  std::swap(hook, fileChoiceHook);
  return hook;
}

void ShowFileDialogsHeadless(bool on) {
  shownHeadless = on;
}

bool FileDialogsShown() {
  return shownHeadless || !IsHeadless();
}

QString FinalSaveName(const QString &typed, const QString &suffix) {
  const qsizetype slash = typed.lastIndexOf(u'/');
  const QString folder = typed.left(slash + 1);
  QString name = typed.mid(slash + 1).trimmed();
  if (name.isEmpty())
    return QString();
  if (suffix.isEmpty())
    return folder + name;
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0 && dot < name.size() - 1)
    return folder + name;
  if (name.endsWith(u'.'))
    name.chop(1);
  return folder + name + u'.' + suffix;
}

QStringList FilesASaveWrites(const QString &finalName, const TFileChoice &choice) {
  QStringList files{finalName};
  const QString name = ExtractFileName(finalName);
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString base = ExtractFilePath(finalName) + (dot >= 0 ? name.left(dot) : name);
  for (const QString &other : choice.AlsoWritten)
    files << base + u'.' + other;
  return files;
}

bool MayReplace(const QString &finalName, const TFileChoice &choice) {
  QStringList existing;
  for (const QString &file : FilesASaveWrites(finalName, choice))
    if (QFileInfo::exists(file))
      existing << QDir::toNativeSeparators(file);
  if (existing.isEmpty())
    return true;
  const QString question =
      existing.size() == 1
          ? existing.first() + QStringLiteral(" already exists.\nDo you want to replace it?")
          : QStringLiteral("These files already exist:\n") + existing.join(u'\n') +
                QStringLiteral("\nDo you want to replace them?");
  return MessageDlg(question, TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes;
}

QString ChooseFile(QWidget *owner, const TFileChoice &c) {
  return ChooseFile(owner, c, QString());
}

QString ChooseFile(QWidget *owner, const TFileChoice &c, const QString &selectedFilter) {
  QString selected = selectedFilter;
  if (!c.Save)
    return fileChoiceHook ? fileChoiceHook(c) : RunOpenDialog(owner, c, &selected);
  if (!fileChoiceHook)
    return RunSaveDialog(owner, c, &selected);
  return SaveNameAnswered(fileChoiceHook(c), c);
}

QString ChooseFile(QWidget *, const TFileChoice &c, const TFileChoiceHook &answer) {
  return c.Save ? SaveNameAnswered(answer(c), c) : answer(c);
}

namespace {

QString SaveNameAnswered(const QString &typed, const TFileChoice &c) {
  if (typed.isEmpty())
    return QString();
  const QString target = FinalSaveName(typed, c.Suffix);
  if (target.isEmpty() || (!c.CommandAsks && !MayReplace(target, c)))
    return QString();
  return target;
}

} // namespace

QString ChooseFolder(QWidget *owner, const QString &start) {
  return QFileDialog::getExistingDirectory(owner, QString(), start, QFileDialog::ShowDirsOnly);
}
