#pragma once
// The libraries under the live window print messages of their own on
// stderr: ALSA's configuration errors when there is no sound card (nine
// lines), libwayland's complaint about XDG_RUNTIME_DIR while SDL looks for a
// display, SDL's own log. The program says in one line of its own what
// matters (no audio device, no display), so by default these are routed to
// nothing through each library's handler; --verbose leaves them be.

namespace ironbars::host {

// Routes the libraries' messages to nothing. Call before SDL starts.
void QuietLibraryMessages();

}  // namespace ironbars::host
