/*
 * Turns a LAME-style command line into a list of LameStep callables, each run later on a lame_t
 * handle, so every value is checked and every error thrown while parsing rather than while
 * encoding. ParseLameSwitches splits the text into words, recognises long switches, attached
 * values and clustered one-letter switches, looks each one up in the Switches() table, and calls
 * that entry's make to build its step. The value helpers (Number, Integer, FrequencyHz, Kbps) and
 * the builders Mode, Emphasis and Preset report problems by throwing through BadSwitch. The table
 * lists --preset and --alt-preset only for their arity; Preset builds their steps. The steps keep
 * the order written, so a later switch overrides an earlier one.
 */
#include "core/audio/lame_switches.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "core/audio/audio.h"

namespace {

// Every parse error goes through here, so each message carries the same prefix and the switch as
// written; it never returns.
[[noreturn]] void BadSwitch(const std::string& option, const std::string& why) {
  throw AudioError("MP3 编码器命令行：" + option + " " + why);
}

// Parses the whole text as a double and checks low <= v <= high. It rejects empty text, leftover
// characters ("12k") and out-of-range values; NaN fails too, because the negated range test is
// true for it. Example: ("-V", "2.5", 0, 9.999) gives 2.5, while "2.5x" throws.
double Number(const std::string& option, const std::string& text, double low, double high) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end == text.c_str() || *end != '\0' || !(v >= low && v <= high))
    BadSwitch(option, "的数值无效：" + text);
  return v;
}

// Range-checked as in Number, then fractions are rejected: "7" and "7.0" give 7, and "7.5" throws.
int Integer(const std::string& option, const std::string& text, int low, int high) {
  const double v = Number(option, text, low, high);
  if (v != std::floor(v)) BadSwitch(option, "的数值无效：" + text);
  return static_cast<int>(v);
}

// Frequencies are in kHz on LAME's command line; values above 100 are Hz.
int FrequencyHz(const std::string& option, const std::string& text, double high) {
  // Example: "19.5" gives 19500 Hz and "16000" stays 16000; lround takes 15.9995 kHz (15999.5) to
  // 16000.
  const double v = Number(option, text, 0, high);
  return static_cast<int>(std::lround(v <= 100 ? v * 1000 : v));
}

// Bit rates above 8000 are taken as bit/s, as LAME does for --abr.
int Kbps(const std::string& option, const std::string& text) {
  // Example: "192" stays 192 and "192000" becomes 192. "5000" is below 8000, so it stays 5000 and
  // then fails the 320 test. "7" fails the lower bound of 8.
  double v = Number(option, text, 8, 320000);
  if (v >= 8000) v = std::round(v / 1000);
  if (v > 320) BadSwitch(option, "的数值无效：" + text);
  return static_cast<int>(v);
}

// Whether a switch consumes a value, either attached to it or taken from the next word.
enum class Arity { None, Value };

// A table entry. The parser reads arity to decide whether to fetch a value before calling make.
struct Switch {
  Arity arity;
  // Builds the step from the switch as written and its value; may throw.
  std::function<LameStep(const std::string& option, const std::string& value)> make;
};

// A step that does nothing, for switches that are accepted only to be skipped.
LameStep Nothing() { return [](lame_t) {}; }

// A valueless switch with a fixed step; make ignores both of its arguments.
Switch Flag(std::function<void(lame_t)> step) {
  return {Arity::None, [step](const std::string&, const std::string&) { return LameStep(step); }};
}
Switch Valued(std::function<LameStep(const std::string&, const std::string&)> make) { return {Arity::Value, std::move(make)}; }
// The given arity is kept, so an ignored switch that takes a value still consumes it: "--tt Title"
// swallows Title instead of rejecting it as a word that is not a switch.
Switch Ignored(Arity arity) {
  return {arity, [](const std::string&, const std::string&) { return Nothing(); }};
}
// Arity None, so make raises the error as soon as the switch is met, before any value is read.
Switch Refused() {
  return {Arity::None, [](const std::string& o, const std::string&) -> LameStep {
            BadSwitch(o, "只用于 LAME 程序本身的文件处理（原始输入、解码、输出位置），这里无法使用");
          }};
}

