// Replacing a file in one step: the new contents go to a temporary file in the target's folder,
// are flushed to disk and renamed over the target, so the old file survives any failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zeljob {

struct AtomicFileOptions {
  // Flush the new contents and the rename to disk before Commit returns. Files that can be made
  // again from their inputs (reports) may go without: the replacement stays all or nothing for
  // every reader, only a crash of the machine itself can lose the newest version.
  bool durable = true;
  // Empty: the temporary is ".<name>.XXXXXX". Else it is ".<name>.<tag>.XXXXXX" (see
  // stale_temp_files.h), locked while it is written, and Open first removes the temporaries of
  // the same target and tag that killed writers left, so they do not pile up in the folder.
  std::string owner_tag;
  // The file holds a secret (a password): neither its group nor others may read or write it,
  // whatever mode it had; a new file gets 0600 less the umask.
  bool holds_secret = false;
  // The permission bits of the new file (a launcher's 0755), set on the temporary before the
  // rename. None: an existing target's bits carry over when its owner does (see Commit), else
  // the file gets the mode of a new one, 0666 less the umask.
  std::optional<unsigned> mode;
};

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // a file that was not committed is removed; the target stays as it was
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for `path`. A symbolic link is followed (the file it names is
  // the one replaced) only when it is the running user's own or lies in a folder that no one
  // else may write to (see write_target.h); any other link is refused. An existing file must be
  // writable, as for a plain write. False when that is impossible; error() then says why (the
  // system's reason, or "<link> is a link another user could have made").
  bool Open(const std::string& path, const AtomicFileOptions& options = {});
  // Buffered; after the first failure further writes are ignored and Commit fails.
  void Write(std::string_view data);
  // Writes out, syncs (when durable) and renames over the target. An existing target's owner,
  // group and permission bits (never set-user-id, set-group-id or sticky) carry over only when
  // it belongs to the running user, or its folder belongs to its owner and no one else may
  // write to it; otherwise, and for a new file, the file is the running user's with 0666 (or
  // 0600, see holds_secret) less the umask. options.mode, when given, sets the bits.
  bool Commit();

  const std::string& error() const { return error_; }

 private:
  bool Flush();
  void Fail(int err);
  void Discard();

  std::string target_;
  std::string temp_;
  std::string folder_;
  std::string buffer_;
  std::string error_;
  int fd_ = -1;
  AtomicFileOptions options_;
  int mode_ = 0;
  bool failed_ = false;
};

}  // namespace zeljob
