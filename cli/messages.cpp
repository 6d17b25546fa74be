#include "cli/messages.h"

#include <cstdio>
#include <cstdlib>

namespace cli {

namespace {

std::string_view MessageLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

bool ChineseMessages() {
  const std::string_view locale = MessageLocale();
  return locale.empty() || locale.substr(0, 2) == "zh";
}

std::string Tr(std::string_view chinese, std::string_view english) {
  return std::string(ChineseMessages() ? chinese : english);
}

messages::Language UserLanguage() {
  return ChineseMessages() ? messages::Language::Chinese : messages::Language::English;
}

std::string UserText(const messages::Message& message) { return message.In(UserLanguage()); }

void PrintProblem(const messages::Message& message) {
  const std::string line = "tonvara-cli: " + UserText(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace cli
