#include "Settings.h"

#include "FormPlace.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "IniFile.h"
#include "Messages.h"
#include "OptionData.h"
#include "StartUpLog.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>

namespace {

const QString Defaults = QStringLiteral("Defaults");
const QString Forms = QStringLiteral("Forms");
const QString Files = QStringLiteral("Files");

// ---- Registry -------------------------------------------------------------

struct TRegistry {
  std::map<QString, TSettingTarget> bound; // names compared as given
  std::map<QString, QVariant> held;
};

TRegistry &Registry() {
  static TRegistry registry;
  return registry;
}

template <class T> TSettingTarget GlobalTarget(T &variable) {
  return {[&variable] { return QVariant::fromValue(variable); },
          [&variable](const QVariant &v) { variable = v.value<T>(); }};
}

TSettingTarget DateTarget(QDateTime &variable) {
  return {[&variable] { return QVariant(DateTimeToDays(variable)); },
          [&variable](const QVariant &v) { variable = DaysToDateTime(v.toDouble()); }};
}

// A field of the system options record: its target and its default.
struct TSystemOptionField {
  TSettingTarget Target;
  QVariant Default;
};

template <class T> TSystemOptionField SystemField(T TSystemOptions::*field) {
  return {{[field] { return QVariant::fromValue(SystemOptions.*field); },
           [field](const QVariant &v) { SystemOptions.*field = v.value<T>(); }},
          QVariant::fromValue(TSystemOptions().*field)};
}

// The stored fields of the system options, as "SystemOptions.<field>".
const std::map<QString, TSystemOptionField> &SystemOptionFields() {
  static const std::map<QString, TSystemOptionField> fields = {
      {QStringLiteral("SystemOptions.DispCoPN"), SystemField(&TSystemOptions::DispCoPN)},
      {QStringLiteral("SystemOptions.DecalVersion"), SystemField(&TSystemOptions::DecalVersion)},
      {QStringLiteral("SystemOptions.UseVendPNums"), SystemField(&TSystemOptions::UseVendPNums)},
      {QStringLiteral("SystemOptions.UpdateAOTEn"), SystemField(&TSystemOptions::UpdateAOTEn)},
      {QStringLiteral("SystemOptions.PrintImageRefDes"),
       SystemField(&TSystemOptions::PrintImageRefDes)},
      {QStringLiteral("SystemOptions.ForceCWTop"), SystemField(&TSystemOptions::ForceCWTop)},
      {QStringLiteral("SystemOptions.ForceCWBot"), SystemField(&TSystemOptions::ForceCWBot)},
      {QStringLiteral("SystemOptions.PrintEmptyPages"),
       SystemField(&TSystemOptions::PrintEmptyPages)},
      {QStringLiteral("SystemOptions.ColorPrinter"), SystemField(&TSystemOptions::ColorPrinter)},
      {QStringLiteral("SystemOptions.RefDesMapFile"), SystemField(&TSystemOptions::RefDesMapFile)},
      {QStringLiteral("SystemOptions.PVFile"), SystemField(&TSystemOptions::PVFile)},
      {QStringLiteral("SystemOptions.PackDataFile"), SystemField(&TSystemOptions::PackDataFile)},
      {QStringLiteral("SystemOptions.UserEmail"), SystemField(&TSystemOptions::UserEmail)},
      {QStringLiteral("SystemOptions.RS274D_Mode"), SystemField(&TSystemOptions::RS274D_Mode)},
      {QStringLiteral("SystemOptions.DefaultDir"), SystemField(&TSystemOptions::DefaultDir)},
      {QStringLiteral("SystemOptions.DefGerberDir"), SystemField(&TSystemOptions::DefGerberDir)},
      {QStringLiteral("SystemOptions.DefInNetListDir"),
       SystemField(&TSystemOptions::DefInNetListDir)},
      {QStringLiteral("SystemOptions.DefOutNetListDir"),
       SystemField(&TSystemOptions::DefOutNetListDir)},
      {QStringLiteral("SystemOptions.DefPackPdfDir"), SystemField(&TSystemOptions::DefPackPdfDir)},
  };
  return fields;
}

// The job state's globals and the system options that the settings fill,
// under their own names.
const std::map<QString, TSettingTarget> &GlobalTargets() {
  static const std::map<QString, TSettingTarget> targets = [] {
    std::map<QString, TSettingTarget> all = {
        {QStringLiteral("IniPartNumberFormat"), GlobalTarget(IniPartNumberFormat)},
        {QStringLiteral("CountByLI"), GlobalTarget(CountByLI)},
        {QStringLiteral("AdvDesignMode"), GlobalTarget(AdvDesignMode)},
        {QStringLiteral("AutoAsmView"), GlobalTarget(AutoAsmView)},
        {QStringLiteral("AutoAsmNotes"), GlobalTarget(AutoAsmNotes)},
        {QStringLiteral("IgnoreAbsentParts"), GlobalTarget(IgnoreAbsentParts)},
        {QStringLiteral("DefaultPrinter"), GlobalTarget(DefaultPrinter)},
        {QStringLiteral("DefaultAOT"), GlobalTarget(DefaultAOT)},
        {QStringLiteral("AutoAOT"), GlobalTarget(AutoAOT)},
        {QStringLiteral("AOTEnabled"), GlobalTarget(AOTEnabled)},
        {QStringLiteral("CurrentUserName"), GlobalTarget(CurrentUserName)},
        {QStringLiteral("FTPServer"), GlobalTarget(FTPServer)},
        {QStringLiteral("FTPUser"), GlobalTarget(FTPUser)},
        {QStringLiteral("FTPPassword"), GlobalTarget(FTPPassword)},
        {QStringLiteral("FTPLogging"), GlobalTarget(FTPLogging)},
        {QStringLiteral("PCBDecalPath"), GlobalTarget(PCBDecalPath)},
        {QStringLiteral("IPL_FileName"), GlobalTarget(IPL_FileName)},
        {QStringLiteral("XYRS_FileName"), GlobalTarget(XYRS_FileName)},
        {QStringLiteral("ONL_FileName"), GlobalTarget(ONL_FileName)},
        {QStringLiteral("MRP_FileName"), GlobalTarget(MRP_FileName)},
        {QStringLiteral("StartUpCount"), GlobalTarget(StartUpCount)},
        {QStringLiteral("KitLableYOffset"), GlobalTarget(KitLableYOffset)},
        {QStringLiteral("ForceResync"), GlobalTarget(ForceResync)},
        {QStringLiteral("MRPDataDate"), DateTarget(MRPDataDate)},
        {QStringLiteral("DecalDataDate"), DateTarget(DecalDataDate)},
        {QStringLiteral("ShowPDFDialog"), GlobalTarget(ShowPDFDialog)},
        {QStringLiteral("BoardImageWidth"), GlobalTarget(BoardImageWidth)},
        {QStringLiteral("BoardImageHeight"), GlobalTarget(BoardImageHeight)},
    };
    for (const auto &[name, field] : SystemOptionFields())
      all.emplace(name, field.Target);
    return all;
  }();
  return targets;
}

// ---- Keys -----------------------------------------------------------------

enum class TKind { Bool, Int, Float, Date, Str, Path, Folder };

struct TKeyDef {
  const char *Key;
  TKind Kind;
  const char *Target;
};

// "Defaults" in reading order. "AutoUpdateDir", "StartUpCount",
// "DefPackPDFDir" and "ShowPDFDialog" take part with extra steps below.
// "FTPServer", "FTPUser" and "FTPPassword" are the package-data server and
// its read-only account; they are read but never written back, so the
// password stays where whoever set it put it.
const TKeyDef DefaultKeys[] = {
    {"DisplayCoPNTree", TKind::Bool, "SystemOptions.DispCoPN"},
    {"PartNumberFormat", TKind::Str, "IniPartNumberFormat"},
    {"DecalVersion", TKind::Str, "SystemOptions.DecalVersion"},
    {"CountByLI", TKind::Bool, "CountByLI"},
    {"AdvDesignMode", TKind::Bool, "AdvDesignMode"},
    {"UseVendorPNums", TKind::Bool, "SystemOptions.UseVendPNums"},
    {"UpdateAOTEn", TKind::Bool, "SystemOptions.UpdateAOTEn"},
    {"PrintImgageRefDes", TKind::Bool, "SystemOptions.PrintImageRefDes"},
    {"AutoAsmView", TKind::Bool, "AutoAsmView"},
    {"AutoAsmNotes", TKind::Bool, "AutoAsmNotes"},
    {"IgnoreAbsentParts", TKind::Bool, "IgnoreAbsentParts"},
    {"ForceCWTop", TKind::Bool, "SystemOptions.ForceCWTop"},
    {"ForceCWBot", TKind::Bool, "SystemOptions.ForceCWBot"},
    {"PrintEmptyPages", TKind::Bool, "SystemOptions.PrintEmptyPages"},
    {"RefDesMapFile", TKind::Path, "SystemOptions.RefDesMapFile"},
    {"DefaultPrinter", TKind::Str, "DefaultPrinter"},
    {"DefaultAOT", TKind::Path, "DefaultAOT"},
    {"AutoAOT", TKind::Bool, "AutoAOT"},
    {"AOTEnabled", TKind::Bool, "AOTEnabled"},
    {"UserName", TKind::Str, "CurrentUserName"},
    {"FTPServer", TKind::Str, "FTPServer"},
    {"FTPUser", TKind::Str, "FTPUser"},
    {"FTPPassword", TKind::Str, "FTPPassword"},
    {"FTPLogging", TKind::Bool, "FTPLogging"},
    {"PV_File", TKind::Path, "SystemOptions.PVFile"},
    {"PackData_File", TKind::Path, "SystemOptions.PackDataFile"},
    {"UserEmail", TKind::Str, "SystemOptions.UserEmail"},
    {"DefaultDir", TKind::Folder, "SystemOptions.DefaultDir"},
    {"DefGerberDir", TKind::Folder, "SystemOptions.DefGerberDir"},
    {"DefInNetListDir", TKind::Folder, "SystemOptions.DefInNetListDir"},
    {"DefOutNetListDir", TKind::Folder, "SystemOptions.DefOutNetListDir"},
    {"DefPackPDFDir", TKind::Folder, "SystemOptions.DefPackPdfDir"},
    {"PCBDecalPath", TKind::Path, "PCBDecalPath"},
    {"DecalMapFile", TKind::Path, "DecalMapForm.DecalMapFileName"},
    {"GerberFormat", TKind::Str, "SystemOptions.RS274D_Mode"},
    {"IPL_FileName", TKind::Path, "IPL_FileName"},
    {"XYRS_FileName", TKind::Path, "XYRS_FileName"},
    {"ONL_FileName", TKind::Path, "ONL_FileName"},
    {"MRP_FileName", TKind::Path, "MRP_FileName"},
    {"StartUpCount", TKind::Int, "StartUpCount"},
    {"KitLableYOffset", TKind::Float, "KitLableYOffset"},
    {"ColorPrinter", TKind::Bool, "SystemOptions.ColorPrinter"},
    {"ForceResync", TKind::Bool, "ForceResync"},
    {"MRPDataDate", TKind::Date, "MRPDataDate"},
    {"DecalDataDate", TKind::Date, "DecalDataDate"},
    {"ShowPDFDialog", TKind::Bool, "ShowPDFDialog"},
};

// The order in which SaveSettings writes "Defaults".
const char *const SavedDefaultKeys[] = {
    "DisplayCoPNTree",   "DecalVersion",    "AdvDesignMode", "UpdateAOTEn",       "UseVendorPNums",
    "PrintImgageRefDes", "AutoAsmView",     "AutoAsmNotes",  "IgnoreAbsentParts", "ForceCWTop",
    "ForceCWBot",        "PrintEmptyPages", "AutoAOT",       "AOTEnabled",        "DefaultPrinter",
    "DefaultAOT",        "PV_File",         "PackData_File", "RefDesMapFile",     "UserEmail",
    "PCBDecalPath",      "DecalMapFile",    "GerberFormat",  "IPL_FileName",      "XYRS_FileName",
    "ONL_FileName",      "MRP_FileName",    "DefaultDir",    "DefGerberDir",      "DefInNetListDir",
    "DefOutNetListDir",  "DefPackPDFDir",   "StartUpCount",  "KitLableYOffset",   "ColorPrinter",
    "MRPDataDate",       "DecalDataDate",   "ForceResync",
};

const TKeyDef *FindKey(const QString &key) {
  for (const TKeyDef &def : DefaultKeys)
    if (key == QLatin1String(def.Key))
      return &def;
  return nullptr;
}

QVariant BuiltInDefault(const QString &key) {
  static const std::map<QString, QVariant> defaults = {
      {QStringLiteral("AutoUpdateDir"),
       QStringLiteral("https://updates.tarnwick.example/tarnwick")},
      {QStringLiteral("PartNumberFormat"), QStringLiteral("HLV- 3 - 3")},
      {QStringLiteral("AutoAsmView"), true},
      {QStringLiteral("AutoAsmNotes"), true},
      {QStringLiteral("DefaultAOT"), QStringLiteral("c:\\Tarnwick\\AOT_Files\\Default.AOT")},
      {QStringLiteral("AutoAOT"), true},
      {QStringLiteral("PCBDecalPath"), QStringLiteral("C:\\Pads_Projects\\_HlV_Decals\\")},
      {QStringLiteral("DecalMapFile"), QStringLiteral("C:\\Tarnwick\\Data\\*.dmf")},
      {QStringLiteral("KitLableYOffset"), 0.41},
  };
  if (const auto it = defaults.find(key); it != defaults.end())
    return it->second;
  // The system options keep their own defaults.
  if (const TKeyDef *def = FindKey(key)) {
    const auto field = SystemOptionFields().find(QLatin1String(def->Target));
    if (field != SystemOptionFields().end())
      return field->second.Default;
  }
  return QVariant();
}

// A stored or default value brought into the target's form.
QVariant Shape(TKind kind, const QVariant &value) {
  switch (kind) {
  case TKind::Bool:
    return value.isValid() ? value.toBool() : false;
  case TKind::Int:
    return value.isValid() ? value.toInt() : 0;
  case TKind::Float:
  case TKind::Date:
    return value.isValid() ? value.toDouble() : 0.0;
  case TKind::Str:
    return value.toString();
  case TKind::Path:
    return MapStoredPath(value.toString());
  case TKind::Folder:
    return RemoveBackslash(MapStoredPath(value.toString()));
  }
  return value;
}

QVariant ReadValue(const TIniFile &ini, const QString &section, const QString &key, TKind kind,
                   const QVariant &def) {
  const QVariant shapedDefault = Shape(kind, def);
  switch (kind) {
  case TKind::Bool:
    return ini.ReadBool(section, key, shapedDefault.toBool());
  case TKind::Int:
    return ini.ReadInteger(section, key, shapedDefault.toInt());
  case TKind::Float:
  case TKind::Date:
    return ini.ReadFloat(section, key, shapedDefault.toDouble());
  case TKind::Str:
    return ini.ReadString(section, key, shapedDefault.toString());
  case TKind::Path:
  case TKind::Folder:
    return ini.ValueExists(section, key) ? Shape(kind, ini.ReadString(section, key, QString()))
                                         : shapedDefault;
  }
  return shapedDefault;
}

void WriteValue(TIniFile &ini, const QString &section, const QString &key, TKind kind,
                const QVariant &value) {
  switch (kind) {
  case TKind::Bool:
    ini.WriteBool(section, key, value.toBool());
    break;
  case TKind::Int:
    ini.WriteInteger(section, key, value.toInt());
    break;
  case TKind::Float:
  case TKind::Date:
    ini.WriteFloat(section, key, value.toDouble());
    break;
  default:
    ini.WriteString(section, key, value.toString());
  }
}

// ---- Forms ----------------------------------------------------------------

struct TFormDef {
  const char *Prefix;
  int Top, Left;
  bool Sized;
  int Width, Height;
};

const TFormDef FormDefs[] = {
    {"TrayLabels", 40, 40, false, 0, 0},    {"DirSetup", 20, 20, false, 0, 0},
    {"About", 20, 20, false, 0, 0},         {"AboutHotKey", 40, 40, false, 0, 0},
    {"Main", 20, 20, true, 0, 0},           {"PartSearch", 40, 40, false, 0, 0},
    {"PickPack", 40, 40, true, 793, 562},   {"Search", 40, 40, false, 0, 0},
    {"BuildInfo", 40, 40, false, 0, 0},     {"LIErrors", 40, 40, false, 0, 0},
    {"BoardForm", 40, 40, true, 662, 561},  {"Compare", 40, 40, false, 0, 0},
    {"DecalMap", 40, 100, false, 0, 0},     {"Option", 40, 100, false, 0, 0},
    {"JobOption", 40, 100, false, 0, 0},    {"ReNum", 40, 100, false, 0, 0},
    {"VA4", 40, 40, false, 0, 0},           {"Read274", 15, 7, false, 0, 0},
    {"XYEdit", 148, 670, false, 0, 0},      {"OutLine", 40, 40, false, 0, 0},
    {"PlaceCtrl", 40, 40, false, 0, 0},     {"PlaceSequ", 40, 40, false, 0, 0},
    {"Package", 40, 40, true, 0, 0},        {"PDFView", 20, 20, true, 640, 480},
    {"PackEditShape", 40, 40, false, 0, 0}, {"PackEditLead", 40, 40, false, 0, 0},
    {"PinPad", 40, 40, false, 0, 0},        {"PackName", 40, 40, false, 0, 0},
};

QString FormTarget(const QString &key) {
  return QStringLiteral("Forms.") + key;
}

// Windows that come back maximised when they were left so.
bool KeepsMaximised(const QString &prefix) {
  return prefix == QLatin1String("Main") || prefix == QLatin1String("BoardForm");
}

// One "Forms" or "Files" entry in the order written.
struct TLayoutKey {
  QString Key;
  TKind Kind;
  QString Target;
  QVariant Default;
};

std::vector<TLayoutKey> LayoutKeys() {
  std::vector<TLayoutKey> keys;
  for (const TFormDef &f : FormDefs) {
    const QString p = QLatin1String(f.Prefix);
    keys.push_back({p + "_Top", TKind::Int, FormTarget(p + "_Top"), f.Top});
    keys.push_back({p + "_Left", TKind::Int, FormTarget(p + "_Left"), f.Left});
    if (f.Sized) {
      keys.push_back({p + "_Width", TKind::Int, FormTarget(p + "_Width"), f.Width});
      keys.push_back({p + "_Height", TKind::Int, FormTarget(p + "_Height"), f.Height});
    }
    if (p == QLatin1String("Main"))
      keys.push_back({"Main_Split", TKind::Int, SettingTargets::MainSplit, 0});
    else if (p == QLatin1String("PickPack"))
      keys.push_back({"PickPack_Split", TKind::Int, SettingTargets::PickPackSplit, 450});
    else if (p == QLatin1String("BoardForm")) {
      keys.push_back({"BoardImage_Width", TKind::Int, QStringLiteral("BoardImageWidth"), 654});
      keys.push_back({"BoardImage_Height", TKind::Int, QStringLiteral("BoardImageHeight"), 457});
    } else if (p == QLatin1String("PinPad"))
      keys.push_back({"PinPad_Visible", TKind::Bool, SettingTargets::PinPadDetailsShow, true});
    if (KeepsMaximised(p))
      keys.push_back({p + "_Maximized", TKind::Bool, FormTarget(p + "_Maximized"), false});
  }
  return keys;
}

// The board image size is read into the job state but written from the
// assembly view's picture once that view has registered it.
QVariant SavedLayoutValue(const TLayoutKey &key) {
  if (key.Key == QLatin1String("BoardImage_Width") ||
      key.Key == QLatin1String("BoardImage_Height")) {
    const QVariant picture =
        SettingValue(key.Key.endsWith(QLatin1String("Width")) ? SettingTargets::BoardImageWidth
                                                              : SettingTargets::BoardImageHeight);
    if (picture.isValid())
      return picture;
  }
  return SettingValue(key.Target);
}

// The default of "DefPackPDFDir": "PackPDFs" beside the folder that holds
// the parts database's folder.
QString DefaultPackPdfDir() {
  const QString pvFile = SettingValue(QStringLiteral("SystemOptions.PVFile")).toString();
  QString parent = ExtractFilePath(pvFile) + QStringLiteral("../");
  const bool drivePath = parent.size() > 1 && parent.at(1) == u':';
  if (!drivePath && QDir::isRelativePath(parent))
    parent = QDir::current().absoluteFilePath(parent);
  return AddBackslash(QDir::cleanPath(parent)) + QStringLiteral("PackPDFs/");
}

// Guards SettingsIni for the time one routine runs.
struct TIniScope {
  explicit TIniScope(TIniFile &ini) { SettingsIni = &ini; }
  ~TIniScope() { SettingsIni = nullptr; }
};

} // namespace

