// A track or disc number with its total: the record holds "3/12", most
// formats keep the number and the total apart.
#pragma once

#include <string>
#include <utility>

namespace tags {

// "3/12" from a number and a total kept apart; the number alone when there
// is no total or the number already holds one.
inline std::string JoinedNumber(const std::string& number, const std::string& total) {
  if (total.empty() || number.empty() || number.find('/') != std::string::npos) return number;
  return number + "/" + total;
}

// The number and the total of "3/12".
inline std::pair<std::string, std::string> SplitNumber(const std::string& joined) {
  const auto slash = joined.find('/');
  if (slash == std::string::npos) return {joined, ""};
  return {joined.substr(0, slash), joined.substr(slash + 1)};
}

}  // namespace tags
