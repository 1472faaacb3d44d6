/*
 * Reads and writes a fixed set of named properties on Qt widgets and actions, and walks a window's
 * object tree to list its named parts. ComponentProps decides from the Qt class which names an
 * object has and of what kind. The getters and setters by name check that kind through IsKind
 * before they cast, so a name added to the list also needs a branch in them. GetObjectProp hands
 * out a font or an item list as the same QObject with another Part, and later calls choose their
 * branch by it. Texts pass through ToQt on the way in and FromQt on the way out.
 */
#include "platform/Properties.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "platform/RadioGroup.h"

namespace lnv {

namespace {

// Dynamic properties that remember what a setter was given where Qt keeps another form.
constexpr const char* kTagProp = "Tag";
// The hint as it was given, since the tooltip may hold LF breaks or converted markup instead.
constexpr const char* kHintProp = "_lnv_hint";
// The height as it was given; the font keeps only a pixel size, from which a positive height
// cannot be told.
constexpr const char* kFontHeightProp = "_lnv_font_height";
// The pixel size that went with that height, kept to notice when the font has been changed since.
constexpr const char* kFontPixelProp = "_lnv_font_pixels";

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The class library writes line breaks as CR LF, Qt as LF.
QString FromQt(const QString& s) {
  QString t = s;
  // Existing CR LF pairs are folded first, or the next step would turn them into CR CR LF.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(u'\n', QStringLiteral("\r\n"));
  return t;
}
QString ToQt(const QString& s) {
  QString t = s;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

// QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the grandparent of a
// page. The result is null for a widget that is not a page.
QTabWidget* TabOwner(const QWidget* w) {
  auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
  if (!stack) return nullptr;
  auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  return tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0 ? tabs : nullptr;
}

enum class TCaptionOf { None, MenuTitle, ActionText, ButtonText, LabelText, GroupTitle, TabText, WindowTitle };

// The order of the tests matters. A QMenu is also a widget and normally a window of its own, so it
// has to be caught before the window test. Buttons, labels and group boxes come before the tab
// test, so one that serves as a tab page answers with its own text and not with the tab's.
TCaptionOf CaptionOf(const QObject* o) {
  if (qobject_cast<const QMenu*>(o)) return TCaptionOf::MenuTitle;
  if (qobject_cast<const QAction*>(o)) return TCaptionOf::ActionText;
  const auto* w = qobject_cast<const QWidget*>(o);
  if (!w) return TCaptionOf::None;
  if (qobject_cast<const QAbstractButton*>(w)) return TCaptionOf::ButtonText;
  if (qobject_cast<const QLabel*>(w)) return TCaptionOf::LabelText;
  if (qobject_cast<const QGroupBox*>(w)) return TCaptionOf::GroupTitle;
  if (TabOwner(w)) return TCaptionOf::TabText;
  if (w->isWindow() || qobject_cast<const QToolBar*>(w) || qobject_cast<const QDockWidget*>(w))
    return TCaptionOf::WindowTitle;
  return TCaptionOf::None;
}

bool HasText(const QObject* o) {
  return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QComboBox*>(o) ||
         qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QTextEdit*>(o);
}
bool HasItems(const QObject* o) { return qobject_cast<const QComboBox*>(o) || qobject_cast<const TRadioGroup*>(o); }

// Qt shows an action without a tooltip of its own with its text, "&" and "..." removed.
QString ActionFallbackTip(const QAction* a) {
  QString s = a->text().isEmpty() ? a->iconText() : a->text();
  s.remove(QStringLiteral("..."));
  // The index moves on after a removal, so the second "&" of a pair survives: "Save &As" becomes
  // "Save As", and "A && B" becomes "A & B".
  for (qsizetype i = 0; i < s.size(); ++i)
    if (s.at(i) == u'&') s.remove(i, 1);
  return s.trimmed();
}

// A tooltip that Qt would take for markup gets the markup of a plain text instead.
QString ShownHint(const QString& qtText) {
  return Qt::mightBeRichText(qtText) ? Qt::convertFromPlainText(qtText, Qt::WhiteSpacePre) : qtText;
}

// Qt does not tell an action's own tooltip from the one it makes of the text; when the two
// read alike, a change of text shows which it is.
bool HasOwnToolTip(QAction* a) {
  const QString tip = a->toolTip();
  if (tip != ActionFallbackTip(a)) return true;
  // The text changes only for the probe, so nobody connected to the action may hear of the change
  // or of its undoing.
  const QSignalBlocker quiet(a);
  const QString text = a->text();
  // A tooltip that Qt makes from the text now differs from the one read before, while one set on
  // the action stays the same.
  a->setText(text + QStringLiteral("\x01"));
  const bool own = a->toolTip() == tip;
  a->setText(text);
  return own;
}

// The remembered hint counts only while the tooltip still shows what SetHint made of it. If other
// code has set a tooltip since, that newer one is returned.
QString GetHint(const QObject* o) {
  auto* a = qobject_cast<QAction*>(const_cast<QObject*>(o));
  const QString tip = a ? a->toolTip() : static_cast<const QWidget*>(o)->toolTip();
  const QVariant set = o->property(kHintProp);
  if (set.isValid() && tip == ShownHint(ToQt(set.toString()))) return set.toString();
  // A tooltip that merely repeats the action's text is not a hint and reads as empty.
  if (a && !HasOwnToolTip(a)) return {};
  return FromQt(tip);
}

// The value is stored as given and the tooltip gets the converted form; GetHint compares the two.
// An empty value on an action brings back Qt's fallback tooltip, which GetHint again reports as
// empty.
void SetHint(QObject* o, const QString& value) {
  o->setProperty(kHintProp, value);
  const QString shown = ShownHint(ToQt(value));
  if (auto* a = qobject_cast<QAction*>(o)) a->setToolTip(shown);
  else static_cast<QWidget*>(o)->setToolTip(shown);
}

QString GetCaption(const QObject* o) {
  switch (CaptionOf(o)) {
    case TCaptionOf::MenuTitle: return FromQt(static_cast<const QMenu*>(o)->title());
    case TCaptionOf::ActionText: return FromQt(static_cast<const QAction*>(o)->text());
    case TCaptionOf::ButtonText: return FromQt(static_cast<const QAbstractButton*>(o)->text());
    case TCaptionOf::LabelText: return FromQt(static_cast<const QLabel*>(o)->text());
    case TCaptionOf::GroupTitle: return FromQt(static_cast<const QGroupBox*>(o)->title());
    case TCaptionOf::TabText: {
      const auto* w = static_cast<const QWidget*>(o);
      const QTabWidget* tabs = TabOwner(w);
      return FromQt(tabs->tabText(tabs->indexOf(const_cast<QWidget*>(w))));
    }
    case TCaptionOf::WindowTitle: return FromQt(static_cast<const QWidget*>(o)->windowTitle());
    case TCaptionOf::None: break;
  }
  return {};
}

void SetCaption(QObject* o, const QString& value) {
  const QString v = ToQt(value);
  switch (CaptionOf(o)) {
    case TCaptionOf::MenuTitle: static_cast<QMenu*>(o)->setTitle(v); break;
    case TCaptionOf::ActionText: static_cast<QAction*>(o)->setText(v); break;
    case TCaptionOf::ButtonText: static_cast<QAbstractButton*>(o)->setText(v); break;
    case TCaptionOf::LabelText: {
      auto* l = static_cast<QLabel*>(o);
      // By default a QLabel guesses the format, and a text with tags in it would be shown as
      // markup.
      l->setTextFormat(Qt::PlainText);
      l->setText(v);
      break;
    }
    case TCaptionOf::GroupTitle: static_cast<QGroupBox*>(o)->setTitle(v); break;
    case TCaptionOf::TabText: {
      auto* w = static_cast<QWidget*>(o);
      QTabWidget* tabs = TabOwner(w);
      tabs->setTabText(tabs->indexOf(w), v);
      break;
    }
    case TCaptionOf::WindowTitle: static_cast<QWidget*>(o)->setWindowTitle(v); break;
    case TCaptionOf::None: break;
  }
}

QString GetText(const QObject* o) {
  if (auto* e = qobject_cast<const QLineEdit*>(o)) return FromQt(e->text());
  if (auto* c = qobject_cast<const QComboBox*>(o)) return FromQt(c->currentText());
  if (auto* m = qobject_cast<const QPlainTextEdit*>(o)) return FromQt(m->toPlainText());
  if (auto* m = qobject_cast<const QTextEdit*>(o)) return FromQt(m->toPlainText());
  return {};
}

// On a combo box that is not editable the search ignores letter case, and a text that is not among
// the items gives index -1, which leaves nothing chosen.
void SetText(QObject* o, const QString& value) {
  const QString v = ToQt(value);
  if (auto* e = qobject_cast<QLineEdit*>(o)) {
    e->setText(v);
  } else if (auto* c = qobject_cast<QComboBox*>(o)) {
    // A drop-down list can only show one of its items.
    if (c->isEditable()) c->setEditText(v);
    else c->setCurrentIndex(c->findText(v, Qt::MatchFixedString));
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(o)) {
    m->setPlainText(v);
  } else if (auto* m = qobject_cast<QTextEdit*>(o)) {
    m->setPlainText(v);
  }
}

// Fonts: Size in points, Height in pixels (negative: the character height, positive: the
// cell height), as the class library counts them.
QFont FontOf(const QObject* o) {
  if (auto* a = qobject_cast<const QAction*>(o)) return a->font();
  return static_cast<const QWidget*>(o)->font();
}
void SetFontOf(QObject* o, const QFont& f) {
  if (auto* a = qobject_cast<QAction*>(o)) a->setFont(f);
  else static_cast<QWidget*>(o)->setFont(f);
}
// An action belongs to no particular screen, so it is measured by the primary one, with 96 as the
// last resort when there is no screen.
int DpiOf(const QObject* o) {
  if (auto* w = qobject_cast<const QWidget*>(o)) return w->logicalDpiY();
  if (QScreen* s = QGuiApplication::primaryScreen()) return qRound(s->logicalDotsPerInchY());
  return 96;
}
qint64 FontSize(const QObject* o) {
  const QFont f = FontOf(o);
  // Qt reports -1 here when the font was set in pixels. The size is then worked out from the
  // pixels: 12 pixels at 96 dpi give 12 * 72 / 96 = 9 points.
  if (f.pointSize() > 0) return f.pointSize();
  return std::lround(f.pixelSize() * 72.0 / DpiOf(o));
}
qint64 FontHeight(const QObject* o) {
  const QFont f = FontOf(o);
  const QVariant set = o->property(kFontHeightProp);
  // The stored height holds only while the font still has the pixel size that SetFontHeight gave
  // it. After SetFontSize the pixel size reads -1, so the height is worked out afresh.
  if (set.isValid() && f.pixelSize() == o->property(kFontPixelProp).toInt()) return set.toLongLong();
  if (f.pixelSize() > 0) return -f.pixelSize();
  // A 9 point font at 96 dpi gives -(9 * 96 / 72) = -12, negative because it is a character
  // height.
  return -std::lround(f.pointSizeF() * DpiOf(o) / 72.0);
}
void SetFontSize(QObject* o, qint64 size) {
  // A size outside 1 to 4096 leaves the font as it is; Qt does not accept point sizes of zero or
  // less.
  if (size <= 0 || size > 4096) return;
  QFont f = FontOf(o);
  f.setPointSize(int(size));
  SetFontOf(o, f);
}
void SetFontHeight(QObject* o, qint64 height) {
  // Zero names no height, and the bounds also keep the conversion to int below within range.
  if (height == 0 || height < -4096 || height > 4096) return;
  QFont f = FontOf(o);
  int pixels = int(-height);
  if (height > 0) {
    // The cell height takes in the leading above the characters; scale from a large sample.
    QFont sample = f;
    sample.setPixelSize(1000);
    const int cell = QFontMetrics(sample).height();
    // If the sample's cell is 1200 high at 1000 pixels, a height of 18 gives 18 * 1000 / 1200 = 15
    // pixels. The result is at least 1, since Qt refuses a pixel size of zero.
    pixels = qMax(1, int(std::lround(double(height) * 1000.0 / qMax(1, cell))));
  }
  f.setPixelSize(pixels);
  SetFontOf(o, f);
  // Both values are stored together after the font is set, because FontHeight trusts the first
  // only when the second agrees with the font.
  o->setProperty(kFontHeightProp, height);
  o->setProperty(kFontPixelProp, pixels);
}

// The casts in the getters and setters rest on this list: Left to Height appear only for widgets,
// and Action only for tool buttons. Value is an integer for QSpinBox and a float for
// QDoubleSpinBox; neither class derives from the other, so the name appears at most once.
QList<TPropInfo> ComponentProps(const QObject* o) {
  QList<TPropInfo> list{{QStringLiteral("Tag"), tkInteger}};
  const auto* w = qobject_cast<const QWidget*>(o);
  const bool action = qobject_cast<const QAction*>(o) != nullptr;
  if (w || action) {
    list.append({QStringLiteral("Hint"), tkUString});
    list.append({QStringLiteral("Font"), tkClass});
  }
  if (w) {
    list.append({QStringLiteral("Left"), tkInteger});
    list.append({QStringLiteral("Top"), tkInteger});
    list.append({QStringLiteral("Width"), tkInteger});
    list.append({QStringLiteral("Height"), tkInteger});
  }
  if (CaptionOf(o) != TCaptionOf::None) list.append({QStringLiteral("Caption"), tkUString});
  if (HasText(o)) list.append({QStringLiteral("Text"), tkUString});
  if (HasItems(o)) list.append({QStringLiteral("Items"), tkClass});
  if (qobject_cast<const QSpinBox*>(o)) list.append({QStringLiteral("Value"), tkInteger});
  if (qobject_cast<const QDoubleSpinBox*>(o)) list.append({QStringLiteral("Value"), tkFloat});
  if (qobject_cast<const QToolButton*>(o)) list.append({QStringLiteral("Action"), tkClass});
  return list;
}

// False both for a name the object lacks and for one of another kind, so callers need a single
// test for the two cases. The list is built anew on each call.
bool IsKind(const TPropObject& obj, const QString& name, bool (*test)(TTypeKind)) {
  const auto info = GetPropInfo(obj, name);
  return info && test(info->Kind);
}
bool IsOrdKind(TTypeKind k) { return k == tkInteger || k == tkInt64; }
bool IsFloatKind(TTypeKind k) { return k == tkFloat; }
bool IsClassKind(TTypeKind k) { return k == tkClass; }

// Composite widgets whose children are their own business, never components.
bool KeepsChildrenPrivate(const QObject* o) {
  if (qobject_cast<const QScrollArea*>(o)) return false;  // its content widget is visited
  return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o) ||
         qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTabBar*>(o) ||
         qobject_cast<const QAbstractButton*>(o) || qobject_cast<const QAbstractSlider*>(o) ||
         qobject_cast<const QAbstractScrollArea*>(o) || qobject_cast<const TRadioGroup*>(o);
}

// Popups, tool windows and tooltips are windows to Qt as well, but their window type keeps them
// out here.
bool IsFormWindow(const QObject* o) {
  const auto* w = qobject_cast<const QWidget*>(o);
  if (!w || !w->isWindow()) return false;
  const Qt::WindowType t = w->windowType();
  return t == Qt::Window || t == Qt::Dialog || t == Qt::Sheet;
}

// Qt gives its internal helper objects names that start with "qt_", so a name alone does not make
// a component.
bool IsComponentName(const QString& n) {
  return !n.isEmpty() && !n.startsWith(QStringLiteral("qt_")) && !n.startsWith(u'_');
}

// The pages of a tab widget are taken in tab order, past the inner stack and the tab bar. A scroll
// area gives only its content widget, or nothing when it has none.
QObjectList ChildrenToVisit(QObject* parent) {
  if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
    QObjectList pages;
    for (int i = 0; i < tabs->count(); ++i) pages.append(tabs->widget(i));
    return pages;
  }
  if (auto* area = qobject_cast<QScrollArea*>(parent)) return area->widget() ? QObjectList{area->widget()} : QObjectList{};
  return parent->children();
}

// Goes depth first, with a parent listed before its descendants. An object without a usable name
// is not listed itself, but its children are still visited, so named widgets inside an unnamed
// panel are found.
void CollectComponents(QObject* parent, QList<QObject*>& out) {
  for (QObject* c : ChildrenToVisit(parent)) {
    // Widgets in a layout are children of the widget that owns the layout, so skipping layouts
    // loses none of them.
    if (qobject_cast<QLayout*>(c)) continue;
    if (IsComponentName(c->objectName())) out.append(c);
    // This test comes after the append, so a child window or a composite widget is listed itself
    // while its insides are left out.
    if (IsFormWindow(c) || KeepsChildrenPrivate(c)) continue;
    CollectComponents(c, out);
  }
}

}  // namespace

