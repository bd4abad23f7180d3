// Must not compile: a target outside the host layer reaches its internals.
#include "runtime/internal/host_calls.h"
