#pragma once
// The main window's command surface: full screen, zoom, background, keys,
// links and the dialogs' commands.
#include <QDialog>
#include <functional>

namespace lnv {

// Gives the view, the toolbar and the window their background from the
// settings (colours, or the background picture).
void ApplyBackground();

// Shows a dialog modally and returns its result. A test installs a hook that
// gets the dialog instead (and may press its buttons), since a modal loop
// would wait forever on the off-screen platform; an empty function removes it.
int ShowModal(QDialog& dialog);
using TModalHook = std::function<int(QDialog& dialog)>;
void SetModalHookForTesting(TModalHook hook);

}  // namespace lnv
