// The decoders' defences: a file that claims far more picture than its data
// can fill is refused before the picture's memory is taken, a decode can be
// cancelled, a metafile is drawn at the size it is shown, and every failure
// names its reason in words a user reads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "imaging/Decoders.h"
#include "imaging/ImgIO.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TiffFiles.h"

using namespace lnv;

namespace {

QString Bomb(const QString& name) { return lnvtest::dataDir() + "/bombs/" + name; }
QString Picture(const QString& name) { return lnvtest::dataDir() + "/pictures/" + name; }
QString Broken(const QString& name) { return lnvtest::dataDir() + "/broken/" + name; }

QByteArray Contents(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

TDecoded Decode(const QByteArray& bytes, TPictureFormat format, const TDecodeOptions& options = {}) {
  return DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), format,
                       options);
}

TDecoded DecodeFile(const QString& path, const TDecodeOptions& options = {}) {
  return Decode(Contents(path), FormatFromExtension(path), options);
}

std::int64_t StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key)));
  return -1;
}

// How far the resident memory of the process rises above where it stood while
// `work` runs, in bytes: the kernel's high-water mark, reset first. It counts
// whatever takes the memory (libjpeg, Qt's readers, our pictures) and, under
// the sanitizers, their shadow of it too, which only adds. -1 where the kernel
// offers no reset.
std::int64_t PeakGrowth(const std::function<void()>& work) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush)) return -1;
  }
  const std::int64_t before = StatusKb("VmRSS:");
  work();
  const std::int64_t peak = StatusKb("VmHWM:");
  return before < 0 || peak < 0 ? -1 : (peak - before) * 1024;
}

TEST(DecoderLimits, BombsAreRefusedBeforeTheyTakeTheirPictures) {
  // Each claims about 200 million pixels (the 4000 x 4000 one 16 million,
  // the JPEG 2000 of 1,024 components 67 million samples, the one of 4 x 4
  // code-blocks 3 million of them, the JPEG 2000 palette 200 planes of 4
  // million samples, the PNG 100 MB of text) in a few kilobytes; taken whole,
  // one costs from 100 MB to 3 GB. The JPEG files cut off or arithmetic-coded
  // are shown, as their data allows: they cost their picture, and little more.
  const struct {
    const char* file;
    const char* reason;  // nullptr: shown
  } cases[] = {
      {"empty-scans-19999x10000.jpg", "damaged JPEG file"},        // 499 scans without any data
      {"cut-19999x10000.jpg", nullptr},                            // 64 bytes of picture data, then grey
      {"499-scans-4000x4000.jpg", "too many scans in JPEG file"},  // counted before decoding
      {"150-scans-256x256.jpg", "more work than a picture of this size needs"},  // the AC band sent 149 times
      {"short-rle-19999x10000.tga", "file ends early"},
      {"short-19999x10000.tga", "file ends early"},
      {"short-19999x10000.bmp", "file ends early"},
      {"short-19999x10000.pcx", "file ends early"},
      {"short-19999x10000.png", "file ends early"},
      {"short-19999x10000.gif", "damaged GIF file"},  // its data ends where it should, too soon
      {"png-14000x14000.ico", "damaged icon file"},   // an icon's picture is at most 256 x 256
      {"arithmetic-19999x10000.jpg", nullptr},  // grey: no least data holds for arithmetic coding
      {"empty-19999x10000.j2k", "too large to show here"},  // no wavelet level to read it smaller
      {"components-256x256.j2k", "too many components in JPEG 2000 file"},
      {"tiles-20000x10000.j2k", "file ends early"},  // the main header alone
      {"code-blocks-4000x4000.j2k", "too large to show here"},
      {"palette-2000x2000.jp2", "too many components in JPEG 2000 file"},
      {"texts-16x16.png", nullptr},
      {"short-deflate-14000x14000.tif", "damaged TIFF file"},  // each codec's greatest ratio
      {"short-lzw-14000x14000.tif", "damaged TIFF file"},
      {"short-packbits-14000x14000.tif", "damaged TIFF file"},
      {"short-g4-14000x14000.tif", "damaged TIFF file"},
      {"short-jpeg-14000x14000.tif", "damaged TIFF file"},  // libjpeg would make up the rest
      {"cut-14000x14000.tif", "file ends early"},
  };
  constexpr std::int64_t kMostMemory = std::int64_t(64) << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QByteArray bytes = Contents(Bomb(c.file));
    TDecoded decoded;
    const std::int64_t grown = PeakGrowth([&] { decoded = Decode(bytes, FormatFromExtension(c.file)); });
    EXPECT_EQ(decoded.ok(), !c.reason);
    EXPECT_EQ(decoded.Error.toStdString(), c.reason ? c.reason : "");
    const QImage& shown = decoded.Image;
    if (grown >= 0) {  // a picture shown, and the sanitizers' shadow of it
      EXPECT_LT(grown, shown.sizeInBytes() * 5 / 4 + kMostMemory);
    }
    if (std::strcmp(c.file, "cut-19999x10000.jpg") == 0 && decoded.ok()) {  // filled, not left unset
      EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), qRgb(128, 128, 128));
    }
  }
}