// ---- Registry ---------------------------------------------------------------

void RegisterSettingTarget(const QString &name, const TSettingTarget &target) {
  TRegistry &r = Registry();
  r.bound[name] = target;
  const auto held = r.held.find(name);
  if (held != r.held.end()) {
    if (target.Set)
      target.Set(held->second);
    r.held.erase(held);
  }
}

void UnregisterSettingTarget(const QString &name) {
  TRegistry &r = Registry();
  const auto it = r.bound.find(name);
  if (it == r.bound.end())
    return;
  const QVariant last = it->second.Get ? it->second.Get() : QVariant();
  if (last.isValid())
    r.held[name] = last;
  r.bound.erase(it);
}

void UnregisterSettingTargets(const QString &prefix) {
  QStringList names;
  for (const auto &entry : Registry().bound)
    if (entry.first.startsWith(prefix))
      names << entry.first;
  for (const QString &name : names)
    UnregisterSettingTarget(name);
}

namespace {
// A control reached through a guarded pointer; a control that is gone
// reads as no value.
template <class W, class G, class S>
void RegisterControl(const QString &name, W *widget, G get, S set) {
  QPointer<W> w(widget);
  RegisterSettingTarget(name, {[w, get] { return w ? QVariant(get(*w)) : QVariant(); },
                               [w, set](const QVariant &v) {
                                 if (w)
                                   set(*w, v);
                               }});
}
} // namespace

