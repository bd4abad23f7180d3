#pragma once
// What a program needs to run work on threads of its own: how many
// processors it may use, and the set-up of each worker thread.

namespace dos {

// The processors in the process's affinity mask (what taskset or a cgroup
// cpuset allow), at least 1.
int usableCoreCount();

// Called first on every worker thread: Ctrl-Break and the termination
// signals are left to the main thread, whose handlers and waits expect them;
// the thread is named "worker".
void prepareWorkerThread();

}  // namespace dos
