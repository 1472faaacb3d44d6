#include "lang/LangChanger.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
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

// One line of "LngCaptions" look-ups: native text → translation, switched-off keys left out.
class TCaptionTable {
 public:
  explicit TCaptionTable(const TLngIniFile& ini) : fMap(ini.ReadSectionMap(kLngCaptions)) {
    fMap.removeIf([](const auto& it) { return SkippedKey(it.key()); });
  }
  bool Find(const QString& text, QString& translation) const {
    if (text.isEmpty()) return false;
    const auto it = fMap.constFind(LngKeyFold(text));
    if (it == fMap.constEnd()) return false;
    translation = it.value();
    return true;
  }

 private:
  QHash<QString, QString> fMap;
};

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
    SetStrProp(target, prop.Name, prefix + RestoreEnter(translation) + suffix);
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
      result = prefix + translation + suffix;
    }
  }
  return RestoreEnter(result);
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
  fRepairedFrom.clear();
  fRepairedLines.clear();
  if (!QFileInfo(FLangFile).isFile()) return;
  RepairLangFile();
}

void TLangChanger::RepairLangFile() {
  QFile in(FLangFile);
  if (!in.open(QIODevice::ReadOnly)) return;  // an unreadable file translates nothing
  const QByteArray bytes = in.readAll();
  in.close();
  const TLngText text = DecodeLngBytes(bytes);
  QStringList lines = text.Lines;
  int appended = 0;
  for (QString& line : lines) {
    if (line.contains(u'=')) continue;
    line = TrimBlanks(line);
    if (!line.isEmpty() && !line.endsWith(u']')) {
      line += u'=';
      ++appended;
    }
  }
  if (appended == 0) return;
  // The file is rewritten only where that keeps everything it held: UTF-16 LE text that
  // decodes whole, a file we may write, replaced in one step. Otherwise, and when writing
  // fails, the repaired lines serve from memory for as long as the file stays as it was.
  if (text.Encoding == TLngEncoding::Utf16LE && text.Lossless && MayRewrite(FLangFile)) {
    QSaveFile out(FLangFile);
    if (out.open(QIODevice::WriteOnly)) {
      out.write(EncodeLngLines(lines, text.Bom));
      if (out.commit()) return;
    }
  }
  fRepairedFrom = bytes;
  fRepairedLines = lines;
}

bool TLangChanger::ReadLangFile(TLngIniFile& ini) const {
  ini.SetLines({});
  if (FLangFile.isEmpty() || !QFileInfo(FLangFile).isFile()) return false;
  QFile f(FLangFile);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return false;
  if (!fRepairedFrom.isEmpty() && bytes == fRepairedFrom) ini.SetLines(fRepairedLines);
  else ini.SetLines(DecodeLngBytes(bytes).Lines);
  return true;
}

void TLangChanger::TranslateForm(QWidget* form) {
  if (FLangFile.isEmpty()) return;
  TLngIniFile ini;
  if (!ReadLangFile(ini)) return;
  const QList<QWidget*> forms = form ? QList<QWidget*>{form} : ScreenForms();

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

  const QHash<QString, QString> controls = ini.ReadSectionMap(kLngControls);
  for (const QString& key : ini.ReadSection(kLngControls)) {
    if (SkippedKey(key)) continue;
    const QString value = RestoreEnter(controls.value(LngKeyFold(key)));
    for (QWidget* f : forms) apply(f, key, value);
  }

  const QHash<QString, QString> translations = ini.ReadSectionMap(kTranslations);
  for (const QString& key : ini.ReadSection(kTranslations)) {
    if (SkippedKey(key)) continue;
    const QString formName = key.contains(u'.') ? TextBeforeDot(key) : QString();
    const QString className = AsciiUpper(QStringLiteral("T") + formName);
    const QString value = RestoreEnter(translations.value(LngKeyFold(key)));
    for (QWidget* f : forms)
      if (AsciiUpper(ObjectClassName(f)) == className) apply(f, TextAfterDot(key), value);
  }
}

void TLangChanger::TranslateObjLngProperties(QObject* obj) const {
  if (!obj) return;
  TLngIniFile ini;
  ReadLangFile(ini);
  CaptionPass(TCaptionTable(ini), obj);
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
      if (StrToInt(value, v, info->Kind == tkInt64)) SetOrdProp(target, info->Name, v);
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
    SetStrProp(target, info->Name, prefix + TrimBlanks(value) + suffix);
    return;
  }
  QStringList items;
  QString rest = value;
  for (qsizetype at = rest.indexOf(FSeparator); at >= 0; at = rest.indexOf(FSeparator)) {
    items.append(TrimBlanks(rest.left(at)));
    rest = rest.mid(at + FSeparator.size());
  }
  if (!TrimBlanks(rest).isEmpty()) items.append(TrimBlanks(rest));
  if (info->Kind != tkClass) return;
  const TPropObject list = GetObjectProp(target, info->Name);
  if (IsStringList(list)) SetStrings(list, items);
}

QString TLangChanger::TranslateMessage(const QString& userMessage) const {
  TLngIniFile ini;
  const bool have = ReadLangFile(ini);
  return TranslateWith(have ? &ini : nullptr, userMessage);
}

void TLangChanger::TranslateStrings(QStringList& lines, const QString& section) const {
  TLngIniFile ini;
  if (!ReadLangFile(ini)) return;
  lines = ini.ReadSection(section);
  for (QString& line : lines)
    line = AsciiUpper(line) == QStringLiteral("{ENTER}") ? QString() : RestoreEnter(line);
}

QString LngTranslateMessage(const QString& langFile, const QString& userMessage) {
  TLngIniFile ini;
  const bool have = !langFile.isEmpty() && QFileInfo(langFile).isFile() && ini.LoadFromFile(langFile);
  return TranslateWith(have ? &ini : nullptr, userMessage);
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
