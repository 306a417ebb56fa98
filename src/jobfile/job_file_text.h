// The text of a job file for a job: UTF-8 without declaration, no whitespace between elements,
// attributes in the file's order, values cleaned to what XML 1.0 can carry.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "model/job_document.h"

namespace zeljob {

// Writes the whole file, with Exportdate set to the current time in the locale's date format.
void WriteJobFile(const JobDocument& doc, pugi::xml_writer& out);

}  // namespace zeljob
