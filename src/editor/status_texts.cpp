#include "editor/status_texts.h"

namespace zeljob {

StatusTexts StatusFor(const JobDocument& doc, std::optional<int> shown) {
  StatusTexts texts;
  texts.file = doc.CurrentJobFile.empty() ? "No job file" : doc.CurrentJobFile;
  const int count = doc.Table.JobLineCount();
  texts.lines = std::to_string(count) + (count == 1 ? " job line" : " job lines");
  if (shown && *shown != count) texts.lines = std::to_string(*shown) + " of " + texts.lines;
  const bool empty = count == 0 && doc.CurrentJobFile.empty() && doc.JobDescription.empty() &&
                     doc.LogFile.empty() && doc.UserFile.empty() && doc.LogFileDir.empty();
  // A fresh job is not saved either, but there is nothing in it to lose.
  texts.modified = !doc.JobSaved && !empty;
  if (texts.modified) texts.saved = "Unsaved changes";
  if (doc.JobSaved) texts.saved = "Saved";
  return texts;
}

}  // namespace zeljob