// Maps the -m letter to a channel mode; "f" is joint stereo with mid/side forced on every frame.
LameStep Mode(const std::string& option, const std::string& m) {
  if (m == "s") return [](lame_t l) { lame_set_mode(l, STEREO); };
  if (m == "j" || m == "a") return [](lame_t l) { lame_set_mode(l, JOINT_STEREO); };
  if (m == "f")
    return [](lame_t l) {
      lame_set_mode(l, JOINT_STEREO);
      lame_set_force_ms(l, 1);
    };
  if (m == "d") return [](lame_t l) { lame_set_mode(l, DUAL_CHANNEL); };
  if (m == "m") return [](lame_t l) { lame_set_mode(l, MONO); };
  // One channel of a stereo source, as mono.
  if (m == "l" || m == "r") {
    const bool left = m == "l";
    // LAME's mono downmix averages the two channels, so scaling the chosen one by 2 and the other
    // by 0 keeps the chosen channel at its own level.
    return [left](lame_t l) {
      lame_set_mode(l, MONO);
      lame_set_scale_left(l, left ? 2.0f : 0.0f);
      lame_set_scale_right(l, left ? 0.0f : 2.0f);
    };
  }
  BadSwitch(option, "的声道模式无效：" + m);
}

// Only these three letters are accepted. The letter is checked now and its code is set later, when
// the step runs.
LameStep Emphasis(const std::string& option, const std::string& e) {
  if (e == "n") return [](lame_t l) { lame_set_emphasis(l, 0); };
  if (e == "5") return [](lame_t l) { lame_set_emphasis(l, 1); };
  if (e == "c") return [](lame_t l) { lame_set_emphasis(l, 3); };
  BadSwitch(option, "的加重方式无效：" + e);
}

// Resolves a preset name in this order: LAME's own named presets, then "cbr" with its bitrate in
// next, then the older named presets of the encoder settings, then a bare whole number from 8 to
// 320 handed to lame_set_preset. Only "cbr" is given next; when it is absent, Kbps sees "" and
// throws.
LameStep Preset(const std::string& option, const std::string& name, std::optional<std::string> next) {
  // Two-word keys such as "fast standard" match because the parser joins "fast" with the word
  // after it.
  static const std::map<std::string, int> lamePresets = {
      {"standard", STANDARD},          {"extreme", EXTREME},           {"insane", INSANE},
      {"medium", MEDIUM},              {"fast standard", STANDARD_FAST}, {"fast extreme", EXTREME_FAST},
      {"fast medium", MEDIUM_FAST},    {"r3mix", R3MIX}};
  if (const auto it = lamePresets.find(name); it != lamePresets.end()) {
    const int preset = it->second;
    return [preset](lame_t l) { lame_set_preset(l, preset); };
  }
  if (name == "cbr") {
    // Example: "--preset cbr 192" gives CBR at 192 kbps, and "cbr 192000" is read as bit/s and
    // also gives 192.
    const int kbps = Kbps(option + " cbr", next.value_or(""));
    return [kbps](lame_t l) {
      lame_set_VBR(l, vbr_off);
      lame_set_brate(l, kbps);
    };
  }
  if (IsNamedPreset(name)) return [name](lame_t l) { ApplyNamedPreset(l, name); };
  char* end = nullptr;
  // strtol with the end check accepts only a whole decimal number: "128" passes, while "128k" and
  // "" fall through to the error.
  const long abr = std::strtol(name.c_str(), &end, 10);
  if (!name.empty() && *end == '\0' && abr >= 8 && abr <= 320) {
    const int preset = static_cast<int>(abr);
    return [preset](lame_t l) { lame_set_preset(l, preset); };
  }
  BadSwitch(option, "的预设名无效：" + name);
}

