// The mail's parts: which addresses go anywhere, the subject's encoding, the date, the
// quoted-printable body, and a header block that no job text can add a line to.
#include "engine/mail_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "engine/run_notice.h"

namespace zeljob {
namespace {

// Each rejected row breaks one rule: a leading dash, pipe or slash, angle brackets, quotes, blanks
// or line breaks, a dot at an edge or doubled, a hyphen at the edge of a domain label, an empty
// side of the @, bytes beyond ASCII. A bare local name passes.
TEST(MailMessage, OnlyPlainAddressesAreSendable) {
  struct Case {
    const char* address;
    bool sendable;
  };
  const Case cases[] = {
      {"ops@example.org", true},
      {"first.last+night@db-1.example.org", true},
      {"root", true},
      {"a_b%c=d@x.io", true},
      {"-oQ/tmp@example.org", false},
      {"-t", false},
      {"|/bin/sh@example.org", false},
      {"/etc/passwd", false},
      {"<ops@example.org>", false},
      {"ops@example.org\nBcc: x@y.org", false},
      {"ops@example.org\r", false},
      {"\"ops\"@example.org", false},
      {".ops@example.org", false},
      {"ops.@example.org", false},
      {"o..ps@example.org", false},
      {"ops@-example.org", false},
      {"ops@example-.org", false},
      {"ops@example..org", false},
      {"ops@", false},
      {"@example.org", false},
      {"\xc3\xbc@example.org", false},
      {"ops@exa mple.org", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSendableMailAddress(c.address), c.sendable) << c.address;
}

TEST(MailMessage, AddressListsSplitOnCommasSemicolonsAndBlanks) {
  EXPECT_EQ(SplitMailAddresses(" a@x.org, b@x.org;c@x.org\td@x.org  a@x.org,,"),
            (std::vector<std::string>{"a@x.org", "b@x.org", "c@x.org", "d@x.org"}));
  EXPECT_TRUE(SplitMailAddresses(" ,; ").empty());
}

// The encoded words of a header decoded back (B encoding only).
std::string DecodedSubject(const std::string& header) {
  std::string out;
  std::size_t at = 0;
  const std::string b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Only the text inside encoded words is collected, so the fold between two words is skipped and
  // a header without any decodes to an empty string.
  while ((at = header.find("=?UTF-8?B?", at)) != std::string::npos) {
    at += 10;
    const std::size_t end = header.find("?=", at);
    // Both start afresh for each word, since every encoded word is base64 of its own.
    unsigned bits = 0;
    int count = 0;
    for (std::size_t i = at; i < end && header[i] != '='; ++i) {
      bits = (bits << 6) | static_cast<unsigned>(b64.find(header[i]));
      count += 6;
      // A digit brings 6 bits, and a byte leaves once 8 are waiting. Digits Q and Q (16 and 16)
      // give 1040 with count 12; count drops to 4 and 1040 >> 4 is 65, 'A'.
      if (count >= 8) {
        count -= 8;
        out += static_cast<char>((bits >> count) & 0xff);
      }
    }
    at = end;
  }
  return out;
}

TEST(MailMessage, SubjectsBeyondAsciiAreEncodedWordsOnShortLines) {
  EXPECT_EQ(SubjectHeader("ZelJob: Finished with error(s): Nightly on db1"),
            "Subject: ZelJob: Finished with error(s): Nightly on db1");
  // Holds characters of two, three and four bytes, and is too long for one line.
  const std::string text =
      "ZelJob: Finished with error(s): N\xc3\xa4"
      "chtlicher Lauf \xe2\x80\x93 Lager und Vertrieb, alle Filialen \xf0\x9f\x93\xa6 on db1";
  const std::string header = SubjectHeader(text);
  std::istringstream lines(header);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(line.size(), 78u) << line;
    EXPECT_TRUE(count == 1 ? line.rfind("Subject: =?UTF-8?B?", 0) == 0 : line.rfind(" =?", 0) == 0)
        << line;
  }
  // Without a fold, the checks on continuation lines above would never have run.
  EXPECT_GT(count, 1);
  EXPECT_EQ(DecodedSubject(header), text);  // no character cut in two
  // Text that looks like an encoded word is encoded itself, so it reads as written.
  EXPECT_EQ(DecodedSubject(SubjectHeader("=?UTF-8?B?SGk=?=")), "=?UTF-8?B?SGk=?=");
}

TEST(MailMessage, NoJobTextAddsAHeaderLine) {
  RunRecord r;
  r.run_id = "TarkJob~7";
  r.job_description = "Nightly\r\nBcc: intruder@example.org\n\nbody";
  r.host = "db1\nX-Evil: 1";
  r.result = "Finished with error(s)";
  r.exit_status = 1;
  MailMessage m;
  // The line break makes the second address unsendable, so the To line must end right after the
  // first.
  m.to = {"ops@example.org", "x@y.org\nBcc: intruder@example.org"};
  m.subject = NoticeSubject(r);
  m.body = NoticeMailBody(r, "");
  m.message_id = MakeMessageId(r.run_id, r.host);
  m.date = 0;
  const std::string text = MailMessageText(m);
  // The + 1 keeps the last header's line end. With no blank line, npos + 1 wraps to 0, head is
  // empty and the name check fails.
  const std::string head = text.substr(0, text.find("\n\n") + 1);
  std::istringstream lines(head);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == ' ') continue;  // a folded line goes on the header before it
    names.push_back(line.substr(0, line.find(':')));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Date", "Message-ID", "To", "Subject", "MIME-Version",
                                             "Content-Type", "Content-Transfer-Encoding",
                                             "Auto-Submitted"}));
  EXPECT_NE(head.find("To: ops@example.org\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("intruder"), std::string::npos) << head;
  EXPECT_EQ(m.message_id.find('\n'), std::string::npos);
  // The host loses its line break, colon and blank but keeps its other characters.
  EXPECT_NE(m.message_id.find("@db1X-Evil1>"), std::string::npos) << m.message_id;
}

TEST(MailMessage, DatesAreInEnglishWithTheirOffset) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells an
  // unset TZ from an empty one.
  const std::string kept = old != nullptr ? old : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  EXPECT_EQ(MailDate(1798934400), "Sun, 03 Jan 2027 01:00:00 +0100");
  // 23:00 UTC on 26 June, so summer time moves the day as well as the hour.
  EXPECT_EQ(MailDate(1814050800), "Sun, 27 Jun 2027 01:00:00 +0200");
  if (old != nullptr)
    ::setenv("TZ", kept.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(MailMessage, QuotedPrintableKeepsLinesShortAndBytesExact) {
  // Far over the 76 allowed, so it must be broken by soft line ends.
  const std::string long_line(200, 'x');
  const std::string text = "a=b \n" + long_line + "\n\xc3\xa4 \t\n";
  const std::string qp = QuotedPrintable(text);
  std::istringstream lines(qp);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 76u) << line;
  EXPECT_EQ(qp.substr(0, 9), "a=3Db=20\n");
  // Only the last blank before a line end is encoded: the space stays, the tab becomes =09.
  EXPECT_NE(qp.find("\n=C3=A4 =09\n"), std::string::npos) << qp;
}

}  // namespace
}  // namespace zeljob
