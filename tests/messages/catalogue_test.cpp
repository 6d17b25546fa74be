// The message catalogue: every id has a Chinese and an English text with the
// same arguments, no English text holds Chinese, and messages built from ids
// and arguments read right in both languages.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "core/audio/audio.h"
#include "core/audio/audio_error.h"
#include "core/messages/messages.h"
#include "tags/tag_error.h"

namespace {

using messages::Id;
using messages::Language;
using messages::Message;

// The "{n}" placeholders of a text.
std::multiset<char> Placeholders(std::string_view text) {
  std::multiset<char> found;
  for (std::size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == '{' && text[i + 2] == '}' && text[i + 1] >= '0' && text[i + 1] <= '9') found.insert(text[i + 1]);
  return found;
}

// True when the UTF-8 text holds a Han character, CJK or full-width
// punctuation, or Chinese quotation marks.
bool HasChinese(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t code = c;
    std::size_t length = 1;
    if (c >= 0xF0) length = 4, code = c & 0x07;
    else if (c >= 0xE0) length = 3, code = c & 0x0F;
    else if (c >= 0xC0) length = 2, code = c & 0x1F;
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    if ((code >= 0x3000 && code <= 0x303F) || (code >= 0x4E00 && code <= 0x9FFF) ||
        (code >= 0xFF00 && code <= 0xFFEF) || code == 0x201C || code == 0x201D)
      return true;
  }
  return false;
}

TEST(Catalogue, EveryIdHasBothTextsWithTheSameArguments) {
  const auto entries = messages::Catalogue();
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(Id::Count));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const messages::Entry& e = entries[i];
    SCOPED_TRACE(std::string(e.chinese));
    EXPECT_EQ(static_cast<std::size_t>(e.id), i);
    EXPECT_FALSE(e.chinese.empty());
    EXPECT_FALSE(e.english.empty());
    EXPECT_FALSE(HasChinese(e.english)) << e.english;
    EXPECT_EQ(Placeholders(e.chinese), Placeholders(e.english)) << e.english;
  }
}

TEST(Catalogue, MessagesPutTogetherReadRightInBothLanguages) {
  struct Case {
    Message message;
    std::string chinese;
    std::string english;
  };
  const Case cases[] = {
      {Id::AddFilesFirst, "请添加文件!", "Please add files!"},
      {Message(Id::UnsupportedFile, {std::string("a.ogg")}), "a.ogg 此文件不被支持.",
       "a.ogg: this file is not supported."},
      // A file name and a library's text stay as they are, in both languages.
      {messages::FileCause("/m/{1}.wav", messages::WithCause(Id::CannotFinishOutputFile, "No space left on device")),
       "“/m/{1}.wav”：无法完成输出文件（No space left on device）",
       "\"/m/{1}.wav\": cannot finish the output file (No space left on device)"},
      {Message(Id::ConversionFailed, {std::string("s.mp3"), Message(Id::Mp3EncodingFailed, {std::string("-3")})}),
       "s.mp3 转换失败:\nMP3 编码失败（LAME 错误 -3）", "s.mp3: conversion failed:\nMP3 encoding failed (LAME error -3)"},
      {Message(Id::LameSwitch, {std::string("-q"), Message(Id::LameBadValue, {std::string("x")})}),
       "MP3 编码器命令行：-q 的数值无效：x", "MP3 encoder command line: -q has an invalid value: x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.message.Chinese(), c.chinese);
    EXPECT_EQ(c.message.In(Language::English), c.english);
  }
}

// The layers' errors carry their message: what() is the Chinese the window
// shows, the message gives the English; a foreign error passes as it stands.
TEST(Catalogue, ErrorsCarryTheirMessage) {
  try {
    tonvara::audio::Fail("x.wav", Id::FileEmpty);
  } catch (const AudioError& e) {
    EXPECT_STREQ(e.what(), "“x.wav”：文件是空的");
    EXPECT_EQ(messages::MessageOf(e).In(Language::English), "\"x.wav\": the file is empty");
  }
  const TagError tag(Message(Id::TagCannotOpen, {std::string("t.ogg"), std::string("gone")}));
  EXPECT_STREQ(tag.what(), "无法打开 t.ogg: gone");
  EXPECT_EQ(tag.message().In(Language::English), "Cannot open t.ogg: gone");
  EXPECT_EQ(messages::MessageOf(std::runtime_error("plain")).In(Language::English), "plain");
}

}  // namespace