void RegisterSettingControl(const QString &name, QCheckBox *box) {
  RegisterControl(
      name, box, [](QCheckBox &b) { return b.isChecked(); },
      [](QCheckBox &b, const QVariant &v) { b.setChecked(v.toBool()); });
}

void RegisterSettingControl(const QString &name, QLineEdit *edit) {
  RegisterControl(
      name, edit, [](QLineEdit &e) { return e.text(); },
      [](QLineEdit &e, const QVariant &v) { e.setText(v.toString()); });
}

QVariant SettingValue(const QString &name) {
  TRegistry &r = Registry();
  if (const auto it = r.bound.find(name); it != r.bound.end())
    return it->second.Get ? it->second.Get() : QVariant();
  if (const auto it = GlobalTargets().find(name); it != GlobalTargets().end())
    return it->second.Get();
  if (const auto it = r.held.find(name); it != r.held.end())
    return it->second;
  return QVariant();
}

void SetSettingValue(const QString &name, const QVariant &value) {
  TRegistry &r = Registry();
  if (const auto it = r.bound.find(name); it != r.bound.end()) {
    if (it->second.Set)
      it->second.Set(value);
    return;
  }
  if (const auto it = GlobalTargets().find(name); it != GlobalTargets().end()) {
    it->second.Set(value);
    return;
  }
  r.held[name] = value;
}