TEST(DecoderLimits, DataThatJustFillsThePictureIsShown) {
  // Both hold the least picture data their pictures can be coded in: one bit
  // a block in a progressive DC scan, two in a baseline scan.
  for (const char* file : {"least-256x256.jpg", "least-progressive-256x256.jpg"}) {
    const TDecoded decoded = DecodeFile(Bomb(file));
    ASSERT_TRUE(decoded.ok()) << file << ": " << decoded.Error.toStdString();
    EXPECT_EQ(decoded.Image.size(), QSize(256, 256));
    EXPECT_EQ(decoded.Image.pixel(200, 200), qRgb(128, 128, 128)) << file;
  }
  // One byte less cannot fill it.
  QByteArray less = Contents(Bomb("least-256x256.jpg"));
  less.remove(less.size() - 3, 1);
  EXPECT_EQ(Decode(less, TPictureFormat::Jpeg).Error.toStdString(), "damaged JPEG file");

  // A run-length TGA of the longest runs, as much as its picture needs.
  QByteArray tga(18, '\0');
  tga[2] = 10;
  qToLittleEndian<quint16>(300, tga.data() + 12);
  qToLittleEndian<quint16>(200, tga.data() + 14);
  tga[16] = 24;
  for (int packet = 0; packet < 300 * 200 / 128; ++packet) tga += QByteArray("\xFF\x40\x80\xC0", 4);
  tga += QByteArray("\xDF\x40\x80\xC0", 4);  // the last 96 pixels
  const TDecoded decoded = Decode(tga, TPictureFormat::Tga);
  ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
  EXPECT_EQ(decoded.Image.pixel(299, 0), qRgb(0xC0, 0x80, 0x40));
  tga.chop(1);
  EXPECT_EQ(Decode(tga, TPictureFormat::Tga).Error.toStdString(), "file ends early");
}

