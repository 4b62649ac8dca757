#pragma once
// Background threads of the system and the way their results reach the window.
//
// RunInBackground starts fn on a new thread that the process keeps track of; at the
// end of the program ShutdownBackground() makes every running fetch fail at once and
// joins the threads, so the program ends promptly and no thread outlives main().
//
// PostTo(receiver, fn) runs fn on receiver's thread (the window thread for a widget)
// through a queued call. Calls posted from one thread run in the order they were
// posted; a call whose receiver has been destroyed is dropped.

#include <QObject>
#include <functional>

namespace orvex {

void RunInBackground(std::function<void()> fn);

// Runs fn on the one file thread, after every task posted there before it. Every
// read-modify-write of history.txt and config.ini from a window goes through here, so
// two of them never interleave and the window never waits for the disk.
void RunSerial(std::function<void()> fn);

// Ends the program's background work: every fetch fails at once, the file thread
// finishes the tasks already posted (a save in the queue is never lost), every
// thread is joined. Later RunInBackground/RunSerial calls do nothing.
void ShutdownBackground();
// Number of background threads still running (for tests).
int RunningBackgroundThreads();

void PostTo(QObject* receiver, std::function<void()> fn);

}  // namespace orvex