// Every switch of the LAME program, by name, without its dashes' meaning:
// one-letter switches are looked up as "-x", long ones as "--name".
const std::map<std::string, Switch>& Switches() {
  // Built once on the first call as a function-local static and shared by every parse. Keys are
  // case-sensitive, so "-v" and "-V", and "-b" and "-B", are different switches.
  static const std::map<std::string, Switch> table = {
      // Bit rate and VBR.
      {"-b", Valued([](const std::string& o, const std::string& v) -> LameStep {
         // -b sets both the CBR bitrate and the VBR minimum, so the value holds whichever mode the
         // rest of the line picks.
         const int kbps = Integer(o, v, 8, 320);
         return [kbps](lame_t l) {
           lame_set_brate(l, kbps);
           lame_set_VBR_min_bitrate_kbps(l, kbps);
         };
       })},
      {"-B", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int kbps = Integer(o, v, 8, 320);
         return [kbps](lame_t l) { lame_set_VBR_max_bitrate_kbps(l, kbps); };
       })},
      {"-V", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const float q = static_cast<float>(Number(o, v, 0, 9.999));
         return [q](lame_t l) {
           // VBR is switched on only when it is off or ABR, so a mode chosen earlier by -v or
           // --vbr-old is kept: "--vbr-old -V2" stays vbr_rh. The test runs when the step is
           // applied after the properties, so it also sees the mode they set.
           if (lame_get_VBR(l) == vbr_off || lame_get_VBR(l) == vbr_abr) lame_set_VBR(l, vbr_default);
           lame_set_VBR_quality(l, q);
         };
       })},
      {"-v", Flag([](lame_t l) { lame_set_VBR(l, vbr_mtrh); })},
      {"--vbr-new", Flag([](lame_t l) { lame_set_VBR(l, vbr_mtrh); })},
      {"--vbr-old", Flag([](lame_t l) { lame_set_VBR(l, vbr_rh); })},
      {"--cbr", Flag([](lame_t l) { lame_set_VBR(l, vbr_off); })},
      {"--abr", Valued([](const std::string& o, const std::string& v) -> LameStep {
         // --abr 160000 is read as bit/s and gives 160 kbps.
         const int kbps = Kbps(o, v);
         return [kbps](lame_t l) {
           lame_set_VBR(l, vbr_abr);
           lame_set_VBR_mean_bitrate_kbps(l, kbps);
         };
       })},
      {"-F", Flag([](lame_t l) { lame_set_VBR_hard_min(l, 1); })},
      {"--comp", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const float ratio = static_cast<float>(Number(o, v, 1, 100));
         return [ratio](lame_t l) { lame_set_compression_ratio(l, ratio); };
       })},
      {"--freeformat", Flag([](lame_t l) { lame_set_free_format(l, 1); })},
      // Quality and speed.
      {"-q", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int q = Integer(o, v, 0, 9);
         return [q](lame_t l) { lame_set_quality(l, q); };
       })},
      {"-h", Flag([](lame_t l) { lame_set_quality(l, 2); })},
      {"-f", Flag([](lame_t l) { lame_set_quality(l, 7); })},
      {"--noasm", Valued([](const std::string& o, const std::string& v) -> LameStep {
         int which = 0;
         if (v == "mmx") which = MMX;
         else if (v == "3dnow") which = AMD_3DNOW;
         else if (v == "sse") which = SSE;
         else BadSwitch(o, "的指令集无效：" + v);
         // The 0 switches the named instruction set off.
         return [which](lame_t l) { lame_set_asm_optimizations(l, which, 0); };
       })},
      // Channels.
      {"-m", Valued(Mode)},
      {"-a", Flag([](lame_t l) { lame_set_mode(l, MONO); })},
      {"--scale", Valued([](const std::string& o, const std::string& v) -> LameStep {
         // A multiplier on the input samples, from 0 to 1000.
         const float s = static_cast<float>(Number(o, v, 0, 1000));
         return [s](lame_t l) { lame_set_scale(l, s); };
       })},
      {"--scale-l", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const float s = static_cast<float>(Number(o, v, 0, 1000));
         return [s](lame_t l) { lame_set_scale_left(l, s); };
       })},
      {"--scale-r", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const float s = static_cast<float>(Number(o, v, 0, 1000));
         return [s](lame_t l) { lame_set_scale_right(l, s); };
       })},
      // Stream flags.
      {"-c", Flag([](lame_t l) { lame_set_copyright(l, 1); })},
      {"-o", Flag([](lame_t l) { lame_set_original(l, 0); })},
      {"-p", Flag([](lame_t l) { lame_set_error_protection(l, 1); })},
      {"-e", Valued(Emphasis)},
      {"-t", Flag([](lame_t l) { lame_set_bWriteVbrTag(l, 0); })},
      {"-T", Flag([](lame_t l) { lame_set_bWriteVbrTag(l, 1); })},
      {"--nores", Flag([](lame_t l) { lame_set_disable_reservoir(l, 1); })},
      {"--strictly-enforce-ISO", Flag([](lame_t l) { lame_set_strict_ISO(l, 1); })},
      // Filters and rate.
      {"--lowpass", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int hz = FrequencyHz(o, v, 48000);
         return [hz](lame_t l) { lame_set_lowpassfreq(l, hz); };
       })},
      {"--lowpass-width", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int hz = FrequencyHz(o, v, 48000);
         return [hz](lame_t l) { lame_set_lowpasswidth(l, hz); };
       })},
      {"--highpass", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int hz = FrequencyHz(o, v, 48000);
         return [hz](lame_t l) { lame_set_highpassfreq(l, hz); };
       })},
      {"--highpass-width", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int hz = FrequencyHz(o, v, 48000);
         return [hz](lame_t l) { lame_set_highpasswidth(l, hz); };
       })},
      {"-k", Flag([](lame_t l) {
         // Both filters are set to -1, which turns them off in LAME.
         lame_set_lowpassfreq(l, -1);
         lame_set_highpassfreq(l, -1);
       })},
      {"--resample", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int hz = FrequencyHz(o, v, 48000);
         // Checked after scaling, so "8" (kHz) and "8000" both pass, while "7.9" and "7999" throw.
         if (hz < 8000) BadSwitch(o, "的数值无效：" + v);
         return [hz](lame_t l) { lame_set_out_samplerate(l, hz); };
       })},
      // Presets.
      {"--preset", Valued([](const std::string&, const std::string&) { return Nothing(); })},  // parsed apart
      {"--alt-preset", Valued([](const std::string&, const std::string&) { return Nothing(); })},
      {"--r3mix", Flag([](lame_t l) { lame_set_preset(l, R3MIX); })},
      // Psychoacoustics.
      {"--athonly", Flag([](lame_t l) { lame_set_ATHonly(l, 1); })},
      {"--athshort", Flag([](lame_t l) { lame_set_ATHshort(l, 1); })},
      {"--noath", Flag([](lame_t l) { lame_set_noATH(l, 1); })},
      {"--athtype", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int t = Integer(o, v, 0, 5);
         return [t](lame_t l) { lame_set_ATHtype(l, t); };
       })},
      {"--athlower", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const float db = static_cast<float>(Number(o, v, -100, 100));
         return [db](lame_t l) { lame_set_ATHlower(l, db); };
       })},
      {"--athaa-type", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int t = Integer(o, v, 0, 3);
         return [t](lame_t l) { lame_set_athaa_type(l, t); };
       })},
      {"--athaa-sensitivity", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const float db = static_cast<float>(Number(o, v, -100, 100));
         return [db](lame_t l) { lame_set_athaa_sensitivity(l, db); };
       })},
      {"--short", Flag([](lame_t l) { lame_set_no_short_blocks(l, 0); })},
      {"--noshort", Flag([](lame_t l) { lame_set_no_short_blocks(l, 1); })},
      {"--allshort", Flag([](lame_t l) { lame_set_force_short_blocks(l, 1); })},
      {"-d", Flag([](lame_t l) { lame_set_allow_diff_short(l, 1); })},
      {"--allow-diff-short", Flag([](lame_t l) { lame_set_allow_diff_short(l, 1); })},
      {"--notemp", Flag([](lame_t l) { lame_set_useTemporal(l, 0); })},
      {"--temporal-masking", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int on = Integer(o, v, 0, 1);
         return [on](lame_t l) { lame_set_useTemporal(l, on); };
       })},
      {"--interch", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const float r = static_cast<float>(Number(o, v, 0, 1));
         return [r](lame_t l) { lame_set_interChRatio(l, r); };
       })},
      {"--nsmsfix", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const double f = Number(o, v, 0, 10);
         return [f](lame_t l) { lame_set_msfix(l, f); };
       })},
      {"-X", Valued([](const std::string& o, const std::string& v) -> LameStep {
         const int x = Integer(o, v, 0, 7);
         // The same quantization comparison is set for both long and short blocks.
         return [x](lame_t l) {
           lame_set_quant_comp(l, x);
           lame_set_quant_comp_short(l, x);
         };
       })},
      {"-Y", Flag([](lame_t l) { lame_set_experimentalY(l, 1); })},
      {"-Z", Flag([](lame_t l) { lame_set_experimentalZ(l, 1); })},
      // ReplayGain analysis (LAME stores it in its tag).
      {"--replaygain-fast", Flag([](lame_t l) { lame_set_findReplayGain(l, 1); })},
      {"--replaygain-accurate", Flag([](lame_t l) {
         // Besides analysing the gain, this decodes the output on the fly; --clipdetect sets the
         // same two things.
         lame_set_findReplayGain(l, 1);
         lame_set_decode_on_the_fly(l, 1);
       })},
      {"--noreplaygain", Flag([](lame_t l) { lame_set_findReplayGain(l, 0); })},
      {"--clipdetect", Flag([](lame_t l) {
         lame_set_findReplayGain(l, 1);
         lame_set_decode_on_the_fly(l, 1);
       })},
      // Display and process switches of the LAME program: nothing to do.
      {"-S", Ignored(Arity::None)},
      {"--silent", Ignored(Arity::None)},
      {"--quiet", Ignored(Arity::None)},
      {"--verbose", Ignored(Arity::None)},
      {"--nohist", Ignored(Arity::None)},
      {"--disptime", Ignored(Arity::Value)},
      {"--priority", Ignored(Arity::Value)},
      {"--flush", Ignored(Arity::None)},
      // ID3 tags: the conversion writes the row's own tags.
      {"--tt", Ignored(Arity::Value)},
      {"--ta", Ignored(Arity::Value)},
      {"--tl", Ignored(Arity::Value)},
      {"--ty", Ignored(Arity::Value)},
      {"--tc", Ignored(Arity::Value)},
      {"--tn", Ignored(Arity::Value)},
      {"--tg", Ignored(Arity::Value)},
      {"--tv", Ignored(Arity::Value)},
      {"--add-id3v2", Ignored(Arity::None)},
      {"--id3v1-only", Ignored(Arity::None)},
      {"--id3v2-only", Ignored(Arity::None)},
      {"--id3v2-latin1", Ignored(Arity::None)},
      {"--id3v2-utf16", Ignored(Arity::None)},
      {"--space-id3v1", Ignored(Arity::None)},
      {"--pad-id3v2", Ignored(Arity::None)},
      {"--pad-id3v2-size", Ignored(Arity::Value)},
      {"--ignore-tag-errors", Ignored(Arity::None)},
      // The LAME program's own input and output handling.
      {"-r", Refused()},
      {"-x", Refused()},
      {"-s", Refused()},
      {"-g", Refused()},
      {"--bitwidth", Refused()},
      {"--signed", Refused()},
      {"--unsigned", Refused()},
      {"--little-endian", Refused()},
      {"--big-endian", Refused()},
      {"--mp1input", Refused()},
      {"--mp2input", Refused()},
      {"--mp3input", Refused()},
      {"--nogap", Refused()},
      {"--nogapout", Refused()},
      {"--nogaptags", Refused()},
      {"--out-dir", Refused()},
      {"--decode", Refused()},
      {"--swap-channel", Refused()},
      {"--genre-list", Refused()},
      {"--help", Refused()},
      {"--longhelp", Refused()},
      {"--usage", Refused()},
      {"--license", Refused()},
  };
  return table;
}

