/*
 * Keeps one function object per thread in a thread_local, which setting replaces and calling runs
 * when non-empty.
 */
#include "platform/wait_hook.h"

#include <utility>

namespace zeljob {
namespace {

std::function<void()>& Hook() {
  thread_local std::function<void()> hook;
  return hook;
}

}  // namespace

void SetWaitHook(std::function<void()> hook) {
  Hook() = std::move(hook);
}

void CallWaitHook() {
  if (Hook()) Hook()();
}

}  // namespace zeljob