QList<TPropInfo> GetPropList(const TPropObject& obj) {
  QList<TPropInfo> list;
  if (obj.IsNull()) return list;
  switch (obj.Part) {
    case TPropObject::TPart::Component: list = ComponentProps(obj.Object); break;
    case TPropObject::TPart::Font:
      list = {{QStringLiteral("Name"), tkUString}, {QStringLiteral("Size"), tkInteger}, {QStringLiteral("Height"), tkInteger}};
      break;
    case TPropObject::TPart::Strings: break;
  }
  // Sorting ignores letter case, in line with the lookup by name in GetPropInfo.
  std::sort(list.begin(), list.end(), [](const TPropInfo& a, const TPropInfo& b) {
    return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
  });
  return list;
}

std::optional<TPropInfo> GetPropInfo(const TPropObject& obj, const QString& name) {
  for (const TPropInfo& p : GetPropList(obj))
    if (SameName(p.Name, name)) return p;
  return std::nullopt;
}

QString GetStrProp(const TPropObject& obj, const QString& name) {
  if (!IsKind(obj, name, IsTextKind)) return {};
  // Name is the only text property of a font, so the name needs no further test once IsKind has
  // passed.
  if (obj.Part == TPropObject::TPart::Font) return FontOf(obj.Object).family();
  if (SameName(name, QStringLiteral("Caption"))) return GetCaption(obj.Object);
  if (SameName(name, QStringLiteral("Hint"))) return GetHint(obj.Object);
  if (SameName(name, QStringLiteral("Text"))) return GetText(obj.Object);
  return {};
}

