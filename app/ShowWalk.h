#pragma once
// The walk of a move through the list to the entry it shows: an entry whose
// file is missing (or of no known picture format) leaves the list and the entry
// that followed it is tried; one whose file cannot be opened is skipped, the
// show moving on as a tick of the slide timer does, each entry tried at most
// once. The walk works on a list it is given and changes nothing itself, so
// that a long one (a list of a million missing files) can run on a worker
// while the window goes on, and the interface thread applies what it found.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lnv {

// What the file of an entry is to the show.
enum class TEntryState { Shows, Missing, Unopenable };

// The state of an entry's file as the disk has it now: a file that is there, of
// a known format, and opens for reading, shows.
TEntryState CheckEntryFile(const QString& file);

// The settings a tick of the slide timer moves by.
struct TWalkRules {
  bool Repeat = false;
  bool Forward = true, Revers = false, Random = false;
};

struct TWalkResult {
  enum TEnd {
    Found,     // Index names the entry to show
    Empty,     // every entry left the list
    ChainEnd,  // the moves came back to an entry skipped already
    Stopped,   // the moves came to the end of the list without Repeat
  };
  TEnd End = Found;
  int32_t Index = -1;             // in the list as it is once Removed are gone
  std::vector<int32_t> Removed;   // the entries that left it, by their places in the list given, ascending
  QString LastMissing;            // the file of the last entry that left it
  bool Moved = false;             // skips moved the show on
  int LastStep = 0;               // the way the last of those moves went: 1, -1, or 0 at random
  bool AtEnd = false;             // a move met the end of the list without Repeat: the timed show stops
};

// Walks from the entry at start. check is asked about each file the walk comes
// to; after budget answers (-1: no limit) the walk gives up and gives nothing,
// as it does when *stop becomes true. Random moves draw from std::rand.
std::optional<TWalkResult> WalkToShownEntry(const QStringList& list, int32_t start, const TWalkRules& rules,
                                            const std::function<TEntryState(const QString&)>& check, int budget,
                                            const std::atomic<bool>* stop = nullptr);

// The list less the entries at these places (ascending), in one pass; the
// entries taken out are given back, for the caller to free where it suits.
QStringList RemoveEntries(QStringList& list, const std::vector<int32_t>& places);

}  // namespace lnv
