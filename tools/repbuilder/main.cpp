// RepBuilder.exe "<input file>" "<template>" "<report file>": turns a run's report input file
// into an HTML report through a template. Exit 0 on success, else a message and status 1 (bad
// call) or 2 (input, template or report could not be handled).
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "repbuilder/recorded_instants.h"
#include "repbuilder/report_file.h"
#include "repbuilder/report_input.h"
#include "repbuilder/report_values.h"
#include "repbuilder/template_fill.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "RepBuilder.exe: " << message << "\n";
  return 2;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = std::move(buffer).str();
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zeljob::repbuilder;
  // The time texts carry the month names of the engine's locale, which we inherit: only that
  // part is loaded (the whole locale is a dozen files at every start). Everything else, numbers
  // in the page among them, stays in the C form, as in the engine.
  std::setlocale(LC_TIME, "");
  if (argc != 4) {
    std::cerr << "usage: RepBuilder.exe \"<input file>\" \"<template>\" \"<report file>\"\n";
    return 1;
  }
  const std::string input_path = argv[1], template_path = argv[2], report_path = argv[3];

  std::string error;
  auto input = ReadReportInput(input_path, error);
  if (!input) return Fail(error);
  // The instants of its times, from the run record beside it; without one, from the texts.
  std::string record_problem;
  if (!TakeRecordedInstants(input_path, *input, record_problem) && !record_problem.empty()) {
    std::cerr << "RepBuilder.exe: warning: the run record " << record_problem
              << "; the times are read from their texts\n";
  }
  std::string html;
  if (!ReadWholeFile(template_path, html) || html.empty()) {
    return Fail("cannot read the template \"" + template_path + "\"");
  }

  ReportSettings settings;
  settings.report_path = report_path;
  settings.months = LocaleMonthNames();
  // The page goes out as it is made, so a large run's report never sits whole in memory; it
  // goes to a temporary file that is renamed over the report at the end, so a browser never
  // shows half a report and a failed write leaves the previous report as it was.
  zeljob::AtomicFile report;
  const auto cannot_write = [&] {
    return Fail("cannot write the report \"" + report_path + "\": " + report.error());
  };
  if (!report.Open(report_path, ReportFileOptions())) return cannot_write();
  std::vector<std::string> unknown;
  FillTemplate(
      html, ReportValues(*input, settings),
      [&report](std::string_view piece) { report.Write(piece); }, &unknown);
  for (const std::string& name : unknown) {
    std::cerr << "RepBuilder.exe: warning: the template has the unknown placeholder {{" << name
              << "}}\n";
  }
  if (!report.Commit()) return cannot_write();
  return 0;
}
