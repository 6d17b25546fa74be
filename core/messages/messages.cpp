/*
 * Builds messages and turns them into text. In looks up the pattern for the id and the language,
 * replaces each single-digit placeholder with the matching argument, itself turned into text in
 * the same language, and returns a verbatim text unchanged.
 */
#include "core/messages/messages.h"

#include <utility>

namespace messages {

Message::Message(Id id, std::initializer_list<Message> args) : id_(id), args_(args) {}

Message::Message(Id id, std::vector<Message> args) : id_(id), args_(std::move(args)) {}

Message::Message(std::string verbatim) : verbatim_(true), text_(std::move(verbatim)) {}

std::string Message::In(Language language) const {
  if (verbatim_) return text_;
  const std::string_view pattern = Text(id_, language);
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // "{n}" with a single digit n names an argument; anything else is text.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '0');
      // A placeholder past the last argument yields nothing; for example "{1}" with only one
      // argument drops out of the result.
      if (n < args_.size()) out += args_[n].In(language);
      i += 2;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

Message MessageOf(const std::exception& error) {
  // An Error keeps its catalogued id, so a caller can still show it in English; any other
  // exception becomes verbatim text.
  if (const auto* own = dynamic_cast<const Error*>(&error)) return own->message();
  return std::string(error.what());
}

Message WithCause(Message text, std::string cause) { return Message(Id::WithCause, {std::move(text), std::move(cause)}); }

Message FileCause(const std::string& file, Message cause) { return Message(Id::FileCause, {file, std::move(cause)}); }

}  // namespace messages
