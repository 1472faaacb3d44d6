#include "app/Settings.h"

#include "app/FormMain.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QMultiHash>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace lnv {

bool Repeat = false;
bool Forward = false;
bool Revers = false;
bool Random = false;
int32_t Effect = 0;
int32_t Duration = 0;
bool Timed = false;
int32_t ShowDelay = 0;
bool Reduce = false;
bool Enlarge = false;
int32_t BackgroundColor = 0;
int32_t BackgroundColor2 = 0;
int32_t ThumbWidth = 0;
int32_t ThumbHeight = 0;
bool BackgroundImage = false;
int32_t BackgroundImageMode = 0;
QString BackgroundImageFile;
QString Language;
bool InfoIniError = false;
bool EnableTransition = false;
bool IncludeSubfolders = false;
int32_t FileFilter = 0;
QString LastFolder;
int32_t SortFiles = 0;
QString file_mask;
bool AutoOpenFolder = false;
QString AutoFolder;
bool ShowThePromptBar = false;
int32_t ToolbarPos = 0;
int32_t WindowState = 0;
int32_t WindowWidth = 0;
int32_t WindowHeight = 0;
int32_t WindowLeft = 0;
int32_t WindowTop = 0;

namespace {

const QString kKeyPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Velmorra\\Lanternova");
const QString kSection = QStringLiteral("Options");

QString& FileOverride() {
  static QString file;
  return file;
}

QString BackgroundImageFileDefault;

// The store is the open key "Software\Velmorra\Lanternova" of the current
// user; the values lie in its section "Options".
std::unique_ptr<QSettings> OpenStore() {
  std::unique_ptr<QSettings> store;
#ifdef Q_OS_WIN
  if (FileOverride().isEmpty()) {
    store = std::make_unique<QSettings>(kKeyPath, QSettings::NativeFormat);
    return store;
  }
#endif
  const QString file = SettingsFileName();
  // Opening the key creates it, as the registry does; a file that is there
  // already, readable or not, is left alone until the save. On a full disk
  // there is no file afterwards rather than an empty one.
  if (!QFileInfo::exists(file)) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    WriteFileAtomically(file, RegistryTextOfEmptyKey(kKeyPath));
  }
  store = std::make_unique<QSettings>(file, RegistryFileFormat());
  store->beginGroup(QString(kKeyPath).replace(u'\\', u'/'));
  return store;
}

// The store file is read and written only where it is a regular file, or a link
// that ends at one: opening a FIFO waits for a writer that never comes, and the
// save would put a file in the place of a device node. Anything else is left as
// it is; a missing file is made.
enum class TStoreFile { Missing, Usable, Refused };

TStoreFile StoreFileState(const QString& file) {
  const QFileInfo info(file);
  if (info.isFile()) return TStoreFile::Usable;
  return info.exists() || info.isSymbolicLink() ? TStoreFile::Refused : TStoreFile::Missing;
}

// The store stays open for the run: a large file is parsed once at the start,
// and the close writes it back without parsing it again. A file that changed on
// disk meanwhile is read again at the next use.
struct TOpenStore {
  std::unique_ptr<QSettings> settings;
  QString file;
};

TOpenStore& OpenedStore() {
  static TOpenStore* opened = new TOpenStore;  // outlives the application object
  return *opened;
}

// None where the store file is refused.
QSettings* Store() {
  TOpenStore& opened = OpenedStore();
  const QString file = SettingsFileName();
  const TStoreFile state = StoreFileState(file);
  if (opened.settings && opened.file == file && state == TStoreFile::Usable) {
    opened.settings->sync();
    if (opened.settings->status() == QSettings::NoError) return opened.settings.get();
  }
  opened.settings.reset();
  if (state == TStoreFile::Refused) return nullptr;
  opened.settings = OpenStore();
  opened.file = file;
  return opened.settings.get();
}

// QSettings keeps its first error for good: a store that met one is opened afresh.
void DropStoreAfterError() {
  TOpenStore& opened = OpenedStore();
  if (opened.settings && opened.settings->status() != QSettings::NoError) opened.settings.reset();
}

// The names of the stored values, as the program writes them.
constexpr const char* kValueNames[] = {
    "Repeat", "Forward", "Revers", "Random", "Effect", "Duration", "Timed", "ShowDelay", "Reduce", "Enlarge",
    "BackgroundColor", "BackgroundColor2", "ThumbWidth", "ThumbHeight", "Background Image",
    "Background Image Mode", "Background Image File", "Language", "Info Ini Error", "Enable Transition",
    "Include Subfolders", "File Filter", "LastFolder", "SortFiles", "file_mask", "AutoOpenFolder", "AutoFolder",
    "Show the Prompt Bar", "ToolbarPos", "WindowState", "WindowWidth", "WindowHeight", "WindowLeft", "WindowTop"};
