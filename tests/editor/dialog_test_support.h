// Helpers of the job line dialog tests: a job line table from numbers, and the message list.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "model/job_line_table.h"
#include "platform/message_box.h"

namespace zeljob::test {

// A table whose rows carry these column-0 texts, in this order.
inline JobLineTable TableOf(std::initializer_list<const char*> numbers) {
  JobLineTable table;
  for (const char* n : numbers) {
    const std::int32_t row = table.AppendRow();
    table.At(kColNumber, row) = Cell(n);
  }
  return table;
}

// The text of a registry file that names `tools` (ending in '/') as the tools folder.
inline std::string RegistryText(const std::string& tools) {
  return "Windows Registry Editor Version 5.00\n\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\Version Info]\n"
         "\"Current Version\"=\"1\"\n\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\1\\Install Info]\n"
         "\"Nexa_utils_path\"=\"" +
         tools + "\"\n";
}

// "title: prompt" of every message, to compare a whole sequence at once.
inline std::vector<std::string> Texts(const std::vector<Message>& shown) {
  std::vector<std::string> texts;
  for (const Message& m : shown) texts.push_back(m.title + ": " + m.prompt);
  return texts;
}

}  // namespace zeljob::test
