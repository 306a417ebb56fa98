#include "jobfile/xml_memory_budget.h"

#include <cstdlib>
#include <mutex>
#include <pugixml.hpp>

namespace zeljob {
namespace {

// The open budget of this thread, or nullptr: allocations outside any budget are unlimited.
thread_local std::size_t* t_remaining = nullptr;
thread_local bool* t_exhausted = nullptr;

// Counts only allocations: frees during a parse are rare and small, and plain malloc/free keep
// the functions interchangeable with the library's defaults for memory allocated before.
void* BudgetedAllocate(std::size_t size) {
  if (t_remaining) {
    if (size > *t_remaining) {
      *t_exhausted = true;
      return nullptr;
    }
    *t_remaining -= size;
  }
  return std::malloc(size);
}

void Deallocate(void* ptr) {
  std::free(ptr);
}

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] { pugi::set_memory_management_functions(BudgetedAllocate, Deallocate); });
}

}  // namespace

XmlMemoryBudget::XmlMemoryBudget(std::size_t max_bytes)
    : previous_(t_remaining), previous_exhausted_(t_exhausted), remaining_(max_bytes) {
  InstallOnce();
  t_remaining = &remaining_;
  t_exhausted = &exhausted_;
}

XmlMemoryBudget::~XmlMemoryBudget() {
  t_remaining = previous_;
  t_exhausted = previous_exhausted_;
}

bool XmlMemoryBudget::Exhausted() const {
  return exhausted_;
}

}  // namespace zeljob