TEST(DecoderLimits, ATiffStripThatCannotFillItsRowsIsRefusedBeforeAnyIsDecoded) {
  // Every strip but the last holds its rows; the last holds less than its
  // codec can make its rows of, or runs past the end of the file. Read strip
  // by strip, the picture would take its 64 MB before the last one failed.
  constexpr int kWidth = 4000, kHeight = 4000, kRows = 16;
  const struct {
    const char* name;
    int compression, bits, photometric;
  } codecs[] = {
      {"none", COMPRESSION_NONE, 8, PHOTOMETRIC_MINISBLACK},
      {"PackBits", COMPRESSION_PACKBITS, 8, PHOTOMETRIC_MINISBLACK},
      {"LZW", COMPRESSION_LZW, 8, PHOTOMETRIC_MINISBLACK},
      {"Deflate", COMPRESSION_ADOBE_DEFLATE, 8, PHOTOMETRIC_MINISBLACK},
      {"Group 3 fax", COMPRESSION_CCITTFAX3, 1, PHOTOMETRIC_MINISWHITE},
      {"Group 4 fax", COMPRESSION_CCITTFAX4, 1, PHOTOMETRIC_MINISWHITE},
      {"JPEG", COMPRESSION_JPEG, 8, PHOTOMETRIC_MINISBLACK},
  };
  constexpr std::int64_t kMostMemory = std::int64_t(16) << 20;
  for (const auto& c : codecs) {
    lnvtest::TTiffSpec s = lnvtest::TiffSpec(kWidth, kHeight, c.bits, 1, c.photometric);
    s.Compression = c.compression;
    s.RowsPerStrip = kRows;
    const QByteArray file = lnvtest::WriteTiff(s, [](int, int, int) { return 0; });
    ASSERT_FALSE(file.isEmpty()) << c.name;
    const std::size_t last = kHeight / kRows - 1;
    for (const bool past : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (past ? ", past the end" : ", short"));
      QByteArray bomb = file;
      if (past) {
        lnvtest::SetTiffTag(bomb, TIFFTAG_STRIPOFFSETS, std::uint32_t(bomb.size() - 1), last);
      } else {
        // A JPEG strip keeps its headers: its scan data is what falls short.
        const std::uint32_t held = lnvtest::TiffTag(bomb, TIFFTAG_STRIPBYTECOUNTS, last);
        lnvtest::SetTiffTag(bomb, TIFFTAG_STRIPBYTECOUNTS, c.compression == COMPRESSION_JPEG ? held / 4 : 1, last);
      }
      TDecoded decoded;
      const std::int64_t grown = PeakGrowth([&] { decoded = Decode(bomb, TPictureFormat::Tiff); });
      EXPECT_EQ(decoded.Error.toStdString(), past ? "file ends early" : "damaged TIFF file");
      if (grown >= 0) {
        EXPECT_LT(grown, kMostMemory);
      }
    }
  }
}

TEST(DecoderLimits, APictureTooLargeIsRefusedFromItsHeader) {
  // Each 16 x 8 picture is followed by a megabyte that no decoder reads; the
  // JPEG's frame header follows a segment of 60 KB.
  QByteArray jpeg = Contents(Picture("quad.jpg"));
  QByteArray segment("\xFF\xED\0\0", 4);
  qToBigEndian<quint16>(60000, segment.data() + 2);
  jpeg.insert(2, segment + QByteArray(60000 - 2, 'x'));
  const struct {
    const char* file;
    QByteArray start;
    qint64 mostRead;  // 0: the header tells nothing, the decoder refuses
  } cases[] = {
      {"quad.jpg", jpeg, 2 * 65536},  // read on past the segment, at most twice as far
      {"quad.png", Contents(Picture("quad.png")), 4096},
      {"quad.gif", Contents(Picture("quad.gif")), 4096},
      {"quad.bmp", Contents(Picture("quad.bmp")), 4096},
      {"quad.jp2", Contents(Picture("quad.jp2")), 4096},
      {"quad.j2k", Contents(Picture("quad.j2k")), 4096},
      {"quad.tif", Contents(Picture("quad.tif")), 4096},
      {"quad.tga", Contents(Picture("quad.tga")), 0},
  };
  QTemporaryDir dir;
  const TPictureLimits saved = PictureLimits();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TLoadRequest request;
    request.File = dir.filePath(QString::fromLatin1(c.file));
    QFile file(request.File);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.start + QByteArray(1 << 20, '\0'));
    file.close();
    // Over a decode ahead's budget, over the process's limits, and within both.
    for (const int refusedBy : {0, 1, 2}) {
      const qint64 before = PictureBytesRead();
      TLoaded loaded;
      if (refusedBy == 0) {
        const TThreadPixelBudget budget(16 * 8 - 1);
        loaded = LoadNow(request);
      } else if (refusedBy == 1) {
        PictureLimits().MaxPixels = 16 * 8 - 1;
        loaded = LoadNow(request);
        PictureLimits() = saved;
      } else {
        const TThreadPixelBudget budget(16 * 8);
        loaded = LoadNow(request);
      }
      const qint64 read = PictureBytesRead() - before;
      if (refusedBy == 2 && FormatFromExtension(c.file) == TPictureFormat::Jpeg2000) {
        // The header lets it through; OpenJPEG's own work, kilobytes beside
        // the samples, is more than the budget of 128 pixels allows, and the
        // picture is left to be read without it.
        EXPECT_EQ(loaded.Error.toStdString(), "too large to show here");
        EXPECT_TRUE(loaded.OverBudget);
        continue;
      }
      if (refusedBy == 2) {
        EXPECT_TRUE(loaded.ok()) << loaded.Error.toStdString();
        EXPECT_FALSE(loaded.OverBudget);
        continue;
      }
      EXPECT_EQ(loaded.Error.toStdString(), "picture too large") << refusedBy;
      EXPECT_EQ(loaded.OverBudget, refusedBy == 0);
      if (c.mostRead) {
        EXPECT_LE(read, c.mostRead) << refusedBy;
      } else {
        EXPECT_EQ(read, c.start.size() + (1 << 20)) << "read whole, refused by the decoder";
      }
    }
  }
}

