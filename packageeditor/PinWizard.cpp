/*
 * Offers the executable programs of a wizard folder, runs a chosen one to completion or time-out,
 * and turns the "PINDATA.TXT" it leaves into the current lead group. ReadPinWizardData clears the
 * package's leads and pin shapes. It then reads the file line by line: a UNIT line switches the
 * scale for the lines after it, and each other line goes through ParsePinLine into a zeroed lead
 * plus an optional polygon. Each accepted lead gets a matching pin shape and a drill size. The
 * group's pitch then comes from the first two leads, and the leads are sorted.
 */
#include "PinWizard.h"

#include "Checked.h"
#include "LeadGen.h"
#include "PadRules.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

// Starts at the header's default; it can be changed at run time, unlike that constant.
int PinWizardTimeoutMs = DefaultPinWizardTimeoutMs;

QStringList ListPinWizards(const QString &wizardDir) {
  QStringList names;
  const QFileInfoList entries =
      QDir(wizardDir).entryInfoList(QDir::Files | QDir::Executable | QDir::NoDotAndDotDot,
                                    QDir::Name);
  // The folder filter already asks for executable files; each entry is checked again before its
  // name is kept.
  for (const QFileInfo &f : entries)
    if (f.isFile() && f.isExecutable())
      names << f.fileName();
  names.sort();
  return names;
}

QString PinWizardPath(const QString &wizardDir, const QString &name) {
  // A name holding a separator, or "." or "..", could point outside the folder, so it gets ""
  // before the file system is asked.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name == QLatin1String(".") || name == QLatin1String(".."))
    return QString();
  const QFileInfo f(QDir(wizardDir).filePath(name));
  if (!f.exists() || !f.isFile() || !f.isExecutable())
    return QString();
  return f.filePath();
}

namespace {

// The system's error number of a program that did not start: the
// process object keeps only its text, so it is matched against the system's.
int StartErrorCode(const QString &path, const QProcess &process) {
  // When the file itself cannot be executed, the errno set by access is the code, for example
  // ENOENT for a missing file.
  if (::access(QFile::encodeName(path).constData(), X_OK) != 0)
    return errno;
  const QString text = process.errorString();
  // Otherwise the code is the first of 1 to 199 whose system message ends Qt's error text; 0 when
  // none matches.
  for (int code = 1; code < 200; ++code)
    if (text.endsWith(QString::fromLocal8Bit(std::strerror(code))))
      return code;
  return 0;
}

} // namespace

TWizardResult RunPinWizard(const QString &path, int timeoutMs) {
  QProcess process;
  process.setProgram(path);
  process.setArguments({});
  // The wizard's output, and its input, go through the editor's own console.
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.start();
  // A wait of -1 waits for the start without limit.
  if (!process.waitForStarted(-1))
    throw EExecuteError(QStringLiteral("Failed to Execute Program. Error Code %1")
                            .arg(StartErrorCode(path, process))
                            .toStdString());
  // A program that has already ended skips the wait.
  if (process.state() == QProcess::Running) {
    // A local event loop keeps the windows painting; it quits on the program's exit or on the
    // single-shot limit, whichever comes first.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec();
    // Still running means the limit fired; the kill is waited out so the process object is not
    // destroyed while its program runs.
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(-1);
      return TWizardResult::TimedOut;
    }
  }
  // A crash is reported before the exit code is read, because a crash leaves no real code.
  if (process.exitStatus() != QProcess::NormalExit)
    return TWizardResult::Crashed;
  return process.exitCode() == 0 ? TWizardResult::Success : TWizardResult::Failed;
}

