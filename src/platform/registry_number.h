// A whole number kept in a registry value, as text ("12") or as a DWORD: the one reading of the
// installation's counts and limits, so that every setting takes the same forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zeljob {

// The number in `value` as RegistrySnapshot::ReadValue gives it: decimal digits with blanks and
// tabs around them, or "&h" and one to eight hex digits (a DWORD, or a text typed that way).
// std::nullopt for any other text and for a number outside `lowest` to `highest`; an empty value
// is the caller's to read (a default, or none).
std::optional<std::int64_t> RegistryWholeNumber(std::string_view value, std::int64_t lowest,
                                                std::int64_t highest);

}  // namespace zeljob