void ResetSettingTargets() {
  Registry().bound.clear();
  Registry().held.clear();
  ResetOptionRecords();
}

namespace {

// The frame's top left corner, kept from the window's first showing on
// (see PlaceOf).
const char *const KeptPlace = "tarnwickKeptPlace";

// Qt learns the frame the window manager puts round a window a while after
// the window is shown, and keeps it twice, in the window's margins and in
// the widget's own frame; until both agree with the window's place, a place
// read may be the client's corner (a title bar too low) or mix the frame
// into a place asked for (a title bar too high). Such a reading is never
// kept: the frame's place last read while known stands instead.

// Set once Qt has known the window's frame: on a window system without
// frames, pos() is the frame's place.
const char *const FrameSeen = "tarnwickFrameSeen";
// The frame's place last read while known, in this showing.
const char *const LastFramedPlace = "tarnwickLastFramedPlace";

// The frame's corner when Qt knows the frame now, whole and in agreement.
// Only once the window is exposed: the window manager maps it after it has
// framed and placed it, and the places Qt reads on the way there (the
// frame's still at the display's corner, the last showing's) may look whole.
std::optional<QPoint> KnownFramePlace(const QWidget &form) {
  const QWindow *window = form.windowHandle();
  if (!window || !window->isExposed() || window->frameMargins().isNull())
    return std::nullopt;
  const QRect client = window->geometry();
  if (client != form.geometry() ||
      form.frameGeometry() != client.marginsAdded(window->frameMargins()))
    return std::nullopt;
  return window->framePosition();
}

// Notes what the window's frame is as Qt reads it now.
void NoteFrameReading(QWidget &form) {
  const QWindow *window = form.windowHandle();
  if (window && !window->frameMargins().isNull())
    form.setProperty(FrameSeen, true);
  if (const std::optional<QPoint> place = KnownFramePlace(form))
    form.setProperty(LastFramedPlace, *place);
}

// The frame's corner as far as it can be told: known now, else as last
// read in this showing, else pos() where no frame was ever seen. None
// while the frame is unknown and was never read in this showing.
std::optional<QPoint> SureFramePlace(const QWidget &form) {
  if (const std::optional<QPoint> place = KnownFramePlace(form))
    return place;
  if (const QVariant last = form.property(LastFramedPlace); last.isValid())
    return last.toPoint();
  if (!form.property(FrameSeen).toBool())
    return form.pos();
  return std::nullopt;
}

// Where a window stands, its frame included, as the settings store it.
// Until it is first shown, pos(); while it is shown, its frame's place (pos()
// until the window system shows it, the place it was shown at while the
// frame is not sure). Once hidden, the place it had as it was hidden: the
// window manager moves a withdrawn window's client to where its frame stood,
// which Qt then reads back as the client's place, a title bar too high.
QRect CurrentPlaceOf(const QWidget &form) {
  if (!form.isVisible())
    return QRect(KeptFramePlace(form), form.size());
  const QWindow *window = form.windowHandle();
  if (!window || !window->isVisible())
    return QRect(form.pos(), form.size());
  return QRect(SureFramePlace(form).value_or(KeptFramePlace(form)), form.size());
}

// A maximised window's place and size are those it has when it is not:
// what it had before it was maximised, or what it was given when it was
// read back maximised.
const char *const NormalPlace = "tarnwickNormalPlace";

QRect ShownPlaceOf(const QWidget &form) {
  const QVariant normal = form.property(NormalPlace);
  if (form.isMaximized() && normal.isValid())
    return normal.toRect();
  return CurrentPlaceOf(form);
}

// A screen with no window manager (a run without a display) is not one the
// user arranges windows on: a window moved or shrunk only to fit it keeps
// the place it was given for saving, as long as it stays where it was
// fitted.
const char *const UnfittedPlace = "tarnwickUnfittedPlace";
const char *const FittedPlace = "tarnwickFittedPlace";

QRect PlaceOf(const QWidget &form) {
  const QVariant unfitted = form.property(UnfittedPlace);
  if (unfitted.isValid() && CurrentPlaceOf(form) == form.property(FittedPlace).toRect())
    return unfitted.toRect();
  return ShownPlaceOf(form);
}

void NoteNormalPlace(QWidget &form) {
  if (!(form.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
    form.setProperty(NormalPlace, CurrentPlaceOf(form));
}

void KeepPlace(QWidget &form, const QPoint &place) {
  form.setProperty(KeptPlace, place);
}

// Moves a window, its frame included, keeping the place once it was shown.
void PlaceForm(QWidget &form, const QPoint &place) {
  MoveFrameTo(&form, place);
  if (form.property(KeptPlace).isValid())
    KeepPlace(form, place);
}

// Places a window as it is shown (see KeepOnScreen) and keeps its place.
class TPlacementGuard : public QObject {
public:
  explicit TPlacementGuard(QWidget *form) : QObject(form), form_(form) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == form_ && form_->isWindow()) {
      if (event->type() == QEvent::Show) {
        form_->setProperty(LastFramedPlace, QVariant());
        KeepOnScreen(form_);
        RenewFramePlace(form_);
        // Not yet mapped: pos() is the place asked for.
        if (!form_->property(KeptPlace).isValid())
          KeepPlace(*form_, form_->pos());
      } else if (event->type() == QEvent::Move && !event->spontaneous() && !form_->isVisible() &&
                 form_->property(KeptPlace).isValid()) {
        // The program moved the hidden window (the window system's moves
        // come spontaneous): pos() is the place asked for.
        KeepPlace(*form_, form_->pos());
      } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
                 form_->isVisible()) {
        if (form_->windowHandle() && form_->windowHandle()->isVisible())
          NoteFrameReading(*form_);
        NoteNormalPlace(*form_);
      } else if (event->type() == QEvent::Hide && !event->spontaneous() &&
                 form_->property(KeptPlace).isValid()) {
        // Still where it was shown: the window manager lets it go later.
        NoteFrameReading(*form_);
        if (const std::optional<QPoint> place = SureFramePlace(*form_))
          KeepPlace(*form_, *place);
        form_->setProperty(LastFramedPlace, QVariant());
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QWidget *form_;
};

// Esc closes the window.
class TEscapeCloser : public QObject {
public:
  explicit TEscapeCloser(QWidget *form) : QObject(form), form_(form) {}

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape ||
        static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier || !form_->isVisible())
      return false;
    form_->close();
    return true;
  }

private:
  QWidget *form_;
};

} // namespace