constexpr qsizetype kValueCount = qsizetype(std::size(kValueNames));
static_assert(kValueCount == 34);

// Value names compare without regard to case, as in the registry; QSettings
// does not do that for files. A name is taken as the program writes it when the
// store holds it so. Only when one is missing (or spelled otherwise) are the
// stored names looked through, once for a whole read or write and for every
// name at once, however many values the store holds. Without a store every
// value reads as missing.
class TStore {
 public:
  explicit TStore(QSettings* s) : fSettings(s) {}
  QString Key(const char* name) const {
    const qsizetype index = std::find_if(std::begin(kValueNames), std::end(kValueNames),
                                         [name](const char* n) { return std::strcmp(n, name) == 0; }) -
                            std::begin(kValueNames);
    Q_ASSERT(index < kValueCount);
    const QString wanted = kSection + u'/' + QLatin1String(name);
    if (index >= kValueCount || !fSettings || fSettings->contains(wanted)) return wanted;
    if (!fGathered) Gather();
    return fStored[index].isEmpty() ? wanted : fStored[index];
  }
  QVariant Value(const char* name) const { return fSettings ? fSettings->value(Key(name)) : QVariant(); }
  void SetValue(const char* name, const QVariant& v) { fSettings->setValue(Key(name), v); }

 private:
  void Gather() const {
    fGathered = true;
    // The names by their length, so that a stored name is compared with the few of its length.
    QList<QString> wanted;
    QMultiHash<qsizetype, qsizetype> byLength;
    for (qsizetype i = 0; i < kValueCount; ++i) {
      wanted.append(kSection + u'/' + QLatin1String(kValueNames[i]));
      byLength.insert(wanted[i].size(), i);
    }
    for (const QString& k : fSettings->allKeys())
      for (auto it = byLength.constFind(k.size()); it != byLength.cend() && it.key() == k.size(); ++it)
        if (fStored[*it].isEmpty() && k.compare(wanted[*it], Qt::CaseInsensitive) == 0)
          fStored[*it] = k;  // the first spelling, as a search finds it
  }

  QSettings* fSettings;
  mutable bool fGathered = false;
  mutable QString fStored[kValueCount];  // the stored spelling of each name, when it differs
};

// A number value as it is, a string value as a decimal number; anything else,
// raw bytes included, reads as the default.
int32_t ReadInteger(const TStore& s, const char* name, int32_t def) {
  const QVariant v = s.Value(name);
  if (!v.isValid()) return def;
  switch (v.typeId()) {
    case QMetaType::QString: return StrToIntDef(v.toString(), def);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return int32_t(uint32_t(v.toLongLong()));
    default: return def;
  }
}

bool ReadBool(const TStore& s, const char* name, bool def) { return ReadInteger(s, name, def ? 1 : 0) != 0; }

// The stored text; the default only when the value is missing or not text.
QString ReadString(const TStore& s, const char* name, const QString& def) {
  const QVariant v = s.Value(name);
  if (!v.isValid() || v.typeId() != QMetaType::QString) return def;
  return v.toString();
}

void WriteBool(TStore& s, const char* name, bool v) { s.SetValue(name, v ? QStringLiteral("1") : QStringLiteral("0")); }

// A number, unless the value is already there as text: then it stays text.
void WriteInteger(TStore& s, const char* name, int32_t v) {
  const QVariant old = s.Value(name);
  if (old.isValid() && old.typeId() == QMetaType::QString)
    s.SetValue(name, QString::number(v));
  else
    s.SetValue(name, int(v));
}

void WriteString(TStore& s, const char* name, const QString& v) { s.SetValue(name, v); }

}  // namespace

QString SettingsFileName() {
  if (!FileOverride().isEmpty()) return FileOverride();
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Velmorra/Lanternova.reg");
}

void SetSettingsFileForTesting(const QString& fileName) {
  FileOverride() = fileName;
  OpenedStore().settings.reset();
}

