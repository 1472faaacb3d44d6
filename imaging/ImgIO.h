#pragma once
// TImgIO: reads picture files for the view it is attached to. The format comes
// from the file name's extension and, when that decoder cannot read the file
// (or the extension names no format), from the file's content. Every decode
// runs on a worker thread (see PictureLoader.h); the interface thread only
// asks and is told.
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "imaging/PictureHolder.h"
#include "platform/FileStamp.h"

namespace lnv {

struct TIOParams {
  bool JPEG_EnableAdjustOrientation = false;  // turn JPEG pictures upright by their EXIF orientation
  // A metafile is drawn to fit within this size (the screen's); 0: at its own size.
  int MaxDrawWidth = 0, MaxDrawHeight = 0;
};

// One file to be read, and how.
struct TLoadRequest {
  QString File;
  bool DetectByContent = true;
  bool AdjustOrientation = false;
  int MaxDrawWidth = 0, MaxDrawHeight = 0;
  friend bool operator==(const TLoadRequest&, const TLoadRequest&) = default;
};

// How a picture is to be shown: turned, and shrunk to fit a view's client
// area when it is larger (FitWidth 0: not shrunk).
struct TDisplay {
  int Angle = 0;  // a multiple of 90, counter-clockwise positive
  int FitWidth = 0, FitHeight = 0;
  friend bool operator==(const TDisplay&, const TDisplay&) = default;
};

// What reading one file gave: the picture (Format_RGB32), or null and the reason.
struct TLoaded {
  TLoadRequest Request;
  TFileStamp Stamp;  // of the bytes that were decoded
  QImage Picture;    // as decoded
  QString Error;
  // Refused as too large only for the pixel budget of the thread that read it
  // (a decode ahead's): the process-wide limits allow it.
  bool OverBudget = false;
  // The picture made ready for the screen as Display says, off the interface
  // thread: turned, and its copy fitted to the view when it is shrunk there
  // (null when it is not).
  TDisplay Display;
  QImage Shown;
  QImage Fitted;
  bool ok() const { return !Picture.isNull(); }
};

// Turns the picture and fits it as display says, on the calling thread.
void PrepareDisplay(TLoaded& loaded, const TDisplay& display);

// Reads and decodes one file on the calling thread, reading it once: its first
// bytes tell whether it can be the picture its name says, and its header
// whether the picture is too large, before the rest is read. For the workers;
// the interface thread never calls it.
TLoaded LoadNow(const TLoadRequest& request);

class TImgIO : public QObject {
  Q_OBJECT

 public:
  using TDone = std::function<void(const TLoaded&)>;

  explicit TImgIO(TPictureHolder* view = nullptr, QObject* parent = nullptr);
  ~TImgIO() override;

  TPictureHolder* AttachedImgView() const { return fView; }
  void SetAttachedImgView(TPictureHolder* view) { fView = view; }
  TIOParams Params;

  // Reads the file on the worker, in place of any load still under way, whose
  // Done then never runs. Done runs on this thread with the result, and before
  // this returns when the picture is at hand: the one read last, or one
  // decoded ahead, from a file that has not changed since. The caller puts the
  // picture into the view, so that it can capture what the view showed first.
  // The picture comes ready to be shown as Display says.
  void LoadFromFile(const QString& FileName, bool DetectByContent, const TDisplay& Display, TDone Done);
  // A load has been asked for and has not yet come back.
  bool Loading() const;
  // Drops the load under way: its Done never runs.
  void CancelLoad();
  const QString& LastError() const { return fLastError; }
  // The last picture read, as decoded (before any turn): kept while it is on
  // screen, so that showing it again, or turning it, reads nothing.
  const TLoaded& LastLoaded() const { return fLast; }
  void ForgetLastLoaded() { fLast = TLoaded(); }

  // Starts decoding FileName ahead, as LoadFromFile would read it now. A
  // picture of more than MaxPixels pixels is left for its turn.
  void Prefetch(const QString& FileName, bool DetectByContent, const TDisplay& Display, std::int64_t MaxPixels);
  void CancelPrefetch();

 private:
  TLoadRequest Request(const QString& FileName, bool DetectByContent) const;
  void Delivered(const TLoaded& loaded, const TDone& done);
  void Ask(const TLoadRequest& request, const TDisplay& display, std::optional<TLoaded> source, TDone done);
  // Makes the picture ready for display here when that is cheap; false when
  // it is left to the worker.
  static bool ReadyHere(TLoaded& loaded, const TDisplay& display);

  TPictureHolder* fView;
  QString fLastError;
  TLoaded fLast;
  std::uint64_t fTicket = 0;  // the load under way; 0: none
};

// Reads a picture file on the calling thread; the result is Format_RGB32, or
// null with a reason in error. For tools and background pictures of the
// program's own choosing, never for a slide.
QImage LoadPicture(const QString& fileName, bool detectByContent, bool adjustOrientation, QString* error = nullptr);
// Pictures decoded, and bytes of picture files read, so far on the calling thread.
int PictureDecodeCount();
qint64 PictureBytesRead();

// True when the loader reads pictures with this file name's extension. No video
// format is read, so excluding videos changes nothing.
bool IsKnownFormat(const QString& FileName, bool ExcludeVideos = true);

}  // namespace lnv
