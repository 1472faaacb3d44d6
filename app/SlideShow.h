#pragma once
// Showing one slide and moving between slides: the moves, the slide timer,
// the Start/Stop state and the rotation commands.

namespace lnv {

// Shows the entry at CurrentIndex.
void ShowSlide();
// Moves to a random entry and shows it.
void ShowRandomSlide();
// Brings the Start/Stop item and the slide timer in line with Timed.
void UpdateSlideShowState();

}  // namespace lnv
