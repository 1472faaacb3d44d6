#pragma once
// The main window's command surface: full screen, zoom, background, keys,
// links and the dialogs' commands.
#include <QDialog>
#include <functional>

namespace lnv {

// Gives the view, the toolbar and the window their background from the
// settings (colours, or the background picture).
// The background picture is read on a thread of its own and takes its place
// when it is read; until then the view keeps the one before.
void ApplyBackground();
// A background picture is still being read.
bool WallpaperLoading();

// Shows a dialog modally and returns its result. A test installs a hook that
// gets the dialog instead (and may press its buttons), since a modal loop
// would wait forever on the off-screen platform; an empty function removes it.
int ShowModal(QDialog& dialog);
using TModalHook = std::function<int(QDialog& dialog)>;
void SetModalHookForTesting(TModalHook hook);

}  // namespace lnv