TEST(DecoderLimits, ACancelledDecodeStopsWithItsReason) {
  const char* files[] = {"quad.jpg", "quad-progressive.jpg", "quad-cmyk.jpe", "quad.png", "quad-interlaced.png",
                         "quad.jp2", "quad.bmp", "quad.rle", "quad.ico", "quad.gif", "quad.tif", "quad.tga",
                         "quad-rle.vda", "quad-8bit.pcx", "fax-fine.g3f", "quad.wmf"};
  std::atomic<bool> cancel{false};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const QByteArray bytes = Contents(Picture(file));
    const TPictureFormat format = FormatFromExtension(file);
    {
      const TThreadDecodeCancel scope(&cancel);
      cancel = false;
      EXPECT_TRUE(Decode(bytes, format).ok()) << "a flag that is not set stops nothing";
      cancel = true;
      const TDecoded decoded = Decode(bytes, format);
      EXPECT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.Error.toStdString(), "cancelled");
      // Another thread's decodes go on.
      TDecoded elsewhere;
      std::thread([&] { elsewhere = Decode(bytes, format); }).join();
      EXPECT_TRUE(elsewhere.ok());
    }
    EXPECT_TRUE(Decode(bytes, format).ok()) << "the cancel ends with its scope";
  }
}

// A placeable metafile of side x side pixels at 96 dots an inch holding
// `count` ellipses nearly as large as its frame, and `idle` records that only
// set the background mode.
QByteArray Ellipses(int side, int count, int idle = 0) {
  QByteArray records;
  auto record = [&](quint16 function, std::initializer_list<int> words) {
    char head[6];
    qToLittleEndian<quint32>(quint32(3 + words.size()), head);
    qToLittleEndian<quint16>(function, head + 4);
    records.append(head, 6);
    for (int w : words) {
      char word[2];
      qToLittleEndian<quint16>(quint16(w), word);
      records.append(word, 2);
    }
  };
  record(0x020B, {0, 0});
  record(0x020C, {side, side});
  record(0x02FC, {0, 0x8080, 0x0080, 0});  // a grey brush
  record(0x012D, {0});
  for (int k = 0; k < idle; ++k) record(0x0102, {1});
  for (int k = 0; k < count; ++k) record(0x0418, {side - k % 79, side - k % 83, k % 89, k % 97});
  record(0x0000, {});
  QByteArray header(18, '\0');
  qToLittleEndian<quint16>(1, header.data());
  qToLittleEndian<quint16>(9, header.data() + 2);
  qToLittleEndian<quint16>(0x0300, header.data() + 4);
  qToLittleEndian<quint32>(quint32((18 + records.size()) / 2), header.data() + 6);
  qToLittleEndian<quint16>(1, header.data() + 10);
  qToLittleEndian<quint32>(7, header.data() + 12);
  QByteArray placeable(22, '\0');
  qToLittleEndian<quint32>(0x9AC6CDD7u, placeable.data());
  qToLittleEndian<qint16>(qint16(side), placeable.data() + 10);
  qToLittleEndian<qint16>(qint16(side), placeable.data() + 12);
  qToLittleEndian<quint16>(96, placeable.data() + 14);
  quint16 checksum = 0;
  for (int k = 0; k < 10; ++k) checksum ^= qFromLittleEndian<quint16>(placeable.constData() + 2 * k);
  qToLittleEndian<quint16>(checksum, placeable.data() + 20);
  return placeable + header + records;
}