QPoint KeptFramePlace(const QWidget &form) {
  const QVariant kept = form.property(KeptPlace);
  return kept.isValid() ? kept.toPoint() : form.pos();
}

void NoteFramePlace(QWidget &form, const QPoint &place) {
  // What the frame was read at before stands no longer.
  form.setProperty(LastFramedPlace, QVariant());
  if (form.property(KeptPlace).isValid())
    KeepPlace(form, place);
}

QWidget *MainWindowOf(const QWidget *form) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w != form && w->objectName() == QLatin1String("MainForm") && w->isVisible())
      return w;
  return nullptr;
}

void KeepOnScreen(QWidget *form) {
  if (!form || !QGuiApplication::instance())
    return;
  // The frame is not known before the first showing; its size is close to
  // the window's.
  const QRect asked = ShownPlaceOf(*form);
  const QRect frame(asked.topLeft(), form->frameGeometry().size().expandedTo(form->size()));
  for (const QScreen *screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(frame))
      return;
  const QRect saved = PlaceOf(*form);
  CentreOnMainWindow(form);
  if (form->property(KeptPlace).isValid())
    KeepPlace(*form, form->pos());
  if (IsHeadless()) {
    form->setProperty(UnfittedPlace, saved);
    form->setProperty(FittedPlace, CurrentPlaceOf(*form));
  }
}

