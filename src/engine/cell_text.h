// The text of one job line table cell; nothing and null read as an empty text.
#pragma once

#include <string>

#include "model/cell.h"

namespace zeljob {

std::string CellText(const Cell& cell);

}  // namespace zeljob