void SetStrProp(const TPropObject& obj, const QString& name, const QString& value) {
  if (!IsKind(obj, name, IsTextKind)) return;
  if (obj.Part == TPropObject::TPart::Font) {
    // Working on a copy of the present font keeps its size and style when only the family changes.
    QFont f = FontOf(obj.Object);
    f.setFamily(value);
    SetFontOf(obj.Object, f);
  } else if (SameName(name, QStringLiteral("Caption"))) {
    SetCaption(obj.Object, value);
  } else if (SameName(name, QStringLiteral("Hint"))) {
    SetHint(obj.Object, value);
  } else if (SameName(name, QStringLiteral("Text"))) {
    SetText(obj.Object, value);
  }
}

qint64 GetOrdProp(const TPropObject& obj, const QString& name) {
  if (!IsKind(obj, name, IsOrdKind)) return 0;
  QObject* o = obj.Object;
  // Size and Height are the only integers a font has, so whatever is not Size must be Height.
  if (obj.Part == TPropObject::TPart::Font)
    return SameName(name, QStringLiteral("Size")) ? FontSize(o) : FontHeight(o);
  // A Tag that was never set is an invalid variant and reads as 0.
  if (SameName(name, QStringLiteral("Tag"))) return o->property(kTagProp).toLongLong();
  if (SameName(name, QStringLiteral("Value"))) return static_cast<QSpinBox*>(o)->value();
  // Only widgets get this far: Tag is the one integer property that an action has, and it has been
  // dealt with above.
  const auto* w = static_cast<const QWidget*>(o);
  if (SameName(name, QStringLiteral("Left"))) return w->x();
  if (SameName(name, QStringLiteral("Top"))) return w->y();
  if (SameName(name, QStringLiteral("Width"))) return w->width();
  if (SameName(name, QStringLiteral("Height"))) return w->height();
  return 0;
}

