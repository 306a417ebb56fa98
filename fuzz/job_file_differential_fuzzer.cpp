// libFuzzer entry that holds the job file reader to two other judges: whatever Import takes as
// well-formed XML (a job it loads, or a document it refuses only for its root), libxml2 must
// take as well-formed too; and a job written back out (as Save writes it) must import again to
// the same header and rows, up to what the writer leaves out by design.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>

#include "jobfile/job_file.h"
#include "jobfile/job_file_names.h"
#include "jobfile/job_file_text.h"
#include "memory_file.h"
#include "platform/message_box.h"

namespace {

using zeljob::Cell;
using zeljob::JobDocument;
using zeljob::JobLineTable;

// Keeps the last message, whose prompt tells a wrong root from a file that is no XML.
class SilentPresenter : public zeljob::MessagePresenter {
 public:
  zeljob::MsgAnswer Show(const zeljob::Message& message) override {
    last_prompt = message.prompt;
    return zeljob::MsgAnswer::Ok;
  }
  std::string last_prompt;
};

SilentPresenter g_presenter;

void NoXmlMessages(void*, const char*, ...) {}
void NoStructuredXmlMessages(void*, xmlErrorPtr) {}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "job_file_differential_fuzzer: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Why libxml2 refuses `text` as XML; empty when it takes it. No network, no external DTD, and no
// limits of its own (depth, text sizes) that are not rules of XML. A job file is no namespace
// document: names are read as XML has them (SAX1), not split at their colons as the namespace
// reader does, which refuses a name such as "a:b:.c" that XML allows, and an undeclared prefix
// is no refusal.
std::string LibxmlRefusal(const char* text, std::size_t size) {
  xmlResetLastError();
  xmlDocPtr doc = xmlReadMemory(
      text, static_cast<int>(size), "job.xml", nullptr,
      XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_SAX1);
  if (doc != nullptr) {
    xmlFreeDoc(doc);
    return {};
  }
  const xmlError* error = xmlGetLastError();
  // The namespace rules (a prefix that no xmlns declares) are no rules of XML itself.
  if (error != nullptr &&
      (error->domain == XML_FROM_NAMESPACE ||
       (error->code >= XML_NS_ERR_XML_NAMESPACE && error->code <= XML_NS_ERR_COLON)))
    return {};
  return error != nullptr && error->message != nullptr ? error->message : "no document";
}

class StringWriter : public pugi::xml_writer {
 public:
  void write(const void* data, std::size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
  std::string text;
};

std::string CellText(const Cell& cell) {
  switch (cell.state()) {
    case Cell::State::Null:
      return "null";
    case Cell::State::Nothing:
      return "nothing";
    case Cell::State::Text:
      break;
  }
  return "\"" + cell.Text() + "\"";
}

bool NonEmptyText(const Cell& cell) {
  return cell.IsText() && !cell.Text().empty();
}

// What a row reads back as once written: the writer leaves out the user's program and its two
// files unless a program is named, and the time limit unless one is set; left out, they read
// back as null.
JobLineTable::Row WrittenRow(JobLineTable::Row row) {
  if (!NonEmptyText(row[zeljob::kColOwnProgram])) {
    for (int c = zeljob::kColOwnProgram; c <= zeljob::kColIntErrFile; ++c) row[c] = Cell::Null();
  }
  if (!NonEmptyText(row[zeljob::kColTimeLimit])) row[zeljob::kColTimeLimit] = Cell::Null();
  return row;
}

void CompareHeader(const char* name, const std::string& first, const std::string& again) {
  if (first != again)
    Fail(std::string(name) + " \"" + first + "\" reads back as \"" + again + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlInitParser();
  xmlSetGenericErrorFunc(nullptr, NoXmlMessages);
  xmlSetStructuredErrorFunc(nullptr, NoStructuredXmlMessages);
  zeljob::SetMessagePresenter(&g_presenter);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JobDocument first;
  bool loaded = false;
  {
    const zeljob::fuzz::MemoryFile file(data, size);
    g_presenter.last_prompt.clear();
    loaded = zeljob::Import(first, file.Path(), true);
  }
  if (!loaded && g_presenter.last_prompt != "This is no Zel Job Extraction specification file")
    return 0;
  const std::string refusal = LibxmlRefusal(reinterpret_cast<const char*>(data), size);
  if (!refusal.empty()) {
    Fail(std::string(loaded ? "Import accepts" : "Import takes as XML with another root") +
         " what libxml2 refuses: " + refusal);
  }
  if (!loaded) return 0;

  StringWriter saved;
  zeljob::WriteJobFile(first, saved);
  const std::string saved_refusal = LibxmlRefusal(saved.text.data(), saved.text.size());
  if (!saved_refusal.empty()) Fail("the saved job is no XML for libxml2: " + saved_refusal);
  JobDocument again;
  std::string why;
  {
    const zeljob::fuzz::MemoryFile file(saved.text.data(), saved.text.size());
    if (!zeljob::Import(again, file.Path(), true, &why))
      Fail("the saved job does not import: " + why + "\n" + saved.text);
  }

  CompareHeader(zeljob::kDescriptionAttribute, first.JobDescription, again.JobDescription);
  CompareHeader(zeljob::kLogFileAttribute, first.LogFile, again.LogFile);
  CompareHeader(zeljob::kUserFileAttribute, first.UserFile, again.UserFile);
  CompareHeader(zeljob::kLogFileDirAttribute, first.LogFileDir, again.LogFileDir);
  CompareHeader(zeljob::kMaxParallelLinesAttribute, first.MaxParallelLines, again.MaxParallelLines);
  const JobLineTable& a = first.Table;
  const JobLineTable& b = again.Table;
  if (a.JobLineCount() != b.JobLineCount()) {
    Fail(std::to_string(a.JobLineCount()) + " job lines read back as " +
         std::to_string(b.JobLineCount()));
  }
  for (std::int32_t r = 0; r < a.JobLineCount(); ++r) {
    const JobLineTable::Row expected = WrittenRow(a.RowAt(r));
    const JobLineTable::Row& got = b.RowAt(r);
    for (std::size_t c = 0; c < expected.size(); ++c) {
      if (!(expected[c] == got[c])) {
        Fail("row " + std::to_string(r) + " column " + std::to_string(c) + ": " +
             CellText(expected[c]) + " reads back as " + CellText(got[c]));
      }
    }
  }
  return 0;
}
