/*
 * Builds file stamps from metadata alone: on Unix, stat by path and fstat by open handle share one
 * conversion; elsewhere QFileInfo supplies the values, and Inode and Device stay 0.
 */
#include "platform/FileStamp.h"

#include "platform/SysUtils.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace lnv {

namespace {

#ifdef Q_OS_UNIX
TFileStamp FromStat(const struct stat& st) {
  TFileStamp s;
  s.Size = qint64(st.st_size);
  s.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.ChangedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  s.Inode = quint64(st.st_ino);
  s.Device = quint64(st.st_dev);
  return s;
}
#else
TFileStamp FromInfo(const QFileInfo& fi) {
  TFileStamp s;
  if (!fi.exists()) return s;
  s.Size = fi.size();
  // Milliseconds are scaled to the nanoseconds of the field: 1500 becomes 1'500'000'000.
  s.ModifiedNs = fi.lastModified().toMSecsSinceEpoch() * 1'000'000;
  s.ChangedNs = fi.metadataChangeTime().toMSecsSinceEpoch() * 1'000'000;
  return s;
}
#endif

}  // namespace

TFileStamp FileStamp(const QString& fileName) {
#ifdef Q_OS_UNIX
  struct stat st;
  const QByteArray path = EncodeFileName(fileName);
  // An empty encoded path or a failed stat gives the default stamp, whose Size of -1 makes Valid()
  // false.
  if (path.isEmpty() || ::stat(path.constData(), &st) != 0) return {};
  return FromStat(st);
#else
  return FromInfo(QFileInfo(fileName));
#endif
}

TFileStamp OpenFileStamp(const QFile& file) {
#ifdef Q_OS_UNIX
  struct stat st;
  if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0) return {};
  return FromStat(st);
#else
  return FromInfo(QFileInfo(file.fileName()));
#endif
}

}  // namespace lnv
