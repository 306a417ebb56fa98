// What the job line dialog and its checks need to know about the job's lines: how many there
// are, the number in each row and the job as its checks read it. The main window implements it
// over its table.
#pragma once

#include <cstdint>

#include "model/job_line_table.h"
#include "model/typed_job.h"

namespace zeljob {

class JobLineSource {
 public:
  virtual ~JobLineSource() = default;
  virtual std::int16_t LineCount() const = 0;
  // The job line number in row `index` (0 to count - 1).
  virtual std::int32_t LineNumberAt(std::int16_t index) const = 0;
  // The job's lines as typed values, read now.
  virtual JobSpec Spec() const = 0;
};

// The job lines of a JobLineTable (not owned; it must outlive this).
class TableJobLineSource : public JobLineSource {
 public:
  explicit TableJobLineSource(const JobLineTable& table) : table_(&table) {}
  std::int16_t LineCount() const override { return table_->JobLineCount(); }
  std::int32_t LineNumberAt(std::int16_t index) const override {
    return table_->LineNumberAt(index);
  }
  JobSpec Spec() const override { return BuildJobSpec(*table_, table_->JobLineCount()); }

 private:
  const JobLineTable* table_;
};

}  // namespace zeljob