void KeepAboveMainWindow(QWidget *form) {
  const QWidget *main = MainWindowOf(form);
  if (!main || !main->windowHandle())
    return;
  form->winId(); // the window handle exists from here on
  if (QWindow *handle = form->windowHandle())
    handle->setTransientParent(main->windowHandle());
}

void CloseOnEscape(QWidget *form) {
  auto *closer = new TEscapeCloser(form);
  form->installEventFilter(closer);
  for (QWidget *child : form->findChildren<QWidget *>())
    child->installEventFilter(closer);
}

void ShowNoMaximiseButton(QWidget *form) {
  Qt::WindowFlags flags = form->windowFlags() | Qt::Window | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
  flags &= ~Qt::WindowMaximizeButtonHint;
  form->setWindowFlags(flags);
}

void RegisterFormSettings(const QString &prefix, QWidget *form) {
  if (form)
    form->installEventFilter(new TPlacementGuard(form));
  const TFormDef *def = nullptr;
  for (const TFormDef &f : FormDefs)
    if (prefix == QLatin1String(f.Prefix))
      def = &f;
  if (!def || !form)
    return;
  const auto bind = [&](const char *edge, auto get, auto set) {
    const QString name = FormTarget(prefix + QLatin1String(edge));
    RegisterControl(name, form, get, [set](QWidget &x, const QVariant &v) { set(x, v.toInt()); });
    QObject::connect(form, &QObject::destroyed, [name] { UnregisterSettingTarget(name); });
  };
  // A place is written as it is read back: the frame's top left corner.
  bind(
      "_Top", [](QWidget &x) { return PlaceOf(x).top(); },
      [](QWidget &x, int v) { PlaceForm(x, QPoint(PlaceOf(x).left(), v)); });
  bind(
      "_Left", [](QWidget &x) { return PlaceOf(x).left(); },
      [](QWidget &x, int v) { PlaceForm(x, QPoint(v, PlaceOf(x).top())); });
  if (def->Sized) {
    bind(
        "_Width", [](QWidget &x) { return PlaceOf(x).width(); },
        [](QWidget &x, int v) { x.resize(v, x.height()); });
    bind(
        "_Height", [](QWidget &x) { return PlaceOf(x).height(); },
        [](QWidget &x, int v) { x.resize(x.width(), v); });
  }
  if (KeepsMaximised(prefix)) {
    // Read after the place and size, which become the normal ones.
    const QString name = FormTarget(prefix + QStringLiteral("_Maximized"));
    RegisterControl(
        name, form, [](QWidget &x) { return x.isMaximized(); },
        [](QWidget &x, const QVariant &v) {
          if (v.toBool()) {
            x.setProperty(NormalPlace, CurrentPlaceOf(x));
            x.setWindowState(x.windowState() | Qt::WindowMaximized);
          } else if (x.isMaximized()) {
            x.setWindowState(x.windowState() & ~Qt::WindowMaximized);
          }
        });
    QObject::connect(form, &QObject::destroyed, [name] { UnregisterSettingTarget(name); });
  }
}

