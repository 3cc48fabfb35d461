#pragma once

// How long tests wait. A machine that runs many builds and test programs at once can be tens of
// times slower than an idle one (a thread may wait seconds for a core), so neither figure is a
// speed a test expects: each only tells a hang from slow progress.
namespace Waits {

// For what a test has set going (an import, a rename, a decode, a tool, the window settling). A
// wait that holds returns as soon as its condition does.
inline constexpr int hangMs = 60000;

// For a call that must end at once rather than block: a FIFO under a media name, a tool killed
// at its time-out. Half the 30 s that the tests' blocking tools sleep; a FIFO blocks for ever.
inline constexpr int promptMs = 15000;

} // namespace Waits
