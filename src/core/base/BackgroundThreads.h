#pragma once
// The background threads of the process: started here, counted, and joined at the end.
//
// RunInBackground starts fn on a new thread that the process keeps track of. At the
// end of the program ShutdownBackground() runs the shutdown hooks (each ends the waits
// of one kind of work: the fetcher makes every running fetch fail at once, the file
// queue finishes what was posted to it) and then joins every thread, so the program
// ends promptly and no thread outlives main().
//
// Thread-safe; every function may be called from any thread.

#include <functional>

namespace orvex {

void RunInBackground(std::function<void()> fn);

// Adds a hook to the shutdown. The hooks run in the order they were added, at the
// start of ShutdownBackground() and before any thread is joined; a hook must not wait
// for a thread of RunInBackground. A hook added after the shutdown has begun runs at
// once, on the calling thread.
void AtBackgroundShutdown(std::function<void()> hook);

// Ends the program's background work: the hooks, then every thread is joined. Later
// RunInBackground calls do nothing. Irreversible for the process.
void ShutdownBackground();

// Number of RunInBackground threads still running (for tests).
int RunningBackgroundThreads();

}  // namespace orvex