QString SettingTargets::RecentFile(int index) {
  return QStringLiteral("MainForm.FileName") + QString::number(index);
}

// ---- Reading and writing ------------------------------------------------------

QString SettingsIniPath() {
  return HomePath(THomeFile::SettingsIni);
}

void LoadSettings(const QString &fileName, bool onlyStoredKeys) {
  TIniFile ini(fileName);
  TIniScope scope(ini);
  const auto wanted = [&](const QString &section, const QString &key) {
    return !onlyStoredKeys || ini.ValueExists(section, key);
  };

  const QString updateKey = QStringLiteral("AutoUpdateDir");
  if (wanted(Defaults, updateKey))
    UpdateInfoURL =
        RemoveBackslash(ini.ReadString(Defaults, updateKey, BuiltInDefault(updateKey).toString())) +
        QStringLiteral("/Tarnwick.INF");

  bool iniChanged = false;
  for (const TKeyDef &def : DefaultKeys) {
    const QString key = QLatin1String(def.Key);
    if (key == QLatin1String("ShowPDFDialog"))
      break; // read after the window positions
    if (wanted(Defaults, key)) {
      QVariant fallback = BuiltInDefault(key);
      if (key == QLatin1String("DefPackPDFDir"))
        fallback = DefaultPackPdfDir();
      QVariant value = ReadValue(ini, Defaults, key, def.Kind, fallback);
      if (key == QLatin1String("StartUpCount")) // this start counts too
        value = value.toInt() < INT_MAX ? value.toInt() + 1 : 1;
      SetSettingValue(QLatin1String(def.Target), value);
    }
    if (key == QLatin1String("DefPackPDFDir")) {
      // Stores the default address from the first start on.
      ini.WriteString(Defaults, QStringLiteral("UserEmail"),
                      SettingValue(QStringLiteral("SystemOptions.UserEmail")).toString());
      iniChanged = true;
    }
  }

  for (const TLayoutKey &key : LayoutKeys())
    if (wanted(Forms, key.Key))
      SetSettingValue(key.Target, ReadValue(ini, Forms, key.Key, key.Kind, key.Default));
  for (int i = 1; i <= 4; ++i) {
    const QString key = QStringLiteral("File") + QString::number(i);
    if (wanted(Files, key))
      SetSettingValue(SettingTargets::RecentFile(i),
                      ReadValue(ini, Files, key, TKind::Path, QString()));
  }
  if (wanted(Defaults, QStringLiteral("ShowPDFDialog")))
    ShowPDFDialog = ini.ReadBool(Defaults, QStringLiteral("ShowPDFDialog"), false);

  // A settings file that cannot be written is no reason to stop the start;
  // the address is written again at shut-down. A batch run leaves the
  // user's settings as they were, unless it finishes an installation.
  if (iniChanged && !fileName.isEmpty() && (!MessageBatchMode() || FreshInstall))
    ini.UpdateFile();
  SettingsIni = nullptr;
  SystemOptionsChanged();
  emit OptionsNotifier().SettingsLoaded();
  ClearJob(); // job-state: start
}

