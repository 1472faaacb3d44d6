#pragma once
// TLangChanger: the interface-language component. It holds the active language file and
// translates windows (TranslateForm) and messages (TranslateMessage) from it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "lang/LngFile.h"
#include "platform/Properties.h"

namespace lnv {

// The kinds of properties that a template export writes.
enum TSaveKindProperties : uint8_t { skStringProperties = 0, skIntegerProperties = 1, skFloatProperties = 2 };
// A set of TSaveKindProperties, member n in bit n.
using TSaveKindsProperties = uint8_t;
constexpr TSaveKindsProperties SaveKind(TSaveKindProperties k) { return TSaveKindsProperties(1u << k); }

class TLangChanger : public QObject {
  Q_OBJECT
 public:
  explicit TLangChanger(QObject* owner = nullptr);
  ~TLangChanger() override;

  const QString& LangFile() const { return FLangFile; }
  // Takes the file into use and repairs it: every line of free text becomes a key.
  void SetLangFile(const QString& value);
  const QString& Separator() const { return FSeparator; }
  void SetSeparator(const QString& value);
  const QString& LngPostfix() const { return FLngPostfix; }
  void SetLngPostfix(const QString& value);
  const QStringList& ExcludeProperties() const { return FExcludeProperties; }
  void SetExcludeProperties(const QStringList& value) { FExcludeProperties = value; }

  // Translates Form, or every open window when Form is null: the caption table, then
  // "LngControls", then "Translations". A key that does not fit is skipped.
  void TranslateForm(QWidget* form);
  QString TranslateMessage(const QString& userMessage) const;
  // Fills Lines with the keys of Section as lines of text; leaves it alone without a file.
  void TranslateStrings(QStringList& lines, const QString& section) const;

  // The caption pass over one object.
  void TranslateObjLngProperties(QObject* obj) const;
  // Sets the property that Path addresses from Instance ("Component.Property",
  // "Property.SubProperty", ...) to the text Value.
  void ChangeProperty(QWidget* instance, const QString& path, const QString& value) const;
  static TTypeKind GetPropertyType(const TPropInfo& propInfo) { return propInfo.Kind; }

  // The language file as the translation reads it: the file's content, with the repair of
  // SetLangFile applied when it could not be written back. Parsed once, and again only when
  // the file changes; null when there is no file.
  std::shared_ptr<const TLngIniFile> LangFileModel() const;

  // Template export: the translatable texts of Form and of every component it owns go into
  // the template file (TemplateFileName()), added to what the file holds already.
  void SaveProperties(QWidget* form, TSaveKindsProperties saveKind);
  // Exports one object's properties of the listed kinds under ObjectName, and the objects
  // its class-typed properties hold that are no components of SavedForm.
  void SaveObject(const TPropObject& obj, const QString& objectName, TSaveKindsProperties saveKind);

  // The window whose template export is under way.
  QWidget* SavedForm = nullptr;

 private:
  void RepairLangFile();
  void ChangePropertyOn(QWidget* instance, const QString& path, const QString& value) const;
  void SaveObjectInto(TLngIniFile& ini, const TPropObject& obj, const QString& objectName,
                      TSaveKindsProperties saveKind);

  QString FLangFile;
  QString FSeparator;
  QString FLngPostfix;
  QStringList FExcludeProperties;
  // The repaired file when its repair stayed in memory, and the file it was made from.
  std::shared_ptr<const TLngIniFile> fRepaired;
  TFileStamp fRepairedFrom;
  // The template that the outermost SaveObject call has open, and the objects whose export
  // is under way, so that an object reachable from itself is not visited again.
  TLngIniFile* fTemplate = nullptr;
  QList<TPropObject> fSaving;
};

// The translation of UserMessage from LangFile: "Messages" first, then "LngCaptions"; the
// blanks around the message are kept, and "{\n}" becomes a line break.
QString LngTranslateMessage(const QString& langFile, const QString& userMessage);

QString ReplaceAllOccurrences(const QString& text, const QString& pattern, const QString& replacement);
// CR LF pairs to "{\n}" and back.
QString RemoveEnter(const QString& text);
QString RestoreEnter(const QString& text);
// A message with its place holder "%1" filled in with Value. A translation that has lost the
// place holder gets Value after it, so that the message never loses what it names.
QString FillIn(const QString& message, const QString& value);
// Every line break, CR LF, LF or a lone CR, to "{\n}": what the template writes,
// so that each of its lines holds one whole key and value.
QString EscapeLineBreaks(const QString& text);
QString TextBeforeDot(const QString& text);
QString TextAfterDot(const QString& text);

}  // namespace lnv
