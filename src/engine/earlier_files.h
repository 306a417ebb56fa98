// Which files of an earlier run a resumed run may take over for a line that ended OK there (its
// log, status and summary files go into the new reports and record): only files of that run's
// own folder that pass the trusted file rule, so that a record cannot name any other file.
#pragma once

#include <string>

namespace zeljob {

// True when `path` is empty (nothing to take) or names a file directly in `run_folder` (the
// folder of the record of the run that wrote it) that passes OpenTrustedFile or is not there
// in a folder that passes IsTrustedFolder. False with a reason that names the file.
bool MayTakeEarlierFile(const std::string& path, const std::string& run_folder,
                        std::string& reason);

}  // namespace zeljob