void SetOrdProp(const TPropObject& obj, const QString& name, qint64 value) {
  if (!IsKind(obj, name, IsOrdKind)) return;
  QObject* o = obj.Object;
  if (obj.Part == TPropObject::TPart::Font) {
    if (SameName(name, QStringLiteral("Size"))) SetFontSize(o, value);
    else SetFontHeight(o, value);
    return;
  }
  // A value that does not fit in 32 bits is dropped, not cut down to its low bits. Font values
  // have left by now and are held to their own limits.
  if (value < INT32_MIN || value > INT32_MAX) return;
  const int v = int(value);
  if (SameName(name, QStringLiteral("Tag"))) {
    o->setProperty(kTagProp, v);
    return;
  }
  if (SameName(name, QStringLiteral("Value"))) {
    // The spin box moves a value outside its minimum and maximum to the nearer limit, so reading
    // back may give another number.
    static_cast<QSpinBox*>(o)->setValue(v);
    return;
  }
  auto* w = static_cast<QWidget*>(o);
  // Each branch passes the other coordinate or extent back unchanged, as Qt sets them in pairs.
  // For a window, x, y and move count the frame, while width, height and resize do not.
  if (SameName(name, QStringLiteral("Left"))) w->move(v, w->y());
  else if (SameName(name, QStringLiteral("Top"))) w->move(w->x(), v);
  else if (SameName(name, QStringLiteral("Width"))) w->resize(v, w->height());
  else if (SameName(name, QStringLiteral("Height"))) w->resize(w->width(), v);
}

