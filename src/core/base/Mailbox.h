#pragma once
// The way results of background threads reach the window: PostTo(receiver, fn) runs fn
// on receiver's thread (the window thread for a widget or the application object)
// through a queued call. Calls posted from one thread run in the order they were
// posted; a call whose receiver has been destroyed is dropped.
//
// Calls for the application object go through a mailbox of our own under our own
// mutex, so that the thread checker sees every hand-over. Windows post to the
// application object and look themselves up there through a QPointer, on the window
// thread, where a closed window is a null pointer rather than a dangling one.

#include <QObject>
#include <functional>

namespace orvex {

void PostTo(QObject* receiver, std::function<void()> fn);

}  // namespace orvex
