#include "host/thread_name.h"

#include <pthread.h>

#include <string>

namespace ironbars::host {

void NameThisThread(std::string_view name) {
  const std::string cut(name.substr(0, kThreadNameBytes));
  // Fails only for a name that is too long, which the cut rules out.
  (void)pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace ironbars::host