TEST(DecoderLimits, ACancelEndsAMetafileDrawingAtOnce) {
  // Drawn for far longer than the drawing may take; the cancel comes while
  // the drawing runs, and it is the cancel, not the time, that ends it.
  const QByteArray slow = Ellipses(4000, 20000);
  std::atomic<bool> cancel{false}, started{false};
  TDecoded decoded;
  std::thread worker([&] {
    const TThreadDecodeCancel scope(&cancel);
    started = true;
    decoded = Decode(slow, TPictureFormat::Wmf);
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  cancel = true;
  worker.join();
  EXPECT_EQ(decoded.Error.toStdString(), "cancelled");
}

TEST(DecoderLimits, AQuickAndASlowMetafileDrawingStartedTogetherEachEndOnTheirOwn) {
  // The slow drawing's program, started while the quick drawing's pipe is
  // open, must not take that pipe along, or the quick drawing would wait for
  // the slow one and run out of time; the slow one is cancelled only once the
  // quick one has ended. As many records in each, so that both are checked as
  // fast and started together.
  const QByteArray slow = Ellipses(4000, 20000), quick = Ellipses(16, 1, 20000);
  for (int round = 0; round < 24; ++round) {
    std::atomic<int> ready{0};
    std::atomic<bool> cancel{false};
    std::string slowError, quickError;
    auto together = [&ready] {
      ++ready;
      while (ready < 2) std::this_thread::yield();
    };
    std::thread slowThread([&] {
      const TThreadDecodeCancel scope(&cancel);
      together();
      slowError = Decode(slow, TPictureFormat::Wmf).Error.toStdString();
    });
    std::thread([&] {
      together();
      const TDecoded decoded = Decode(quick, TPictureFormat::Wmf);
      quickError = decoded.ok() ? "" : decoded.Error.toStdString();
    }).join();
    cancel = true;
    slowThread.join();
    EXPECT_EQ(quickError, "") << "round " << round;
    EXPECT_EQ(slowError, "cancelled") << "round " << round;
  }
}

// Where the program that draws metafiles is not found, a metafile fails with
// a reason that says so. A copy of this test program draws it, from a folder
// that does not hold that program, below one that does not hold it either.
TEST(DecoderLimits, WithoutTheProgramThatDrawsThemAMetafileSaysItCannotBeDrawn) {
  if (qEnvironmentVariableIsSet("LNV_TEST_COPY_APART")) {
    EXPECT_EQ(DecodeFile(Picture("quad.wmf")).Error.toStdString(), "WMF files cannot be drawn here");
    return;
  }
  const QString self = QCoreApplication::applicationFilePath();
  QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/apart-XXXXXX");
  ASSERT_TRUE(dir.isValid() && QDir(dir.path()).mkdir("below"));
  const QString copy = dir.filePath("below/" + QFileInfo(self).fileName());
  ASSERT_TRUE(QFile::copy(self, copy));
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LNV_TEST_COPY_APART", "1");
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(copy, {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
  // A run that never ends is ended by the test's own time limit.
  ASSERT_TRUE(run.waitForFinished(-1));
  const std::string output = run.readAll().toStdString();
  EXPECT_EQ(run.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(DecoderLimits, AMetafileIsDrawnWithinTheSizeItIsShownAt) {
  const struct {
    const char* file;
    int maxWidth, maxHeight;
    QSize size;
  } cases[] = {
      {"bombs/frame-19000x10000.wmf", 1920, 1080, {1920, 1011}},
      {"bombs/frame-19000x10000.wmf", 1000, 400, {760, 400}},
      {"bombs/frame-19000x10000.wmf", 0, 500, {950, 500}},  // 0: no bound on that side
      {"pictures/quad.wmf", 1920, 1080, {16, 8}},            // never enlarged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " within " << c.maxWidth << "x" << c.maxHeight);
    TDecodeOptions options;
    options.MaxDrawWidth = c.maxWidth;
    options.MaxDrawHeight = c.maxHeight;
    const TDecoded decoded = DecodeFile(lnvtest::dataDir() + "/" + c.file, options);
    ASSERT_TRUE(decoded.ok()) << decoded.Error.toStdString();
    EXPECT_EQ(decoded.Image.size(), c.size);
  }
  TDecodeOptions screen;
  screen.MaxDrawWidth = 1920;
  screen.MaxDrawHeight = 1080;
  const QImage frame = DecodeFile(Bomb("frame-19000x10000.wmf"), screen).Image;
  ASSERT_FALSE(frame.isNull());
  // The ellipse's outline crosses the middle row in its left and right quarters.
  int dark[3] = {};  // left quarter, middle half, right quarter
  const int w = frame.width();
  for (int x = 0; x < w; ++x)
    if (qGray(frame.pixel(x, frame.height() / 2)) < 128) ++dark[x < w / 4 ? 0 : x < w * 3 / 4 ? 1 : 2];
  EXPECT_GT(dark[0], 0);
  EXPECT_EQ(dark[1], 0);
  EXPECT_GT(dark[2], 0);
}

TEST(DecoderLimits, ReasonsNameWhatIsWrongInAUsersWords) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"zero-size.gif", "empty picture"},
      {"huge.gif", "picture too large"},
      {"truncated.gif", "damaged GIF file"},
      {"garbage.jpg", "file ends early"},  // libjpeg looks for markers to the end
      {"no-picture-data.jpg", "file ends early"},
      {"huge.jpg", "picture too large"},
      {"empty.jpg", "not a JPEG file"},
      {"garbage.png", "not a PNG file"},
      {"badcrc.png", "damaged PNG file"},
      {"truncated.png", "file ends early"},
      {"huge.png", "picture too large"},
      {"garbage.jp2", "damaged JPEG 2000 file"},
      {"huge.j2k", "picture too large"},
      {"huge.bmp", "picture too large"},
      {"text.tga", "not a TGA file"},
      {"truncated.pcx", "file ends early"},
      {"narrow-lines.pcx", "damaged PCX file"},
      {"huge.wmf", "picture too large"},
      {"truncated.wmf", "damaged WMF file"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeFile(Broken(c.file)).Error.toStdString(), c.reason) << c.file;
  // Whatever the file, the reason reads as a short phrase after "Cannot show
  // a.jpg: ", never as a library's message to programmers, and it is one that
  // the interface can say in its language.
  const QRegularExpression phrase(QStringLiteral("^([a-z]|[A-Z]{3} )[a-zA-Z0-9 ,]{4,44}$"));
  QStringList known;
  for (const char* why : LoaderReasons()) known << QString::fromLatin1(why);
  for (const char* folder : {"/broken", "/bombs"}) {
    const QDir dir(lnvtest::dataDir() + folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
      // The scripts that make them; and the metafiles, whose bombs are drawn to the screen's size elsewhere.
      const TPictureFormat format = FormatFromExtension(name);
      if (format == TPictureFormat::Unknown || (format == TPictureFormat::Wmf && QLatin1String(folder) == "/bombs"))
        continue;
      const TDecoded decoded = DecodeFile(dir.filePath(name));
      if (decoded.ok()) continue;  // a bomb that is shown, at the size its data fills
      EXPECT_TRUE(phrase.match(decoded.Error).hasMatch()) << name.toStdString() << ": " << decoded.Error.toStdString();
      EXPECT_TRUE(known.contains(decoded.Error)) << name.toStdString() << ": " << decoded.Error.toStdString();
    }
  }
}

}  // namespace
