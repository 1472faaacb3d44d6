/*
 * Gives each transition effect and each pan-zoom layout a fixed number, and declares lookups that
 * turn such a number into its name row or display name. An effect travels as a bare number;
 * PVTransitionList turns it into a TEffect row, and PVTransitionListItems writes the same numbers
 * into the dialog's entries. Pan-zoom layouts have a separate numbering that starts at 0, with
 * PVPanZoomEffectNames as its lookup. Both lookups answer nullptr for a number without an entry,
 * so a caller has to test the result before using it. The two count constants are written by hand
 * and have to stay in step with the enums.
 */
#pragma once
// The effect catalogue: the transition numbers that settings, slide lists and the
// engine pass around, the names the Options dialog lists, the timing curves and
// the pan-zoom layouts. Everything here is constant data.
#include <QStringList>
#include <cstdint>

namespace lnv {

// One byte, in this fixed order: the number is what the settings and the slide
// lists store, so the order never changes.
enum TPVTransitionType : uint8_t {
  // Has no row, so PVTransitionList(pvttNone) gives nullptr. In the dialog's list the same number
  // 0 is the entry labelled RANDOM, so a 0 taken from that list does not mean "no effect".
  pvttNone,  // 0
  // First effect with a name row. Values are implicit, each one more than the last, so an
  // insertion renumbers all that follows: one new name placed before this line would make it 2,
  // and a stored 1 would then select the newcomer. The trailing numbers are only comments, and the
  // compiler does not check them.
  pvttCrossDissolve,  // 1
  pvttFadeOut,  // 2
  pvttFadeIn,  // 3
  pvttFadeOutIn,  // 4
  pvttLeftRight1,  // 5
  pvttLeftRight2,  // 6
  pvttRightLeft1,  // 7
  pvttRightLeft2,  // 8
  pvttUpDown1,  // 9
  pvttUpDown2,  // 10
  pvttDownUp1,  // 11
  pvttDownUp2,  // 12
  pvttFromUpLeft,  // 13
  pvttFromUpRight,  // 14
  pvttFromBottomLeft,  // 15
  pvttFromBottomRight,  // 16
  pvttMoveLeftRight1,  // 17
  pvttMoveLeftRight2,  // 18
  pvttMoveRightLeft1,  // 19
  pvttMoveRightLeft2,  // 20
  pvttMoveUpDown1,  // 21
  pvttMoveUpDown2,  // 22
  pvttMoveDownUp1,  // 23
  pvttMoveDownUp2,  // 24
  pvttRandomPoints,  // 25
  pvttRandomBoxes,  // 26
  pvttCenter1,  // 27
  pvttCenter2,  // 28
  pvttCenterZoom1,  // 29
  pvttCenterZoom2,  // 30
  pvttExpandFromLeft,  // 31
  pvttExpandFromRight,  // 32
  pvttExpandFromTop,  // 33
  pvttExpandFromBottom,  // 34
  pvttExpandFromTopLeft,  // 35
  pvttExpandFromTopRight,  // 36
  pvttExpandFromBottomLeft,  // 37
  pvttExpandFromBottomRight,  // 38
  pvttExpandInFromLeft,  // 39
  pvttExpandInFromRight,  // 40
  pvttExpandInFromTop,  // 41
  pvttExpandInFromBottom,  // 42
  pvttExpandInToVerticalCenter,  // 43
  pvttExpandInToHorizon,  // 44
  pvttExpandInFromSides,  // 45
  pvttExpandInFromTopAndBottom,  // 46
  pvttExpandOutFromHorizon,  // 47
  pvttExpandOutFromVerticalCenter,  // 48
  pvttWipeFromTopLeft,  // 49
  pvttWipeFromTopRight,  // 50
  pvttWipeFromBottomLeft,  // 51
  pvttWipeFromBottomRight,  // 52
  pvttWipeInFromTopAndBottom,  // 53
  pvttWipeFromHorizon,  // 54
  pvttWipeInFromSides,  // 55
  pvttWipeOutFromVerticalCenter,  // 56
  pvttBuildUpFromLeft,  // 57
  pvttBuildUpFromRight,  // 58
  pvttBuildUpFromTop,  // 59
  pvttBuildUpFromBottom,  // 60
  pvttUnrollFromLeft,  // 61
  pvttUnrollFromRight,  // 62
  pvttUnrollFromTop,  // 63
  pvttUnrollFromBottom,  // 64
  pvttSlideInFromLeft,  // 65
  pvttSlideInFromRight,  // 66
  pvttSlideInFromTop,  // 67
  pvttSlideInFromBottom,  // 68
  pvttShrinkToTopLeft,  // 69
  pvttShrinkToTopRight,  // 70
  pvttShrinkToBottomLeft,  // 71
  pvttShrinkToBottomRight,  // 72
  pvttShrinkToCenter,  // 73
  pvttQuartersWipeInToCenter,  // 74
  pvttQuartersExpandToCenter,  // 75
  pvttQuartersSlideInToCenter,  // 76
  pvttCurvedWipeFromLeft,  // 77
  pvttCurvedWipeFromRight,  // 78
  pvttCurvedWipeFromTop,  // 79
  pvttCurvedWipeFromBottom,  // 80
  pvttCurvedWipeFromTopLeft,  // 81
  pvttCurvedWipeFromTopRight,  // 82
  pvttCurvedWipeFromBottomLeft,  // 83
  pvttCurvedWipeFromBottomRight,  // 84
  pvttBarsInFromLeft,  // 85
  pvttBarsInFromRight,  // 86
  pvttBarsFromTop,  // 87
  pvttBarsFromBottom,  // 88
  pvttBarsLeftThenRight,  // 89
  pvttBarsRightThenLeft,  // 90
  pvttBarsTopThenBottom,  // 91
  pvttBarsBottomThenTop,  // 92
  pvttBarsFromBothSides,  // 93
  pvttBarsFromTopAndBottom,  // 94
  pvttShreddedFromLeft,  // 95
  pvttShreddedFromRight,  // 96
  pvttShreddedFromTop,  // 97
  pvttShreddedFromBottom,  // 98
  pvttShreddedFromTopAndLeft,  // 99
  // The default Last of PVTransitionListItems ends the dialog's list here: entry 0 plus 1..100
  // makes 101 entries. Effects from 101 on are listed only when the caller passes a larger Last.
  pvttShreddedFromTopAndRight,  // 100
  pvttShreddedFromBottomAndLeft,  // 101
  pvttShreddedFromBottomAndRight,  // 102
  pvttShreddedFromHorizonAndLeft,  // 103
  pvttShreddedFromHorizonAndRight,  // 104
  pvttShreddedFromTopAndVerticalCenter,  // 105
  pvttShreddedFromBottomAndVerticalCenter,  // 106
  pvttShreddedFromCenter,  // 107
  pvttShreddedToCenter,  // 108
  pvttShreddedInToHorizon,  // 109
  pvttShreddedInToVerticalCenter,  // 110
  pvttShreddedOutFromHorizon,  // 111
  pvttShreddedOutFromVerticalCenter,  // 112
  pvttExpandingRectangles,  // 113
  pvttExpandingTriangles,  // 114
  pvttExpandingCircles,  // 115
  pvttExpandingDiamonds,  // 116
  pvttCircularWipeFromCenter,  // 117
  pvttCircularWipeToCenter,  // 118
  pvttCrisscrossWipeFromTopLeft,  // 119
  pvttCrisscrossWipeFromTopRight,  // 120
  pvttCrisscrossWipeFromBottomLeft,  // 121
  pvttCrisscrossWipeFromBottomRight,  // 122
  pvttCrisscrossWipeBounceFromTopLeft,  // 123
  pvttCrisscrossWipeBounceFromTopRight,  // 124
  pvttCrisscrossWipeBounceFromBottomLeft,  // 125
  pvttCrisscrossWipeBounceFromBottomRight,  // 126
  pvttCrisscrossWipeFromLeftRightAndTop,  // 127
  pvttCrisscrossWipeFromLeftRightAndBottom,  // 128
  pvttCrisscrossWipeFromLeftTopAndBottom,  // 129
  pvttCrisscrossWipeFromTopLeftRightAndBottom,  // 130
  pvttCrisscrossWipeFromRightTopAndBottom,  // 131
  pvttCrisscrossWipeFromBottomLeftTopRight,  // 132
  pvttWipeDiagonalFromTopLeft,  // 133
  pvttWipeDiagonalFromTopRight,  // 134
  pvttWipeDiagonalFromBottomLeft,  // 135
  pvttWipeDiagonalFromBottomRight,  // 136
  pvttDiagonalSweepClockwise,  // 137
  pvttDiagonalSweepCounterClockwise,  // 138
  pvttSweepClockwise,  // 139
  pvttSweepCounterClockwise,  // 140
  pvttStarburstClockwiseFromCenter,  // 141
  pvttStarburstCounterClockwiseFromCenter,  // 142
  pvttRotationalRectangle,  // 143
  pvttRotationalRectangleCounterClockwise,  // 144
  pvttRotationalStar,  // 145
  pvttRotationalStarCounterClockwise,  // 146
  pvttSpeckledWipeFromLeft,  // 147
  pvttSpeckledWipeFromRight,  // 148
  pvttSpeckledWipeFromTop,  // 149
  pvttSpeckledWipeFromBottom,  // 150
  pvttPushLeftAndSlideOut,  // 151
  pvttPushRightAndSlideOut,  // 152
  pvttPushUpAndSlideOut,  // 153
  pvttPushDownAndSlideOut,  // 154
  pvttPushAndSqueezeLeft,  // 155
  pvttPushAndSqueezeRight,  // 156
  pvttPushAndSqueezeUp,  // 157
  pvttPushAndSqueezeDown,  // 158
  pvttHorizontalBlinds,  // 159
  pvttVerticalBlinds,  // 160
  pvttUnevenBlindsFromLeft,  // 161
  pvttUnevenBlindsFromRight,  // 162
  pvttUnevenBlindsFromTop,  // 163
  pvttUnevenBlindsFromBottom,  // 164
  pvttRectanglesFromTheLeft,  // 165
  pvttRectanglesFromTheRight,  // 166
  pvttRectanglesFromTheTop,  // 167
  pvttRectanglesFromTheBottom,  // 168
  pvttSpirallingRectangleClockwise,  // 169
  pvttSpirallingRectangleCounterClockwise,  // 170
  pvttArrowWipeFromLeft,  // 171
  pvttArrowWipeFromRight,  // 172
  pvttArrowWipeFromTop,  // 173
  pvttArrowWipeFromBottom,  // 174
  pvttHorizontalBowTieWipe,  // 175
  pvttVerticalBowTieWipe,  // 176
  pvttDiagonalCrossFromCenter,  // 177
  pvttDiagonalCrossToCenter,  // 178
  pvttZigzagWipeFromHorizon,  // 179
  pvttZigzagWipeFromVerticalCenter,  // 180
  pvttDiamondWipeFromCenter,  // 181
  pvttDiamondWipeToCenter,  // 182
  pvttDiagonalBoxWipe,  // 183
  pvttTriangularWipe,  // 184
  pvttRandomBigBoxes,  // 185
  pvttPageFlip,  // 186
  pvttPageFlip2,  // 187
  pvttReversePageFlip,  // 188
  pvttReversePageFlip2,  // 189
  pvttZigzagWipeToHorizon,  // 190
  pvttZigzagWipeToVerticalCenter,  // 191
  pvttRandomHearts,  // 192
  pvttRandomStar5s,  // 193
  pvttRandomStar6s,  // 194
  pvttRandomExplosions,  // 195
  pvttExpandingHearts,  // 196
  pvttExpandingStar5,  // 197
  pvttExpandingStar6,  // 198
  pvttExpandingExplosions,  // 199
  pvttExpandingLightningBolts,  // 200
  pvttHeartWipeOut,  // 201
  pvttHeartWipeIn,  // 202
  pvttStar5WipeOut,  // 203
  pvttStar5WipeIn,  // 204
  pvttStar6WipeOut,  // 205
  pvttStar6WipeIn,  // 206
  pvttExplosionWipeOut,  // 207
  pvttExplosionWipeIn,  // 208
  pvttCrossWipeOut,  // 209
  pvttCrossWipeIn,  // 210
  // The four values from here repeat the order of the out/in pairs from 201 on, so the partner of
  // an Out value is 211 + (value - 201) / 2: pvttStar6WipeOut, 205, leads to 213. The cross pair,
  // 209 and 210, has no partner; the formula would give 215, which is a cube effect.
  pvttHeartWipeInAndOut,  // 211
  pvttStar5WipeInAndOut,  // 212
  pvttStar6WipeInAndOut,  // 213
  pvttExplosionWipeInAndOut,  // 214
  pvttCubeRotateFromLeft,  // 215
  pvttCubeRotateFromRight,  // 216
  pvttCubeRotateFromTop,  // 217
  pvttCubeRotateFromBottom,  // 218
  pvttSoftWipeFromLeft,  // 219
  pvttSoftWipeFromRight,  // 220
  pvttSoftWipeFromTop,  // 221
  pvttSoftWipeFromBottom,  // 222
  pvttAngledTwistIn,  // 223
  pvttAngledTwistOut,  // 224
  pvttMultipleAngledTwistIn,  // 225
  pvttMultipleAngledTwistOut,  // 226
  pvttRandomPuzzlePieces,  // 227
  pvttPacmanFromLeft,  // 228
  pvttPacmanFromRight,  // 229
  pvttPacman3Row,  // 230
  pvttPacman4Row,  // 231
  pvttPacman2SimRow,  // 232
  pvttPacman4SimRow,  // 233
  pvttPacman6SimRow,  // 234
  pvttFullSweepClockwise,  // 235
  pvttExpandingSweepClockwise,  // 236
  // Second cube set, in the same left, right, top, bottom order as 215..218 and 22 higher: 215 +
  // 22 = 237. A range test on 215..218 alone misses these four.
  pvttCubeRotateFromLeft2,  // 237
  pvttCubeRotateFromRight2,  // 238
  pvttCubeRotateFromTop2,  // 239
  pvttCubeRotateFromBottom2,  // 240
  pvttRandomBoxesWithWord,  // 241
  pvttRandomWord,  // 242
  pvttExpandingWord,  // 243
  pvttWordWipeOut,  // 244
  pvttWordWipeIn,  // 245
  pvttWordWipeInAndOut,  // 246
  pvttWordHalfSweep,  // 247
  pvttWordFullSweep,  // 248
  // Highest number with a name row; PVTransitionCount has to equal it.
  pvttWordFullExpandingSweep,  // 249
  // Lies one past PVTransitionCount, so it has no TEffect row and code that looks up the running
  // effect must cope with nullptr here. One byte leaves only 251..255 for further values.
  pvttPanZoom,  // 250
};

// The count is itself a valid number, because rows start at 1: loop with k <= PVTransitionCount,
// or 249 is left out. An effect added after pvttPanZoom would be 251, and raising this to 251
// would take the rowless 250 into the range.
constexpr int PVTransitionCount = 249;  // effects with a name row: 1 .. 249

// Plain successive numbers from 0 to 18, not bit flags: tcWipes | tcSpecialWipes is 1 | 2 = 3,
// which is tcCurvedWipes. An effect therefore belongs to one category only.
enum TTransitionCategory : uint8_t {
  tcGeneral,
  tcWipes,
  tcSpecialWipes,
  tcCurvedWipes,
  tcAngledWipes,
  tcCenterWipes,
  tcInAndOuts,
  tcShreds,
  tcBars,
  tcSlides,
  tcPushes,
  tcShrinks,
  tcExpands,
  tcMultiExpanders,
  tcRandoms,
  tcRotates,
  tcWordEffects,
  tcOther,
  tcUnattractive,
};

// A row does not hold its own effect number; that is known only from the k used to fetch it, so
// keep k beside the pointer when both are needed.
struct TEffect {
  // Not owned by the row: the characters must live as long as the row does, as a string literal's
  // do.
  const char* Name;
  TTransitionCategory Category;
  bool Overlay;
};

// Shares the pvtt prefix and the namespace with the effects, and both enums are unscoped, so their
// values mix as integers: pvttExponential and pvttCrossDissolve are both 1. Check the declared
// type, not the prefix.
enum TPVTransitionTiming : uint8_t { pvttLinear, pvttExponential, pvttLogarithmic };

// Here 0 is a real layout, so it cannot serve as "none". Reverse paths follow from the order:
// within 0..3 the reverse of k is 3 - k, and 4..7 reverse into 8..11 by adding 4, so 5 (top right
// to centre) becomes 9.
enum TPVPanZoomType : uint8_t {
  pvpzPanTopLeftToBottomRight,  // 0
  pvpzPanTopRightToBottomLeft,  // 1
  pvpzPanBottomLeftToTopRight,  // 2
  pvpzPanBottomRightToTopLeft,  // 3
  pvpzPanTopLeftToCenter,  // 4
  pvpzPanTopRightToCenter,  // 5
  pvpzPanBottomLeftToCenter,  // 6
  pvpzPanBottomRightToCenter,  // 7
  pvpzPanCenterToTopLeft,  // 8
  pvpzPanCenterToTopRight,  // 9
  pvpzPanCenterToBottomLeft,  // 10
  pvpzPanCenterToBottomRight,  // 11
  // The values 12..17 each name a horizontal and a vertical path, so the number alone does not
  // settle the axis. Adding 3 to 12..14 gives the reverse path: 13 becomes 16.
  pvpzPanLeftToRightOrTopToBottom,  // 12
  pvpzPanLeftToCenterOrTopToCenter,  // 13
  pvpzPanRightToCenterOrBottomToCenter,  // 14
  pvpzPanRightToLeftOrBottomToTop,  // 15
  pvpzPanCenterToLeftToOrCenterToTop,  // 16
  pvpzPanCenterToRightOrCenterToBottom,  // 17
  // Zooming out from the same place is 5 higher: 20 becomes 25 for the centre.
  pvpzZoomInToTopLeft,  // 18
  pvpzZoomInToTopRight,  // 19
  pvpzZoomInToCenter,  // 20
  pvpzZoomInToBottomLeft,  // 21
  pvpzZoomInToBottomRight,  // 22
  pvpzZoomOutFromTopLeft,  // 23
  pvpzZoomOutFromTopRight,  // 24
  pvpzZoomOutFromCenter,  // 25
  pvpzZoomOutFromBottomLeft,  // 26
  pvpzZoomOutFromBottomRight,  // 27
  // The nine places run row by row, so the value is 28 + 3 * row + column: the centre is 28 + 3 +
  // 1 = 32. The matching zoom out is 9 higher, 41.
  pvpzFullZoomInToTopLeft,  // 28
  pvpzFullZoomInToTop,  // 29
  pvpzFullZoomInToTopRight,  // 30
  pvpzFullZoomInToLeft,  // 31
  pvpzFullZoomInToCenter,  // 32
  pvpzFullZoomInToRight,  // 33
  pvpzFullZoomInToBottomLeft,  // 34
  pvpzFullZoomInToBottom,  // 35
  pvpzFullZoomInToBottomRight,  // 36
  pvpzFullZoomOutFromTopLeft,  // 37
  pvpzFullZoomOutFromTop,  // 38
  pvpzFullZoomOutFromTopRight,  // 39
  pvpzFullZoomOutFromLeft,  // 40
  pvpzFullZoomOutFromCenter,  // 41
  pvpzFullZoomOutFromRight,  // 42
  pvpzFullZoomOutFromBottomLeft,  // 43
  pvpzFullZoomOutFromBottom,  // 44
  pvpzFullZoomOutFromBottomRight,  // 45
};

// One more than the last value, 45, since the layouts start at 0. Unlike PVTransitionCount it is
// not itself valid: loop with k < PVPanZoomTypeCount, as 46 has no name.
constexpr int PVPanZoomTypeCount = 46;

// Row k of the name table, or nullptr ("no row") for 0, 250 and anything else
// outside 1..249.
const TEffect* PVTransitionList(int Effect);

// Display name of a pan-zoom layout, or nullptr outside 0..45.
const char* PVPanZoomEffectNames(int PanZoomType);

// The Options dialog's effect list: "0 - RANDOM", then "k - name" for k = 1..Last.
QStringList PVTransitionListItems(int Last = 100);

}  // namespace lnv
