// Structured entries in the system journal, sent to its native socket through libsystemd. The
// journal is optional: where its socket is not there, nothing is tried and nothing is said.
#pragma once

#include <string>
#include <vector>

namespace zeljob {

// Where the journal listens for entries in its native protocol.
inline constexpr const char* kJournalSocket = "/run/systemd/journal/socket";

struct JournalField {
  std::string name;  // upper-case letters, digits and '_'
  std::string value;
};

// Where a run's entries go: the system journal, or a stand-in of a test.
class JournalSink {
 public:
  virtual ~JournalSink() = default;
  // False when no journal is there to take entries.
  virtual bool There() = 0;
  // Sends one entry; false when it could not be sent.
  virtual bool Send(const std::vector<JournalField>& fields) = 0;
};

// The system journal.
class SystemJournal : public JournalSink {
 public:
  bool There() override;
  bool Send(const std::vector<JournalField>& fields) override;
};

}  // namespace zeljob