namespace {

// One value in micrometres, or nothing when the text is no number or does
// not fit.
std::optional<int32_t> Micrometres(const QString &text, double factor) {
  if (!IsFloatStr(text))
    return std::nullopt;
  try {
    // "50" with the inch factor 25.4 gives 1270; an ERangeError from the rounding gives nothing.
    return RoundToInt(text.toDouble() * factor);
  } catch (const ERangeError &) {
    return std::nullopt;
  }
}

// A pin line into a lead and its polygon; false when it does not match.
bool ParsePinLine(QString line, double factor, TLeadRec &lead, TID_IntArray &polygon,
                  bool &lockedHole) {
  // Fields are taken in this order: name, X, Y, shape, X size, Y size, toe, mount, side,
  // connection offsets X and Y, lead type, locked-hole flag, plating, then polygon pairs.
  lead.Name = NextField(line);
  if (lead.Name.isEmpty())
    return false;
  // A field that does not read leaves the target unchanged and fails the line.
  const auto number = [&](int32_t &to) {
    const std::optional<int32_t> v = Micrometres(NextField(line), factor);
    if (v)
      to = *v;
    return bool(v);
  };
  if (!number(lead.XPosition) || !number(lead.YPosition))
    return false;
  const QString shape = NextField(line);
  if (shape == QLatin1String("RND"))
    lead.PinShape = psRound;
  else if (shape == QLatin1String("RECT"))
    lead.PinShape = psRectangle;
  else
    return false;
  // A lead of no size would make a pad of none.
  if (!number(lead.XSize) || !number(lead.YSize) || lead.XSize <= 0 || lead.YSize <= 0)
    return false;
  static const std::pair<const char *, TToePosition> toes[] = {
      {"TOP", toepTop}, {"BOT", toepBottom}, {"LEFT", toepLeft}, {"RIGHT", toepRight},
      {"NONE", toepNone}};
  const QString toe = NextField(line);
  bool toeFound = false;
  for (const auto &[text, value] : toes)
    if (toe == QLatin1String(text)) {
      lead.Toe = value;
      toeFound = true;
    }
  if (!toeFound)
    return false;
  const QString mount = NextField(line);
  if (mount == QLatin1String("SMT")) {
    lead.LeadSMT = true;
    lead.LeadStyle = lsSMTGW;
  } else if (mount == QLatin1String("THT")) {
    lead.LeadSMT = false;
    lead.LeadStyle = lsTHTStr;
  } else {
    return false;
  }
  const QString side = NextField(line);
  if (side == QLatin1String("TOP"))
    lead.OnTop = true;
  else if (side == QLatin1String("BOT"))
    lead.OnTop = false;
  else
    return false;
  if (!number(lead.ConOffsetX) || !number(lead.ConOffsetY))
    return false;
  const QString type = NextField(line);
  if (!IsIntStr(type))
    return false;
  const int typeValue = TrimBlanks(type).toInt();
  // Only numbers from ltSignal to ltShield are cast to a lead type.
  if (typeValue < ltSignal || typeValue > ltShield)
    return false;
  lead.LType = TLeadType(typeValue);
  const QString locked = NextField(line);
  if (locked == QLatin1String("T"))
    lockedHole = true;
  else if (locked == QLatin1String("F"))
    lockedHole = false;
  else
    return false;
  const QString plated = NextField(line);
  if (plated == QLatin1String("P"))
    lead.Plated = true;
  else if (plated == QLatin1String("N"))
    lead.Plated = false;
  else
    return false;
  polygon.clear();
  // Pairs are read until the line is blank; a lone X fails at its missing Y.
  while (!TrimBlanks(line).isEmpty()) {
    if (polygon.size() >= 200)
      return false; // at most 100 pairs
    int32_t x = 0;
    int32_t y = 0;
    if (!number(x) || !number(y))
      return false;
    polygon.push_back(x);
    polygon.push_back(y);
  }
  return true;
}

// A lead record with every field zero or empty.
TLeadRec ZeroLead() {
  // Each field is set explicitly, so every parsed lead starts from the same zero values.
  TLeadRec l;
  l.TopLengthText.clear();
  l.BotLengthText.clear();
  l.GroupNumber = 0;
  l.GroupPinID = 0;
  l.ShapeID = 0;
  l.PinType = TPinType(0);
  l.PinShape = TPinShape(0);
  l.PadShape = TPinShape(0);
  l.LeadStyle = TLeadStyle(0);
  l.LeadSMT = false;
  l.OnTop = false;
  l.AnnularRing = 0;
  l.PADRound = 0;
  l.Toe = TToePosition(0);
  l.AppShape = TAppShape(0);
  l.LType = TLeadType(0);
  l.Plated = false;
  l.StackNum = 0;
  return l;
}

} // namespace

