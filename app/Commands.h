#pragma once
// The main window's command surface: full screen, zoom, background, keys,
// links and the dialogs' commands.

namespace lnv {

// Gives the view, the toolbar and the window their background from the
// settings (colours, or the background picture).
void ApplyBackground();

}  // namespace lnv
