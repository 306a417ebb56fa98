// The hook that every wait of the program calls once per wait step, so that a window can
// process its pending events; without a window it does nothing.
#pragma once

#include <functional>

namespace zeljob {

void SetWaitHook(std::function<void()> hook);  // an empty function removes it
void CallWaitHook();

}  // namespace zeljob
