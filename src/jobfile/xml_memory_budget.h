// A cap on what the XML parser may allocate on this thread while a scope is open, so that a
// hostile job file (millions of tiny elements or attributes) fails cleanly instead of eating RAM.
#pragma once

#include <cstddef>

namespace zeljob {

class XmlMemoryBudget {
 public:
  explicit XmlMemoryBudget(std::size_t max_bytes);
  ~XmlMemoryBudget();
  XmlMemoryBudget(const XmlMemoryBudget&) = delete;
  XmlMemoryBudget& operator=(const XmlMemoryBudget&) = delete;

  bool Exhausted() const;

 private:
  std::size_t* previous_;
  bool* previous_exhausted_;
  std::size_t remaining_;
  bool exhausted_ = false;
};

}  // namespace zeljob
