#pragma once
// Showing one slide and moving between slides: the moves, the slide timer,
// the Start/Stop state and the rotation commands.
#include <QString>
#include <cstdint>

class QTimer;

namespace lnv {

// Shows the entry at CurrentIndex: loads the picture (or only turns the one on
// screen after a rotation command), chooses the effect, sets the caption and
// hands the change to the view. Without withEffect the picture is painted at
// once, as the first slide is. When nothing comes to be shown (every entry
// tried was skipped or missing), CurrentIndex, CurrentFileName and SlideDelay
// name the picture still on screen, or none (-1, or 0 for an empty list).
//
// The picture is read on a worker thread: ShowSlide settles the entry, the
// probe and the effect, and the picture changes into view when it arrives
// (at once when it is at hand). A picture that cannot be read shows why, in
// its place. Another ShowSlide meanwhile takes the place of the pending one.
void ShowSlide(bool withEffect = true);
// A picture asked for by ShowSlide has not arrived yet, or a slide list
// opened is still being read.
bool ShowPending();
// The picture asked for and not yet shown is no longer wanted.
void DropPendingPicture();
// While one lives, a question about the picture on screen is open and the show
// stands still: the slide timer stops, and a picture that comes meanwhile waits.
// Both go on when it ends, the picture once the command that asked is done.
// Other windows over the main window leave the show running.
class TShowHold {
 public:
  TShowHold();
  ~TShowHold();
  TShowHold(const TShowHold&) = delete;
  TShowHold& operator=(const TShowHold&) = delete;
};
// The caption of the pending slide ends with this text in place of its file
// name (a load names what was opened).
void SetPendingCaption(const QString& text);
// The index of the entry whose picture is on screen, -1 when that picture is in
// no entry of the list (or nothing has been shown).
int32_t OnScreenIndex();
// The caption names the picture on screen at its place in the list as the
// list is now; nothing changes when that picture is in the list no more.
void ShowOnScreenCaption();
// Moves to a random entry and shows it.
void ShowRandomSlide();
// Has the picture that the next move in the show's current direction would
// show decoded on the worker thread; called after every show and every change
// of the list. Nothing when that move has no picture to show or goes at random.
void DecodeNextAhead();
// A new window's show has made no move yet: until it does, the settings tell
// which way it goes.
void ForgetLastMove();
// Has the picture that the command line names decoded on the worker while the
// window is being built, before the show exists.
void DecodeAheadForStart(const QString& path);
// A list loaded empty is at its end: a timed show without Repeat stops, and
// with "/exit" the window closes once the load is done.
void StopIfLoadedEmpty();
// Brings the Start/Stop item and the slide timer in line with Timed.
void UpdateSlideShowState();
// The Start/Stop item's caption said again in the language now in use, as its
// picture tells how the show stands.
void SayStartStopAgain();
// A transition number 1 to 99.
int RandomEffect();

// The turn of a rotation code in degrees, counter-clockwise positive; 0 for
// no turn.
int RotationAngle(const QString& code);
// The effect of an entry's effect field: the Effect setting when the field is
// empty, no number or a number outside 0 to 249; a random one for 0; then
// kept to one byte, 0 becoming 1 and anything above 249 becoming 249 (which
// only the Effect setting can still bring).
uint8_t ChooseEffect(const QString& effectText);

// A timer as the class library keeps one: setting the interval it already has
// does not restart its countdown. Intervals below kMinShowDelay run at that
// floor, so a delay of 0 never stops the show.
void SetTimerInterval(QTimer* timer, int interval);
void EnableTimer(QTimer* timer);

}  // namespace lnv