// Splits the text on whitespace, with no quoting, and hands out the words in order. Take indexes
// past the end unless Done has been checked first.
class Words {
 public:
  explicit Words(const std::string& text) {
    std::istringstream in(text);
    std::string w;
    while (in >> w) words_.push_back(w);
  }
  bool Done() const { return next_ >= words_.size(); }
  std::string Take() { return words_[next_++]; }
  // Used for the optional bitrate after "cbr"; at the end of the text it yields nullopt instead of
  // throwing.
  std::optional<std::string> TakeIfAny() { return Done() ? std::nullopt : std::optional(Take()); }

 private:
  std::vector<std::string> words_;
  std::size_t next_ = 0;
};

// An attached value wins. Otherwise the next word is taken whatever it looks like, so "-b -h"
// gives -b the value "-h", which then fails its number check.
std::string ValueOf(const std::string& option, std::optional<std::string> attached, Words& words) {
  if (attached) return *attached;
  if (words.Done()) BadSwitch(option, "缺少数值");
  return words.Take();
}

// An exact lookup; an unknown name throws with the name as written.
const Switch& Find(const std::string& option) {
  const auto it = Switches().find(option);
  if (it == Switches().end()) BadSwitch(option, "是未知的选项");
  return it->second;
}

}  // namespace

