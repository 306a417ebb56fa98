// Shared helpers of the job file tests: a scratch folder, whole-file reads and writes, and a
// comparable snapshot of a job document.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/job_document.h"
#include "support/test_files.h"

namespace zeljob::testing {

using ScratchDir = test::TempDir;

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  test::WriteFile(path, bytes);
}
inline std::string ReadBytes(const std::string& path) {
  return test::ReadFile(path);
}

// Everything Import may change, as one comparable text.
inline std::string Snapshot(const JobDocument& doc) {
  std::ostringstream out;
  out << doc.JobDescription << '|' << doc.LogFile << '|' << doc.UserFile << '|' << doc.LogFileDir
      << '|' << doc.CurrentJobFile << '|' << doc.JobSaved << doc.SaveFailed << '|'
      << doc.Table.TableRowCapacity() << '|' << doc.Table.JobLineCount() << '\n';
  for (std::int32_t r = 0; r < doc.Table.TableRowCapacity(); ++r) {
    for (const Cell& c : doc.Table.RowAt(r)) {
      out << static_cast<int>(c.state()) << c.Text().size() << ':' << c.Text() << ',';
    }
    out << '\n';
  }
  return out.str();
}

// A row of cells as texts; "<null>" stands for the null value.
inline JobLineTable::Row MakeRow(const std::vector<std::string>& texts) {
  JobLineTable::Row row;
  for (std::size_t c = 0; c < texts.size() && c < row.size(); ++c) {
    row[c] = texts[c] == "<null>" ? Cell::Null() : Cell(texts[c]);
  }
  return row;
}

inline void AppendRow(JobDocument& doc,
                      JobLineTable::Row row) {  // a copy: row may live in the table
  doc.Table.RowAt(doc.Table.AppendRow()) = std::move(row);
}

}  // namespace zeljob::testing
