/*
 * Asks IsText first, so a cell without text never reaches Text().
 */
#include "engine/cell_text.h"

namespace zeljob {

std::string CellText(const Cell& cell) {
  return cell.IsText() ? cell.Text() : std::string();
}

}  // namespace zeljob
