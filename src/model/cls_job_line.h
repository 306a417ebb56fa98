// The run-time record of one job line: a plain property bag that the engine fills and updates;
// its only behaviour is taking the start and stop time stamps.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/report_time.h"

namespace zeljob {

// The numbers of a line's five lists, read once when the run prepares its lines; the list texts
// stay as the job file has them.
struct JobLineLists {
  std::vector<std::int16_t> wait_for;
  std::vector<std::int16_t> skip_on_error;
  std::vector<std::int16_t> skip_on_success;
  std::vector<std::int16_t> repeat_on_error;
  std::vector<std::int16_t> repeat_on_success;
};

class clsJobLine {
 public:
  // The number is given once: the run's collection looks its records up by it.
  explicit clsJobLine(std::int16_t job_line_nr = 0) : JobLineNr_(job_line_nr) {}
  std::int16_t JobLineNr() const { return JobLineNr_; }
  std::int16_t OriginalJobLineNr() const { return OriginalJobLineNr_; }
  void SetOriginalJobLineNr(std::int16_t v) { OriginalJobLineNr_ = v; }
  const std::string& JobDescription() const { return JobDescription_; }
  void SetJobDescription(std::string v) { JobDescription_ = std::move(v); }
  const std::string& ProgramType() const { return ProgramType_; }
  void SetProgramType(std::string v) { ProgramType_ = std::move(v); }
  std::int32_t ProcessId() const { return ProcessId_; }
  void SetProcessId(std::int32_t v) { ProcessId_ = v; }
  bool Repeated() const { return Repeated_; }
  void SetRepeated(bool v) { Repeated_ = v; }
  const std::string& ProgramExecuter() const { return ProgramExecuter_; }
  void SetProgramExecuter(std::string v) { ProgramExecuter_ = std::move(v); }
  const std::string& CleanProgramOptions() const { return CleanProgramOptions_; }
  void SetCleanProgramOptions(std::string v) { CleanProgramOptions_ = std::move(v); }
  const std::string& ProgramOptions() const { return ProgramOptions_; }
  void SetProgramOptions(std::string v) { ProgramOptions_ = std::move(v); }
  const std::string& SkipOnError() const { return SkipOnError_; }
  void SetSkipOnError(std::string v) { SkipOnError_ = std::move(v); }
  const std::string& SkipOnSuccess() const { return SkipOnSuccess_; }
  void SetSkipOnSuccess(std::string v) { SkipOnSuccess_ = std::move(v); }
  const std::string& RepeatOnError() const { return RepeatOnError_; }
  void SetRepeatOnError(std::string v) { RepeatOnError_ = std::move(v); }
  const std::string& RepeatOnSuccess() const { return RepeatOnSuccess_; }
  void SetRepeatOnSuccess(std::string v) { RepeatOnSuccess_ = std::move(v); }
  const std::string& Precedence() const { return Precedence_; }
  void SetPrecedence(std::string v) { Precedence_ = std::move(v); }
  const JobLineLists& Lists() const { return Lists_; }
  void SetLists(JobLineLists v) { Lists_ = std::move(v); }
  bool StopOnError() const { return StopOnError_; }
  void SetStopOnError(bool v) { StopOnError_ = v; }
  const std::string& UserProgramName() const { return UserProgramName_; }
  void SetUserProgramName(std::string v) { UserProgramName_ = std::move(v); }
  const std::string& LogFileName() const { return LogFileName_; }
  void SetLogFileName(std::string v) { LogFileName_ = std::move(v); }
  const std::string& StatusFileName() const { return StatusFileName_; }
  void SetStatusFileName(std::string v) { StatusFileName_ = std::move(v); }
  const std::string& SummayFileName() const { return SummayFileName_; }
  void SetSummayFileName(std::string v) { SummayFileName_ = std::move(v); }
  bool IsSkipped() const { return IsSkipped_; }
  void SetIsSkipped(bool v) { IsSkipped_ = v; }
  bool AlreadyRun() const { return AlreadyRun_; }
  void SetAlreadyRun(bool v) { AlreadyRun_ = v; }
  bool ErrorOccured() const { return ErrorOccured_; }
  void SetErrorOccured(bool v) { ErrorOccured_ = v; }
  bool IsRunning() const { return IsRunning_; }
  void SetIsRunning(bool v) { IsRunning_ = v; }
  // Whole seconds the line may run before its program is ended; 0 for no limit.
  std::int32_t TimeLimit() const { return TimeLimit_; }
  void SetTimeLimit(std::int32_t v) { TimeLimit_ = v; }

  const std::string& StartingTime() const { return Starting_.text; }
  // The instant of the start, when known: the run record gives it beside the text.
  std::optional<std::chrono::system_clock::time_point> StartingInstant() const {
    return Starting_.instant;
  }
  void SetStartingTime();  // stamps the current time: its report time text and its instant
  // A stamp as given (a line taken over from an earlier run keeps that run's times).
  void SetStartingTime(ReportStamp stamp) { Starting_ = std::move(stamp); }
  const std::string& StopTime() const { return Stop_.text; }
  std::optional<std::chrono::system_clock::time_point> StopInstant() const { return Stop_.instant; }
  void SetStopTime();
  void SetStopTime(ReportStamp stamp) { Stop_ = std::move(stamp); }

 private:
  std::int16_t JobLineNr_ = 0;
  std::int16_t OriginalJobLineNr_ = 0;
  std::string JobDescription_;
  std::string ProgramType_;
  std::int32_t ProcessId_ = 0;
  bool Repeated_ = false;
  std::string ProgramExecuter_;
  std::string CleanProgramOptions_;
  std::string ProgramOptions_;
  std::string SkipOnError_;
  std::string SkipOnSuccess_;
  std::string RepeatOnError_;
  std::string RepeatOnSuccess_;
  std::string Precedence_;
  JobLineLists Lists_;
  bool StopOnError_ = false;
  std::string UserProgramName_;
  std::string LogFileName_;
  std::string StatusFileName_;
  std::string SummayFileName_;
  bool IsSkipped_ = false;
  bool AlreadyRun_ = false;
  bool ErrorOccured_ = false;
  bool IsRunning_ = false;
  std::int32_t TimeLimit_ = 0;
  ReportStamp Starting_;
  ReportStamp Stop_;
};

}  // namespace zeljob
