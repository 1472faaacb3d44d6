#pragma once
// Run-time access to the published properties of our windows' components, under the
// names that language files use, and the lists of a window's components and of the open
// windows. Only the properties listed here exist; everything else a Qt object offers is out
// of a language file's reach.
//
// Components: the form's named descendants in creation order: widgets, actions, menus,
// timers and other named objects. Layouts and the private children of composite widgets
// (a spin box's editor, a combo box's list, a scroll area's viewport, a tab bar) are never
// listed; a child window of the form is listed itself but its own components are not.
//
// Properties by kind of component:
//   every component          Tag (integer)
//   every widget             Hint, Font (Name, Size, Height), Left, Top, Width, Height
//   windows                  Caption (the title)
//   buttons, check and radio boxes, labels, group boxes, tab pages, tool bars, menus
//                            Caption
//   actions (toolbar and menu items)   Caption, Hint, Font
//   line edits, memos        Text;  combo boxes Text, Items;  radio groups Items
//   spin edits               Value (integer for whole-number edits, float otherwise)
//   tool buttons             Action (the item the button stands for)
// Texts are plain text: a label never turns a set text into rich text, and a hint that would
// look like markup is shown as it was written. Line breaks read as CR LF, as the class
// library writes them; what a setter receives comes back from the getter unchanged.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace lnv {

enum TTypeKind {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
  tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64,
  tkDynArray, tkUString
};

// The four text kinds of the type information.
inline bool IsTextKind(TTypeKind k) { return k == tkString || k == tkLString || k == tkWString || k == tkUString; }

// An object whose properties can be reached: a component, or a sub-object that one of its
// class-typed properties holds (its font, one of its lists of strings).
struct TPropObject {
  enum class TPart { Component, Font, Strings };
  QObject* Object = nullptr;
  TPart Part = TPart::Component;
  QString Property;  // for Strings: the property of Object that holds the list

  TPropObject() = default;
  TPropObject(QObject* o) : Object(o) {}  // NOLINT: a component is an object as it stands
  TPropObject(QObject* o, TPart part, QString property = {}) : Object(o), Part(part), Property(std::move(property)) {}
  bool IsNull() const { return Object == nullptr; }
  bool operator==(const TPropObject& o) const {
    return Object == o.Object && Part == o.Part && Property.compare(o.Property, Qt::CaseInsensitive) == 0;
  }
};

struct TPropInfo {
  QString Name;
  TTypeKind Kind = tkUnknown;
};

// The object's properties, sorted by name.
QList<TPropInfo> GetPropList(const TPropObject& obj);
// The property named Name, letter case ignored.
std::optional<TPropInfo> GetPropInfo(const TPropObject& obj, const QString& name);

// Getters and setters by property name (case ignored). A property that the object lacks,
// or of another kind, reads as empty or zero and is not set.
QString GetStrProp(const TPropObject& obj, const QString& name);
void SetStrProp(const TPropObject& obj, const QString& name, const QString& value);
qint64 GetOrdProp(const TPropObject& obj, const QString& name);
void SetOrdProp(const TPropObject& obj, const QString& name, qint64 value);
double GetFloatProp(const TPropObject& obj, const QString& name);
void SetFloatProp(const TPropObject& obj, const QString& name, double value);
// The object a class-typed property holds; a null object when it holds none.
TPropObject GetObjectProp(const TPropObject& obj, const QString& name);

// Lists of strings (the objects that Items holds).
bool IsStringList(const TPropObject& obj);
QStringList GetStrings(const TPropObject& obj);
void SetStrings(const TPropObject& obj, const QStringList& items);

// The form's components in creation order.
QList<QObject*> FormComponents(QWidget* form);
// The component of the form named Name, letter case ignored; none when it has no such one.
QObject* FindComponent(QWidget* form, const QString& name);
// The open windows of the program (the screen's list of forms).
QList<QWidget*> ScreenForms();
// The class name without namespace ("TFormMain").
QString ObjectClassName(const QObject* obj);
// An action that stands in a menu (a popup or a submenu item).
bool IsMenuItem(const QObject* obj);

}  // namespace lnv
