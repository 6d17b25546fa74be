// The language of the command line's texts: Chinese, as the window shows
// them, or under a non-Chinese locale (LANG=C, en_US.UTF-8, ...) English.
// The runs, the audio component and the tag library hand over catalogued
// messages, which are shown in that language.
#pragma once

#include <string>
#include <string_view>

#include "core/messages/messages.h"

namespace cli {

// True unless the message locale (LC_ALL, then LC_MESSAGES, then LANG; the
// first one set) names a language other than Chinese.
bool ChineseMessages();

// The front end's own texts, in both languages.
std::string Tr(std::string_view chinese, std::string_view english);

// The language ChineseMessages() picks.
messages::Language UserLanguage();

// A message of the runs, the tag library or the audio component in the
// user's language.
std::string UserText(const messages::Message& message);

// Writes "tonvara-cli: " and the message in the user's language as one line
// (or lines) on standard error.
void PrintProblem(const messages::Message& message);

}  // namespace cli