// Walks the words from left to right and appends one step per switch, in the order written.
std::vector<LameStep> ParseLameSwitches(const std::string& text) {
  std::vector<LameStep> steps;
  Words words(text);
  while (!words.Done()) {
    const std::string word = words.Take();
    // Rejects a lone "-" and any word not starting with '-', so a value must follow the switch
    // that takes it.
    if (word.size() < 2 || word[0] != '-') BadSwitch(word, "不是开关（开关以 \"-\" 开头）");
    if (word[1] == '-') {
      // "--name" or "--name=value".
      const std::size_t eq = word.find('=');
      // For "--lowpass=16" the option is "--lowpass" and the attached value is "16". With no '=',
      // eq is npos and substr takes the whole word.
      const std::string option = word.substr(0, eq);
      std::optional<std::string> attached;
      if (eq != std::string::npos) attached = word.substr(eq + 1);
      const Switch& s = Find(option);
      if (s.arity == Arity::None) {
        // A valueless long switch written with '=' throws rather than silently dropping the value.
        if (attached) BadSwitch(option, "不带数值");
        steps.push_back(s.make(option, ""));
      } else if (option == "--preset" || option == "--alt-preset") {
        std::string name = ValueOf(option, attached, words);
        // "fast" always takes one more word, never an attached one: "--preset fast extreme"
        // becomes "fast extreme".
        if (name == "fast") name += " " + ValueOf(option, std::nullopt, words);
        // Only "cbr" may take a further word, which is its bitrate.
        steps.push_back(Preset(option, name, name == "cbr" ? words.TakeIfAny() : std::nullopt));
      } else {
        steps.push_back(s.make(option, ValueOf(option, attached, words)));
      }
      continue;
    }
    // One-letter switches, clustered ("-hc"); a switch with a value takes
    // the rest of the word ("-b128", "-mj") or the next word.
    for (std::size_t i = 1; i < word.size(); ++i) {
      const std::string option = std::string("-") + word[i];
      const Switch& s = Find(option);
      if (s.arity == Arity::None) {
        steps.push_back(s.make(option, ""));
        continue;
      }
      std::optional<std::string> attached;
      // Everything after the letter is the value, so "-mj" is -m with "j" and "-b128" is -b with
      // "128".
      if (i + 1 < word.size()) attached = word.substr(i + 1);
      steps.push_back(s.make(option, ValueOf(option, attached, words)));
      // The rest of the word was the value, or the value came from the next word; either way this
      // word is finished.
      break;
    }
  }
  return steps;
}
