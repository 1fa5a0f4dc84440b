#include "host/library_messages.h"

#include <SDL.h>

#include <cstdarg>

#ifdef IRONBARS_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef IRONBARS_HAVE_WAYLAND
#include <wayland-client-core.h>
#endif

namespace ironbars::host {

namespace {

void DropSdlMessage(void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/, const char* /*message*/) {}

#ifdef IRONBARS_HAVE_ALSA
// SDL opens the same libasound (by its soname), so its handler is ours.
void DropAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/,
                     ...) {}
#endif

#ifdef IRONBARS_HAVE_WAYLAND
void DropWaylandMessage(const char* /*fmt*/, va_list /*args*/) {}
#endif

}  // namespace

void QuietLibraryMessages() {
  SDL_LogSetOutputFunction(&DropSdlMessage, nullptr);
#ifdef IRONBARS_HAVE_ALSA
  snd_lib_error_set_handler(&DropAlsaMessage);
#endif
#ifdef IRONBARS_HAVE_WAYLAND
  wl_log_set_handler_client(&DropWaylandMessage);
#endif
}

}  // namespace ironbars::host
