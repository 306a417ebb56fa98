#include "jobfile/job_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "jobfile/job_file_names.h"
#include "jobfile/job_file_text.h"
#include "jobfile/well_formed.h"
#include "jobfile/xml_encodings.h"
#include "jobfile/xml_memory_budget.h"
#include "jobfile/xml_start.h"
#include "model/job_line_types.h"
#include "model/options_mask.h"
#include "platform/atomic_file.h"
#include "platform/bounded_file.h"
#include "platform/message_box.h"
#include "util/number_text.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

// Larger files are refused as unloadable: a real job of 32767 lines stays far below this.
constexpr std::size_t kMaxJobFileBytes = 64u << 20;
// What the parser may allocate for one file (its nodes and attributes; an in-place parse of
// UTF-8 keeps the texts in the read buffer). A 32767-line job needs about a tenth of this.
constexpr std::size_t kMaxParserBytes = 256u << 20;
constexpr std::size_t kMaxJobLines = 32767;  // JobLineCount is 16-bit

std::string Trim(std::string_view s) {
  return std::string(TrimBlanks(s));
}

// Where a text that is not all UTF-8 stops being UTF-8.
std::size_t FirstNonUtf8Byte(std::string_view text) {
  char32_t cp;
  std::size_t at = 0;
  for (std::size_t n; at < text.size() && (n = Utf8SequenceAt(text, at, cp)) != 0;) at += n;
  return at;
}

// --- reading -----------------------------------------------------------------------------

std::string_view LocalName(const char* name) {
  std::string_view n(name);
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

pugi::xml_node FirstElement(pugi::xml_node parent) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) return n;
  }
  return {};
}

pugi::xml_node NextElement(pugi::xml_node node) {
  for (pugi::xml_node n = node.next_sibling(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) return n;
  }
  return {};
}

// The attribute's text, or the null value when the element does not have it. nullopt when the
// text is not valid UTF-8 (a file in a wrong encoding).
std::optional<Cell> ReadCell(pugi::xml_node node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return Cell::Null();
  std::string_view value = a.value();
  if (!IsValidUtf8(value)) return std::nullopt;
  return Cell(std::string(value));
}

std::optional<std::string> ReadHeaderText(pugi::xml_node root, const char* name) {
  std::optional<Cell> cell = ReadCell(root, name);
  if (!cell) return std::nullopt;
  return cell->Text();  // a missing header attribute gives the empty text
}

struct LoadedJob {
  std::string description, log_file, user_file, log_file_dir, max_parallel_lines;
  std::string notify_mail_to;
  std::string if_still_running, keep_runs, keep_days;
  std::vector<JobLineTable::Row> rows;
};

enum class LoadResult { Ok, NotLoadable, NotAJob };

// The table column of a line attribute's name, or -1 for a name the file form does not have.
int ColumnOf(std::string_view name) {
  for (std::size_t c = 0; c < kColumnAttributes.size(); ++c) {
    if (name == kColumnAttributes[c]) return static_cast<int>(c);
  }
  return -1;
}

// One pass over the line's attributes; the first of a repeated name counts, as a look-up by
// name would find it. Cells of absent attributes stay null.
bool ReadLine(pugi::xml_node node, JobLineTable::Row& row) {
  for (Cell& cell : row) cell = Cell::Null();
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const int column = ColumnOf(a.name());
    if (column < 0 || !row[static_cast<std::size_t>(column)].IsNull()) continue;
    std::string_view value = a.value();
    if (!IsValidUtf8(value)) return false;
    row[static_cast<std::size_t>(column)] = Cell(std::string(value));
  }
  row[kColType] = Cell(XMLProgramtype_to_Programtype(row[kColType].Text()));
  if (row[kColActive].IsNull()) row[kColActive] = Cell("true");
  if (row[kColSkipOnError].IsNull()) {
    for (int c = kColSkipOnError; c <= kColRepeatOnSuccess; ++c) row[c] = Cell("");
  }
  return true;
}

// What the checks around the parse find out about the bytes. The parser rewrites the buffer in
// place, so the rules it lets pass are checked first; their verdict counts once the parse has
// succeeded (structure errors are the parser's to report).
struct FormChecks {
  XmlVerdict verdict = XmlVerdict::kWellFormed;
  std::string malformed, declared;
  // A UTF-8 document must be UTF-8 throughout, in names and comments too, not only in the
  // values that are read; said once the values have been read, whose messages say more, and
  // before a wrong root, which would pass the file for XML.
  std::optional<std::size_t> non_utf8_at;
  // The bytes as read, kept where the parser may read them in another encoding: it then
  // converts them, and the checks run on their UTF-8 form. A file that opens with "<" and a
  // name, as the writer's do, is UTF-8.
  std::string raw;
};

