#include "util/local_time.h"

namespace zeljob {

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  // The reentrant form: runs started from the editor stamp their times on threads of their own.
  localtime_r(&when, &local);
  return local;
}

std::tm LocalTimeNow() {
  return LocalTime(std::time(nullptr));
}

}  // namespace zeljob
