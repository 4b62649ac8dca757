#pragma once
// The file queue: one thread that runs file work in the order it was posted.
//
// Every read-modify-write of history.txt and config.ini from a window goes through
// RunSerial, so two of them never interleave and the window never waits for the disk.
// At ShutdownBackground() the thread finishes every task already posted (a save in the
// queue is never lost) and is joined; a task posted after that is dropped.
//
// Thread-safe; RunSerial may be called from any thread, a task from the queue included.

#include <functional>

namespace orvex {

// Runs fn on the file thread, after every task posted there before it.
void RunSerial(std::function<void()> fn);

}  // namespace orvex
