#include "lang/LangChanger.h"

#include "platform/SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QLocale>
#include <QPair>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <exception>

namespace lnv {

namespace {

const QString kLngCaptions = QStringLiteral("LngCaptions");
const QString kLngControls = QStringLiteral("LngControls");
const QString kTranslations = QStringLiteral("Translations");
const QString kMessages = QStringLiteral("Messages");

// Form names and "{ENTER}" match with only the letters a to z upper-cased.
QString AsciiUpper(const QString& s) {
  QString t = s;
  for (QChar& c : t)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return t;
}

// Keys that the translation of windows leaves alone: the empty key of a line without "="
// and a key switched off with "#".
bool SkippedKey(const QString& key) { return key.isEmpty() || key.startsWith(u'#'); }

// The class library's StrToInt: decimal, or hexadecimal after "$" or "0x".
bool StrToInt(const QString& text, qint64& out, bool wide) {
  QString s = text;
  bool negative = false;
  if (s.startsWith(u'-') || s.startsWith(u'+')) {
    negative = s.startsWith(u'-');
    s.remove(0, 1);
  }
  bool ok = false;
  qint64 v = 0;
  if (s.startsWith(u'$') || s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
    const QString digits = s.mid(s.startsWith(u'$') ? 1 : 2);
    if (digits.isEmpty() || digits.startsWith(u'+') || digits.startsWith(u'-')) return false;
    const quint64 u = digits.toULongLong(&ok, 16);
    if (!ok) return false;
    if (wide) v = qint64(u);
    else if (u <= 0xFFFFFFFFull) v = qint32(quint32(u));  // "$FFFFFFFF" is -1, as the library reads it
    else return false;
  } else {
    if (s.isEmpty() || !s.at(0).isDigit()) return false;
    v = s.toLongLong(&ok, 10);
    if (!ok) return false;
  }
  if (negative) v = -v;
  if (!wide && (v < INT32_MIN || v > INT32_MAX)) return false;
  out = v;
  return true;
}

// A number with "." or "," before its fraction, whatever the user's locale.
bool StrToFloat(const QString& text, double& out) {
  QString s = text;
  s.replace(u',', u'.');
  bool ok = false;
  const double v = QLocale::c().toDouble(s, &ok);
  if (!ok || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// "LngCaptions" look-ups: native text -> translation, switched-off keys left out.
class TCaptionTable {
 public:
  explicit TCaptionTable(const TLngIniFile& ini) : fIni(ini) {}
  bool Find(const QString& text, QString& translation) const {
    // A key found matches the text but for letter case, so it begins with "#" as the text does.
    if (text.isEmpty() || text.startsWith(u'#') || !fIni.ValueExists(kLngCaptions, text)) return false;
    translation = fIni.ReadString(kLngCaptions, text, text);
    return true;
  }

 private:
  const TLngIniFile& fIni;
};

// ---- what a language file may ask of a window
//
// Translations are shared as text files, and one that asks for a window larger than the
// screen, a font of thousands of points or a caption of megabytes has the program draw
// into gigabytes. What a file asks is held to what a screen shows; a sound translation
// never comes near these bounds.

// Longer than any text or list of the program's own, and more than a window shows.
constexpr qsizetype kMaxTextLength = 2000;
constexpr qsizetype kMaxListLength = 100000;
constexpr int kMinFontPoints = 4, kMaxFontPoints = 72;

QString CutText(const QString& text, qsizetype length = kMaxTextLength) {
  if (text.size() <= length) return text;
  qsizetype n = length;
  if (text[n - 1].isHighSurrogate()) --n;
  return text.left(n);
}

QRect ScreenArea(const QObject* o) {
  const auto* w = qobject_cast<const QWidget*>(o);
  const QScreen* s = w ? w->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect();
}

QMargins FrameOf(const QWidget* w) {
  const QRect frame = w->frameGeometry(), client = w->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

int DpiOf(const QObject* o) {
  if (const auto* w = qobject_cast<const QWidget*>(o)) return w->logicalDpiY();
  if (const QScreen* s = QGuiApplication::primaryScreen()) return qRound(s->logicalDotsPerInchY());
  return 96;
}

qint64 Within(qint64 v, qint64 lo, qint64 hi) { return std::clamp(v, lo, std::max(lo, hi)); }

// The value a language file gives an integer property, held to what the screen shows.
qint64 HeldToScreen(const TPropObject& target, const QString& name, qint64 v) {
  auto is = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
  if (target.Part == TPropObject::TPart::Font) {
    // Zero and below keep the meaning they had (none, or another unit); the rest is held.
    if (is("Size")) return v > 0 ? Within(v, kMinFontPoints, kMaxFontPoints) : v;
    if (v == 0) return v;
    const qint64 dpi = DpiOf(target.Object);
    const qint64 held = Within(std::abs(v), std::max<qint64>(1, (kMinFontPoints * dpi + 36) / 72),
                               (kMaxFontPoints * dpi + 36) / 72);
    return v < 0 ? -held : held;
  }
  auto* w = qobject_cast<QWidget*>(target.Object);
  if (!w || target.Part != TPropObject::TPart::Component) return v;
  const QRect area = ScreenArea(w);
  if (area.isEmpty()) return v;
  const QMargins frame = w->isWindow() ? FrameOf(w) : QMargins();
  const QRect outer = w->frameGeometry();
  if (is("Width")) return Within(v, 0, area.width() - frame.left() - frame.right());
  if (is("Height")) return Within(v, 0, area.height() - frame.top() - frame.bottom());
  // A window's frame stays on the screen; a control stays within a screen's extent.
  if (is("Left"))
    return w->isWindow() ? Within(v, area.left(), area.x() + area.width() - outer.width()) : Within(v, 0, area.width());
  if (is("Top"))
    return w->isWindow() ? Within(v, area.top(), area.y() + area.height() - outer.height())
                         : Within(v, 0, area.height());
  return v;
}

// The layouts of a window and of every control in it take in new texts and fonts now, as
// they would when the window is next shown, so that the room they ask for shows.
void SettleLayouts(QWidget* w) {
  for (QObject* child : w->children()) {
    auto* c = qobject_cast<QWidget*>(child);
    if (!c || c->isWindow()) continue;
    SettleLayouts(c);
    if (c->layout()) {
      c->layout()->invalidate();
      c->updateGeometry();
    }
  }
  if (w->isWindow() && w->layout()) {
    w->layout()->invalidate();
    w->layout()->activate();
  }
}

// A window stays within the screen's available area whatever a translation asks: through
// its sizes, or through texts and fonts that would need more room than the screen has. Such
// a window keeps the size it had (its contents are cut) rather than growing to the screen.
// One that the translation moved stays on the screen.
void KeepOnScreen(QWidget* w, const QRect& before) {
  if (!w || !w->isWindow()) return;
  if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect area = ScreenArea(w);
  if (area.isEmpty()) return;
  const QSize room = area.size().shrunkBy(FrameOf(w)).expandedTo(QSize(1, 1));
  const QSize asked = w->size().boundedTo(room);
  SettleLayouts(w);
  const QSize min = w->minimumSize();
  if (min.width() > room.width() || min.height() > room.height()) {
    // The layout no longer holds the window to its contents, a fixed size included.
    if (QLayout* layout = w->layout()) layout->setSizeConstraint(QLayout::SetNoConstraint);
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(asked);
  } else if (w->width() > room.width() || w->height() > room.height()) {
    w->resize(w->size().boundedTo(room));
  }
  if (w->geometry() == before) return;
  const QRect outer = w->frameGeometry();
  if (!area.contains(outer))
    w->move(int(Within(outer.x(), area.left(), area.x() + area.width() - outer.width())),
            int(Within(outer.y(), area.top(), area.y() + area.height() - outer.height())));
}

void CaptionPass(const TCaptionTable& table, QObject* obj) {
  const TPropObject target(obj);
  for (const TPropInfo& prop : GetPropList(target)) {
    if (!IsTextKind(prop.Kind)) continue;
    QString t = RemoveEnter(GetStrProp(target, prop.Name));
    QString prefix, core, suffix, translation;
    bool found = table.Find(t, translation);
    if (!found && IsMenuItem(obj) && prop.Name.compare(QStringLiteral("Caption"), Qt::CaseInsensitive) == 0) {
      QString bare = t;
      bare.remove(u'&');
      found = table.Find(bare, translation);
    }
    if (!found) {
      SplitBlanks(t, prefix, core, suffix);
      found = table.Find(core, translation);
    }
    if (!found) continue;
    SetStrProp(target, prop.Name, CutText(prefix + RestoreEnter(translation) + suffix));
  }
}

QString TranslateWith(const TLngIniFile* ini, const QString& userMessage) {
  QString prefix, core, suffix;
  SplitBlanks(userMessage, prefix, core, suffix);
  QString result = userMessage;
  if (ini) {
    const QString key = RemoveEnter(core);
    if (!key.isEmpty()) {
      const QString translation = ini->ValueExists(kMessages, key) ? ini->ReadString(kMessages, key, key)
                                                                   : ini->ReadString(kLngCaptions, key, key);
      result = prefix + CutText(translation) + suffix;
    }
  }
  return RestoreEnter(result);
}

// The repair of one line: a line of free text becomes a key. Lines with "=", comments,
// section headers (broken ones too: "[" first) and empty lines stay as they are, blanks and
// all. True when the line was repaired.
bool RepairLine(QString& line) {
  if (line.contains(u'=')) return false;
  const QString trimmed = TrimBlanks(line);
  if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'[') || trimmed.endsWith(u']'))
    return false;
  line = trimmed + u'=';
  return true;
}

// A file marked read-only stays untouched even for a user who could replace it.
bool MayRewrite(const QString& path) {
  const QFileInfo info(path);
  const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return info.isWritable() && (info.permissions() & writeBits);
}

}  // namespace

TLangChanger::TLangChanger(QObject* owner) : QObject(owner) {
  SetSeparator(QStringLiteral(","));
  SetLngPostfix(QStringLiteral("_lng"));
  FExcludeProperties = {QStringLiteral("Category"), QStringLiteral("DefaultExt")};
}

TLangChanger::~TLangChanger() = default;

void TLangChanger::SetSeparator(const QString& value) {
  if (value == FSeparator) return;
  FSeparator = TrimBlanks(value).isEmpty() ? QStringLiteral(",") : value;
}

void TLangChanger::SetLngPostfix(const QString& value) {
  if (value == FLngPostfix) return;
  FLngPostfix = TrimBlanks(value).isEmpty() ? QStringLiteral("_lng") : value;
}

void TLangChanger::SetLangFile(const QString& value) {
  // The stored path is trimmed, the comparison is not: a path with blanks around it is
  // taken into use (and repaired) again at every call.
  if (value == FLangFile) return;
  FLangFile = TrimBlanks(value);
  fRepaired.reset();
  if (!GetFileStatus(FLangFile).IsFile) return;
  RepairLangFile();
}

void TLangChanger::RepairLangFile() {
  const TFileStamp stamp = FileStamp(FLangFile);
  QFile in;
  if (!OpenRegularFile(in, FLangFile)) return;  // an unreadable file translates nothing
  const QByteArray bytes = in.readAll();
  in.close();
  TLngText text = DecodeLngBytes(bytes);
  int repaired = 0;
  for (QString& line : text.Lines)
    if (RepairLine(line)) ++repaired;
  if (repaired == 0) {
    // Taken into use as it is: the first translation need not read it again.
    KeepLngFile(FLangFile, stamp, text.Lines);
    return;
  }
  // The file is rewritten only where that keeps everything it held: UTF-16 LE text that
  // decodes whole, a file we may write, replaced in one step, each line with its own break.
  // Otherwise, and when writing fails, the repaired lines serve from memory for as long as
  // the file stays as it was.
  if (text.Encoding == TLngEncoding::Utf16LE && text.Lossless && MayRewrite(FLangFile) &&
      WriteFileAtomically(FLangFile, EncodeLngText(text)))
    return;
  fRepaired = std::make_shared<const TLngIniFile>(text.Lines);
  fRepairedFrom = stamp;
}

std::shared_ptr<const TLngIniFile> TLangChanger::LangFileModel() const {
  if (FLangFile.isEmpty()) return nullptr;
  if (fRepaired) {
    const TFileStamp now = FileStamp(FLangFile);
    if (now.Valid() && now == fRepairedFrom) return fRepaired;
  }
  return ReadLngFile(FLangFile);
}

void TLangChanger::TranslateForm(QWidget* form) {
  if (FLangFile.isEmpty()) return;
  const std::shared_ptr<const TLngIniFile> model = LangFileModel();
  if (!model) return;
  const TLngIniFile& ini = *model;
  const QList<QWidget*> forms = form ? QList<QWidget*>{form} : ScreenForms();
  QList<QPair<QPointer<QWidget>, QRect>> before;
  for (QWidget* f : forms) before.append({f, f->geometry()});

  const TCaptionTable captions(ini);
  for (QWidget* f : forms) {
    CaptionPass(captions, f);
    for (QObject* c : FormComponents(f)) {
      try {
        CaptionPass(captions, c);
      } catch (const std::exception&) {
        // one component that cannot take its text does not stop the others
      }
    }
  }

  auto apply = [this](QWidget* window, const QString& path, const QString& value) {
    try {
      ChangePropertyOn(window, path, value);
    } catch (const std::exception&) {
      // a bad key or value is skipped; the rest of the file still applies
    }
  };

  for (const QString& key : ini.ReadSection(kLngControls)) {
    if (SkippedKey(key)) continue;
    const QString value = RestoreEnter(ini.ReadString(kLngControls, key, QString()));
    for (QWidget* f : forms) apply(f, key, value);
  }

  for (const QString& key : ini.ReadSection(kTranslations)) {
    if (SkippedKey(key)) continue;
    const QString formName = key.contains(u'.') ? TextBeforeDot(key) : QString();
    const QString className = AsciiUpper(QStringLiteral("T") + formName);
    const QString value = RestoreEnter(ini.ReadString(kTranslations, key, QString()));
    for (QWidget* f : forms)
      if (AsciiUpper(ObjectClassName(f)) == className) apply(f, TextAfterDot(key), value);
  }

  for (const auto& [window, geometry] : before) KeepOnScreen(window, geometry);
}

void TLangChanger::TranslateObjLngProperties(QObject* obj) const {
  if (!obj) return;
  static const TLngIniFile kNoFile;
  const std::shared_ptr<const TLngIniFile> model = LangFileModel();
  CaptionPass(TCaptionTable(model ? *model : kNoFile), obj);
}

void TLangChanger::ChangeProperty(QWidget* instance, const QString& path, const QString& value) const {
  ChangePropertyOn(instance, path, value);
}

void TLangChanger::ChangePropertyOn(QWidget* instance, const QString& path, const QString& value) const {
  if (!instance) return;
  TPropObject target(instance);
  QString p = path;
  if (p.contains(u'.')) {
    if (QObject* c = FindComponent(instance, TextBeforeDot(p))) {
      target = TPropObject(c);
      p = TextAfterDot(p);
    }
  }
  while (p.contains(u'.')) {
    const auto info = GetPropInfo(target, TextBeforeDot(p));
    if (!info || info->Kind != tkClass) return;
    const TPropObject sub = GetObjectProp(target, info->Name);
    if (sub.IsNull()) return;
    target = sub;
    p = TextAfterDot(p);
  }
  const auto info = GetPropInfo(target, p);
  if (!info) return;
  switch (GetPropertyType(*info)) {
    case tkInteger:
    case tkInt64: {
      qint64 v = 0;
      if (StrToInt(value, v, info->Kind == tkInt64))
        SetOrdProp(target, info->Name, HeldToScreen(target, info->Name, v));
      return;
    }
    case tkFloat: {
      double v = 0;
      if (StrToFloat(value, v)) SetFloatProp(target, info->Name, v);
      return;
    }
    default: break;
  }
  if (IsTextKind(info->Kind)) {
    QString prefix, core, suffix;
    SplitBlanks(GetStrProp(target, info->Name), prefix, core, suffix);
    SetStrProp(target, info->Name, CutText(prefix + TrimBlanks(value) + suffix));
    return;
  }
  QStringList items;
  const QString text = CutText(value, kMaxListLength);
  qsizetype from = 0;
  for (qsizetype at = text.indexOf(FSeparator); at >= 0; at = text.indexOf(FSeparator, from)) {
    items.append(CutText(TrimBlanks(text.mid(from, at - from))));
    from = at + FSeparator.size();
  }
  const QString rest = TrimBlanks(text.mid(from));
  if (!rest.isEmpty()) items.append(CutText(rest));
  if (info->Kind != tkClass) return;
  const TPropObject list = GetObjectProp(target, info->Name);
  if (IsStringList(list)) SetStrings(list, items);
}

QString TLangChanger::TranslateMessage(const QString& userMessage) const {
  return TranslateWith(LangFileModel().get(), userMessage);
}

void TLangChanger::TranslateStrings(QStringList& lines, const QString& section) const {
  const std::shared_ptr<const TLngIniFile> model = LangFileModel();
  if (!model) return;
  lines = model->ReadSection(section);
  for (QString& line : lines)
    line = AsciiUpper(line) == QStringLiteral("{ENTER}") ? QString() : RestoreEnter(line);
}

QString LngTranslateMessage(const QString& langFile, const QString& userMessage) {
  return TranslateWith(langFile.isEmpty() ? nullptr : ReadLngFile(langFile).get(), userMessage);
}

QString ReplaceAllOccurrences(const QString& text, const QString& pattern, const QString& replacement) {
  if (pattern.isEmpty()) return text;
  QString t = text;
  t.replace(pattern, replacement, Qt::CaseSensitive);
  return t;
}

QString RemoveEnter(const QString& text) {
  return ReplaceAllOccurrences(text, QStringLiteral("\r\n"), QStringLiteral("{\\n}"));
}

QString RestoreEnter(const QString& text) {
  return ReplaceAllOccurrences(text, QStringLiteral("{\\n}"), QStringLiteral("\r\n"));
}

QString FillIn(const QString& message, const QString& value) {
  if (!message.contains(QLatin1String("%1"))) return message + u' ' + value;
  return ReplaceAllOccurrences(message, QStringLiteral("%1"), value);
}

QString EscapeLineBreaks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') {
      out += c;
      continue;
    }
    out += QStringLiteral("{\\n}");
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
  }
  return out;
}

QString TextBeforeDot(const QString& text) {
  const qsizetype dot = text.indexOf(u'.');
  return dot >= 0 ? text.left(dot) : text;
}

QString TextAfterDot(const QString& text) {
  const qsizetype dot = text.indexOf(u'.');
  return dot >= 0 ? text.mid(dot + 1) : text;
}

}  // namespace lnv
