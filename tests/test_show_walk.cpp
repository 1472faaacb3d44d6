// The walk of a move to the entry it shows, on lists given with the state of
// each file: missing entries leave the list and the one that followed is tried,
// unreadable ones are skipped in the show's direction, each at most once.
#include "app/ShowWalk.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QStringList>
#include <cstdlib>
#include <random>

using namespace lnv;

namespace {

using S = TEntryState;

// A list of pictures named by their place, and what each one is to the show.
struct TCase {
  QStringList list;
  QHash<QString, S> states;
  explicit TCase(const std::vector<S>& kinds) {
    for (size_t i = 0; i < kinds.size(); ++i) {
      list << QStringLiteral("/p/%1.png").arg(i);
      states.insert(list.back(), kinds[i]);
    }
  }
  std::function<S(const QString&)> Check() const {
    return [this](const QString& f) { return states.value(f); };
  }
};

TWalkRules Rules(bool repeat, bool forward = true, bool revers = false) {
  return TWalkRules{repeat, forward, revers, false};
}

TEST(ShowWalk, MissingEntriesGoAndUnreadableOnesAreSkippedInTheShowsDirection) {
  constexpr S Y = S::Shows, M = S::Missing, U = S::Unopenable;
  const struct {
    const char* what;
    std::vector<S> kinds;
    int start;
    TWalkRules rules;
    TWalkResult::TEnd end;
    int index;  // in the list less the removed entries
    std::vector<int32_t> removed;
    bool atEnd;
  } cases[] = {
      {"shows at once", {Y, Y, Y}, 1, Rules(false), TWalkResult::Found, 1, {}, false},
      {"a missing one: the one that followed", {Y, M, Y}, 1, Rules(false), TWalkResult::Found, 1, {1}, false},
      {"the last missing: the first", {Y, Y, M}, 2, Rules(false), TWalkResult::Found, 0, {2}, false},
      {"missing ones round the end", {M, Y, M}, 2, Rules(false), TWalkResult::Found, 0, {0, 2}, false},
      {"every one missing", {M, M, M}, 1, Rules(true), TWalkResult::Empty, -1, {0, 1, 2}, false},
      {"unreadable: on forward", {U, U, Y}, 0, Rules(false), TWalkResult::Found, 2, {}, false},
      {"unreadable: on back", {Y, U, U}, 2, Rules(false, false, true), TWalkResult::Found, 0, {}, false},
      {"unreadable into the end", {Y, U, U}, 1, Rules(false), TWalkResult::Stopped, 2, {}, true},
      {"unreadable round the list", {U, U, U}, 1, Rules(true), TWalkResult::ChainEnd, 1, {}, false},
      {"unreadable, then missing after it", {U, M, Y}, 0, Rules(false), TWalkResult::Found, 1, {1}, false},
      {"past the end: the first", {Y, Y}, 5, Rules(false), TWalkResult::Found, 0, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TCase t(c.kinds);
    const auto walk = WalkToShownEntry(t.list, c.start, c.rules, t.Check(), -1);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->End, c.end);
    EXPECT_EQ(walk->Index, c.index);
    EXPECT_EQ(walk->Removed, c.removed);
    EXPECT_EQ(walk->AtEnd, c.atEnd);
  }
}

TEST(ShowWalk, GivesUpOnceItHasAskedItsBudget) {
  const TCase t(std::vector<S>(100, S::Missing));
  int asked = 0;
  auto count = [&](const QString& f) {
    ++asked;
    return t.states.value(f);
  };
  EXPECT_FALSE(WalkToShownEntry(t.list, 0, Rules(true), count, 32));
  EXPECT_EQ(asked, 32);
  std::atomic<bool> stop{true};
  EXPECT_FALSE(WalkToShownEntry(t.list, 0, Rules(true), count, -1, &stop));
  const auto all = WalkToShownEntry(t.list, 0, Rules(true), count, -1);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->End, TWalkResult::Empty);
  EXPECT_EQ(all->Removed.size(), 100u);
}

// The walk keeps its places without taking entries out of the list one by
// one: on lists of every kind it lands where removing them one by one would.
TEST(ShowWalk, LandsWhereRemovingEntriesOneByOneWould) {
  std::mt19937 random(4711);
  for (int round = 0; round < 2000; ++round) {
    const int n = int(random() % 40);
    std::vector<S> kinds;
    for (int i = 0; i < n; ++i) kinds.push_back(S(random() % 3));
    const TCase t(kinds);
    const int start = n ? int(random() % (n + 2)) - 1 : 0;
    const TWalkRules rules = Rules(random() % 2, random() % 2, random() % 2);
    SCOPED_TRACE(::testing::Message() << "round " << round);

    // The list as the show kept it before: an entry at a time.
    QStringList list = t.list;
    QSet<QString> skipped;
    int at = start;
    TWalkResult::TEnd end;
    bool atEnd = false;
    for (;;) {
      while (!list.isEmpty()) {
        if (at < 0 || at >= list.size()) at = 0;
        if (skipped.contains(list[at]) || t.states.value(list[at]) != S::Missing) break;
        list.removeAt(at);
      }
      if (list.isEmpty()) {
        end = TWalkResult::Empty;
        break;
      }
      if (at < 0 || at >= list.size()) at = 0;
      if (skipped.contains(list[at])) {
        end = TWalkResult::ChainEnd;
        break;
      }
      if (t.states.value(list[at]) == S::Shows) {
        end = TWalkResult::Found;
        break;
      }
      skipped.insert(list[at]);
      const int last = int(list.size()) - 1;
      bool reached = false;
      if (rules.Forward) {
        if (at < last || rules.Repeat) {
          at = at >= last ? 0 : at + 1;
          reached = true;
        } else {
          atEnd = true;
        }
      }
      if (rules.Revers) {
        if (at > 0 || rules.Repeat) {
          at = at <= 0 ? last : at - 1;
          reached = true;
        } else {
          atEnd = true;
        }
      }
      if (!reached) {
        end = TWalkResult::Stopped;
        break;
      }
    }

    const auto walk = WalkToShownEntry(t.list, start, rules, t.Check(), -1);
    ASSERT_TRUE(walk);
    ASSERT_EQ(walk->End, end);
    EXPECT_EQ(walk->AtEnd, atEnd);
    QStringList left = t.list;
    RemoveEntries(left, walk->Removed);
    EXPECT_EQ(left, list);
    if (end != TWalkResult::Empty) {
      EXPECT_EQ(walk->Index, at);
    }
  }
}

}  // namespace
