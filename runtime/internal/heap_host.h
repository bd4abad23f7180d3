#pragma once
// Host side of the heap, for the start of the program.

namespace dos::detail {

// Makes exhaustion inside a standard container end the program with
// error 203, like an exhausted allocateBlock.
void installHeapExhaustionHandler();

}  // namespace dos::detail
