// The state that the main window shares with the runs, the preview and the
// dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "tags/audio_file_info.h"

// Output format index.
enum OutputFormatIndex : int32_t {
  FormatMp3 = 0,
  FormatWav = 1,
  FormatWma = 2,
  FormatOgg = 3,
  FormatVox = 4,
  FormatFlac = 5,
  FormatOpus = 6,
  FormatAac = 7,
  FormatLast = FormatAac
};

struct TMainState {
  bool Busy = false;              // a conversion or normalization run is in progress
  bool Adding = false;            // files are being added to the list in the background
  bool NormalizeRunning = false;  // the normalization worker is running
  int32_t NormalizeStage = 0;     // stage of the normalization worker
  bool Playing = false;           // the preview plays
  int32_t CurrentRow = 0;         // the row the preview plays
  int32_t OutputFormat = FormatMp3;
  std::string OutputDir;
  bool FadeIn = false;
  bool FadeOut = false;
  int32_t FadeInTime = 5;   // seconds
  int32_t FadeOutTime = 5;  // seconds
  int32_t NorVolume = 98;   // percent of full scale
  int32_t NorMode = 0;      // 0 to a sample peak, 1 to a loudness
  int32_t NorTarget = -18;  // LUFS, one of the loudness targets
  double NorTruePeak = -1;  // dBTP, the loudness mode's ceiling
  bool NorAlbum = false;    // one gain for the whole list
  bool ReplayGain = false;  // ReplayGain tags in every tagged output
  bool FolderCover = true;  // the folder's cover image for sources without a picture
  int32_t ParallelFiles = 0;  // rows a run processes at once; 0: one per core
  // Outputs below the output folder in the folders their sources were in,
  // below the folder that was added.
  bool KeepTree = false;
  // The output names' pattern ("{albumartist}/{album}/{track:02} {title}");
  // empty: the list's names.
  std::string NamePattern;
  // What an output name already there from before gets: the ExistingOutputs
  // values (0 a numbered name, 1 the row skipped, 2 converted again when the
  // source is newer).
  int32_t Existing = 0;
  // The language of the fixed texts of empty fields in names ("未知艺术家").
  bool EnglishNames = false;
  TFileInfos FileInfos;
};