FormChecks CheckBeforeParse(const std::string& buffer) {
  FormChecks checks;
  checks.verdict = CheckWellFormedness(buffer, checks.malformed, &checks.declared);
  if (!IsValidUtf8(buffer)) checks.non_utf8_at = FirstNonUtf8Byte(buffer);
  if (buffer.size() < 2 || buffer[0] != '<' || buffer[1] == '\0' || buffer[1] == '?')
    checks.raw = buffer;
  return checks;
}

// XML wants a byte order mark on UTF-16 text. Without one, a reader can only tell UTF-16 from a
// single-byte text by a declaration at its very start ("<?" in two-byte units); a text that the
// parser took as UTF-16 without either is no XML other readers would take.
bool Utf16WithoutMarkOrDeclaration(std::string_view raw, pugi::xml_encoding encoding) {
  using namespace std::string_view_literals;
  if (encoding == pugi::encoding_utf16_le)
    return !raw.starts_with("\xff\xfe"sv) && !raw.starts_with("<\0?\0"sv);
  if (encoding == pugi::encoding_utf16_be)
    return !raw.starts_with("\xfe\xff"sv) && !raw.starts_with("\0<\0?"sv);
  return false;
}

// The checks' verdict on a parsed file, in the encoding the parser read it in.
bool FormAccepted(FormChecks& checks, pugi::xml_encoding encoding, std::string& why) {
  if (Utf16WithoutMarkOrDeclaration(checks.raw, encoding)) {
    why =
        "it is no well-formed XML: UTF-16 text without a byte order mark must begin with its "
        "XML declaration";
    return false;
  }
  if (encoding != pugi::encoding_utf8) {
    checks.non_utf8_at.reset();  // read in its own encoding, and checked in UTF-8 below
    std::string text;
    if (checks.raw.empty() || !ConvertToUtf8(checks.raw, encoding, text, checks.malformed)) {
      checks.verdict = XmlVerdict::kNotWellFormed;
    } else {
      checks.verdict = CheckWellFormedness(text, checks.malformed, &checks.declared);
      if (checks.verdict != XmlVerdict::kWellFormed) checks.malformed += " of its text in UTF-8";
    }
  }
  if (checks.verdict == XmlVerdict::kInternalSubset) {
    why = "it declares " + checks.malformed + ", which a job file never has";
    return false;
  }
  if (checks.verdict == XmlVerdict::kNotWellFormed) {
    why = "it is no well-formed XML: " + checks.malformed;
    return false;
  }
  const bool ascii_only = !checks.declared.empty() &&
                          std::all_of(checks.raw.begin(), checks.raw.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!DeclarationFits(checks.declared, encoding, ascii_only)) {
    why = "it declares the encoding \"" + checks.declared +
          "\", which is not read here (UTF-8, UTF-16, UTF-32 and ISO-8859-1 are)";
    return false;
  }
  return true;
}

// Parses the buffer in place within the memory budget and applies the checks' verdict.
bool Parse(std::string& buffer, FormChecks& checks, pugi::xml_document& xml, std::string& why) {
  XmlMemoryBudget budget(kMaxParserBytes);
  // Default options: entity references other than the five predefined ones are not expanded
  // and a document type declaration is skipped, so no DTD can blow up or reach outside. As a
  // fragment, text beside the root is kept (not dropped), so that it can be refused below.
  pugi::xml_parse_result parsed =
      xml.load_buffer_inplace(buffer.data(), buffer.size(),
                              pugi::parse_default | pugi::parse_fragment, pugi::encoding_auto);
  if (budget.Exhausted()) {
    why = "parsing it needs more than " + std::to_string(kMaxParserBytes) + " bytes of memory";
    return false;
  }
  if (!parsed) {
    why = std::string("it is no well-formed XML: ") + parsed.description() + " at byte " +
          std::to_string(parsed.offset);
    return false;
  }
  return FormAccepted(checks, parsed.encoding, why);
}

// Comments, processing instructions and the declaration ahead of the root are passed over.
// The parser also takes text and further elements beside the root, which no well-formed
// document has: such a file does not load.
bool FindRoot(const pugi::xml_document& xml, pugi::xml_node& root, std::string& why) {
  for (pugi::xml_node n = xml.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      why = "it is no well-formed XML: text outside the root element";
      return false;
    }
    if (n.type() != pugi::node_element) continue;
    if (root) {
      why = "it is no well-formed XML: more than one root element";
      return false;
    }
    root = n;
  }
  if (!root) why = "it is no well-formed XML: no root element";
  return static_cast<bool>(root);
}

