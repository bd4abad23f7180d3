#pragma once
// The cached pages of a file about to be replaced. Once a replacement is
// complete the previous file's last reference goes, and the kernel frees
// every page of it that it caches on the thread that lets it go: for a list
// of tens of megabytes a good part of a run's last milliseconds, with
// nothing else left to do beside it. Dropped from the cache ahead, on a
// thread of its own while the run has processors to spare, the previous
// file then goes at once. Only its cached copy goes: its contents stay as
// they are, and a run that fails leaves it as it was.

#include <string>

namespace dos::detail {

// Starts dropping the cached pages of the regular file at path when it is
// large enough (size bytes) to be worth a thread.
void dropCachedPagesAhead(const std::string& path, long long size);

// Waits until every drop started is done.
void waitForDroppedPages();

}  // namespace dos::detail
