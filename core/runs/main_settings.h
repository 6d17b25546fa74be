// Loading the main-window settings at start-up and writing them back at
// shutdown.
#pragma once

#include "core/runs/main_state.h"
#include "core/settings/settings_store.h"

// Fills the main-window values of `state` from the store, in start-up order.
void LoadMainSettings(const TSettingsStore& store, TMainState& state);
// Writes the seven main-window values in shutdown order; a refused write
// throws SettingsWriteError and the later values are not written.
void SaveMainSettings(TSettingsStore& store, const TMainState& state);

// The rows a run of the window processes at once: the setting, or the
// machine's cores when it is 0.
int32_t RunWorkers(const TMainState& state);
