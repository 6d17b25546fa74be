/*
 * Moves the main-window values between the settings store and TMainState, and turns the
 * parallel-files setting into a worker count. Loading reads each key into its field and resets a
 * loudness target that is not offered. Saving writes the same fields back.
 */
#include "core/runs/main_settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>

#include "core/runs/normalization_gain.h"

void LoadMainSettings(const TSettingsStore& store, TMainState& state) {
  state.OutputFormat = store.ReadInt(keys::FormatInt);
  state.OutputDir = store.Read(keys::FormatDir);
  state.NorVolume = store.ReadInt(keys::NorVol);
  state.FadeIn = store.ReadFlag(keys::FadeIn);
  state.FadeOut = store.ReadFlag(keys::FadeOut);
  state.FadeInTime = store.ReadInt(keys::FadeInTime);
  state.FadeOutTime = store.ReadInt(keys::FadeOutTime);
  state.NorMode = store.ReadInt(keys::NorMode);
  state.NorTarget = store.ReadInt(keys::NorTarget);
  // Only the offered targets; another value in the range reads as the default.
  if (std::find(std::begin(LoudnessTargets), std::end(LoudnessTargets), state.NorTarget) == std::end(LoudnessTargets))
    state.NorTarget = keys::NorTarget.def;
  state.NorTruePeak = store.ReadInt(keys::NorTruePeak);
  state.NorAlbum = store.ReadFlag(keys::NorAlbum);
  state.ReplayGain = store.ReadFlag(keys::ReplayGainTags);
  // Kept as stored; 0 is not replaced here but in RunWorkers, so saving writes 0 back unchanged.
  state.ParallelFiles = store.ReadInt(keys::ParallelFiles);
  state.FolderCover = store.ReadFlag(keys::FolderCover);
  state.KeepTree = store.ReadFlag(keys::KeepTree);
  state.NamePattern = store.Read(keys::NamePattern);
  // Stored unclamped; RowOutputRequest clamps it to 0..2 when it builds a request.
  state.Existing = store.ReadInt(keys::ExistingOutputs);
}

int32_t RunWorkers(const TMainState& state) {
  // A positive setting wins. Zero or a negative value falls back to the core count, and std::max
  // keeps at least one worker, because hardware_concurrency returns 0 when the count is unknown.
  if (state.ParallelFiles > 0) return state.ParallelFiles;
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

void SaveMainSettings(TSettingsStore& store, const TMainState& state) {
  store.Write(keys::FormatDir, state.OutputDir);
  store.WriteInt(keys::FormatInt, state.OutputFormat);
  store.WriteFlag(keys::FadeIn, state.FadeIn);
  store.WriteFlag(keys::FadeOut, state.FadeOut);
  store.WriteInt(keys::FadeInTime, state.FadeInTime);
  store.WriteInt(keys::FadeOutTime, state.FadeOutTime);
  store.WriteInt(keys::NorVol, state.NorVolume);
  store.WriteInt(keys::NorMode, state.NorMode);
  store.WriteInt(keys::NorTarget, state.NorTarget);
  // The ceiling is kept as whole dBTP: for example, -1.4 is saved as -1 and read back as -1.
  store.WriteInt(keys::NorTruePeak, static_cast<int32_t>(std::lround(state.NorTruePeak)));
  store.WriteFlag(keys::NorAlbum, state.NorAlbum);
  store.WriteFlag(keys::ReplayGainTags, state.ReplayGain);
  store.WriteInt(keys::ParallelFiles, state.ParallelFiles);
  store.WriteFlag(keys::FolderCover, state.FolderCover);
  store.WriteFlag(keys::KeepTree, state.KeepTree);
  store.Write(keys::NamePattern, state.NamePattern);
  store.WriteInt(keys::ExistingOutputs, state.Existing);
}
