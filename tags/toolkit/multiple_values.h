// Several values of one field (two artists): the record shows them joined
// by "; ", and formats that hold several values get them back one by one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tags {

inline constexpr std::string_view kValueSeparator = "; ";

// Adds a value to the joined ones; an empty value adds nothing.
inline void AppendValue(std::string& joined, std::string_view value) {
  if (value.empty()) return;
  if (!joined.empty()) joined += kValueSeparator;
  joined += value;
}

// The values of a joined text, empty ones left out.
inline std::vector<std::string> SplitValues(std::string_view joined) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = joined.find(kValueSeparator, start)) != std::string_view::npos;
       start = at + kValueSeparator.size()) {
    if (at > start) parts.emplace_back(joined.substr(start, at - start));
  }
  if (start < joined.size()) parts.emplace_back(joined.substr(start));
  return parts;
}

}  // namespace tags
