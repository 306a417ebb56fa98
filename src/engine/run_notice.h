// What a run's notifications say, made from its finished run record: the mail's subject and
// body and the webhook's JSON body (share/zeljob/notification.schema.json). Every job text in
// them is shown on one line, so that a description or a reason cannot make up a line.
#pragma once

#include <cstddef>
#include <string>

#include "engine/run_record.h"

namespace zeljob {

// At most this many failed lines are listed; the count of all of them is given beside.
inline constexpr std::size_t kNoticeMaxLines = 100;

// "ZelJob: <result>: <description> on <host>".
std::string NoticeSubject(const RunRecord& record);

// The mail's plain text: the run, the failed lines with their reasons and logs, the reports,
// the run folder and the record `record_path`.
std::string NoticeMailBody(const RunRecord& record, const std::string& record_path);

// The webhook's body: the run id, job file, description, host, result, exit status, start and
// end, the failed lines with their reasons, the reports, the run folder and the record.
std::string NoticeJson(const RunRecord& record, const std::string& record_path);

// True for a line state that counts as a failure in a notice.
bool IsFailedForNotice(LineState state);

}  // namespace zeljob
