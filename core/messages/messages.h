// The message catalogue: every text that the runs, the audio component and
// the tag library show to a user has an id, its Chinese text (what the
// window shows) and its English text (what tonvara-cli shows under a
// non-Chinese locale). A Message is an id with its arguments (file names,
// numbers, a library's own error text, or further messages), so whoever
// shows it picks the language; nothing is ever translated by rewording a
// finished text.
#pragma once

#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/messages/catalogue.h"

namespace messages {

class Message {
 public:
  // A catalogued text with its arguments.
  Message(Id id, std::initializer_list<Message> args = {});  // NOLINT: an id is a message
  Message(Id id, std::vector<Message> args);
  // A text that is the same in every language: a path, a number, a
  // library's own error text.
  Message(std::string verbatim);  // NOLINT: arguments are mostly such texts

  std::string In(Language language) const;
  std::string Chinese() const { return In(Language::Chinese); }
  // The catalogued id; nullptr for a verbatim text.
  const Id* CatalogueId() const { return verbatim_ ? nullptr : &id_; }

 private:
  Id id_ = Id::Count;
  bool verbatim_ = false;
  std::string text_;
  std::vector<Message> args_;
};

// `text` followed by its cause in brackets: "无法完成输出文件（磁盘已满）".
Message WithCause(Message text, std::string cause);
// "“file”：cause", how the audio component names a file with a cause.
Message FileCause(const std::string& file, Message cause);

// An error that carries its catalogued message; what() gives it in Chinese,
// as the window shows it.
class Error : public std::runtime_error {
 public:
  explicit Error(Message message) : std::runtime_error(message.Chinese()), message_(std::move(message)) {}
  const Message& message() const { return message_; }

 private:
  Message message_;
};

// The message of any error: its own for an Error, else what() as it stands.
Message MessageOf(const std::exception& error);

// The texts the window shows as they stand, in Chinese.
inline std::string Chinese(Id id) { return std::string(Text(id, Language::Chinese)); }

}  // namespace messages
