/*
 * A small modal dialog that takes one command line for the package editor. RunCommand seeds it
 * with the letter typed in the editor and runs it modally. showEvent places the cursor after that
 * letter and shows three help lines for it. Key presses on the dialog and its line pass through
 * eventFilter to FormKeyPress. That either runs the line through RunPackCommandLine against
 * TEditorCommands, or handles the two-key D commands. TEditorCommands is an adapter that forwards
 * each command operation to the open TPackageEditForm.
 */
#include "PackModeless.h"

#include "Messages.h"
#include "PackCommand.h"
#include "PackageEditor.h"

#include <QFontDatabase>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>

TPackModelessForm *PackModelessForm = nullptr;

namespace {

// The command line's operations on the open package editor.
class TEditorCommands : public TPackCommandTarget {
public:
  // Holds a reference to the form, so it is built on the stack for a single command run while
  // PackageEditForm is open.
  explicit TEditorCommands(TPackageEditForm &f) : f_(f) {}
  bool PinExists(const QString &name) const override {
    // A pin exists when the editor's lookup gives it a non-negative ID.
    return ::PackageGetPinInfo(f_.Ed, name).PinID >= 0;
  }
  void SetGrid(int32_t x, int32_t y, QChar unit) override { f_.PackageSetGrid(x, y, unit); }
  void SetGridDot(int32_t d, QChar unit) override { f_.PackageSetGridDot(d, unit); }
  void SetPosition(int32_t x, int32_t y) override { f_.PackageSetPosition(x, y); }
  void SelectPin(const QString &name) override { f_.PackageSelectPin(name, QLatin1Char('C')); }
  int LeadGroupCount() const override { return f_.LeadGroupBox->count(); }
  void SelectLeadGroup(int lg) override {
    // The combo box index and its edit text are both set, then LeadGroupSelect is called directly.
    f_.LeadGroupBox->setCurrentIndex(lg);
    f_.LeadGroupBox->setEditText(f_.LeadGroupBox->itemText(lg));
    f_.LeadGroupSelect(lg);
  }
  bool OrigHasXY() const override { return f_.OrigHasXY(); }
  void OrigPop(int32_t &x, int32_t &y) override { f_.OrigPop(x, y); }
  void OrigPush(int32_t x, int32_t y) override { f_.OrigPush(x, y); }
  void OrigResetCurrent() override { f_.OrigResetLG(f_.Ed.CurLG); }
  bool SetOriginXY(int32_t x, int32_t y, QChar unit) override {
    return f_.PackageSetOriginXY(x, y, unit);
  }
  void SetOriginPin(const QString &name, QChar edge, int32_t &x, int32_t &y, QChar &unit) override {
    f_.PackageSetOriginPin(name, edge, x, y, unit);
  }
  void GetPinInfo(const QString &name, int32_t &id, int32_t &lg, int32_t &x,
                  int32_t &y) const override {
    f_.PackageGetPinInfo(name, id, lg, x, y);
  }
  void EdgeOffset(int32_t id, QChar edge, int32_t &x, int32_t &y) const override {
    f_.OffsetOfPinEdge(id, edge, x, y);
  }
  bool AlignPin(const QString &name, int32_t lg, int32_t dx, int32_t dy) override {
    return f_.PackageAlignPin(name, lg, dx, dy);
  }
  void MovePin(const QString &name, int32_t x, int32_t y) override { f_.PackageMovePin(name, x, y); }
  void Beep() override { PackBeep(); }

private:
  TPackageEditForm &f_;
};

} // namespace

TPackModelessForm::TPackModelessForm(QWidget *parent) : QDialog(parent) {
  setupUi(this);
  SetUpStartUpWindow(this, "PackModelessForm",
                     QStringLiteral("User Commands:  Grid, Origin, Search, Pin"), nullptr);
  // No close-button hint is given, so the window is left by Esc or by Enter with an empty or
  // successfully run line.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  const QFont fixed(QStringLiteral("Courier New"));
  // The three help lines use a fixed-pitch font.
  for (QLabel *l : {Label1, Label2, Label3})
    l->setFont(fixed);
  // Filtering both the dialog and the line lets FormKeyPress see keys from either.
  installEventFilter(this);
  UserText->installEventFilter(this);
}

void TPackModelessForm::RunCommand(const QString &letter) {
  UserText->setText(letter);
  // exec blocks until the dialog closes, so the command has run or been dropped when RunCommand
  // returns.
  exec();
}

void TPackModelessForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // After the dialog gave the line the focus (which selects it all).
  FormShow();
}

void TPackModelessForm::FormShow() {
  UserText->setFocus();
  UserText->deselect();
  // The cursor goes after the first letter, or to 0 on an empty line.
  UserText->setCursorPosition(std::min<int>(1, int(UserText->text().size())));
  QString l1, l2, l3;
  CommandHelpLines(UserText->text().isEmpty() ? QChar() : UserText->text()[0], l1, l2, l3);
  Label1->setText(l1);
  Label2->setText(l2);
  Label3->setText(l3);
}

bool TPackModelessForm::FormKeyPress(QKeyEvent *key) {
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (PackageEditForm) {
      TEditorCommands commands(*PackageEditForm);
      // A line that ran is cleared, so the window then closes; a refused line stays open for
      // correcting.
      if (RunPackCommandLine(UserText->text(), commands))
        UserText->clear();
    }
    if (UserText->text().isEmpty())
      close();
    return true;
  }
  if (key->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  // The filter sees the key before the line edit does, so this is the text without the key.
  const QString text = UserText->text();
  // A key without text (Shift on its way to a capital) is not the second key.
  if (text.size() == 1 && text[0].toUpper() == QLatin1Char('D') && key->text().isEmpty())
    return false;
  // D followed by B, C, L, R or T picks the drag reference; any other key only closes the window.
  if (text.size() == 1 && text[0].toUpper() == QLatin1Char('D')) {
    UserText->clear();
    if (PackageEditForm) {
      switch (key->text().toUpper().isEmpty() ? 0 : key->text().toUpper()[0].unicode()) {
      case 'B': PackageEditForm->PackageDragBottom(); break;
      case 'C': PackageEditForm->PackageDragCenter(); break;
      case 'L': PackageEditForm->PackageDragLeft(); break;
      case 'R': PackageEditForm->PackageDragRight(); break;
      case 'T': PackageEditForm->PackageDragTop(); break;
      default: break;
      }
    }
    close();
    return true;
  }
  if (text.isEmpty()) {
    close();
    return true;
  }
  return false;
}

bool TPackModelessForm::eventFilter(QObject *watched, QEvent *event) {
  // Focus coming to the line must not select the letter: typing goes on after it.
  if (watched == UserText && event->type() == QEvent::FocusIn &&
      static_cast<QFocusEvent *>(event)->reason() != Qt::OtherFocusReason) {
    // The focus event is replaced by one with OtherFocusReason and the original is swallowed, so
    // QLineEdit does not select its text as it does for Tab-like reasons.
    QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(UserText, &plain);
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    bool consumed = false;
    // A consumed key goes no further; any other reaches the line edit.
    ShowingErrors([&] { consumed = FormKeyPress(static_cast<QKeyEvent *>(event)); });
    return consumed;
  }
  return QDialog::eventFilter(watched, event);
}
