// Output file names of the runs: the row's caption, cleaned of the
// characters a file name may not hold, with the output's extension, and
// numbered candidates when that name is taken. Nothing is ever overwritten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The part from the name's last "." on replaced by `extension` (".wav");
// without a "." the extension is appended.
std::string ReplaceExtension(std::string_view name, std::string_view extension);

// The caption as output names use it: cleaned, without leading "." (an
// output is never a hidden file). Empty when nothing usable is left; the
// runs then use the source's file name.
std::string OutputCaption(std::string_view caption);

// The stem of the numbered names: the caption up to its first ".", or the
// whole caption when it has none or starts with it.
std::string NumberingStem(std::string_view caption);

// The two forms of an output's name without its extension: the whole name,
// and the stem its numbered names are made from.
struct NameParts {
  std::string whole;
  std::string numberingStem;
};

// A caption as today's names use it: cleaned (OutputCaption), the whole name
// up to its last "." and the numbering stem up to its first.
NameParts CaptionParts(std::string_view caption);
// A name made from a pattern: already cleaned and without extension, so it
// is used whole, dots and all.
NameParts PatternParts(std::string name);

// What happens when a row's output name is already there from before the run.
enum class ExistingOutputs : int32_t {
  Number = 0,  // a numbered name is chosen; nothing is overwritten
  Skip = 1,    // the row is skipped
  Update = 2,  // converted again when the source is newer, replacing the old output once the new one is complete
};

// Where a row's output goes: `path` in `folder`, and whether an older output
// is there (only with Skip and Update: the row is skipped or replaces it).
struct OutputChoice {
  std::string path;
  bool existing = false;
};

// What a run asks for a row's output name.
struct OutputRequest {
  std::string folder;  // ends in "/"
  std::string prefix;  // "" or "Nor_"
  NameParts name;
  std::string extension;
  ExistingOutputs existing = ExistingOutputs::Number;
};

// The candidates in turn: prefix + whole name, then prefix + stem + "_1" ..
// "_100" (each cut to fit the file system's name limit). With Number the
// first that is neither on the disk nor `claimed`; otherwise the first not
// `claimed` (names given to earlier rows of this run), marked `existing`
// when an older file is there. Empty when all 101 names are taken.
std::optional<OutputChoice> ChooseOutput(const OutputRequest& request,
                                         const std::function<bool(const std::string& path)>& claimed);

// True when `source` was changed after `output` was written.
bool SourceIsNewer(const std::string& source, const std::string& output);

// A hidden name beside `output` that nothing has, with the same extension:
// where a replacing output is written before it takes the older one's place.
std::string ReplacementPath(const std::string& output, std::string_view extension);

// The first free path in `folder` (ending in "/"): prefix + caption with the
// new extension, then prefix + stem + "_1" .. "_100" with it. The caption is
// cleaned first (OutputCaption), so it never names another folder, and its
// stem is cut at a character boundary where the name and the writer's
// temporary name beside it would pass the file system's name limit. Empty
// when all 101 names are taken.
std::optional<std::string> FreeOutputPath(const std::string& folder, std::string_view prefix,
                                          std::string_view caption, std::string_view extension);

// The same, with the paths for which `reserved` is true counted as taken too
// (names promised to outputs that are still being written).
std::optional<std::string> FreeOutputPath(const std::string& folder, std::string_view prefix,
                                          std::string_view caption, std::string_view extension,
                                          const std::function<bool(const std::string& path)>& reserved);