double GetFloatProp(const TPropObject& obj, const QString& name) {
  if (!IsKind(obj, name, IsFloatKind)) return 0.0;
  return static_cast<QDoubleSpinBox*>(obj.Object)->value();
}

void SetFloatProp(const TPropObject& obj, const QString& name, double value) {
  // NaN and the infinities are ignored. Other values are rounded by the spin box to its number of
  // decimals and kept within its range.
  if (!IsKind(obj, name, IsFloatKind) || !std::isfinite(value)) return;
  static_cast<QDoubleSpinBox*>(obj.Object)->setValue(value);
}

TPropObject GetObjectProp(const TPropObject& obj, const QString& name) {
  if (!IsKind(obj, name, IsClassKind)) return {};
  // The result points to the same component and copies no font, so a change made through it
  // reaches the component at once. It does not own the object and must not be used after that is
  // gone.
  if (SameName(name, QStringLiteral("Font"))) return TPropObject(obj.Object, TPropObject::TPart::Font);
  if (SameName(name, QStringLiteral("Items")))
    return TPropObject(obj.Object, TPropObject::TPart::Strings, QStringLiteral("Items"));
  if (SameName(name, QStringLiteral("Action"))) {
    // A tool button without a default action gives a null object, on which the getters return
    // empty or zero and the setters do nothing.
    QAction* a = static_cast<QToolButton*>(obj.Object)->defaultAction();
    return a ? TPropObject(a) : TPropObject();
  }
  return {};
}

