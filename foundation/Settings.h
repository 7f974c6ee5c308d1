#pragma once
// The settings ini: LoadSettings puts every stored value straight into its
// target and SaveSettings collects them back. A target is a field of the
// system options record (OptionData.h, "SystemOptions.<field>"), a global of
// the job state, or a control of a window, reached through a registry of
// named targets so that this code does not depend on every window class. A
// window registers its targets when it is created; a value read before its
// window exists is held by the registry and handed to the window when it
// registers, and a window that goes away leaves its last value behind for
// SaveSettings.

#include <QPoint>
#include <QString>
#include <QVariant>
#include <functional>

class QCheckBox;
class QLineEdit;
class QWidget;

// ---- Targets ----------------------------------------------------------------

// How a setting reaches its target. Values travel as bool, int, double or
// QString, by the key's type (date-times as days, see UtilFiles.h).
struct TSettingTarget {
  std::function<QVariant()> Get;
  std::function<void(const QVariant &)> Set;
};

// Binds a target name to a place. A value held under the name is handed to
// the new target at once.
void RegisterSettingTarget(const QString &name, const TSettingTarget &target);
// Unbinds it; its current value stays held under the name.
void UnregisterSettingTarget(const QString &name);
// The target's value, the held value, or an invalid variant.
QVariant SettingValue(const QString &name);
void SetSettingValue(const QString &name, const QVariant &value);
// A check box or an edit field as the target of that name.
void RegisterSettingControl(const QString &name, QCheckBox *box);
void RegisterSettingControl(const QString &name, QLineEdit *edit);
// Unbinds every target whose name begins with the prefix (a window going
// away: "DecalMapForm.").
void UnregisterSettingTargets(const QString &prefix);
// Forgets every held value, unbinds every window target and puts the option
// records back to their defaults (tests).
void ResetSettingTargets();

// The window's position (and size, where the settings keep it) under its
// prefix of the "Forms" section, e.g. "Main", "JobOption". Unbound again when
// the window is destroyed.
// Each showing keeps the window where it fits on a current screen: a saved
// place off every screen (a screen gone, a smaller one) gives way to the
// centre of the main window.
void RegisterFormSettings(const QString &prefix, QWidget *form);

// Where a window's frame stands as the settings keep it: pos() until it is
// first shown, then the place it had when it was last hidden (or was given
// since). Once the window manager has let a hidden window go, Qt may read
// its place back as its client's, a frame's width and title bar off.
QPoint KeptFramePlace(const QWidget &form);
// A window whose frame was put at the place keeps that place (a window not
// shown yet keeps none: pos() holds it).
void NoteFramePlace(QWidget &form, const QPoint &place);

// Moves (and if need be shrinks) a window that does not lie whole on one
// screen to the centre of the main window, or of the screen without one.
void KeepOnScreen(QWidget *form);

// The program's main window when it is shown, found by name (it lives in a
// higher layer); never `form` itself. Null before it is shown.
QWidget *MainWindowOf(const QWidget *form);

// The window stays above the main window, also a maximised one that a
// command of the window brings to the front (the window manager keeps a
// window above the one it belongs to). Call as it is shown.
void KeepAboveMainWindow(QWidget *form);

// Esc closes the window (windows that are dialogs in all but name).
void CloseOnEscape(QWidget *form);

// A window whose size is fixed shows no maximise button.
void ShowNoMaximiseButton(QWidget *form);

// Target names of the controls that other windows provide.
namespace SettingTargets {
inline const QString DecalMapFileName = QStringLiteral("DecalMapForm.DecalMapFileName");
inline const QString MainSplit = QStringLiteral("MainForm.MainSplitter");
inline const QString PickPackSplit = QStringLiteral("PickPackageForm.Splitter1");
inline const QString BoardImageWidth = QStringLiteral("BoardForm.BoardImage.Width");
inline const QString BoardImageHeight = QStringLiteral("BoardForm.BoardImage.Height");
inline const QString PinPadDetailsShow = QStringLiteral("PackageEditForm.PinPadDetailsShow");
// "MainForm.FileName1" to "MainForm.FileName4": the recent-job menu captions.
QString RecentFile(int index);
} // namespace SettingTargets

// ---- Reading and writing ----------------------------------------------------

// The settings ini of the install folder: Data/Tarnwick.ini.
QString SettingsIniPath();

// Reads every setting into its target and ends with ClearJob. The file need
// not exist; missing keys and values that do not convert give the defaults.
// With onlyStoredKeys (the previous ini read over a freshly installed one)
// a key that the file lacks leaves its target alone.
void LoadSettings(const QString &fileName, bool onlyStoredKeys = false);

// Writes the settings back into SettingsIniPath(), keeping every other key of
// the file. A file that cannot be written is reported; returns false then.
bool SaveSettings();
