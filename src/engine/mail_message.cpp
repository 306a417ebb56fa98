/*
 * Builds a complete mail text, headers and body, from a MailMessage. MailMessageText drives it:
 * recipients must pass IsSendableMailAddress, the subject goes through SubjectHeader and the body
 * through QuotedPrintable, both after Utf8Shown has made stray bytes visible. SplitMailAddresses
 * only splits and removes duplicates; an address that cannot be sent to drops out when the To
 * header is built. The functions share no state, so they can be called in any order.
 */
#include "engine/mail_message.h"

#include <unistd.h>

#include <chrono>
#include <random>

#include "util/hex_digits.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

// Compares ranges by hand because std::isalnum depends on the locale and is undefined for negative
// char values.
bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsNameChar(char c) {
  return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '=' || c == '-';
}

// A single label such as "localhost" passes; "a..b", "a.b." and "a.-b" do not.
bool IsDomain(std::string_view domain) {
  if (domain.empty() || domain.size() > 253) return false;
  std::size_t label = 0;
  // Runs one step past the end so that the last label gets the same checks as those closed by a
  // dot. `label` is the length of the current label, so i - label is its first character; testing
  // label == 0 first keeps i - 1 from going below 0.
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i == domain.size() || domain[i] == '.') {
      if (label == 0 || label > 63 || domain[i - 1] == '-' || domain[i - label] == '-')
        return false;
      label = 0;
    } else if (IsAsciiAlnum(domain[i]) || domain[i] == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return true;
}

// `text` with every byte that is not UTF-8 as the text \xNN.
std::string Utf8Shown(std::string_view text) {
  std::string out;
  char32_t cp = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = Utf8SequenceAt(text, at, cp);
    if (n > 0) {
      out.append(text.substr(at, n));
      at += n;
    } else {
      out += "\\x";
      AppendHexDigits(out, static_cast<unsigned char>(text[at]), 2);
      // Moves on by one byte only, so a valid character right after a bad byte is still
      // recognised.
      ++at;
    }
  }
  return out;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may have 1 or 2 bytes; the missing ones count as zero bits and their digits
    // become '='. "M" gives v = 0x4D0000, digits 19 and 16, so "TQ==".
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
    out += n > 2 ? kDigits[v & 63] : '=';
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitMailAddresses(std::string_view list) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = list.find_first_of(",; \t", at);
    const std::string_view item =
        list.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // Neighbouring separators, as in "a@x, b@x", leave empty items between them.
    if (!item.empty()) {
      bool seen = false;
      for (const std::string& a : out) seen = seen || a == item;
      if (!seen) out.emplace_back(item);
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return out;
}

bool IsSendableMailAddress(std::string_view address) {
  const std::size_t at = address.find('@');
  // Without an '@', `at` is npos and the whole address is the name. With two, the second falls
  // into the domain, where IsDomain refuses it.
  const std::string_view name = address.substr(0, at);
  if (name.empty() || name.size() > 64 || name.front() == '.' || name.front() == '-' ||
      name.back() == '.' || name.find("..") != std::string_view::npos)
    return false;
  for (char c : name) {
    if (!IsNameChar(c)) return false;
  }
  return at == std::string_view::npos || IsDomain(address.substr(at + 1));
}

