#pragma once
// The per-user registry branch as a file, in the registry's own text export
// form, so that every value keeps its kind: a string stays a string and a
// number a number across a save.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Velmorra\Lanternova\Options]
//   "Repeat"="1"
//   "ShowDelay"=dword:00000bb8
//
// Read into QSettings, a string is a QString, a dword an int, and any other
// kind (hex, hex(N)) a TRegRawValue that is written back as it came. A line
// that cannot be read is left out, so a damaged file reads as far as it can.
#include <QByteArray>
#include <QMetaType>
#include <QSettings>
#include <QString>

class QIODevice;

namespace lnv {

// A value of a kind that the program never reads: raw bytes, multi-strings,
// expandable strings, quad words.
struct TRegRawValue {
  int Type = 3;  // the registry's type number; 3 is binary
  QByteArray Data;
  bool operator==(const TRegRawValue&) const = default;
};

// The QSettings format for such files (extension "reg"), registered once.
// Keys are the full key path and value name, separated by "/":
// "HKEY_CURRENT_USER/Software/Velmorra/Lanternova/Options/Repeat", in the
// case the file spells them.
QSettings::Format RegistryFileFormat();

// The reader and writer behind the format.
bool ReadRegistryText(QIODevice& device, QSettings::SettingsMap& map);
bool WriteRegistryText(QIODevice& device, const QSettings::SettingsMap& map);

// The text of a file that holds only the given key (backslash-separated),
// as an export of a key without values looks.
QByteArray RegistryTextOfEmptyKey(const QString& keyPath);

}  // namespace lnv

Q_DECLARE_METATYPE(lnv::TRegRawValue)
