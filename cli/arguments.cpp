/*
 * Turns the command-line words into an Arguments record for the convert, info and tags commands,
 * throwing UsageError with a message in Chinese or English at the first bad word. Parser walks the
 * words once, left to right: Word handles inputs and the options without a value, and hands every
 * other option to ValueOption, which looks it up in the ValueOptions table of setters. Most
 * setters check their value with Integer, Decimal or a choice helper before storing it. Options
 * tied to convert are refused under other commands by RequireConvert, which works only because the
 * command is taken from the first word before any option is read.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

#include "core/runs/main_state.h"
#include "core/runs/name_pattern.h"
#include "core/settings/fixed_lists.h"
#include "cli/messages.h"

namespace cli {

namespace {

constexpr int32_t MaxFadeSeconds = 20;
constexpr int MaxJobs = 256;

// The message picked by Tr is followed by detail as given, such as the quoted word; being noreturn
// lets helpers that return a value end on a Fail call.
[[noreturn]] void Fail(std::string_view chinese, std::string_view english, const std::string& detail = {}) {
  throw UsageError(Tr(chinese, english) + detail);
}

// Each byte goes through unsigned char so bytes of UTF-8 text reach tolower without negative
// values; this is what makes "MP3" or "Skip" match.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// from_chars must consume the whole text, so "12x" is refused, as is "+5", since from_chars takes
// no plus sign; overflow sets ec. For example, "-j 300" fails with "(1..256)".
int32_t Integer(const std::string& option, const std::string& text, int32_t min, int32_t max) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    Fail("选项 " + option + " 的值无效: ", "invalid value for " + option + ": ",
         "\"" + text + "\" (" + std::to_string(min) + ".." + std::to_string(max) + ")");
  return value;
}

double Decimal(const std::string& option, const std::string& text, double min, double max) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (ec != std::errc() || end != text.data() + text.size() || !(value >= min && value <= max))
    Fail("选项 " + option + " 的值无效: ", "invalid value for " + option + ": ",
         "\"" + text + "\" (" + std::to_string(static_cast<int>(min)) + ".." + std::to_string(static_cast<int>(max)) +
             ")");
  return value;
}

// 0 and 1 are the stored mode numbers; nullopt lets the caller decide whether an unknown word is
// an error or a following input file.
std::optional<int32_t> NormalizeModeOf(const std::string& text) {
  const std::string word = Lower(text);
  if (word == "peak") return 0;
  if (word == "loudness") return 1;
  return std::nullopt;
}

// An empty folder name would fall back to the stored output folder without
// a word; the user meant a folder, so it is refused.
std::string OutputFolder(const std::string& option, const std::string& text) {
  if (text.empty()) Fail("选项 " + option + " 的输出文件夹为空", "empty output folder for " + option);
  return text;
}

// A rate of the VOX read-rate list, in Hz.
int32_t VoxRate(const std::string& option, const std::string& text) {
  // The list of rates is built only for the error message; a match returns before it is complete,
  // and matching is on the exact text, so "08000" is refused.
  std::string choices;
  for (int32_t rate : lists::VoxReadRates) {
    if (text == std::to_string(rate)) return rate;
    choices += (choices.empty() ? "" : "|") + std::to_string(rate);
  }
  Fail("选项 " + option + " 的值无效: ", "invalid value for " + option + ": ", "\"" + text + "\" (" + choices + ")");
}

int32_t ExistingChoice(const std::string& option, const std::string& text) {
  const std::string word = Lower(text);
  // The returned numbers 0, 1 and 2 are the stored choice indexes.
  if (word == "number") return 0;
  if (word == "skip") return 1;
  if (word == "update") return 2;
  Fail("选项 " + option + " 的值无效: ", "invalid value for " + option + ": ", "\"" + text + "\" (number|skip|update)");
}

// A pattern naming a field there is not is refused before anything is read.
std::string NamePattern(const std::string& option, const std::string& text) {
  // The field named in the message is the one UnknownField reports.
  if (const auto field = UnknownField(text))
    throw UsageError(option + ": " + UserText(messages::Message(messages::Id::UnknownNameField, {*field})));
  return text;
}

// The options of each command that take a value, and what they set.
using Setter = std::function<void(Arguments&, const std::string& option, const std::string& value)>;

int32_t FormatIndex(const std::string& text) {
  static const std::map<std::string, int32_t> formats = {
      {"mp3", FormatMp3},   {"wav", FormatWav},   {"wma", FormatWma}, {"ogg", FormatOgg},
      {"vox", FormatVox},   {"flac", FormatFlac}, {"opus", FormatOpus}, {"m4a", FormatAac}};
  // The keys are lower case and the text is lowered, so "OGG" matches.
  const auto it = formats.find(Lower(text));
  if (it == formats.end())
    Fail("未知的输出格式: ", "unknown output format: ", "\"" + text + "\" (mp3|wav|wma|ogg|vox|flac|opus|m4a)");
  return it->second;
}

// The position of a word in a list of choices, as the key stores it.
int32_t Choice(const std::string& option, const std::string& text, const std::vector<std::string>& choices) {
  std::string all;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Only the text is lowered, so every choice must be written in lower case; "Source" then
    // matches "source".
    if (Lower(text) == choices[i]) return static_cast<int32_t>(i);
    all += (all.empty() ? "" : "|") + choices[i];
  }
  Fail("选项 " + option + " 的值无效: ", "invalid value for " + option + ": ", "\"" + text + "\" (" + all + ")");
}

// "source" or a rate of the sample-rate list: 0 keeps the source's rate,
// 1.. the list's positions.
int32_t FlacRatePosition(const std::string& option, const std::string& text) {
  // Position 0 keeps the source's rate; the rate at index i of the list is stored as i + 1.
  std::vector<std::string> choices = {"source"};
  for (int32_t rate : lists::SampleRates) choices.push_back(std::to_string(rate));
  return Choice(option, text, choices);
}

// Pairs pile up in command-line order, so a repeated encoder option adds a second pair instead of
// replacing the first. The key is kept by address.
void SetKey(Arguments& a, const SettingKey& key, int32_t value) { a.convert.encoderKeys.emplace_back(&key, value); }
Setter IntegerKey(const SettingKey& key) {
  // The range comes from the key itself, so the accepted values follow the key's min and max.
  return [&key](Arguments& a, const std::string& o, const std::string& v) { SetKey(a, key, Integer(o, v, key.min, key.max)); };
}
Setter ChoiceKey(const SettingKey& key, std::vector<std::string> choices) {
  return [&key, choices](Arguments& a, const std::string& o, const std::string& v) { SetKey(a, key, Choice(o, v, choices)); };
}

// Help and version never get here: Parse handles them before this call.
Command CommandOf(const std::string& word) {
  if (word == "convert") return Command::Convert;
  if (word == "info") return Command::Info;
  if (word == "tags") return Command::Tags;
  Fail("未知的命令: ", "unknown command: ", "\"" + word + "\"");
}

const std::map<std::string, Setter>& ValueOptions() {
  // Built once, on the first call. Short and long spellings share a setter, and for plain fields a
  // repeated option leaves the last value.
  static const std::map<std::string, Setter> options = {
      {"-f", [](Arguments& a, const std::string&, const std::string& v) { a.convert.format = FormatIndex(v); }},
      {"--format", [](Arguments& a, const std::string&, const std::string& v) { a.convert.format = FormatIndex(v); }},
      {"-o", [](Arguments& a, const std::string& o, const std::string& v) { a.convert.outputDir = OutputFolder(o, v); }},
      {"--output",
       [](Arguments& a, const std::string& o, const std::string& v) { a.convert.outputDir = OutputFolder(o, v); }},
      {"--fade-in",
       [](Arguments& a, const std::string& o, const std::string& v) { a.convert.fadeIn = Integer(o, v, 0, MaxFadeSeconds); }},
      {"--fade-out",
       [](Arguments& a, const std::string& o, const std::string& v) { a.convert.fadeOut = Integer(o, v, 0, MaxFadeSeconds); }},
      {"--title", [](Arguments& a, const std::string&, const std::string& v) { a.convert.title = v; }},
      {"--artist", [](Arguments& a, const std::string&, const std::string& v) { a.convert.artist = v; }},
      {"--album", [](Arguments& a, const std::string&, const std::string& v) { a.convert.album = v; }},
      {"--year", [](Arguments& a, const std::string&, const std::string& v) { a.convert.year = v; }},
      {"--genre", [](Arguments& a, const std::string&, const std::string& v) { a.convert.genre = v; }},
      {"-j", [](Arguments& a, const std::string& o, const std::string& v) { a.convert.jobs = Integer(o, v, 1, MaxJobs); }},
      {"--jobs",
       [](Arguments& a, const std::string& o, const std::string& v) { a.convert.jobs = Integer(o, v, 1, MaxJobs); }},
      {"--config", [](Arguments& a, const std::string&, const std::string& v) { a.convert.configFile = v; }},
      {"--name",
       [](Arguments& a, const std::string& o, const std::string& v) { a.convert.namePattern = NamePattern(o, v); }},
      {"--existing",
       [](Arguments& a, const std::string& o, const std::string& v) { a.convert.existing = ExistingChoice(o, v); }},
      {"--target",
       [](Arguments& a, const std::string& o, const std::string& v) { a.convert.target = Integer(o, v, -40, -5); }},
      {"--true-peak",
       [](Arguments& a, const std::string& o, const std::string& v) { a.convert.truePeak = Decimal(o, v, -9, 0); }},
      {"--normalize",
       [](Arguments& a, const std::string& o, const std::string& v) {
         // The flag is set before the mode is checked, but a bad mode throws anyway, so the record
         // is never returned.
         a.convert.normalize = true;
         a.convert.normalizeMode = NormalizeModeOf(v);
         if (!a.convert.normalizeMode)
           Fail("选项 " + o + " 的值无效: ", "invalid value for " + o + ": ", "\"" + v + "\" (peak|loudness)");
       }},
      {"--vox-rate", [](Arguments& a, const std::string& o, const std::string& v) { a.voxRate = VoxRate(o, v); }},
      {"--flac-level", IntegerKey(keys::FlacLevel)},
      {"--flac-bits", ChoiceKey(keys::FlacBits, {"16", "24", "source"})},
      {"--flac-rate",
       [](Arguments& a, const std::string& o, const std::string& v) { SetKey(a, keys::FlacFrequency, FlacRatePosition(o, v)); }},
      {"--opus-bitrate", IntegerKey(keys::OpusBitrate)},
      {"--opus-mode", ChoiceKey(keys::OpusMode, {"vbr", "cvbr", "cbr"})},
      {"--opus-application", ChoiceKey(keys::OpusApplication, {"music", "voice"})},
      {"--aac-bitrate", IntegerKey(keys::AacBitrate)},
  };
  return options;
}

// Only --config and --vox-rate are accepted under every command; the rest of the table needs
// convert.
bool ConvertOnly(const std::string& option) { return option != "--config" && option != "--vox-rate"; }

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& words) : words_(words) {}

  Arguments Parse() {
    if (words_.empty()) Fail("缺少命令", "missing command");
    const std::string& first = words_[0];
    // Help and version are accepted only as the first word and with nothing after it.
    if (first == "--help" || first == "-h") return Only(Command::Help);
    if (first == "--version" || first == "-V") return Only(Command::Version);
    // An option before the command word is refused rather than skipped.
    if (!first.empty() && first[0] == '-') Fail("未知的选项: ", "unknown option: ", first);
    args_.command = CommandOf(first);
    // Word advances next_ itself, by two when it also takes an option's value.
    for (next_ = 1; next_ < words_.size();) Word();
    // "convert --help" returns here with no inputs, since the missing-input check would otherwise
    // fail it.
    if (args_.command == Command::Help) return args_;
    if (args_.inputs.empty()) Fail("缺少文件或文件夹", "missing file or folder");
    return args_;
  }

 private:
  Arguments Only(Command command) {
    if (words_.size() > 1) Fail("多余的参数: ", "unexpected argument: ", words_[1]);
    args_.command = command;
    return args_;
  }

  void Word() {
    const std::string word = words_[next_++];
    // After "--" every word is an input, even "-x"; a lone "-" and an empty word are inputs as
    // well.
    if (endOfOptions_ || word == "-" || word.empty() || word[0] != '-') {
      args_.inputs.push_back(word);
      return;
    }
    if (word == "--") {
      endOfOptions_ = true;
      return;
    }
    if (word == "--help" || word == "-h") {
      args_.command = Command::Help;
      return;
    }
    if (word == "-r" || word == "--recursive") {
      args_.recursive = true;
      return;
    }
    if (word == "--keep-tree" || word == "--no-keep-tree") {
      RequireConvert(word);
      args_.convert.keepTree = word == "--keep-tree";
      return;
    }
    if (word == "--dry-run") {
      RequireConvert(word);
      args_.convert.dryRun = true;
      return;
    }
    if (word == "--json") {
      // --json is accepted under info and tags only.
      if (args_.command == Command::Convert) Fail("convert 命令没有选项 ", "convert has no option ", word);
      args_.json = true;
      return;
    }
    if (word == "--loudness") {
      if (args_.command != Command::Info) Fail("只有 info 命令有选项 ", "only info has the option ", word);
      args_.loudness = true;
      return;
    }
    if (word == "--normalize") {
      // The mode may follow as its own word: "--normalize loudness".
      RequireConvert(word);
      args_.convert.normalize = true;
      // The next word is taken only if it names a mode, so in "--normalize song.mp3" the file
      // stays an input and normalizeMode stays unset.
      if (next_ < words_.size()) {
        if (const auto mode = NormalizeModeOf(words_[next_])) {
          args_.convert.normalizeMode = mode;
          ++next_;
        }
      }
      return;
    }
    if (word == "--folder-cover" || word == "--no-folder-cover") {
      RequireConvert(word);
      args_.convert.folderCover = word == "--folder-cover";
      return;
    }
    if (word == "--album-gain" || word == "--replaygain" || word == "--no-replaygain") {
      RequireConvert(word);
      // --album-gain leaves replayGain as it was; only the other two words set it, true or false.
      if (word == "--album-gain") args_.convert.albumGain = true;
      else args_.convert.replayGain = word == "--replaygain";
      return;
    }
    ValueOption(word);
  }

  void ValueOption(const std::string& word) {
    std::string option = word;
    std::optional<std::string> value;
    // Long options only, split at the first '=': "--title=" gives an empty title, and "--jobs=4"
    // is the same as "--jobs 4".
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      option = word.substr(0, eq);
      value = word.substr(eq + 1);
    } else if (word.size() > 2 && word[1] != '-' && ValueOptions().count(word.substr(0, 2))) {
      option = word.substr(0, 2);  // "-j4", "-fogg"
      value = word.substr(2);
    }
    const auto it = ValueOptions().find(option);
    // The unknown-option check comes first, so a misspelled option is named as unknown even under
    // the wrong command.
    if (it == ValueOptions().end()) Fail("未知的选项: ", "unknown option: ", option);
    if (ConvertOnly(option)) RequireConvert(option);
    if (!value) {
      // The next word is taken whatever it looks like, so "-o -x" sets the folder "-x".
      if (next_ >= words_.size()) Fail("选项缺少值: ", "option needs a value: ", option);
      value = words_[next_++];
    }
    it->second(args_, option, *value);
  }

  void RequireConvert(const std::string& option) {
    if (args_.command != Command::Convert) Fail("只有 convert 命令有选项 ", "only convert has the option ", option);
  }

  // Held by reference, so the Parser must not outlive the words it was given.
  const std::vector<std::string>& words_;
  std::size_t next_ = 0;
  // Set by "--" and never cleared.
  bool endOfOptions_ = false;
  Arguments args_;
};

}  // namespace

// A fresh Parser for each call, so no state carries over from earlier parses.
Arguments ParseArguments(const std::vector<std::string>& words) { return Parser(words).Parse(); }

}  // namespace cli
