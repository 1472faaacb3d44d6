/*
 * Checks the fixed effect table and the lists built on it against expected values written out a
 * second time here, so a change on one side alone fails. Rows come from PVTransitionList by
 * number, 1 to 249, and the tests compare their names, categories and overlay flags with literals,
 * with the ranges of CategoryRanges and with totals. The enum numbers are pinned as well, because
 * they index the same rows. The lookups are also called outside their bounds, where they must
 * return null. The tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "transitions/TransitionList.h"

using namespace lnv;

namespace {

// Both ends belong to the range, so a single effect is written with the same number twice, as in
// {4, 4}.
struct Range {
  int First, Last;
};

// The category table written out as ranges, independently of the name table.
const std::vector<std::pair<TTransitionCategory, std::vector<Range>>>& CategoryRanges() {
  // Together the ranges must cover 1 to 249 without gap or overlap; CategoriesFollowTheirRanges
  // counts the matches of each number. An effect that moves to another category has to leave its
  // old range here as well.
  static const std::vector<std::pair<TTransitionCategory, std::vector<Range>>> ranges = {
      {tcGeneral, {{1, 1}, {4, 4}, {186, 189}, {215, 218}, {237, 240}}},
      {tcWipes, {{5, 12}, {27, 28}, {49, 56}, {74, 74}}},
      {tcSpecialWipes, {{61, 64}, {147, 150}, {219, 222}, {228, 234}}},
      {tcCurvedWipes, {{77, 84}}},
      {tcAngledWipes, {{133, 136}, {171, 176}, {179, 180}, {190, 191}, {223, 226}}},
      {tcCenterWipes, {{117, 118}, {177, 178}, {181, 182}, {201, 210}}},
      {tcInAndOuts, {{183, 183}, {211, 214}}},
      {tcShreds, {{95, 112}}},
      {tcBars, {{85, 94}, {119, 132}, {165, 168}}},
      {tcSlides, {{13, 16}, {18, 18}, {20, 20}, {22, 22}, {24, 24}, {65, 68}, {76, 76}}},
      {tcPushes, {{17, 17}, {19, 19}, {21, 21}, {23, 23}, {151, 158}}},
      {tcShrinks, {{69, 73}}},
      {tcExpands, {{29, 48}, {75, 75}}},
      {tcMultiExpanders, {{113, 116}, {196, 200}}},
      {tcRandoms, {{25, 26}, {185, 185}, {192, 195}, {227, 227}}},
      {tcRotates, {{137, 146}, {169, 170}, {184, 184}, {235, 236}}},
      {tcWordEffects, {{241, 249}}},
      {tcOther, {{57, 60}, {159, 164}}},
      {tcUnattractive, {{2, 3}}},
  };
  return ranges;
}

bool InRanges(int k, const std::vector<Range>& ranges) {
  for (const Range& r : ranges)
    if (k >= r.First && k <= r.Last) return true;
  return false;
}

}  // namespace

TEST(Catalogue, SpotRowsCarryTheirExactNames) {
  const std::vector<std::pair<int, std::string>> rows = {
      {1, "Cross Fade"},
      {4, "Fade Out then In"},
      {30, "Expand In to Center"},
      {100, "Shredded from Top and Right"},
      {133, "Wipe diagonal from Top Left"},
      {138, "Diagonal Sweep Counter-Clockwise"},
      {139, "Half Sweep Clockwise"},
      {165, "Wide Bars from the Left"},
      {183, "Diamond Wipe In and Out"},
      {187, "3D Page Flip"},
      {190, "Zigzag Wipe To Horizon"},
      {225, "Multiple Twist In"},
      {237, "3D Cube Rotate from Left"},
      {249, "Expanding Sweep with Word"},
  };
  for (const auto& [k, name] : rows) {
    const TEffect* row = PVTransitionList(k);
    // ASSERT ends the test at a null row, since the next line reads through the pointer.
    ASSERT_NE(row, nullptr) << k;
    // The expected name is a std::string, so the text is compared and not the address.
    EXPECT_EQ(row->Name, name) << k;
  }
}

TEST(Catalogue, NumbersKeepTheirFixedOrder) {
  // The static_asserts fail at compile time if one of these enums grows beyond a byte.
  static_assert(sizeof(TPVTransitionType) == 1);
  static_assert(sizeof(TTransitionCategory) == 1);
  static_assert(sizeof(TPVPanZoomType) == 1);
  EXPECT_EQ(pvttNone, 0);
  EXPECT_EQ(pvttCrossDissolve, 1);
  EXPECT_EQ(pvttCenterZoom2, 30);
  EXPECT_EQ(pvttExpandFromLeft, 31);
  EXPECT_EQ(pvttShreddedFromTopAndRight, 100);
  EXPECT_EQ(pvttRectanglesFromTheLeft, 165);
  EXPECT_EQ(pvttDiagonalBoxWipe, 183);
  EXPECT_EQ(pvttPageFlip, 186);
  EXPECT_EQ(pvttCubeRotateFromLeft2, 237);
  EXPECT_EQ(pvttWordFullExpandingSweep, 249);
  // 250 is one past the last row of the table: the enum has this value, but PVTransitionList(250)
  // is null.
  EXPECT_EQ(pvttPanZoom, 250);
  EXPECT_EQ(pvttLinear, 0);
  EXPECT_EQ(pvttExponential, 1);
  EXPECT_EQ(pvttLogarithmic, 2);
  EXPECT_EQ(tcUnattractive, 18);
}

TEST(Catalogue, EveryRowHasAUniqueNonEmptyName) {
  std::set<std::string> names;
  for (int k = 1; k <= 249; ++k) {
    const TEffect* row = PVTransitionList(k);
    ASSERT_NE(row, nullptr) << k;
    ASSERT_NE(row->Name, nullptr);
    EXPECT_FALSE(std::string(row->Name).empty()) << k;
    names.insert(row->Name);
  }
  // The set drops duplicates, so 249 names remain only if no two rows share one.
  EXPECT_EQ(names.size(), 249u);
}

TEST(Catalogue, CategoriesFollowTheirRanges) {
  for (int k = 1; k <= 249; ++k) {
    int matches = 0;
    for (const auto& [category, ranges] : CategoryRanges()) {
      if (!InRanges(k, ranges)) continue;
      // Counting goes on after the first hit, so a number listed in two ranges gives 2 and one
      // listed nowhere gives 0; both fail below.
      ++matches;
      EXPECT_EQ(PVTransitionList(k)->Category, category) << k;
    }
    EXPECT_EQ(matches, 1) << "effect " << k << " must be in exactly one category";
  }
}

TEST(Catalogue, OverlayFlags) {
  // The ranges list the effects without the flag. They hold 75 numbers, which leaves 249 - 75 =
  // 174 with it, the total checked at the end.
  const std::vector<Range> noOverlay = {{2, 4},     {13, 24},   {29, 48},   {57, 60},   {65, 73},  {75, 76},
                                        {143, 144}, {151, 158}, {169, 170}, {186, 189}, {241, 249}};
  int overlays = 0;
  for (int k = 1; k <= 249; ++k) {
    EXPECT_EQ(PVTransitionList(k)->Overlay, !InRanges(k, noOverlay)) << k;
    overlays += PVTransitionList(k)->Overlay;
  }
  EXPECT_EQ(overlays, 174);
}

TEST(Catalogue, NoRowOutsideOneTo249) {
  // Some of these would hit a row if the number were cut to a byte: 1000 would become 232. The
  // full int has to be checked before it is used as an index.
  for (int k : {0, 250, 251, 255, 256, -1, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(PVTransitionList(k), nullptr) << k;
}

TEST(Catalogue, PanZoomNames) {
  ASSERT_NE(PVPanZoomEffectNames(pvpzPanTopLeftToBottomRight), nullptr);
  EXPECT_STREQ(PVPanZoomEffectNames(pvpzPanTopLeftToBottomRight), "Pan from Top Left to Bottom Right");
  EXPECT_STREQ(PVPanZoomEffectNames(pvpzPanCenterToLeftToOrCenterToTop), "Pan from Center to Left/Center to Top");
  EXPECT_STREQ(PVPanZoomEffectNames(pvpzZoomInToTopLeft), "Zoom in to Top Left");
  EXPECT_STREQ(PVPanZoomEffectNames(pvpzFullZoomOutFromBottomRight), "Full Zoom out from Bottom Right");
  EXPECT_EQ(pvpzFullZoomOutFromBottomRight, 45);
  std::set<std::string> names;
  // The 46 numbers run from 0 to 45, the value of pvpzFullZoomOutFromBottomRight, so unlike the
  // effects the first name is at 0.
  for (int p = 0; p < 46; ++p) names.insert(PVPanZoomEffectNames(p));
  EXPECT_EQ(names.size(), 46u);
  for (int p : {-1, 46, 255, INT_MAX}) EXPECT_EQ(PVPanZoomEffectNames(p), nullptr) << p;
}

TEST(Catalogue, OptionsListHas101Texts) {
  const QStringList items = PVTransitionListItems();
  // Entry 0 stands for the random choice and has no row in the table, so entry k lines up with
  // effect k. The list ends at 100 although the table goes on to 249. ASSERT keeps the indexing
  // below within the list.
  ASSERT_EQ(items.size(), 101);
  EXPECT_EQ(items[0], "0 - RANDOM");
  EXPECT_EQ(items[1], "1 - Cross Fade");
  EXPECT_EQ(items[13], "13 - Slide from Top Left");
  EXPECT_EQ(items[100], "100 - Shredded from Top and Right");
  for (int k = 1; k <= 100; ++k)
    EXPECT_EQ(items[k], QString::number(k) + " - " + QString::fromLatin1(PVTransitionList(k)->Name));
}
