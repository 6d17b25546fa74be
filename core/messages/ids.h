// The ids of the catalogue's texts, and the form of an entry.
#pragma once

#include <string_view>

namespace messages {

enum class Language { Chinese, English };

enum class Id {
  // Texts joined: a text with its cause in brackets, one line after another,
  // a file with its cause (the audio component's way, and the plain way).
  WithCause,
  NextLine,
  FileCause,
  PathCause,

  // Runs and the file list.
  StopConversionFirst,
  AddFilesFirst,
  UnsupportedFile,
  NotFound,
  Removed,
  StatusNotConverted,
  StatusConverting,
  StatusDone,
  StatusDoneAtCeiling,
  StatusDoneClipped,
  StatusFailed,
  NoReadableAudioCause,
  CannotCreateOutputFolder,
  UnknownOutputFormat,
  BadOutputFormatSettings,
  ConversionFailed,
  NoFreeOutputName,
  CannotWriteAlbumGain,
  NormalizationFailed,
  GainAtCeiling,
  CannotMeasureLoudness,
  ListMono,
  ListStereo,

  // Whole folders: subfolders, output names from tags, outputs already there.
  UnreadableFolder,
  StatusSkipped,
  UnknownTitle,
  UnknownArtist,
  UnknownAlbum,
  UnknownYear,
  UnknownGenre,
  CannotReplaceOutput,
  UnknownNameField,
  DryRunWrite,
  DryRunReplace,
  DryRunSkip,
  DryRunSummary,

  // Audio component: reading.
  NotAFile,
  FileEmpty,
  UnrecognizedFormat,
  CannotReadFormatInfo,
  UnsupportedCoding,
  NoAudioInFile,
  OutOfMemory,
  CannotOpenDecoder,
  UnknownRateOrChannels,
  DecodingFailed,
  DamagedVorbisData,
  SampleConversionFailed,
  UnknownSampleSize,
  UnsupportedReadRate,
  Id3TagOversized,
  Id3TagTooManyFrames,
  VoxRateInvalid,
  CannotReadVox,
  NoReadableAudio,
  SourceChanged,
  NoSourceOpen,
  CannotReadAgain,
  HeaderFormatMismatch,

  // Audio component: the audio object and writing.
  AudioObjectDisabled,
  AudioObjectBusy,
  InputFormatInvalid,
  UnsupportedOutputFormat,
  WriteWithoutOutput,
  WriteChannelsMismatch,
  FileExists,
  OutputFolderMissing,
  CannotCreateOutputFile,
  CannotFinishOutputFile,
  WriteFailed,
  UnsupportedSampleFormat,
  WavBitsInvalid,
  ResampleFormatInvalid,
  CannotInitResampling,
  ResamplingFailed,
  Mp3PresetInvalid,
  Mp3AltPresetInvalid,
  Mp3EncodingFailed,
  CannotWriteMp3InfoFrame,
  CannotInitMp3Encoder,
  Mp3SettingsRefused,
  Mp3SettingsObjectInvalid,
  OggBitrateInvalid,
  OggQuality,
  OggBitrate,
  VorbisCombinationRefused,
  CannotInitVorbisEncoder,
  NoWmaEncoder,
  CannotOpenWmaEncoder,
  CannotCreateAsfContainer,
  CannotWriteAsfHeader,
  WmaEncodingFailed,
  CannotFinishWmaFile,
  WmaProfileInvalid,
  FlacSettingsRefused,
  FlacEncodingFailed,
  OpusSettingsRefused,
  OpusEncodingFailed,
  NoAacEncoder,
  AacEncodingFailed,
  CannotCreateMp4Container,
  WmaEncoding,
  WmaLossyHere,
  WmaNoVbrHere,
  WmaLowestRate,
  Mono,
  Stereo,
  PlaybackFormatInvalid,
  PlaybackChannelsMismatch,
  LoudnessFormatInvalid,
  LoudnessOutOfMemory,
  LoudnessFailed,

  // Audio component: the MP3 encoder's command line.
  LameSwitch,
  LameBadValue,
  LameProgramOnly,
  LameBadMode,
  LameBadEmphasis,
  LameBadPreset,
  LameBadCpu,
  LameMissingValue,
  LameUnknownOption,
  LameNotASwitch,
  LameTakesNoValue,

  // Tag library.
  CannotWriteTags,
  CannotRewriteAsfHeader,
  AsfAttributeInvalid,
  TagCannotOpen,
  TagCannotWriteTo,
  Id3TagTooLarge,
  CannotWriteComments,
  CannotWriteCommentsCause,
  TagNotValidFile,
  TagSaveFailed,

  Count
};

// One entry of the catalogue. "{0}", "{1}", ... stand for the arguments.
struct Entry {
  Id id;
  std::string_view chinese;
  std::string_view english;
};

}  // namespace messages