bool IsStringList(const TPropObject& obj) { return !obj.IsNull() && obj.Part == TPropObject::TPart::Strings; }

QStringList GetStrings(const TPropObject& obj) {
  if (!IsStringList(obj)) return {};
  QStringList items;
  if (auto* c = qobject_cast<QComboBox*>(obj.Object)) {
    for (int i = 0; i < c->count(); ++i) items.append(FromQt(c->itemText(i)));
  } else if (auto* r = qobject_cast<TRadioGroup*>(obj.Object)) {
    for (const QString& s : r->Items()) items.append(FromQt(s));
  }
  return items;
}

void SetStrings(const TPropObject& obj, const QStringList& items) {
  if (!IsStringList(obj)) return;
  QStringList qtItems;
  for (const QString& s : items) qtItems.append(ToQt(s));
  if (auto* c = qobject_cast<QComboBox*>(obj.Object)) {
    // Read before clear, which resets the index.
    const int chosen = c->currentIndex();
    c->clear();
    c->addItems(qtItems);
    // The choice is kept by position, not by text. With index 2 chosen, three new items keep it
    // and two leave nothing chosen. An index of -1 stays -1, even if adding the items has made the
    // box select its first one.
    c->setCurrentIndex(chosen < c->count() ? chosen : -1);
  } else if (auto* r = qobject_cast<TRadioGroup*>(obj.Object)) {
    r->SetItems(qtItems);
  }
}

QList<QObject*> FormComponents(QWidget* form) {
  QList<QObject*> list;
  if (form) CollectComponents(form, list);
  return list;
}

// Where several components share a name, the first in visiting order is returned. The whole list
// is built for each call, so a caller with many names to look up does better to call
// FormComponents once.
QObject* FindComponent(QWidget* form, const QString& name) {
  if (name.isEmpty()) return nullptr;
  for (QObject* c : FormComponents(form))
    if (SameName(c->objectName(), name)) return c;
  return nullptr;
}

QList<QWidget*> ScreenForms() {
  QList<QWidget*> forms;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (IsFormWindow(w) && IsComponentName(w->objectName())) forms.append(w);
  // The application keeps its windows unordered; a fixed order keeps translation repeatable.
  std::sort(forms.begin(), forms.end(), [](QWidget* a, QWidget* b) { return a->objectName() < b->objectName(); });
  return forms;
}

QString ObjectClassName(const QObject* obj) {
  if (!obj) return {};
  const QString name = QString::fromLatin1(obj->metaObject()->className());
  // The last "::" counts, so nested namespaces go as well: "lnv::TFormMain" gives "TFormMain".
  const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
  return colons >= 0 ? name.mid(colons + 2) : name;
}

// An action can stand in several places at once, and one menu among them is enough. One that
// stands only in a tool bar or directly in a menu bar does not count, as neither of those is a
// QMenu.
bool IsMenuItem(const QObject* obj) {
  const auto* a = qobject_cast<const QAction*>(obj);
  if (!a) return false;
  const auto owners = a->associatedObjects();
  return std::any_of(owners.begin(), owners.end(), [](QObject* o) { return qobject_cast<QMenu*>(o) != nullptr; });
}

}  // namespace lnv