bool SaveSettings() {
  TIniFile ini(SettingsIniPath());
  TIniScope scope(ini);
  for (const char *k : SavedDefaultKeys) {
    const QString key = QLatin1String(k);
    const TKeyDef *def = FindKey(key);
    QVariant value = SettingValue(QLatin1String(def->Target));
    if (key == QLatin1String("ForceResync"))
      value = false; // asked for one start only
    else if (!value.isValid())
      value = Shape(def->Kind, key == QLatin1String("DefPackPDFDir") ? QVariant(DefaultPackPdfDir())
                                                                     : BuiltInDefault(key));
    WriteValue(ini, Defaults, key, def->Kind, value);
  }
  for (const TLayoutKey &key : LayoutKeys()) {
    QVariant value = SavedLayoutValue(key);
    WriteValue(ini, Forms, key.Key, key.Kind, value.isValid() ? value : key.Default);
  }
  for (int i = 1; i <= 4; ++i)
    ini.WriteString(Files, QStringLiteral("File") + QString::number(i),
                    SettingValue(SettingTargets::RecentFile(i)).toString());
  QString reason;
  if (!ini.UpdateFile(&reason)) {
    ShowOwnFileFailure(ini.FileName(), QStringLiteral("Cannot write the settings file ") +
                                           ini.FileName() + QStringLiteral(": ") + reason);
    return false;
  }
  return true;
}
