#include "model/job_line_types.h"

#include <array>

namespace zeljob {
namespace {

// The one table of job line types, in list order.
constexpr std::array<JobLineType, 9> kTypes{{
    {"Run Varo Job (UNIX)", "RunVaroJob.exe", "VaroExp_Log.txt", "VaroExp_Stat.txt", "",
     " -oper UNIX", true},
    {"Run Varo Job (NT)", "RunVaroJob.exe", "VaroExp_Log.txt", "VaroExp_Stat.txt", "", " -oper NT",
     true},
    {"Halvex 2.1 User Extraction", "HalvexUserDownload.exe", "Halvex_Log.txt", "Halvex_Stat.txt",
     "", "", true},
    {kRunQuillonScript, "RunQuillon.exe", "RunQuillon_Log.txt", "RunQuillon_Stat.txt",
     "RunQuillon_Sum.txt", "", true},
    {"Stage Loader", "StageLoad.exe", "StageLoad_Log.txt", "StageLoad_Stat.txt", "", "", true},
    {"Refresh Aggregates", "AggRefresh.exe", "AggRef_Log.txt", "AggRef_Stat.txt", "", "", true},
    {"Verify Quality", "WhQualityVerify.exe", "QualVer_Log.txt", "QualVer_Stat.txt", "", "", true},
    {"Hierarchy Purge", "HierPurge.exe", "HPurge_Log.txt", "HPurge_Stat.txt", "", "", true},
    {kUserBatchfile, "", "", "", "", "", false},
}};

}  // namespace

// The span views static data, so it stays valid for the whole run.
std::span<const JobLineType> JobLineTypes() {
  return kTypes;
}

const JobLineType* FindJobLineType(std::string_view name) {
  // Iterates by reference because the address of the entry is returned; GetListIndex also relies
  // on it pointing into kTypes.
  for (const JobLineType& t : kTypes) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

std::string Programtype_to_XMLProgramtype(const std::string& ProgType) {
  const JobLineType* t = FindJobLineType(ProgType);
  return t ? std::string(t->name) : std::string();
}

std::string XMLProgramtype_to_Programtype(const std::string& ProgType) {
  const JobLineType* t = FindJobLineType(ProgType);
  return t ? std::string(t->name) : std::string("???");
}

std::int16_t GetListIndex(const std::string& type_text) {
  const JobLineType* t = FindJobLineType(type_text);
  return t ? static_cast<std::int16_t>(t - kTypes.data()) : std::int16_t{0};
}

}  // namespace zeljob
