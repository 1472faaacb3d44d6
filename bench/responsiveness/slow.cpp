// A JPEG 2000 file whose decode cannot be stopped, between two small pictures:
// passed by hand while it is read, and left by the timed show.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <openjpeg.h>
#include <unistd.h>

#include "app/FormMain.h"
#include "app/Settings.h"
#include "app/SlideShow.h"
#include "bench/responsiveness/Responsiveness.h"

using namespace lnv;

namespace resp {

namespace {

constexpr int kSlowWidth = 4000, kSlowHeight = 3000;

// Noise in three components, coded losslessly: OpenJPEG works through every
// bit plane of every code-block, and nothing stops it inside its decode.
void WriteNoiseJ2k(const QString& path, int w, int h) {
  opj_image_cmptparm_t parts[3];
  std::memset(parts, 0, sizeof parts);
  for (opj_image_cmptparm_t& p : parts) {
    p.dx = p.dy = 1;
    p.w = OPJ_UINT32(w);
    p.h = OPJ_UINT32(h);
    p.prec = 8;
  }
  opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
  if (!image) Die("cannot make the JPEG 2000 picture");
  image->x1 = OPJ_UINT32(w);
  image->y1 = OPJ_UINT32(h);
  std::uint32_t seed = 1;
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) {
      seed = seed * 134775813u + 1;
      image->comps[c].data[i] = OPJ_INT32(seed >> 24);
    }
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;  // lossless
  parameters.cp_disto_alloc = 1;
  parameters.tcp_mct = 1;
  const QString part = path + QStringLiteral(".part");
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_stream_t* stream = opj_stream_create_default_file_stream(QFile::encodeName(part).constData(), OPJ_FALSE);
  const bool ok = codec && stream && opj_setup_encoder(codec, &parameters, image) &&
                  opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                  opj_end_compress(codec, stream);
  if (stream) opj_stream_destroy(stream);
  if (codec) opj_destroy_codec(codec);
  opj_image_destroy(image);
  QFile::remove(path);
  if (!ok || !QFile::rename(part, path)) Die("cannot write the JPEG 2000 file");
}

// The processor time of each thread of this process so far, in clock ticks.
std::map<int, long long> ThreadTimes() {
  std::map<int, long long> times;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(tid) + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray stat = f.readAll();
    // From the state on, past the name in parentheses; user and system time
    // are the 14th and 15th fields.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12) times[tid.toInt()] = fields[11].toLongLong() + fields[12].toLongLong();
  }
  return times;
}

// The worker that has worked most since `before`: the one inside the decode.
int BusiestThreadSince(const std::map<int, long long>& before) {
  int busiest = 0;
  long long most = 0;
  for (const auto& [tid, time] : ThreadTimes()) {
    const auto was = before.find(tid);
    const long long worked = time - (was == before.end() ? 0 : was->second);
    if (tid != getpid() && worked > most) busiest = tid, most = worked;
  }
  return busiest;
}

bool ThreadAlive(int tid) { return QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(tid)); }

// The window, showing the first of the three pictures.
std::unique_ptr<TFormMain> ShowFirstOfThree(const QTemporaryDir& settings, const QStringList& three) {
  auto form = StartWindow(settings);
  Repeat = false;
  Timed = false;
  PictureList = three;
  CurrentIndex = 0;
  ShowSlide();
  RunUntil([] { return !ShowPending(); }, 10000);
  return form;
}

// When each tick of the slide timer comes, before the window handles it, and
// which entry the show stood at then.
class TTickWatch : public QObject {
 public:
  TTickWatch(QTimer& timer, const QElapsedTimer& clock) : fClock(clock) { timer.installEventFilter(this); }
  double at = -1;
  int32_t index = -1;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Timer) {
      at = fClock.nsecsElapsed() / 1e6;
      index = CurrentIndex;
    }
    return false;
  }

 private:
  const QElapsedTimer& fClock;
};

std::function<bool(const QString&)> Names(const QString& file) {
  return [name = QFileInfo(file).fileName()](const QString& caption) { return caption.contains(name); };
}

}  // namespace

QString SmallPicture(const QString& dir, char letter) {
  const QString path = QDir(dir).filePath(QStringLiteral("small-%1.png").arg(QLatin1Char(letter)));
  // Each its own size, so that what shows tells them apart.
  if (!QFile::exists(path)) Save(path, letter == 'a' ? ZeroPng(64, 48) : ZeroPng(48, 64));
  return path;
}