std::string SubjectHeader(std::string_view text) {
  const std::string shown = Utf8Shown(text);
  // With "Subject: " in front, 66 characters make a line of 75. Text containing "=?" is encoded
  // too, since a mail reader could otherwise decode it as an encoded word.
  bool plain = shown.size() <= 66 && shown.find("=?") == std::string::npos;
  for (char c : shown) plain = plain && c >= 0x20 && c < 0x7f;
  if (plain) return "Subject: " + shown;
  // Words of at most 42 bytes (68 characters encoded), never cutting a character in two.
  std::string out = "Subject:";
  char32_t cp = 0;
  std::size_t at = 0;
  while (at < shown.size()) {
    std::size_t end = at;
    while (end < shown.size()) {
      // At least 1, so that the scan advances even where no sequence is recognised. A UTF-8
      // character has at most 4 bytes, so a word always takes in at least one and the outer loop
      // ends.
      const std::size_t n = std::max<std::size_t>(1, Utf8SequenceAt(shown, end, cp));
      if (end + n - at > 42) break;
      end += n;
    }
    // Later words go on lines of their own; the blank that starts each word marks them as
    // continuations of the header.
    if (at > 0) out += "\n";
    out += " =?UTF-8?B?" + Base64(std::string_view(shown).substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

std::string MailDate(std::time_t when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
  localtime_r(&when, &t);
  // Minutes east of UTC. The sign is printed separately because / and % would carry it into both
  // parts: -12600 seconds are -210 minutes, shown as "-0330".
  const long offset = t.tm_gmtoff / 60;
  const long hours = (offset < 0 ? -offset : offset) / 60;
  const long minutes = (offset < 0 ? -offset : offset) % 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[t.tm_wday % 7], t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec, offset < 0 ? '-' : '+', hours, minutes);
  return buf;
}

// Works byte by byte, so a character of several bytes becomes several =XX codes. Existing line
// ends are kept and restart the column count.
std::string QuotedPrintable(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  auto put = [&out, &column](const std::string& piece) {
    // Stops at 75 to leave room for the '=' of a soft break, which makes 76. Pieces are added
    // whole, so an =XX code is never split across lines.
    if (column + piece.size() > 75) {
      out += "=\n";  // a soft line break
      column = 0;
    }
    out += piece;
    column += piece.size();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A blank or tab at the end of a line is written as a code, because mail transport may strip
    // trailing white space.
    const bool line_end = i + 1 == text.size() || text[i + 1] == '\n';
    if (c == '\n') {
      out += '\n';
      column = 0;
    } else if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !line_end)) {
      put(std::string(1, static_cast<char>(c)));
    } else {
      std::string code = "=";
      code += "0123456789ABCDEF"[c >> 4];
      code += "0123456789ABCDEF"[c & 15];
      put(code);
    }
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string MailMessageText(const MailMessage& m) {
  std::string to;
  for (const std::string& address : m.to) {
    if (!IsSendableMailAddress(address)) continue;  // never into a header unchecked
    // Folds after each comma, one address per line; the leading blank keeps the next line part of
    // the To header.
    to += (to.empty() ? "" : ",\n ") + address;
  }
  std::string out;
  out += "Date: " + MailDate(m.date) + "\n";
  out += "Message-ID: " + m.message_id + "\n";
  out += "To: " + to + "\n";
  out += SubjectHeader(m.subject) + "\n";
  out += "MIME-Version: 1.0\n";
  out += "Content-Type: text/plain; charset=UTF-8\n";
  out += "Content-Transfer-Encoding: quoted-printable\n";
  out += "Auto-Submitted: auto-generated\n";
  out += "\n";
  // Utf8Shown comes first because the header above declares UTF-8; afterwards the bad bytes would
  // already be valid =XX codes.
  out += QuotedPrintable(Utf8Shown(m.body));
  return out;
}

std::string MakeMessageId(const std::string& run_id, const std::string& host) {
  auto kept = [](const std::string& text, bool dots) {
    std::string out;
    for (char c : text) {
      if (IsAsciiAlnum(c) || c == '-' || (dots && c == '.')) out += c;
    }
    return out;
  };
  // Dots are kept for the host but dropped from the run id, where they separate the parts:
  // "TarkJob~7" becomes "TarkJob7". A host that is still no valid domain after this is replaced by
  // "localhost".
  std::string domain = kept(host, true);
  if (domain.empty() || !IsDomain(domain)) domain = "localhost";
  std::random_device random;
  std::string id = "<zeljob." + kept(run_id, false) + "." +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count()) +
                   "." + std::to_string(::getpid()) + ".";
  AppendHexDigits(id, random(), 8);
  return id + "@" + domain + ">";
}

}  // namespace zeljob