void ReadPinWizardData(TPackEditState &ed) {
  // Without a current group nothing is cleared.
  if (!ed.HasGroup(ed.CurLG))
    return;
  TID_Package &p = ed.CurPackage;
  DeleteGroupLeads(ed, ed.CurLG);
  InitDrawFile(p.Pins);
  // All the package's leads are dropped here, not only those of this group.
  p.Leads.clear();
  ed.Group().PinCount = 0;
  const QString path = QDir(ed.PackDataDir).filePath(QStringLiteral("PinWizards/PINDATA.TXT"));
  if (!QFileInfo(path).isFile())
    return;
  for (const QString &raw : ReadTextLines(path)) {
    // Upper-casing makes the keywords case-insensitive.
    QString line = TrimBlanks(UpperCaseAscii(raw));
    if (line.startsWith(QLatin1String("UNIT"))) {
      NextField(line);
      p.Units = NextField(line) == QLatin1String("I") ? QStringLiteral("I") : QStringLiteral("M");
    } else if (line.startsWith(QLatin1String("VER"))) {
      NextField(line);
      NextField(line);
    }
    line = TrimBlanks(line);
    // After a UNIT or VER prefix is consumed, any remainder of 10 or more characters is still
    // tried as a pin line.
    if (line.size() < 10 || line.startsWith(QLatin1Char(';')))
      continue;
    // The factor is worked out per line, so a UNIT line applies only to the lines after it; 100
    // under "I" gives 2540.
    const double factor = p.Units == QLatin1String("I") ? 25.4 : 1000.0;
    TLeadRec lead = ZeroLead();
    TID_IntArray polygon;
    bool lockedHole = false;
    if (!ParsePinLine(line, factor, lead, polygon, lockedHole))
      continue;

    const int32_t i = int32_t(p.Leads.size());
    // Each lead gets a placeholder shape, so shape i stays paired with lead i.
    AddSolidCircle(p.Pins, 0, 0, 0);
    lead.GroupNumber = ed.CurLG;
    lead.GroupPinID = i;
    lead.ShapeID = i;
    lead.Number = i + 1;
    // The size texts are in millimetres to three places: 1270 becomes "1.270".
    lead.XSizeText = QString::number(lead.XSize / 1000.0, 'f', 3);
    lead.YSizeText = QString::number(lead.YSize / 1000.0, 'f', 3);
    p.Leads.push_back(lead);
    TLeadGroupRec &g = ed.Group();
    g.PinCount = i + 1;
    g.Desc = QStringLiteral("LG %1 Pin Wizard").arg(ed.CurLG + 1);
    // Six values, that is three points, are the fewest that make a polygon; fewer leave the
    // placeholder circle.
    if (polygon.size() >= 6) {
      p.Leads.back().PinShape = psPolygon;
      TID_DrawRecord &shape = p.Pins.Shapes[size_t(i)];
      shape.GraphicType = TID_GraphicType::Polygon;
      shape.X = lead.XPosition;
      shape.Y = lead.YPosition;
      shape.Width = 1;
      shape.Deleted = false;
      shape.XYCount = int32_t(polygon.size());
      shape.XYList = polygon;
      CalcShapeExtent(shape);
    }
    TLeadRec &stored = p.Leads.back();
    // A through-hole lead's drill is sized with its lock off, and then the file's lock is applied.
    if (!stored.LeadSMT)
      stored.LockedHole = false;
    CalcDrillSize(p, i);
    stored.LockedHole = lockedHole;
  }
  TLeadGroupRec &g = ed.Group();
  if (g.PinCount > 1 && p.Leads.size() > 1) {
    // The differences are taken in 64 bits so they cannot overflow. With leads at (0,0) and
    // (1270,0), dx = 1270 becomes the pitch; Y is used only when X differs by 10 or less.
    const int64_t dx = std::abs(int64_t(p.Leads[0].XPosition) - p.Leads[1].XPosition);
    const int64_t dy = std::abs(int64_t(p.Leads[0].YPosition) - p.Leads[1].YPosition);
    if (dx > 10)
      g.PinPitch = int32_t(dx);
    else if (dy > 10)
      g.PinPitch = int32_t(dy);
  }
  // The leads are put into group-pin order after the pitch has been read from the file order.
  SortLeadsByGroupPin(ed);
}
