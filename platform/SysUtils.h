#pragma once
// Text and path helpers with the exact rules the program's settings, command
// line and lists are written against.
#include <QString>
#include <cstdint>

namespace lnv {

// The path separator of this system, as the program's folders end in it.
QString PathDelim();

// A decimal (or "$"/"0x" hexadecimal) integer with optional leading blanks and
// sign; anything else, trailing characters included, or a value outside 32 bits
// gives the default.
int32_t StrToIntDef(const QString& text, int32_t def);

// Upper- and lower-casing of the letters a..z only, so that a switch or an
// extension compares the same whatever the locale.
QString AsciiUpperCase(const QString& text);
QString AsciiLowerCase(const QString& text);

// The folder part of a path, up to and including its last separator; empty
// when the path has none.
QString ExtractFilePath(const QString& path);
// The extension with its dot (".jpg"), taken after the last separator; empty
// when the name has no dot.
QString ExtractFileExt(const QString& path);

}  // namespace lnv
