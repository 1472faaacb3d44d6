#include "app/ShowWalk.h"

#include "app/PictureList.h"
#include "imaging/ImgIO.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstdlib>

namespace lnv {

namespace {

// The entries still in the list, by their places in the list the walk was
// given. Until the first removal the two are the same; from then on a count of
// the entries still there (a Fenwick tree) finds the k-th of them in a few
// steps, so that a walk past a million missing files stays a matter of
// milliseconds.
class TRemaining {
 public:
  explicit TRemaining(int32_t size) : fSize(size), fCount(size) {}
  int32_t Count() const { return fCount; }
  // The place of the k-th entry still in the list (0-based).
  int32_t Place(int32_t k) const {
    if (fTree.empty()) return k;
    int32_t pos = 0, left = k + 1;
    for (int32_t step = fTop; step > 0; step >>= 1) {
      if (pos + step <= fSize && fTree[size_t(pos + step)] < left) {
        pos += step;
        left -= fTree[size_t(pos)];
      }
    }
    return pos;
  }
  // Takes the k-th entry out; gives its place.
  int32_t Remove(int32_t k) {
    if (fTree.empty()) Build();
    const int32_t place = Place(k);
    for (int32_t i = place + 1; i <= fSize; i += i & -i) --fTree[size_t(i)];
    --fCount;
    return place;
  }

 private:
  void Build() {
    fTree.assign(size_t(fSize) + 1, 0);
    for (int32_t i = 1; i <= fSize; ++i) {
      ++fTree[size_t(i)];
      const int32_t up = i + (i & -i);
      if (up <= fSize) fTree[size_t(up)] += fTree[size_t(i)];
    }
    fTop = 1;
    while (fTop * 2 <= fSize) fTop *= 2;
  }
  int32_t fSize, fCount;
  int32_t fTop = 0;
  std::vector<int32_t> fTree;  // 1-based
};

}  // namespace

TEntryState CheckEntryFile(const QString& file) {
  if (!IsKnownFormat(file, true)) return TEntryState::Missing;
  const TFileStatus st = GetFileStatus(file);
  if (!st.Exists || st.IsDir) return TEntryState::Missing;
  // The probe before a load: the file has to open for reading. A read-only
  // picture, or one on read-only media, is shown; a FIFO, socket or device
  // named like a picture is skipped without waiting on it.
  QFile f;
  return OpenRegularFile(f, file) ? TEntryState::Shows : TEntryState::Unopenable;
}

std::optional<TWalkResult> WalkToShownEntry(const QStringList& list, int32_t start, const TWalkRules& rules,
                                            const std::function<TEntryState(const QString&)>& check, int budget,
                                            const std::atomic<bool>* stop) {
  TWalkResult r;
  TRemaining remaining(int32_t(list.size()));
  QSet<QString> skipped;
  int asked = 0;
  int32_t at = start;
  auto finish = [&](TWalkResult::TEnd end) {
    r.End = end;
    r.Index = end == TWalkResult::Empty ? -1 : at;
    std::sort(r.Removed.begin(), r.Removed.end());
    return std::optional<TWalkResult>(std::move(r));
  };
  for (;;) {
    QString file;
    TEntryState state = TEntryState::Missing;
    for (;;) {
      if (remaining.Count() == 0) return finish(TWalkResult::Empty);
      // After Delete has removed the last entry the place lies past the end:
      // the walk goes on at the first entry.
      if (at < 0 || at >= remaining.Count()) at = 0;
      file = GetListField(list.at(remaining.Place(at)), 0);
      if (skipped.contains(file)) return finish(TWalkResult::ChainEnd);
      if (IsKnownFormat(file, true)) {
        if ((stop && stop->load()) || (budget >= 0 && asked >= budget)) return std::nullopt;
        ++asked;
        state = check(file);
      } else {
        state = TEntryState::Missing;
      }
      if (state != TEntryState::Missing) break;
      r.Removed.push_back(remaining.Remove(at));
      r.LastMissing = file;
    }
    if (state == TEntryState::Shows) return finish(TWalkResult::Found);

    // Skipped: the moves of a tick of the slide timer, each of the three it
    // may make.
    skipped.insert(file);
    bool reached = false;
    const int32_t last = remaining.Count() - 1;
    if (rules.Forward) {
      r.Moved = true;
      r.LastStep = 1;
      if (at < last || rules.Repeat) {
        at = at >= last ? 0 : at + 1;
        reached = true;
      } else {
        r.AtEnd = true;
      }
    }
    if (rules.Revers) {
      r.Moved = true;
      r.LastStep = -1;
      if (at > 0 || rules.Repeat) {
        at = at <= 0 ? last : at - 1;
        reached = true;
      } else {
        r.AtEnd = true;
      }
    }
    if (rules.Random) {
      r.Moved = true;
      r.LastStep = 0;
      auto draw = [&] { return int32_t(std::rand() % remaining.Count()); };
      int32_t index = draw();
      if (index == at) index = draw();
      at = index;
      reached = true;
    }
    if (!reached) return finish(TWalkResult::Stopped);
  }
}

QStringList RemoveEntries(QStringList& list, const std::vector<int32_t>& places) {
  QStringList removed;
  if (places.empty()) return removed;
  if (places.size() == size_t(list.size())) return std::exchange(list, QStringList());
  removed.reserve(qsizetype(places.size()));
  const auto first = list.begin();  // the list is its own from here on
  auto out = first + places.front();
  size_t next = 0;
  for (auto in = out; in != list.end(); ++in) {
    if (next < places.size() && in - first == places[next]) {
      ++next;
      removed.append(std::move(*in));
      continue;
    }
    *out++ = std::move(*in);
  }
  list.erase(out, list.end());
  return removed;
}

}  // namespace lnv
