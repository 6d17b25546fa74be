// The catalogue itself: every id with its Chinese text, as the window shows
// it, and its English text, as tonvara-cli shows it under a non-Chinese
// locale. "{0}", "{1}", ... stand for a message's arguments.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/messages/ids.h"

namespace messages {

namespace catalogue {

using enum Id;

// Chinese first, as the window shows it; then the English of tonvara-cli.
inline constexpr std::array<Entry, static_cast<std::size_t>(Count)> Entries{{
    {WithCause, "{0}（{1}）", "{0} ({1})"},
    {NextLine, "{0}\n{1}", "{0}\n{1}"},
    {FileCause, "“{0}”：{1}", "\"{0}\": {1}"},
    {PathCause, "{0}: {1}", "{0}: {1}"},

    {StopConversionFirst, "请首先停止转换!", "Please stop the conversion first!"},
    {AddFilesFirst, "请添加文件!", "Please add files!"},
    {UnsupportedFile, "{0} 此文件不被支持.", "{0}: this file is not supported."},
    {NotFound, "{0} 不存在.", "{0}: no such file or folder."},
    {Removed, "{0} 已被移除.", "{0} has been removed."},
    {StatusNotConverted, "未转换", "not converted"},
    {StatusConverting, "正在转换", "converting"},
    {StatusDone, "完成", "done"},
    {StatusDoneAtCeiling, "完成 (受真峰值上限限制)", "done (held at the true-peak ceiling)"},
    {StatusDoneClipped, "完成 (已削波 {0} 个采样)", "done ({0} samples clipped)"},
    {StatusFailed, "失败", "failed"},
    {NoReadableAudioCause, "源文件中没有可读取的音频 (文件可能已被截断或损坏)",
     "the source holds no readable audio (the file may be cut short or damaged)"},
    {CannotCreateOutputFolder, "无法创建输出目录: {0}", "Cannot create the output folder: {0}"},
    {UnknownOutputFormat, "未知的输出格式: {0}", "Unknown output format: {0}"},
    {BadOutputFormatSettings, "输出格式设置有误: {0}", "The output format settings are wrong: {0}"},
    {ConversionFailed, "{0} 转换失败:\n{1}", "{0}: conversion failed:\n{1}"},
    {NoFreeOutputName, "{0}: 输出目录 {1} 中 {2} 的输出文件名及其 100 个编号名称都已存在, 此文件未转换.",
     "{0}: in the output folder {1}, the output name {2} and its 100 numbered names all exist; this file was "
     "not converted."},
    {CannotWriteAlbumGain, "无法写入专辑增益:", "cannot write the album gain:"},
    {NormalizationFailed, "规范化失败", "normalization failed"},
    {GainAtCeiling, "{0}: 增益受真峰值上限限制, 未达到目标响度.",
     "{0}: the gain stopped at the true-peak ceiling, below the target loudness."},
    {CannotMeasureLoudness, "{0}: 无法测量响度: {1}", "{0}: cannot measure the loudness: {1}"},
    {ListMono, " 单声", " mono"},
    {ListStereo, " 立体声", " stereo"},

    {UnreadableFolder, "无法读取文件夹 {0}, 已跳过.", "{0}: this folder cannot be read; skipped."},
    {StatusSkipped, "已跳过", "skipped"},
    {UnknownTitle, "未知标题", "Unknown Title"},
    {UnknownArtist, "未知艺术家", "Unknown Artist"},
    {UnknownAlbum, "未知专辑", "Unknown Album"},
    {UnknownYear, "未知年份", "Unknown Year"},
    {UnknownGenre, "未知流派", "Unknown Genre"},
    {CannotReplaceOutput, "无法用新的输出替换 {0}, 原文件未改动", "cannot replace {0} with the new output; the old file is unchanged"},
    {UnknownNameField, "文件名模板中的字段未知: {0}", "unknown field in the name pattern: {0}"},
    {DryRunWrite, "{0} -> {1}", "{0} -> {1}"},
    {DryRunReplace, "{0} -> {1} (替换较旧的输出)", "{0} -> {1} (replaces an older output)"},
    {DryRunSkip, "{0}: 已跳过 ({1} 已存在)", "{0}: skipped ({1} exists)"},
    {DryRunSummary, "将写入 {0} 个文件, 跳过 {1} 个 (未作任何改动)", "dry run: {0} to write, {1} to skip (nothing was changed)"},

    {NotAFile, "不是文件或不存在", "is not a file or does not exist"},
    {FileEmpty, "文件是空的", "the file is empty"},
    {UnrecognizedFormat, "无法识别的音频格式", "unrecognized audio format"},
    {CannotReadFormatInfo, "无法读取音频格式信息", "cannot read the audio format information"},
    {UnsupportedCoding, "不支持这种音频编码", "this audio coding is not supported"},
    {NoAudioInFile, "文件中没有音频", "the file holds no audio"},
    {OutOfMemory, "内存不足", "out of memory"},
    {CannotOpenDecoder, "无法打开音频解码器", "cannot open the audio decoder"},
    {UnknownRateOrChannels, "无法确定采样率或声道数", "cannot tell the sample rate or the channels"},
    {DecodingFailed, "解码失败", "decoding failed"},
    {DamagedVorbisData, "Ogg Vorbis 数据损坏", "damaged Ogg Vorbis data"},
    {SampleConversionFailed, "采样格式转换失败", "sample format conversion failed"},
    {UnknownSampleSize, "无法确定采样大小", "cannot tell the sample size"},
    {UnsupportedReadRate, "不支持的采样率 {0} Hz（支持 {1} 到 {2} Hz）",
     "unsupported sample rate {0} Hz (supported: {1} to {2} Hz)"},
    {Id3TagOversized, "ID3 标签过大，文件已损坏", "the ID3 tag is too large; the file is damaged"},
    {Id3TagTooManyFrames, "ID3 标签的帧数超过 {0}，文件已损坏",
     "the ID3 tag has more than {0} frames; the file is damaged"},
    {VoxRateInvalid, "VOX 采样率无效", "invalid VOX sample rate"},
    {CannotReadVox, "无法读取 VOX 文件", "cannot read the VOX file"},
    {NoReadableAudio, "源文件中没有可读取的音频", "the source holds no readable audio"},
    {SourceChanged, "源文件在读取期间被更改", "the source was changed while it was read"},
    {NoSourceOpen, "没有打开的源文件", "no source file is open"},
    {CannotReadAgain, "此音频对象不能再次读取文件", "this audio object cannot read the file again"},
    {HeaderFormatMismatch, "文件头所述的格式与解码器读到的不同（文件可能已损坏）",
     "the format the header states differs from what the decoder reads (the file may be damaged)"},

    {AudioObjectDisabled, "音频对象未启用", "the audio object is not enabled"},
    {AudioObjectBusy, "音频对象仍打开着另一个文件，请先关闭", "the audio object still has another file open"},
    {InputFormatInvalid, "输入采样格式无效", "invalid input sample format"},
    {UnsupportedOutputFormat,
     "不支持的输出格式（扩展名应为 .mp3、.wav、.wma、.ogg、.vox、.flac、.opus 或 .m4a）",
     "unsupported output format (the extension must be .mp3, .wav, .wma, .ogg, .vox, .flac, .opus or .m4a)"},
    {WriteWithoutOutput, "写入失败：没有打开的输出文件", "write failed: no output file is open"},
    {WriteChannelsMismatch, "写入的声道数与输入格式不符", "the block's channels do not match the input format"},
    {FileExists, "文件已存在，不会覆盖", "the file exists and is not overwritten"},
    {OutputFolderMissing, "输出文件夹不存在", "the output folder does not exist"},
    {CannotCreateOutputFile, "无法创建输出文件", "cannot create the output file"},
    {CannotFinishOutputFile, "无法完成输出文件", "cannot finish the output file"},
    {WriteFailed, "写入失败", "write failed"},
    {UnsupportedSampleFormat, "不支持的采样格式", "unsupported sample format"},
    {WavBitsInvalid, "WAV 采样位数应为 8、16、24 或 32", "WAV sample size must be 8, 16, 24 or 32"},
    {ResampleFormatInvalid, "采样率或声道数无效", "invalid sample rate or channels"},
    {CannotInitResampling, "无法初始化重采样", "cannot initialize resampling"},
    {ResamplingFailed, "重采样失败", "resampling failed"},
    {Mp3PresetInvalid, "MP3 预设编号无效：{0}", "invalid MP3 preset number: {0}"},
    {Mp3AltPresetInvalid, "MP3 备选预设编号无效：{0}", "invalid MP3 alternative preset number: {0}"},
    {Mp3EncodingFailed, "MP3 编码失败（LAME 错误 {0}）", "MP3 encoding failed (LAME error {0})"},
    {CannotWriteMp3InfoFrame, "无法写入 MP3 信息帧", "cannot write the MP3 info frame"},
    {CannotInitMp3Encoder, "无法初始化 MP3 编码器", "cannot initialize the MP3 encoder"},
    {Mp3SettingsRefused, "MP3 编码器不接受这些设置（码率、采样率或声道组合无效）",
     "the MP3 encoder refuses these settings (invalid bit rate, sample rate or channels)"},
    {Mp3SettingsObjectInvalid, "MP3 编码器设置对象无效", "invalid MP3 encoder settings object"},
    {OggBitrateInvalid, "OGG 码率无效", "invalid OGG bit rate"},
    {OggQuality, "质量 {0}", "quality {0}"},
    {OggBitrate, "码率 {0} kbit/s", "bit rate {0} kbit/s"},
    {VorbisCombinationRefused, "Vorbis 编码器不支持这个组合：{0} Hz、{1} 声道、{2}",
     "the Vorbis encoder does not support this combination: {0} Hz, {1} channels, {2}"},
    {CannotInitVorbisEncoder, "无法初始化 Vorbis 编码器", "cannot initialize the Vorbis encoder"},
    {NoWmaEncoder, "FFmpeg 中没有 WMA 编码器", "FFmpeg has no WMA encoder"},
    {CannotOpenWmaEncoder, "无法打开 WMA 编码器", "cannot open the WMA encoder"},
    {CannotCreateAsfContainer, "无法创建 ASF 容器", "cannot create the ASF container"},
    {CannotWriteAsfHeader, "无法写入 ASF 文件头", "cannot write the ASF header"},
    {WmaEncodingFailed, "WMA 编码失败", "WMA encoding failed"},
    {CannotFinishWmaFile, "无法完成 WMA 文件", "cannot finish the WMA file"},
    {WmaProfileInvalid, "WMA 格式编号无效：{0}", "invalid WMA format number: {0}"},
    {FlacSettingsRefused, "FLAC 编码器不接受这些设置：{0} Hz、{1} 声道、{2} 位",
     "the FLAC encoder refuses these settings: {0} Hz, {1} channels, {2} bits"},
    {FlacEncodingFailed, "FLAC 编码失败", "FLAC encoding failed"},
    {OpusSettingsRefused, "Opus 编码器不接受这些设置", "the Opus encoder refuses these settings"},
    {OpusEncodingFailed, "Opus 编码失败", "Opus encoding failed"},
    {NoAacEncoder, "FFmpeg 中没有 AAC 编码器", "FFmpeg has no AAC encoder"},
    {AacEncodingFailed, "AAC 编码失败", "AAC encoding failed"},
    {CannotCreateMp4Container, "无法创建 MP4 容器", "cannot create the MP4 container"},
    {WmaEncoding, "实际编码: WMA v2 (wmav2), 恒定码率 {0} kbit/s{1}, {2} Hz, {3}",
     "encoded as WMA v2 (wmav2), constant {0} kbit/s{1}, {2} Hz, {3}"},
    {WmaLossyHere, "（有损: 这里没有 WMA 无损编码器）", " (lossy: no WMA lossless encoder here)"},
    {WmaNoVbrHere, "（这里没有 WMA VBR 编码器）", " (no WMA VBR encoder here)"},
    {WmaLowestRate, "（不是 {0} kbit/s: 编码器的最低码率）", " (not {0}: the encoder's lowest rate)"},
    {Mono, "单声道", "mono"},
    {Stereo, "立体声", "stereo"},
    {PlaybackFormatInvalid, "播放格式无效：{0} Hz、{1} 声道", "invalid playback format: {0} Hz, {1} channels"},
    {PlaybackChannelsMismatch, "播放的数据块有 {0} 个声道，应为 {1}",
     "the block to play has {0} channels instead of {1}"},
    {LoudnessFormatInvalid, "响度测量: 采样格式无效", "loudness measurement: invalid sample format"},
    {LoudnessOutOfMemory, "响度测量: 内存不足", "loudness measurement: out of memory"},
    {LoudnessFailed, "响度测量失败", "loudness measurement failed"},

    {LameSwitch, "MP3 编码器命令行：{0} {1}", "MP3 encoder command line: {0} {1}"},
    {LameBadValue, "的数值无效：{0}", "has an invalid value: {0}"},
    {LameProgramOnly, "只用于 LAME 程序本身的文件处理（原始输入、解码、输出位置），这里无法使用",
     "is only for the LAME program's own file handling (raw input, decoding, output place) and cannot be "
     "used here"},
    {LameBadMode, "的声道模式无效：{0}", "has an invalid channel mode: {0}"},
    {LameBadEmphasis, "的加重方式无效：{0}", "has an invalid emphasis: {0}"},
    {LameBadPreset, "的预设名无效：{0}", "has an invalid preset name: {0}"},
    {LameBadCpu, "的指令集无效：{0}", "has an invalid instruction set: {0}"},
    {LameMissingValue, "缺少数值", "needs a value"},
    {LameUnknownOption, "是未知的选项", "is an unknown option"},
    {LameNotASwitch, "不是开关（开关以 \"-\" 开头）", "is not a switch (switches start with \"-\")"},
    {LameTakesNoValue, "不带数值", "takes no value"},

    {CannotWriteTags, "“{0}”：无法写入标签（{1}）", "\"{0}\": cannot write the tags ({1})"},
    {CannotRewriteAsfHeader, "无法改写 ASF 文件头", "cannot rewrite the ASF header"},
    {AsfAttributeInvalid, "ASF 属性 {0} 的类型或长度不合规则", "the type or length of the ASF attribute {0} breaks its rules"},
    {TagCannotOpen, "无法打开 {0}: {1}", "Cannot open {0}: {1}"},
    {TagCannotWriteTo, "无法把标签写入 {0}: {1}", "Cannot write tag to {0}: {1}"},
    {Id3TagTooLarge, "ID3 标签过大", "ID3 tag too large"},
    {CannotWriteComments, "无法写入注释", "Cannot write comments"},
    {CannotWriteCommentsCause, "无法写入注释: {0}", "Cannot write comments: {0}"},
    {TagNotValidFile, "{0} 不是有效的 {1} 文件", "{0} is not a valid {1} file"},
    {TagSaveFailed, "无法把标签写入 {0}：写入后读回的标签不对", "Cannot write tag to {0}: the tags read back differ"},
}};

// Checks, at compile time, that each entry's position equals the numeric value of its id. Text
// relies on this to find an entry by indexing alone, so an entry that is missing, doubled or out
// of place would make some id show another id's text. For example, if the StopConversionFirst and
// AddFilesFirst entries were swapped, Entries[4] would hold id 5, and the check would return false
// at i = 4.
constexpr bool InIdOrder() {
  // Runs over all Count slots, because the array's size comes from its type and not from the
  // initializer list. A list shorter than Count leaves its trailing slots value-initialized with
  // id WithCause, which is zero, so a forgotten last entry fails here at its own index. A list
  // longer than Count does not compile at all.
  for (std::size_t i = 0; i < Entries.size(); ++i)
    if (static_cast<std::size_t>(Entries[i].id) != i) return false;
  // Reaching this point means slot i holds id i for each i from 0 to Count - 1. So each id appears
  // exactly once and none is missing, which is what lets Text skip any search.
  return true;
}
// Turns a mismatch into a build failure instead of a wrong message at run time. Adding a text
// therefore takes two edits in step: the new id goes into the enum in ids.h, and its entry goes
// here at the same position among the entries. Adding to one without the other, or at different
// positions, stops the build.
static_assert(InIdOrder(), "the catalogue lists every id once, in the order of Id");

}  // namespace catalogue

// Every entry, in the order of Id.
constexpr std::span<const Entry> Catalogue() { return catalogue::Entries; }

// Finds an id's pattern in one indexing step, with no search, and is constexpr, so it can also be
// evaluated while compiling. The id must be a catalogued one, below Count, since Entries has
// exactly Count slots. The result still holds its "{0}", "{1}" placeholders, which Message::In
// fills with the arguments.
constexpr std::string_view Text(Id id, Language language) {
  // The slot's position equals the id's value, as the static_assert above guarantees. For example,
  // Id::NextLine has the value 1, so its entry is Entries[1].
  const Entry& entry = catalogue::Entries[static_cast<std::size_t>(id)];
  // Language has just two values, so anything but Chinese gives the English text. The returned
  // view refers to a string literal in the static table, so it stays valid for the whole run and
  // needs no copy to be kept.
  return language == Language::Chinese ? entry.chinese : entry.english;
}

}  // namespace messages
