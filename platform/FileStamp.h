#pragma once
// What tells the bytes of a file from earlier ones without reading them: its
// size, its modification and change times and where it lies on its device.
// A picture decoded from a file is reused while the file's stamp stays.
#include <QFile>
#include <QString>

namespace lnv {

struct TFileStamp {
  qint64 Size = -1;  // -1: the file could not be looked at
  qint64 ModifiedNs = 0;
  qint64 ChangedNs = 0;
  quint64 Inode = 0;
  quint64 Device = 0;
  bool Valid() const { return Size >= 0; }
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The stamp of the file a path names now (links followed); invalid when it cannot be had.
TFileStamp FileStamp(const QString& fileName);
// The stamp of a file already open: that of the bytes it reads, whatever the
// path names by now.
TFileStamp OpenFileStamp(const QFile& file);

}  // namespace lnv