QString SlowJ2k(const QString& dir) {
  return QDir(dir).filePath(QStringLiteral("noise-%1x%2-lossless.j2k").arg(kSlowWidth).arg(kSlowHeight));
}

void MakeSlowDecodeFiles(const QString& dir) {
  SmallPicture(dir, 'a');
  SmallPicture(dir, 'c');
  if (QFile::exists(SlowJ2k(dir))) return;
  std::fprintf(stderr, "making %s\n", qPrintable(SlowJ2k(dir)));
  WriteNoiseJ2k(SlowJ2k(dir), kSlowWidth, kSlowHeight);
}

TRowResult RunSlowDecodeByHand(const QString& dir) {
  TRowResult r;
  const QString c = SmallPicture(dir, 'c');
  QTemporaryDir settings;
  const auto window = ShowFirstOfThree(settings, {SmallPicture(dir, 'a'), SlowJ2k(dir), c});
  TFormMain& form = *window;
  QElapsedTimer clock;
  TWindowWatch watch(form, clock, Names(c));
  int decoder = 0;
  double decodeEnded = -1;
  TStallProbe probe([&] {
    if (decoder && decodeEnded < 0 && !ThreadAlive(decoder)) decodeEnded = clock.nsecsElapsed() / 1e6;
  });
  clock.start();
  probe.Start();
  const auto before = ThreadTimes();
  Press(form.ImgView1, Qt::Key_Right);
  RunUntil([&] { return clock.elapsed() >= 300; }, 1000);
  decoder = BusiestThreadSince(before);
  const double second = clock.nsecsElapsed() / 1e6;
  Press(form.ImgView1, Qt::Key_Right);
  // The longest stall counts until the decode passed by has ended, and the
  // peak memory takes all of it in.
  RunUntil([&] { return watch.wanted >= 0 && (!decoder || decodeEnded >= 0); }, 300000);
  r.stall = probe.Longest();
  r.ms = watch.wanted < 0 ? -1 : watch.wanted - second;
  r.captions = watch.captions;
  QString decode = QStringLiteral("; no decode running at the second key");
  if (decoder && decodeEnded < 0) decode = QStringLiteral("; the .j2k's decode still running");
  if (decoder && decodeEnded >= 0)
    decode = QStringLiteral("; the .j2k's decode, passed by, ended %1 ms after the key onto it")
                 .arg(decodeEnded, 0, 'f', 0);
  Describe(r, form.windowTitle(), WhatShows(form) + decode);
  form.close();
  return r;
}

TRowResult RunSlowDecodeTimed(const QString& dir) {
  TRowResult r;
  const QString j2k = SlowJ2k(dir), c = SmallPicture(dir, 'c');
  QTemporaryDir settings;
  const auto window = ShowFirstOfThree(settings, {SmallPicture(dir, 'a'), j2k, c});
  TFormMain& form = *window;
  QElapsedTimer clock;
  QString j2kShows;
  TWindowWatch toJ2k(form, clock, [&, names = Names(j2k)](const QString& caption) {
    if (!names(caption)) return false;
    j2kShows = WhatShows(form);
    return true;
  });
  TWindowWatch toC(form, clock, Names(c));
  TTickWatch tick(*form.Timer1, clock);
  double onto = -1, leaving = -1;
  // Connected after the window's own handler: the move of the tick is made.
  QObject::connect(form.Timer1, &QTimer::timeout, &tick, [&] {
    if (tick.index == 0 && CurrentIndex == 1 && onto < 0) onto = tick.at;
    if (tick.index == 1 && CurrentIndex == 2 && leaving < 0) leaving = tick.at;
  });
  TStallProbe probe;
  clock.start();
  probe.Start();
  ShowDelay = kMinShowDelay;
  Timed = true;
  UpdateSlideShowState();
  RunUntil([&] { return toC.wanted >= 0; }, 300000);
  r.stall = probe.Longest();
  r.ms = toC.wanted < 0 || leaving < 0 ? -1 : toC.wanted - leaving;
  r.captions = toJ2k.captions;
  const QString came = toJ2k.wanted < 0 || onto < 0
                           ? QStringLiteral("; the .j2k never came")
                           : QStringLiteral("; the .j2k came %1 ms after the tick onto it (%2)")
                                 .arg(toJ2k.wanted - onto, 0, 'f', 0)
                                 .arg(j2kShows);
  Describe(r, form.windowTitle(), WhatShows(form) + came);
  form.close();
  return r;
}

}  // namespace resp
