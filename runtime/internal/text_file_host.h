#pragma once
// Host side of the text files, for the exit path.

namespace dos::detail {

// Removes every replaceOnClose file not yet renamed over its target. Only
// calls unlink, so a fatal-signal handler may call it too.
void removeUnfinishedFiles();

}  // namespace dos::detail
