#include "runtime/process/worker_threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace dos {

int usableCoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void prepareWorkerThread() {
    sigset_t asynchronous;
    sigemptyset(&asynchronous);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&asynchronous, signalNumber);
    pthread_sigmask(SIG_BLOCK, &asynchronous, nullptr);
    // Shown by top -H and in a debugger, beside the main thread's name.
    pthread_setname_np(pthread_self(), "worker");
}

}  // namespace dos