bool ReadUpkeep(pugi::xml_node root, LoadedJob& job, std::string& why) {
  const std::pair<const char*, std::string*> upkeep[] = {
      {kIfStillRunningAttribute, &job.if_still_running},
      {kKeepRunsAttribute, &job.keep_runs},
      {kKeepDaysAttribute, &job.keep_days}};
  for (const auto& [name, text] : upkeep) {
    std::optional<std::string> value = ReadHeaderText(root, name);
    if (!value) {
      why = "a job header attribute is no valid UTF-8 text";
      return false;
    }
    *text = std::move(*value);
  }
  return true;
}

bool ReadHeader(pugi::xml_node root, LoadedJob& job, std::string& why) {
  auto description = ReadHeaderText(root, kDescriptionAttribute);
  auto log_file = ReadHeaderText(root, kLogFileAttribute);
  auto user_file = ReadHeaderText(root, kUserFileAttribute);
  auto log_file_dir = ReadHeaderText(root, kLogFileDirAttribute);
  auto max_parallel_lines = ReadHeaderText(root, kMaxParallelLinesAttribute);
  auto notify_mail_to = ReadHeaderText(root, kNotifyMailToAttribute);
  if (!description || !log_file || !user_file || !log_file_dir || !max_parallel_lines ||
      !notify_mail_to) {
    why = "a job header attribute is no valid UTF-8 text";
    return false;
  }
  job.description = std::move(*description);
  job.log_file = std::move(*log_file);
  job.user_file = std::move(*user_file);
  job.log_file_dir = std::move(*log_file_dir);
  job.max_parallel_lines = std::move(*max_parallel_lines);
  job.notify_mail_to = std::move(*notify_mail_to);
  return ReadUpkeep(root, job, why);
}

// The root's first element is the line list whatever its name; a root without one is an empty
// job.
bool ReadLines(pugi::xml_node root, LoadedJob& job, std::string& why) {
  pugi::xml_node list = FirstElement(root);
  if (!list) return true;
  std::size_t lines = 0;
  for (pugi::xml_node line = FirstElement(list); line && lines <= kMaxJobLines;
       line = NextElement(line)) {
    ++lines;
  }
  if (lines > kMaxJobLines) {
    why = "it has more than " + std::to_string(kMaxJobLines) + " job lines";
    return false;
  }
  job.rows.reserve(lines);
  for (pugi::xml_node line = FirstElement(list); line; line = NextElement(line)) {
    job.rows.emplace_back();
    if (!ReadLine(line, job.rows.back())) {
      why = "job line " + std::to_string(job.rows.size()) +
            " has an attribute that is no valid UTF-8 text";
      return false;
    }
  }
  return true;
}

// `why` says what made the file fail to load, for the line under the message.
LoadResult Load(const std::string& path, LoadedJob& job, std::string& why) {
  std::string buffer;
  if (!ReadBoundedRegularFile(path, kMaxJobFileBytes, buffer, &why)) return LoadResult::NotLoadable;
  // A file that cannot be XML at all (an image, an empty file) is said so, not by the character
  // the parser stops at.
  if (why = NotXmlStart(std::string_view(buffer).substr(0, 512)); !why.empty())
    return LoadResult::NotLoadable;
  FormChecks checks = CheckBeforeParse(buffer);
  pugi::xml_document xml;
  pugi::xml_node root;
  if (!Parse(buffer, checks, xml, why) || !FindRoot(xml, root, why)) return LoadResult::NotLoadable;
  const auto utf8_throughout = [&] {
    if (!checks.non_utf8_at) return LoadResult::Ok;
    why = "it is no well-formed XML: bytes that are no UTF-8 at byte " +
          std::to_string(*checks.non_utf8_at);
    return LoadResult::NotLoadable;
  };
  if (LocalName(root.name()) != kRootName) {
    // Bytes that are no UTF-8 make it no XML at all, whatever its root.
    if (checks.non_utf8_at) return utf8_throughout();
    why = "its root element is \"" + std::string(root.name()) + "\", not \"" +
          std::string(kRootName) + "\"";
    return LoadResult::NotAJob;
  }
  if (!ReadHeader(root, job, why) || !ReadLines(root, job, why)) return LoadResult::NotLoadable;
  return utf8_throughout();
}

// Streams the document into the file as it is serialised.
class FileWriter : public pugi::xml_writer {
 public:
  explicit FileWriter(AtomicFile& file) : file_(file) {}
  void write(const void* data, std::size_t size) override {
    file_.Write(std::string_view(static_cast<const char*>(data), size));
  }

 private:
  AtomicFile& file_;
};

// A line whose options the grid masks: the file then holds a password in plain text.
bool HoldsPassword(const JobLineTable& table) {
  for (std::int32_t r = 0; r < table.JobLineCount(); ++r)
    if (OptionsAreMasked(table.At(kColType, r).Text(), table.At(kColOptions, r).Text()))
      return true;
  return false;
}

}  // namespace

