#include "core/runs/output_names.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/runs/list_text.h"

namespace {

constexpr int MaxNumberedNames = 100;
// The longest number suffix, "_100".
constexpr std::size_t NumberRoom = 4;
// The writers' hidden temporary name beside an output: "." + name + ".XXXXXX".
constexpr std::size_t TemporaryRoom = 8;

// Bytes a name in `folder` may have, with room left for the temporary name.
std::size_t NameRoom(const std::string& folder) {
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = 255;
  return static_cast<std::size_t>(limit) - TemporaryRoom;
}

// At most `bytes` bytes of `text`, never ending inside a UTF-8 character.
std::string CutAtCharacter(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// A name counts as taken when anything is there, a dangling link included.
bool OnDisk(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::string ReplaceExtension(std::string_view name, std::string_view extension) {
  const std::size_t dot = name.rfind('.');
  std::string result(dot == std::string_view::npos ? name : name.substr(0, dot));
  result += extension;
  return result;
}

std::string OutputCaption(std::string_view caption) {
  std::string clean = CleanName(caption);
  clean.erase(0, std::min(clean.find_first_not_of('.'), clean.size()));
  return clean;
}

std::string NumberingStem(std::string_view caption) {
  const std::size_t dot = caption.find('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(caption);
  return std::string(caption.substr(0, dot));
}

std::optional<std::string> FreeOutputPath(const std::string& folder, std::string_view prefix,
                                          std::string_view caption, std::string_view extension) {
  return FreeOutputPath(folder, prefix, caption, extension, {});
}

std::optional<std::string> FreeOutputPath(const std::string& folder, std::string_view prefix,
                                          std::string_view caption, std::string_view extension,
                                          const std::function<bool(const std::string& path)>& reserved) {
  const auto Taken = [&](const std::string& path) { return OnDisk(path) || (reserved && reserved(path)); };
  const std::string clean = OutputCaption(caption);
  const std::string base = folder + std::string(prefix);
  // Stems are cut so that every candidate, and its temporary name, fits.
  const std::size_t fixed = prefix.size() + extension.size();
  const std::size_t room = NameRoom(folder) > fixed ? NameRoom(folder) - fixed : 0;
  const std::size_t dot = clean.rfind('.');
  const std::string whole = CutAtCharacter(dot == std::string::npos ? clean : clean.substr(0, dot), room);
  std::string candidate = base + whole + std::string(extension);
  if (!Taken(candidate)) return candidate;
  const std::string stem = CutAtCharacter(NumberingStem(clean), room > NumberRoom ? room - NumberRoom : 0);
  for (int n = 1; n <= MaxNumberedNames; ++n) {
    candidate = base + stem + "_" + std::to_string(n) + std::string(extension);
    if (!Taken(candidate)) return candidate;
  }
  return std::nullopt;
}
