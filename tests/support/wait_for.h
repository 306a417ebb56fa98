// Waiting in a test for what it checks: the real condition, looked at again and again until a
// deadline in time (never a count of looks: on a loaded machine one look may itself be slow).
#pragma once

#include <chrono>
#include <thread>

namespace zeljob::test {

// Generous on purpose: a loaded machine must not fail a test; the test's own time-out is the
// guard against a hang.
inline constexpr std::chrono::milliseconds kGenerousWait = std::chrono::seconds(60);

// True as soon as `done()` is; false when it is still not after `within`.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds within = kGenerousWait) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace zeljob::test
