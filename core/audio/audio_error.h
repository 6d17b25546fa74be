// How the audio component words its errors: the file, then the cause.
#pragma once

#include <string>

#include "core/audio/audio.h"

namespace tonvara::audio {

[[noreturn]] inline void Fail(const std::string& file, messages::Message cause) {
  throw AudioError(messages::FileCause(file, std::move(cause)));
}

}  // namespace tonvara::audio
