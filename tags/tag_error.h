// The error the tag readers and writers raise to their callers: a catalogued
// message; what() gives it in Chinese, as the window shows it.
#pragma once

#include <string>

#include "core/messages/messages.h"

class TagError : public messages::Error {
 public:
  using messages::Error::Error;
};
