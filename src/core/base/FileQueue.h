#pragma once
// The file queue: one thread that runs file work in the order it was posted.
//
// Every read-modify-write of history.txt and config.ini from a window goes through
// RunSerial, so two of them never interleave and the window never waits for the disk.
// At ShutdownBackground() the thread finishes every task already posted (a save in the
// queue is never lost), a task posted for later included, and is joined; a task posted
// after that is dropped.
//
// Thread-safe; RunSerial may be called from any thread, a task from the queue included.

#include <chrono>
#include <functional>

namespace orvex {

// Runs fn on the file thread, after every task posted there before it. False when the
// queue has been shut down (fn is then dropped).
bool RunSerial(std::function<void()> fn);

// Runs fn on the file thread once `when` has come, after the tasks posted with RunSerial
// meanwhile; tasks for the same moment run in the order they were posted. At the shutdown
// it runs at once. False when the queue has been shut down (fn is then dropped).
bool RunSerialAt(std::chrono::steady_clock::time_point when, std::function<void()> fn);

}  // namespace orvex
