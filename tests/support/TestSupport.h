#pragma once
// Shared helpers for the test programs.
#include <QString>

namespace lnvtest {
// Folder with the small fixture files of the tests.
inline QString dataDir() { return QStringLiteral(LNV_TEST_DATA); }
}  // namespace lnvtest
