#pragma once
// How many processors this process may run on.

namespace dos {

// The processors in the process's affinity mask (what taskset or a cgroup
// cpuset allow), at least 1.
int usableCoreCount();

}  // namespace dos
