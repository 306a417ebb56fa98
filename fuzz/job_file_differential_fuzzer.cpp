// libFuzzer entry that holds the job file reader to two other judges: whatever Import accepts,
// libxml2 must accept as well-formed XML too; and a job written back out (as Save writes it)
// must import again to the same header and rows, up to what the writer leaves out by design.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "jobfile/job_file.h"
#include "jobfile/job_file_text.h"
#include "memory_file.h"
#include "platform/message_box.h"

namespace {

using zeljob::Cell;
using zeljob::JobDocument;
using zeljob::JobLineTable;

class SilentPresenter : public zeljob::MessagePresenter {
 public:
  zeljob::MsgAnswer Show(const zeljob::Message&) override { return zeljob::MsgAnswer::Ok; }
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
// limits of its own (depth, text sizes) that are not rules of XML.
std::string LibxmlRefusal(const char* text, std::size_t size) {
  xmlResetLastError();
  xmlDocPtr doc =
      xmlReadMemory(text, static_cast<int>(size), "job.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc != nullptr) {
    xmlFreeDoc(doc);
    return {};
  }
  const xmlError* error = xmlGetLastError();
  return error != nullptr && error->message != nullptr ? error->message : "no document";
}

// Whether the bytes hold "<!DOCTYPE" in UTF-8 (or ASCII), UTF-16 or UTF-32 of either byte order.
// Import passes over a document type's declarations without checking their grammar, as it never
// uses them; libxml2 checks it. Such files are left to the crash fuzzer.
bool MentionsDocumentType(const std::uint8_t* data, std::size_t size) {
  static constexpr char kWord[] = "<!DOCTYPE";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::size_t width : {1, 2, 4}) {
    for (const bool big_endian : {false, true}) {
      std::string pattern;
      for (const char c : std::string_view(kWord)) {
        std::string unit(width, '\0');
        unit[big_endian ? width - 1 : 0] = c;
        pattern += unit;
      }
      if (bytes.find(pattern) != std::string_view::npos) return true;
    }
  }
  return false;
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
  if (!NonEmptyText(row[zeljob::kColOwnBatchFile])) {
    for (int c = zeljob::kColOwnBatchFile; c <= zeljob::kColIntErrFile; ++c) row[c] = Cell::Null();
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
  {
    const zeljob::fuzz::MemoryFile file(data, size);
    if (!zeljob::Import(first, file.Path(), true)) return 0;
  }
  if (!MentionsDocumentType(data, size)) {
    const std::string refusal = LibxmlRefusal(reinterpret_cast<const char*>(data), size);
    if (!refusal.empty()) Fail("Import accepts what libxml2 refuses: " + refusal);
  }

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

  CompareHeader("Description", first.BatchDescription, again.BatchDescription);
  CompareHeader("LogFile", first.LogFile, again.LogFile);
  CompareHeader("UserFile", first.UserFile, again.UserFile);
  CompareHeader("TempLogDir", first.LogFileDir, again.LogFileDir);
  CompareHeader("MaxParallelLines", first.MaxParallelLines, again.MaxParallelLines);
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