bool Import(JobDocument& doc, const std::string& path, bool from_command_line, std::string* why) {
  const MsgIcon icon = from_command_line ? MsgIcon::Critical : MsgIcon::Exclamation;
  LoadedJob job;
  std::string reason;
  const LoadResult result = Load(path, job, reason);
  if (why != nullptr) *why = reason;
  // The editor's box also names the file and says why; command-line mode prints both on the
  // line after its message.
  Message message{"", "Open", MsgButtons::Ok, icon, std::nullopt};
  // The editor's detail leads with the reason, which the fixed prompt cannot give.
  if (!from_command_line && !reason.empty()) {
    std::string sentence = reason;
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    message.detail = sentence + ".\nThe job file: " + path;
  }
  switch (result) {
    case LoadResult::NotLoadable:
      message.prompt = "Job file does not exist";
      ShowMessage(message);
      return false;
    case LoadResult::NotAJob:
      message.prompt = "This is no Zel Job Extraction specification file";
      ShowMessage(message);
      return false;
    case LoadResult::Ok:
      break;
  }
  // Everything is read and checked: only now does the document change.
  doc.JobDescription = std::move(job.description);
  doc.LogFile = std::move(job.log_file);
  doc.UserFile = std::move(job.user_file);
  doc.LogFileDir = std::move(job.log_file_dir);
  doc.MaxParallelLines = std::move(job.max_parallel_lines);
  doc.NotifyMailTo = std::move(job.notify_mail_to);
  doc.IfStillRunning = std::move(job.if_still_running);
  doc.KeepRuns = std::move(job.keep_runs);
  doc.KeepDays = std::move(job.keep_days);
  JobLineTable& table = doc.Table;
  const auto count = static_cast<std::int32_t>(job.rows.size());
  // The table grows to the number of lines and never shrinks; rows beyond the new count keep
  // their former cells.
  if (count > table.TableRowCapacity()) table.Resize(count);
  for (std::int32_t r = 0; r < count; ++r)
    table.RowAt(r) = std::move(job.rows[static_cast<std::size_t>(r)]);
  table.SetJobLineCount(static_cast<std::int16_t>(count));
  doc.JobSaved = true;
  return true;
}

namespace {

// A file name that is not UTF-8 (Linux allows any bytes) cannot go into the file as it is:
// written with U+FFFD for its odd bytes, the job would name other files. Empty when all can.
std::string NameTheFileCannotHold(const JobDocument& doc) {
  auto refused = [](const std::string& what, const std::string& name) {
    return what + " \"" + name + "\" is no valid UTF-8 text, which a job file cannot hold";
  };
  const std::pair<const char*, const std::string*> header[] = {
      {"the log file (administrators)", &doc.LogFile},
      {"the log file (end users)", &doc.UserFile},
      {"the log file directory", &doc.LogFileDir}};
  for (const auto& [what, name] : header)
    if (!IsValidUtf8(*name)) return refused(what, *name);
  for (std::int32_t r = 0; r < doc.Table.JobLineCount(); ++r) {
    for (const int column : {kColOwnProgram, kColIntLogFile, kColIntErrFile}) {
      const std::string& name = doc.Table.At(column, r).Text();
      if (!IsValidUtf8(name))
        return refused("the " + std::string(kColumnAttributes[static_cast<std::size_t>(column)]) +
                           " of job line " + doc.Table.At(kColNumber, r).Text(),
                       name);
    }
  }
  return {};
}

}  // namespace

bool Export(JobDocument& doc, const std::string& path, bool ask_overwrite) {
  std::error_code ec;
  if (ask_overwrite && std::filesystem::is_regular_file(path, ec)) {
    const std::string name = Trim(path);
    if (ShowMessage("File " + name + " already exists ! Ovewrite ?", "Save as " + name,
                    MsgButtons::YesNo, MsgIcon::None) == MsgAnswer::No) {
      return false;
    }
  }
  const std::string unwritable = NameTheFileCannotHold(doc);
  AtomicFile file;
  AtomicFileOptions options;
  options.holds_secret = HoldsPassword(doc.Table);
  bool written = unwritable.empty() && file.Open(path, options);
  if (written) {
    FileWriter writer(file);
    WriteJobFile(doc, writer);
    written = file.Commit();
  }
  if (!written) {
    // The job stays marked unsaved, so leaving the editor still asks about it.
    doc.JobSaved = false;
    doc.SaveFailed = true;
    ShowMessage("Job file " + path +
                    " could not be saved: " + (unwritable.empty() ? file.error() : unwritable),
                "Save as " + Trim(path), MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  doc.JobSaved = true;
  return true;
}

}  // namespace zeljob
