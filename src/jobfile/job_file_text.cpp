#include "jobfile/job_file_text.h"

#include <ctime>
#include <pugixml.hpp>
#include <string_view>
#include <utility>

#include "jobfile/job_file_names.h"
#include "jobfile/xml_text.h"
#include "model/job_line_types.h"
#include "util/local_time.h"

namespace zeljob {
namespace {

std::string ExportDate() {
  const std::tm local = LocalTimeNow();
  char text[256];
  // %x %X: the locale's short date and long time.
  if (std::strftime(text, sizeof text, "%x %X", &local) == 0) return {};
  return text;
}

void SetText(pugi::xml_node node, const char* name, std::string_view value) {
  pugi::xml_attribute a = node.append_attribute(name);
  if (IsXmlSafe(value)) {
    a.set_value(value.data(), value.size());
  } else {
    const std::string safe = XmlSafeText(value);
    a.set_value(safe.data(), safe.size());
  }
}

// A null cell (an attribute the loaded file did not have) stays absent, so the file reads back
// the same; nothing and text are written as their text.
void SetCell(pugi::xml_node node, int column, const Cell& cell) {
  if (cell.IsNull()) return;
  SetText(node, kColumnAttributes[static_cast<std::size_t>(column)], cell.Text());
}

}  // namespace

void WriteJobFile(const JobDocument& doc, pugi::xml_writer& out) {
  pugi::xml_document xml;
  pugi::xml_node root = xml.append_child(kRootName);
  SetText(root, kDescriptionAttribute, doc.JobDescription);
  SetText(root, kLogFileAttribute, doc.LogFile);
  SetText(root, kUserFileAttribute, doc.UserFile);
  SetText(root, kLogFileDirAttribute, doc.LogFileDir);
  if (!doc.MaxParallelLines.empty())
    SetText(root, kMaxParallelLinesAttribute, doc.MaxParallelLines);
  if (!doc.NotifyMailTo.empty()) SetText(root, kNotifyMailToAttribute, doc.NotifyMailTo);
  for (const auto& [name, text] :
       {std::pair{kIfStillRunningAttribute, &doc.IfStillRunning},
        std::pair{kKeepRunsAttribute, &doc.KeepRuns}, std::pair{kKeepDaysAttribute, &doc.KeepDays}})
    if (!text->empty()) SetText(root, name, *text);
  SetText(root, kExportDateAttribute, ExportDate());
  pugi::xml_node lines = root.append_child(kLinesName);
  const JobLineTable& table = doc.Table;
  for (std::int32_t r = 0; r < table.JobLineCount(); ++r) {
    const JobLineTable::Row& row = table.RowAt(r);
    pugi::xml_node line = lines.append_child(kLineName);
    SetCell(line, kColNumber, row[kColNumber]);
    SetCell(line, kColDescription, row[kColDescription]);
    const Cell& type = row[kColType];
    if (!type.IsNull()) {
      SetText(line, kColumnAttributes[kColType], Programtype_to_XMLProgramtype(type.Text()));
    }
    for (int c = kColOptions; c <= kColActive; ++c) SetCell(line, c, row[c]);
    const Cell& own = row[kColOwnProgram];
    if (own.IsText() && !own.Text().empty()) {
      for (int c = kColOwnProgram; c <= kColIntErrFile; ++c) SetCell(line, c, row[c]);
    }
    for (int c = kColSkipOnError; c <= kColRepeatOnSuccess; ++c) SetCell(line, c, row[c]);
    // Only what is set (a limit, a pool, the attempts, srun options): the dialog gives every
    // line it touches an empty text in these.
    for (int c = kColTimeLimit; c <= kColSlurmArguments; ++c) {
      const Cell& cell = row[c];
      if (cell.IsText() && !cell.Text().empty()) SetCell(line, c, cell);
    }
  }
  xml.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

}  // namespace zeljob
