// The mail a run sends when it ends: addresses checked before they go anywhere, a subject in
// RFC 2047 words where it needs them, and a message whose headers no job text can add to.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace zeljob {

// The addresses of a list as stored (separated by commas, semicolons or blanks), in order and
// each once.
std::vector<std::string> SplitMailAddresses(std::string_view list);

// True for an address this program hands to a mail command: `name@domain` or a local user
// `name`, the name of letters, digits and . _ % + = - (not first a dot or a dash), the domain of
// dot-separated labels of letters, digits and dashes. Nothing else: no blank, quote, angle
// bracket, comma or line end, and nothing a mail command could take for an option, a file or a
// pipe.
bool IsSendableMailAddress(std::string_view address);

// "Subject: <text>" for a header block, without its line end: as it is when it is printable
// ASCII and short, else as UTF-8 encoded words, folded onto further lines (LF and a blank).
// `text` must be one line (see OneLineText); bytes that are not UTF-8 are written as \xNN.
std::string SubjectHeader(std::string_view text);

// An RFC 5322 date of `when` in local time with its offset ("Sun, 03 Jan 2027 08:06:36 +0100"),
// in English whatever the locale.
std::string MailDate(std::time_t when);

// `text` as quoted-printable lines (LF ends), none longer than 76 characters.
std::string QuotedPrintable(std::string_view text);

struct MailMessage {
  std::vector<std::string> to;  // sendable addresses only
  std::string subject;          // one line
  std::string body;             // UTF-8 text, LF line ends
  std::string message_id;       // "<...@...>"
  std::time_t date = 0;
};

// The whole message as a mail command's standard input (LF line ends): Date, Message-ID, To,
// Subject, MIME headers, Auto-Submitted, then the body in quoted-printable.
std::string MailMessageText(const MailMessage& message);

// "<zeljob.<id>.<time>.<pid>.<random>@<host>>", with every character outside the forms a
// message id may hold left out.
std::string MakeMessageId(const std::string& run_id, const std::string& host);

}  // namespace zeljob
