#include "platform/BackgroundThread.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

void MarkAsBackgroundThread() {
  const sched_param none{};
  // A hint: a thread that keeps its policy only runs a little less well.
  (void)::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none);
}

}  // namespace platform
