// The template export: the translatable texts of a window, written into "Native.lng" in the
// language-file form, so that a translator has every text of the program in one file.
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <stdexcept>

#include "lang/LangChanger.h"
#include "lang/LangFolders.h"
#include "platform/Dialogs.h"

namespace lnv {

namespace {

const QString kLngCaptions = QStringLiteral("LngCaptions");
const QString kLngControls = QStringLiteral("LngControls");
const QString kTranslations = QStringLiteral("Translations");

bool Has(TSaveKindsProperties set, TSaveKindProperties kind) { return (set & SaveKind(kind)) != 0; }

// The class library's "cannot create file" failure.
std::runtime_error CreateError(const QString& path) {
  return std::runtime_error(QStringLiteral("Cannot create file \"%1\"").arg(QDir::toNativeSeparators(path)).toStdString());
}

// A number as the user writes it: the locale's decimal separator, no grouping, at most
// fifteen digits and an exponent only where that many would not do.
QString FloatText(double v) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(v, 'g', 15);
}

// A text or hint that a button takes from the item it stands for belongs to that item.
bool TakenFromAction(const TPropObject& obj) {
  for (const TPropInfo& p : GetPropList(obj))
    if (p.Name == QLatin1String("Action") && p.Kind == tkClass) return !GetObjectProp(obj, p.Name).IsNull();
  return false;
}

// A file marked read-only is not replaced, even by a user who could.
bool MayReplace(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return true;
  const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return info.isFile() && info.isWritable() && (info.permissions() & writeBits);
}

void FilterNotDefined() { ShowMessage(QStringLiteral("Filter is not defined")); }

}  // namespace

void TLangChanger::SaveProperties(QWidget* form, TSaveKindsProperties saveKind) {
  SavedForm = form;
  if (!form) return;
  // Said once for the whole window rather than once for each of its components.
  if (saveKind == 0) {
    FilterNotDefined();
    return;
  }
  const QString formName = form->objectName();
  SaveObject(form, formName, saveKind);
  for (QObject* c : FormComponents(form)) SaveObject(c, formName + u'.' + c->objectName(), saveKind);
}

void TLangChanger::SaveObject(const TPropObject& obj, const QString& objectName, TSaveKindsProperties saveKind) {
  if (saveKind == 0) {
    FilterNotDefined();
    return;
  }
  if (obj.IsNull()) return;
  if (fTemplate) {
    SaveObjectInto(*fTemplate, obj, objectName, saveKind);
    return;
  }

  // Outermost call: the template is read now and written back before returning, also when
  // a property could not be read, so the file always holds everything gathered so far.
  const QString path = TemplateFileName();
  TLngIniFile ini;
  if (QFileInfo::exists(path) && !ini.LoadFromFile(path))
    throw std::runtime_error(QStringLiteral("Cannot open file \"%1\"").arg(QDir::toNativeSeparators(path)).toStdString());
  fTemplate = &ini;
  auto writeBack = [&] {
    fTemplate = nullptr;
    fSaving.clear();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return MayReplace(path) && ini.UpdateFile(path);
  };
  try {
    SaveObjectInto(ini, obj, objectName, saveKind);
  } catch (...) {
    writeBack();
    throw;
  }
  if (!writeBack()) throw CreateError(path);
}

void TLangChanger::SaveObjectInto(TLngIniFile& ini, const TPropObject& obj, const QString& objectName,
                                  TSaveKindsProperties saveKind) {
  // An object that is already being exported further up is not entered again: a chain of
  // references that leads back to it would otherwise never end.
  if (fSaving.contains(obj)) return;
  fSaving.append(obj);
  struct TLeave {
    QList<TPropObject>& list;
    ~TLeave() { list.removeLast(); }
  } leave{fSaving};

  const bool toControls = objectName.endsWith(FLngPostfix);
  const QString section = toControls ? kLngControls : kTranslations;
  const QString prefix = toControls ? objectName.mid(objectName.lastIndexOf(u'.') + 1) : objectName;
  auto excluded = [this](const QString& name) { return FExcludeProperties.contains(name, Qt::CaseInsensitive); };
  const QList<QObject*> owned = SavedForm ? FormComponents(SavedForm) : QList<QObject*>{};

  for (const TPropInfo& prop : GetPropList(obj)) {
    const QString key = prefix + u'.' + prop.Name;
    if (IsTextKind(prop.Kind)) {
      if (!Has(saveKind, skStringProperties) || excluded(prop.Name)) continue;
      const QString value = EscapeLineBreaks(TrimBlanks(GetStrProp(obj, prop.Name)));
      if ((prop.Name == QLatin1String("Hint") || prop.Name == QLatin1String("Caption")) && TakenFromAction(obj))
        continue;
      if (value.isEmpty() || prop.Name == QLatin1String("Name")) continue;
      // A text that the caption table translates wherever it stands needs no entry of its own.
      if (!toControls && ini.ValueExists(kLngCaptions, value)) continue;
      ini.WriteString(section, key, value);
    } else if (prop.Kind == tkInteger || prop.Kind == tkInt64) {
      if (Has(saveKind, skIntegerProperties) && !excluded(prop.Name))
        ini.WriteString(section, key, QString::number(GetOrdProp(obj, prop.Name)));
    } else if (prop.Kind == tkFloat) {
      if (Has(saveKind, skFloatProperties) && !excluded(prop.Name))
        ini.WriteString(section, key, FloatText(GetFloatProp(obj, prop.Name)));
    } else if (prop.Kind == tkClass) {
      const TPropObject sub = GetObjectProp(obj, prop.Name);
      if (sub.IsNull()) continue;
      if (sub.Part == TPropObject::TPart::Component && owned.contains(sub.Object)) continue;
      SaveObjectInto(ini, sub, objectName + u'.' + prop.Name, saveKind);
    }
  }
}

}  // namespace lnv