void ReadSettings(QSettings* store) {
  const TStore s(store);
  Repeat = ReadBool(s, "Repeat", true);
  Forward = ReadBool(s, "Forward", true);
  Revers = ReadBool(s, "Revers", false);
  Random = ReadBool(s, "Random", false);
  Effect = ReadInteger(s, "Effect", 0);
  Duration = ReadInteger(s, "Duration", 1000);
  // Old stores kept the duration in tenths of a second. Zero and below run as
  // the shortest transition either way; scaling them too would make a stored
  // -1 grow at every start until it wrapped to days.
  if (Duration > 0 && Duration < 100) Duration *= 100;
  Timed = ReadBool(s, "Timed", false);
  ShowDelay = ReadInteger(s, "ShowDelay", 3000);
  Reduce = ReadBool(s, "Reduce", true);
  Enlarge = ReadBool(s, "Enlarge", false);
  BackgroundColor = ReadInteger(s, "BackgroundColor", 0xFFDFBF);
  BackgroundColor2 = ReadInteger(s, "BackgroundColor2", 0xFF8000);
  ThumbWidth = ReadInteger(s, "ThumbWidth", 5);
  ThumbHeight = ReadInteger(s, "ThumbHeight", 3);
  BackgroundImage = ReadBool(s, "Background Image", false);
  BackgroundImageMode = ReadInteger(s, "Background Image Mode", 0);
  BackgroundImageFile = ReadString(s, "Background Image File", BackgroundImageFileDefault);
  Language = ReadString(s, "Language", QStringLiteral("English.lng"));
  InfoIniError = ReadBool(s, "Info Ini Error", false);
  EnableTransition = ReadBool(s, "Enable Transition", true);
  IncludeSubfolders = ReadBool(s, "Include Subfolders", false);
  FileFilter = ReadInteger(s, "File Filter", 0);
  LastFolder = ReadString(s, "LastFolder", ProgramFolder());
  SortFiles = ReadInteger(s, "SortFiles", 0);
  file_mask = ReadString(s, "file_mask", QStringLiteral("*.*"));
  AutoOpenFolder = ReadBool(s, "AutoOpenFolder", false);
  AutoFolder = ReadString(s, "AutoFolder", QString());
  ShowThePromptBar = ReadBool(s, "Show the Prompt Bar", true);
  ToolbarPos = ReadInteger(s, "ToolbarPos", 0);
  WindowState = ReadInteger(s, "WindowState", 0);
  WindowWidth = ReadInteger(s, "WindowWidth", 0);
  WindowHeight = ReadInteger(s, "WindowHeight", 0);
  WindowLeft = ReadInteger(s, "WindowLeft", 0);
  WindowTop = ReadInteger(s, "WindowTop", 0);
}

bool WriteSettings(QSettings& store) {
  TStore s(&store);
  WriteBool(s, "Repeat", Repeat);
  WriteBool(s, "Forward", Forward);
  WriteBool(s, "Revers", Revers);
  WriteBool(s, "Random", Random);
  WriteInteger(s, "Effect", Effect);
  WriteInteger(s, "Duration", Duration);
  WriteBool(s, "Timed", Timed);
  WriteInteger(s, "ShowDelay", ShowDelay);
  WriteBool(s, "Reduce", Reduce);
  WriteBool(s, "Enlarge", Enlarge);
  WriteInteger(s, "BackgroundColor", BackgroundColor);
  WriteInteger(s, "BackgroundColor2", BackgroundColor2);
  WriteInteger(s, "ThumbWidth", ThumbWidth);
  WriteInteger(s, "ThumbHeight", ThumbHeight);
  WriteBool(s, "Background Image", BackgroundImage);
  WriteInteger(s, "Background Image Mode", BackgroundImageMode);
  WriteString(s, "Background Image File", BackgroundImageFile);
  WriteString(s, "Language", Language);
  // "Info Ini Error" is only ever set by hand in the store.
  WriteBool(s, "Enable Transition", EnableTransition);
  WriteBool(s, "Include Subfolders", IncludeSubfolders);
  WriteInteger(s, "File Filter", FileFilter);
  WriteString(s, "LastFolder", LastFolder);
  WriteInteger(s, "SortFiles", SortFiles);
  WriteString(s, "file_mask", file_mask);
  WriteBool(s, "AutoOpenFolder", AutoOpenFolder);
  WriteString(s, "AutoFolder", AutoFolder);
  WriteBool(s, "Show the Prompt Bar", ShowThePromptBar);
  WriteInteger(s, "ToolbarPos", ToolbarPos);
  WriteInteger(s, "WindowState", WindowState);
  WriteInteger(s, "WindowWidth", WindowWidth);
  WriteInteger(s, "WindowHeight", WindowHeight);
  WriteInteger(s, "WindowLeft", WindowLeft);
  WriteInteger(s, "WindowTop", WindowTop);
  // The file is replaced as a whole or not at all, so a failed save leaves
  // the previous settings intact.
  store.sync();
  return store.status() == QSettings::NoError;
}


void LoadSettings() {
  BackgroundImageFileDefault = ProgramFolder() + QStringLiteral("back4.jpg");
  ReadSettings(Store());
  DropStoreAfterError();
}

void SaveSettings() {
  bool ok = false;
  try {
    QSettings* store = Store();
    ok = store && WriteSettings(*store);
  } catch (...) {
    ok = false;
  }
  if (!ok) OpenedStore().settings.reset();
  if (!ok && InfoIniError) {
    const QString text = QStringLiteral("Error saving INI data");
    ShowMessage(FormMain ? FormMain->TranslateMessage(text) : text);
  }
}

}  // namespace lnv
