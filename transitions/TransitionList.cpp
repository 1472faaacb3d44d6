#include "transitions/TransitionList.h"

namespace lnv {
namespace {

// A row's position is its identity: effect n sits at index n - 1, so "Cross Fade" is effect 1 at
// index 0 and the last row, effect 249, is at index 248. The trailing numbers are only comments
// and the compiler does not check them. Inserting, removing or reordering a row renumbers
// everything after it, and any code that selects effects by number would then get a different one;
// a new row belongs at the end, together with a larger PVTransitionCount. One row too many fails
// to compile, but one too few is silently filled with default values.
constexpr TEffect kTransitionList[PVTransitionCount] = {
    {"Cross Fade", tcGeneral, true},  // 1
    {"Fade Out", tcUnattractive, false},  // 2
    {"Fade In", tcUnattractive, false},  // 3
    {"Fade Out then In", tcGeneral, false},  // 4
    {"Wipe Left to Right", tcWipes, true},  // 5
    {"Wipe Left to Right 2", tcWipes, true},  // 6
    {"Wipe Right to Left", tcWipes, true},  // 7
    {"Wipe Right to Left 2", tcWipes, true},  // 8
    {"Wipe Top to Bottom", tcWipes, true},  // 9
    {"Wipe Top to Bottom 2", tcWipes, true},  // 10
    {"Wipe Bottom to Top", tcWipes, true},  // 11
    {"Wipe Bottom to Top 2", tcWipes, true},  // 12
    {"Slide from Top Left", tcSlides, false},  // 13
    {"Slide from Top Right", tcSlides, false},  // 14
    {"Slide from Bottom Left", tcSlides, false},  // 15
    {"Slide from Bottom Right", tcSlides, false},  // 16
    {"Push Left to Right", tcPushes, false},  // 17
    {"Slide Out Left to Right", tcSlides, false},  // 18
    {"Push Right to Left", tcPushes, false},  // 19
    {"Slide Out Right to Left", tcSlides, false},  // 20
    {"Push Top to Bottom", tcPushes, false},  // 21
    {"Slide Out Top to Bottom", tcSlides, false},  // 22
    {"Push Bottom to Top", tcPushes, false},  // 23
    {"Slide Out Bottom to Top", tcSlides, false},  // 24
    {"Random Points", tcRandoms, true},  // 25
    {"Random Boxes", tcRandoms, true},  // 26
    {"Wipe Out from Center", tcWipes, true},  // 27
    {"Wipe In to Center", tcWipes, true},  // 28
    {"Expand Out from Center", tcExpands, false},  // 29
    {"Expand In to Center", tcExpands, false},  // 30
    {"Expand from Left", tcExpands, false},  // 31
    {"Expand from Right", tcExpands, false},  // 32
    {"Expand from Top", tcExpands, false},  // 33
    {"Expand from Bottom", tcExpands, false},  // 34
    {"Expand from Top Left", tcExpands, false},  // 35
    {"Expand from Top Right", tcExpands, false},  // 36
    {"Expand from Bottom Left", tcExpands, false},  // 37
    {"Expand from Bottom Right", tcExpands, false},  // 38
    {"Expand in from Left", tcExpands, false},  // 39
    {"Expand in from Right", tcExpands, false},  // 40
    {"Expand in from Top", tcExpands, false},  // 41
    {"Expand in from Bottom", tcExpands, false},  // 42
    {"Expand in to Vertical Center", tcExpands, false},  // 43
    {"Expand in to Horizon", tcExpands, false},  // 44
    {"Expand in from Sides", tcExpands, false},  // 45
    {"Expand in from Top and Bottom", tcExpands, false},  // 46
    {"Expand out from Horizon", tcExpands, false},  // 47
    {"Expand out from Vertical Center", tcExpands, false},  // 48
    {"Wipe from Top Left", tcWipes, true},  // 49
    {"Wipe from Top Right", tcWipes, true},  // 50
    {"Wipe from Bottom Left", tcWipes, true},  // 51
    {"Wipe from Bottom Right", tcWipes, true},  // 52
    {"Wipe in from Top and Bottom", tcWipes, true},  // 53
    {"Wipe from Horizon", tcWipes, true},  // 54
    {"Wipe in from Sides", tcWipes, true},  // 55
    {"Wipe out from Vertical Center", tcWipes, true},  // 56
    {"Build up from Left", tcOther, false},  // 57
    {"Build up from Right", tcOther, false},  // 58
    {"Build up from Top", tcOther, false},  // 59
    {"Build up from Bottom", tcOther, false},  // 60
    {"Unroll from Left", tcSpecialWipes, true},  // 61
    {"Unroll from Right", tcSpecialWipes, true},  // 62
    {"Unroll from Top", tcSpecialWipes, true},  // 63
    {"Unroll from Bottom", tcSpecialWipes, true},  // 64
    {"Slide in from Left", tcSlides, false},  // 65
    {"Slide in from Right", tcSlides, false},  // 66
    {"Slide in from Top", tcSlides, false},  // 67
    {"Slide in from Bottom", tcSlides, false},  // 68
    {"Shrink to Top Left", tcShrinks, false},  // 69
    {"Shrink to Top Right", tcShrinks, false},  // 70
    {"Shrink to Bottom Left", tcShrinks, false},  // 71
    {"Shrink to Bottom Right", tcShrinks, false},  // 72
    {"Shrink to Center", tcShrinks, false},  // 73
    {"Quarters Wipe in to Center", tcWipes, true},  // 74
    {"Quarters Expand to Center", tcExpands, false},  // 75
    {"Quarters Slide in to Center", tcSlides, false},  // 76
    {"Curved Wipe from Left", tcCurvedWipes, true},  // 77
    {"Curved Wipe from Right", tcCurvedWipes, true},  // 78
    {"Curved Wipe from Top", tcCurvedWipes, true},  // 79
    {"Curved Wipe from Bottom", tcCurvedWipes, true},  // 80
    {"Curved Wipe from Top Left", tcCurvedWipes, true},  // 81
    {"Curved Wipe from Top Right", tcCurvedWipes, true},  // 82
    {"Curved Wipe from Bottom Left", tcCurvedWipes, true},  // 83
    {"Curved Wipe from Bottom Right", tcCurvedWipes, true},  // 84
    {"Bars in from Left", tcBars, true},  // 85
    {"Bars in from Right", tcBars, true},  // 86
    {"Bars from Top", tcBars, true},  // 87
    {"Bars from Bottom", tcBars, true},  // 88
    {"Bars Left then Right", tcBars, true},  // 89
    {"Bars Right then Left", tcBars, true},  // 90
    {"Bars Top then Bottom", tcBars, true},  // 91
    {"Bars Bottom then Top", tcBars, true},  // 92
    {"Bars from both Sides", tcBars, true},  // 93
    {"Bars from Top and Bottom", tcBars, true},  // 94
    {"Shredded from Left", tcShreds, true},  // 95
    {"Shredded from Right", tcShreds, true},  // 96
    {"Shredded from Top", tcShreds, true},  // 97
    {"Shredded from Bottom", tcShreds, true},  // 98
    {"Shredded from Top and Left", tcShreds, true},  // 99
    {"Shredded from Top and Right", tcShreds, true},  // 100
    {"Shredded from Bottom and Left", tcShreds, true},  // 101
    {"Shredded from Bottom and Right", tcShreds, true},  // 102
    {"Shredded from Horizon and Left", tcShreds, true},  // 103
    {"Shredded from Horizon and Right", tcShreds, true},  // 104
    {"Shredded from Top and Vertical Center", tcShreds, true},  // 105
    {"Shredded from Bottom and Vertical Center", tcShreds, true},  // 106
    {"Shredded from Center", tcShreds, true},  // 107
    {"Shredded to Center", tcShreds, true},  // 108
    {"Shredded in to Horizon", tcShreds, true},  // 109
    {"Shredded in to Vertical Center", tcShreds, true},  // 110
    {"Shredded out from Horizon", tcShreds, true},  // 111
    {"Shredded out from Vertical Center", tcShreds, true},  // 112
    {"Expanding Rectangles", tcMultiExpanders, true},  // 113
    {"Expanding Triangles", tcMultiExpanders, true},  // 114
    {"Expanding Circles", tcMultiExpanders, true},  // 115
    {"Expanding Diamonds", tcMultiExpanders, true},  // 116
    {"Circular Wipe from Center", tcCenterWipes, true},  // 117
    {"Circular Wipe to Center", tcCenterWipes, true},  // 118
    {"Crisscross Wipe from Top Left", tcBars, true},  // 119
    {"Crisscross Wipe from Top Right", tcBars, true},  // 120
    {"Crisscross Wipe from Bottom Left", tcBars, true},  // 121
    {"Crisscross Wipe from Bottom Right", tcBars, true},  // 122
    {"Crisscross Wipe Bounce from Top Left", tcBars, true},  // 123
    {"Crisscross Wipe Bounce from Top Right", tcBars, true},  // 124
    {"Crisscross Wipe Bounce from Bottom Left", tcBars, true},  // 125
    {"Crisscross Wipe Bounce from Bottom Right", tcBars, true},  // 126
    {"Crisscross Wipe from Left Right and Top", tcBars, true},  // 127
    {"Crisscross Wipe from Left Right and Bottom", tcBars, true},  // 128
    {"Crisscross Wipe from Left Top and Bottom", tcBars, true},  // 129
    {"Crisscross Wipe from Top Left Right and Bottom", tcBars, true},  // 130
    {"Crisscross Wipe from Right Top and Bottom", tcBars, true},  // 131
    {"Crisscross Wipe from Bottom Left Top Right", tcBars, true},  // 132
    {"Wipe diagonal from Top Left", tcAngledWipes, true},  // 133
    {"Wipe diagonal from Top Right", tcAngledWipes, true},  // 134
    {"Wipe diagonal from Bottom Left", tcAngledWipes, true},  // 135
    {"Wipe diagonal from Bottom Right", tcAngledWipes, true},  // 136
    {"Diagonal Sweep Clockwise", tcRotates, true},  // 137
    {"Diagonal Sweep Counter-Clockwise", tcRotates, true},  // 138
    {"Half Sweep Clockwise", tcRotates, true},  // 139
    {"Half Sweep Counter-Clockwise", tcRotates, true},  // 140
    {"Starburst Clockwise", tcRotates, true},  // 141
    {"Starburst Counter-Clockwise", tcRotates, true},  // 142
    {"Rotational Rectangle Clockwise", tcRotates, false},  // 143
    {"Rotational Rectangle Counter-Clockwise", tcRotates, false},  // 144
    {"Rotational Star Clockwise", tcRotates, true},  // 145
    {"Rotational Star Counter-Clockwise", tcRotates, true},  // 146
    {"Speckled Wipe from Left", tcSpecialWipes, true},  // 147
    {"Speckled Wipe from Right", tcSpecialWipes, true},  // 148
    {"Speckled Wipe from Top", tcSpecialWipes, true},  // 149
    {"Speckled Wipe from Bottom", tcSpecialWipes, true},  // 150
    {"Push Left and Slide out", tcPushes, false},  // 151
    {"Push Right and Slide out", tcPushes, false},  // 152
    {"Push up and Slide out", tcPushes, false},  // 153
    {"Push down and Slide out", tcPushes, false},  // 154
    {"Push and Squeeze Left", tcPushes, false},  // 155
    {"Push and Squeeze Right", tcPushes, false},  // 156
    {"Push and Squeeze up", tcPushes, false},  // 157
    {"Push and Squeeze down", tcPushes, false},  // 158
    {"Horizontal Blinds", tcOther, true},  // 159
    {"Vertical Blinds", tcOther, true},  // 160
    {"Uneven Blinds from Left", tcOther, true},  // 161
    {"Uneven Blinds from Right", tcOther, true},  // 162
    {"Uneven Blinds from Top", tcOther, true},  // 163
    {"Uneven Blinds from Bottom", tcOther, true},  // 164
    {"Wide Bars from the Left", tcBars, true},  // 165
    {"Wide Bars from the Right", tcBars, true},  // 166
    {"Wide Bars from the Top", tcBars, true},  // 167
    {"Wide Bars from the Bottom", tcBars, true},  // 168
    {"Spiralling Rectangle Clockwise", tcRotates, false},  // 169
    {"Spiralling Rectangle Counter-Clockwise", tcRotates, false},  // 170
    {"Arrow Wipe from Left", tcAngledWipes, true},  // 171
    {"Arrow Wipe from Right", tcAngledWipes, true},  // 172
    {"Arrow Wipe from Top", tcAngledWipes, true},  // 173
    {"Arrow Wipe from Bottom", tcAngledWipes, true},  // 174
    {"Horizontal Bow Tie Wipe", tcAngledWipes, true},  // 175
    {"Vertical Bow Tie Wipe", tcAngledWipes, true},  // 176
    {"Diagonal Cross from Center", tcCenterWipes, true},  // 177
    {"Diagonal Cross to Center", tcCenterWipes, true},  // 178
    {"Zigzag Wipe from Horizon", tcAngledWipes, true},  // 179
    {"Zigzag Wipe from Vertical Center", tcAngledWipes, true},  // 180
    {"Diamond Wipe from Center", tcCenterWipes, true},  // 181
    {"Diamond Wipe to Center", tcCenterWipes, true},  // 182
    {"Diamond Wipe In and Out", tcInAndOuts, true},  // 183
    {"Rotational Triangular Wipe", tcRotates, true},  // 184
    {"Random Big Boxes", tcRandoms, true},  // 185
    {"Page Flip", tcGeneral, false},  // 186
    {"3D Page Flip", tcGeneral, false},  // 187
    {"Reverse Page Flip", tcGeneral, false},  // 188
    {"3D Reverse Page Flip", tcGeneral, false},  // 189
    {"Zigzag Wipe To Horizon", tcAngledWipes, true},  // 190
    {"Zigzag Wipe To Vertical Center", tcAngledWipes, true},  // 191
    {"Random Hearts", tcRandoms, true},  // 192
    {"Random 5 Pointed Stars", tcRandoms, true},  // 193
    {"Random 6 Pointed Stars", tcRandoms, true},  // 194
    {"Random Explosions", tcRandoms, true},  // 195
    {"Expanding Hearts", tcMultiExpanders, true},  // 196
    {"Expanding 5 Pointed Stars", tcMultiExpanders, true},  // 197
    {"Expanding 6 Pointed Stars", tcMultiExpanders, true},  // 198
    {"Expanding Explosions", tcMultiExpanders, true},  // 199
    {"Expanding Lightning Bolts", tcMultiExpanders, true},  // 200
    {"Heart Wipe from Center", tcCenterWipes, true},  // 201
    {"Heart Wipe to Center", tcCenterWipes, true},  // 202
    {"5 Pointed Star Wipe from Center", tcCenterWipes, true},  // 203
    {"5 Pointed Star Wipe to Center", tcCenterWipes, true},  // 204
    {"6 Pointed Star Wipe from Center", tcCenterWipes, true},  // 205
    {"6 Pointed Star Wipe to Center", tcCenterWipes, true},  // 206
    {"Explosion Wipe from Center", tcCenterWipes, true},  // 207
    {"Explosion Wipe to Center", tcCenterWipes, true},  // 208
    {"Cross Wipe from Center", tcCenterWipes, true},  // 209
    {"Cross Wipe to Center", tcCenterWipes, true},  // 210
    {"Heart Wipe In and Out", tcInAndOuts, true},  // 211
    {"5 Pointed Star Wipe In and Out", tcInAndOuts, true},  // 212
    {"6 Pointed Star Wipe In and Out", tcInAndOuts, true},  // 213
    {"Explosion Wipe In and Out", tcInAndOuts, true},  // 214
    {"Cube Rotate from Left", tcGeneral, true},  // 215
    {"Cube Rotate from Right", tcGeneral, true},  // 216
    {"Cube Rotate from Top", tcGeneral, true},  // 217
    {"Cube Rotate from Bottom", tcGeneral, true},  // 218
    {"Soft Wipe from Left", tcSpecialWipes, true},  // 219
    {"Soft Wipe from Right", tcSpecialWipes, true},  // 220
    {"Soft Wipe from Top", tcSpecialWipes, true},  // 221
    {"Soft Wipe from Bottom", tcSpecialWipes, true},  // 222
    {"Twist In", tcAngledWipes, true},  // 223
    {"Twist Out", tcAngledWipes, true},  // 224
    {"Multiple Twist In", tcAngledWipes, true},  // 225
    {"Multiple Twist Out", tcAngledWipes, true},  // 226
    {"Random Puzzle Pieces", tcRandoms, true},  // 227
    {"Pacman Devours from Left", tcSpecialWipes, true},  // 228
    {"Pacman Devours from Right", tcSpecialWipes, true},  // 229
    {"Pacman Devours Three Rows", tcSpecialWipes, true},  // 230
    {"Pacman Devours Four Rows", tcSpecialWipes, true},  // 231
    {"Two Simultaneous Rows of Pacman", tcSpecialWipes, true},  // 232
    {"Four Simultaneous Rows of Pacman", tcSpecialWipes, true},  // 233
    {"Six Simultaneous Rows of Pacman", tcSpecialWipes, true},  // 234
    {"Full Sweep Clockwise", tcRotates, true},  // 235
    {"Expanding Sweep Clockwise", tcRotates, true},  // 236
    {"3D Cube Rotate from Left", tcGeneral, true},  // 237
    {"3D Cube Rotate from Right", tcGeneral, true},  // 238
    {"3D Cube Rotate from Top", tcGeneral, true},  // 239
    {"3D Cube Rotate from Bottom", tcGeneral, true},  // 240
    {"Random Boxes with Word", tcWordEffects, false},  // 241
    {"Random Letters of Word", tcWordEffects, false},  // 242
    {"Expanding Letters of Word", tcWordEffects, false},  // 243
    {"Word Wipe from Center", tcWordEffects, false},  // 244
    {"Word Wipe to Center", tcWordEffects, false},  // 245
    {"Word Wipe In and Out", tcWordEffects, false},  // 246
    {"Half Sweep with Word", tcWordEffects, false},  // 247
    {"Full Sweep with Word", tcWordEffects, false},  // 248
    {"Expanding Sweep with Word", tcWordEffects, false},  // 249
};

// Here the position is the number itself, with no shift: layout 0 is the first row and layout 45
// the last. These are the numbers GetPanZoomEffectStartEndRects works with, so a name must stay in
// the row of the layout whose rectangles it describes; swapping two rows would label the wrong
// movement. If PVPanZoomTypeCount grew without a new row here, the missing entry would be a null
// pointer, and the lookup below would return null for a number that is inside its range.
constexpr const char* kPanZoomEffectNames[PVPanZoomTypeCount] = {
    "Pan from Top Left to Bottom Right",  // 0
    "Pan from Top Right to Bottom Left",  // 1
    "Pan from Bottom Left to Top Right",  // 2
    "Pan from Bottom Right to Top Left",  // 3
    "Pan from Top Left to Center",  // 4
    "Pan from Top Right to Center",  // 5
    "Pan from Bottom Left to Center",  // 6
    "Pan from Bottom Right to Center",  // 7
    "Pan from Center to Top Left",  // 8
    "Pan from Center to Top Right",  // 9
    "Pan from Center to Bottom Left",  // 10
    "Pan from Center to Bottom Right",  // 11
    "Pan from Left to Right/Top to Bottom",  // 12
    "Pan from Left to Center/Top to Center",  // 13
    "Pan from Right to Center/Bottom to Center",  // 14
    "Pan from Right to Left/Bottom to Top",  // 15
    "Pan from Center to Left/Center to Top",  // 16
    "Pan from Center to Right/Center to Bottom",  // 17
    "Zoom in to Top Left",  // 18
    "Zoom in to Top Right",  // 19
    "Zoom in to Center",  // 20
    "Zoom in to Bottom Left",  // 21
    "Zoom in to Bottom Right",  // 22
    "Zoom out from Top Left",  // 23
    "Zoom out from Top Right",  // 24
    "Zoom out from Center",  // 25
    "Zoom out from Bottom Left",  // 26
    "Zoom out from Bottom Right",  // 27
    "Full Zoom in to Top Left",  // 28
    "Full Zoom in to Top",  // 29
    "Full Zoom in to Top Right",  // 30
    "Full Zoom in to Left",  // 31
    "Full Zoom in to Center",  // 32
    "Full Zoom in to Right",  // 33
    "Full Zoom in to Bottom Left",  // 34
    "Full Zoom in to Bottom",  // 35
    "Full Zoom in to Bottom Right",  // 36
    "Full Zoom out from Top Left",  // 37
    "Full Zoom out from Top",  // 38
    "Full Zoom out from Top Right",  // 39
    "Full Zoom out from Left",  // 40
    "Full Zoom out from Center",  // 41
    "Full Zoom out from Right",  // 42
    "Full Zoom out from Bottom Left",  // 43
    "Full Zoom out from Bottom",  // 44
    "Full Zoom out from Bottom Right",  // 45
};

}  // namespace

// Finds the table row for a 1-based effect number. The result points into the constant table
// itself and is no copy, so it stays valid for the whole run of the program, must not be freed,
// and two calls with the same number give the same address. Callers have to test for null before
// they read a field, because 0, the number that PVTransitionListItems shows as "RANDOM", has no
// row.
const TEffect* PVTransitionList(int Effect) {
  // The range is tested before anything is subtracted, so a negative number or 0 can never become
  // an index in front of the table. PVTransitionCount itself is a valid effect, which is why the
  // upper test is > here, while the 0-based lookup further down needs >=. With 249 effects, 249
  // passes and 250 gives null.
  if (Effect < 1 || Effect > PVTransitionCount) return nullptr;
  // Shifts the 1-based number to the 0-based index: effect 5 reads index 4, "Wipe Left to Right",
  // and effect 249 reads index 248, "Expanding Sweep with Word".
  return &kTransitionList[Effect - 1];
}

// Finds the name of a 0-based pan-zoom layout. The text is a string literal, so the caller neither
// owns nor frees it and may keep the pointer. Null means there is no such layout; test for it
// before handing the result to code that expects a real C string.
const char* PVPanZoomEffectNames(int PanZoomType) {
  // Unlike in the effect lookup, 0 is a real entry here and the count is the first number past the
  // end, hence < 0 and >=. With 46 layouts, 45 passes and 46 gives null.
  if (PanZoomType < 0 || PanZoomType >= PVPanZoomTypeCount) return nullptr;
  // No shift is needed, as the layout number is the index: 20 reads "Zoom in to Center" and 45
  // reads "Full Zoom out from Bottom Right".
  return kPanZoomEffectNames[PanZoomType];
}

// Builds the lines "0 - RANDOM" up to "Last - name" for the effects 1 to Last. Since the extra
// line takes index 0, the index of a line in the list equals its effect number, and a selected
// index can be used as that number without conversion. A Last of 2 gives three lines: "0 -
// RANDOM", "1 - Cross Fade" and "2 - Fade Out". The caller can leave effects off the end by
// passing a smaller Last, but cannot skip any in the middle.
QStringList PVTransitionListItems(int Last) {
  // This line is there even when Last is 0 or negative, so the result is never empty. It also
  // keeps the later lines aligned with their effect numbers: without it "1 - Cross Fade" would
  // move to index 0 and each index would be one too low.
  QStringList items{QStringLiteral("0 - RANDOM")};
  // Both limits are needed: Last is the caller's wish, and PVTransitionCount keeps k - 1 inside
  // the table when Last is larger. A Last of 1000 therefore ends after effect 249 and gives 250
  // lines. The table is read directly, without the lookup function, because these limits already
  // rule out a missing row. In the loop body + binds tighter than <<, so number, separator and
  // name are joined first and appended as one line, not as three. The names are plain ASCII, which
  // fromLatin1 converts exactly; a name with characters outside Latin-1 would need another
  // conversion.
  for (int k = 1; k <= Last && k <= PVTransitionCount; ++k)
    items << QString::number(k) + QStringLiteral(" - ") + QString::fromLatin1(kTransitionList[k - 1].Name);
  // The list is returned by value and holds its own strings, so the caller may change, sort or
  // filter it without touching the table. Doing so breaks the match between index and effect
  // number, though, and the number would then have to be read from the front of the line.
  return items;
}

}  // namespace lnv
