// The real display: when DISPLAY is set and no test script runs, the top-level windows are
// shown in real windows by the display back end (display_backend.h), from the same surfaces
// they paint (with the drag image of a drag in progress drawn over them), and the user's
// mouse, keys, drops and close buttons become input. The layer behaves the same with or
// without it. For the sources of platform/ui only.
#pragma once

namespace winplat::ui {

// Loads the back end on first use; false when there is no display or it cannot be opened.
bool DisplayActive();
// Shows what changed, then waits up to milliseconds for the user.
void DisplayWait(int milliseconds);

}  // namespace winplat::ui
