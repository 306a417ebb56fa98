// The hook that every wait of the program calls once per wait step, so that a window can
// process its pending events; without a window it does nothing. The hook belongs to the thread
// that sets it: a run waiting on a worker thread never calls the window thread's hook.
#pragma once

#include <functional>

namespace zeljob {

void SetWaitHook(std::function<void()> hook);  // for this thread; an empty function removes it
void CallWaitHook();                           // this thread's hook, if any

}  // namespace zeljob
