/*
 * Plays one listed file as a preview, using flags it shares with the main window. PlayPreview
 * picks a row, opens that row's file in the shared reader, sets the player to the file's rate and
 * channels, starts it and queues two blocks. After that, QueueNextBlock adds one block per call
 * while Playing is set. StopPlaying halts the player, and SetStatus writes into the row's status
 * column.
 */
#include "gui/preview.h"
#include "core/messages.h"

#include <QTreeWidget>

#include "gui/main_window.h"
#include "core/audio/audio.h"
#include "gui/dialogs.h"

TPreview::TPreview(TMainState& state, QTreeWidget& lv, IAudioFile2& reader, IAudioPlayer2& player)
    : state_(state), lv_(lv), reader_(reader), player_(player) {}

int TPreview::ChooseRow() const {
  const int count = lv_.topLevelItemCount();
  if (state_.CurrentRow >= 0 && state_.CurrentRow < count) return state_.CurrentRow;
  // Rows were removed since the row was chosen: play the first selected one.
  for (int i = 0; i < count; ++i)
    if (lv_.topLevelItem(i)->isSelected()) return i;
  return count - 1;
}

void TPreview::PlayPreview() {
  const int count = lv_.topLevelItemCount();
  if (count == 0) {
    dialogs::ShowInfo(messages::AddFilesFirst);
    return;
  }
  // This runs before the Playing, Busy and Adding check, so with no selection the last row becomes
  // current even when no preview starts.
  if (lv_.selectedItems().isEmpty() && !state_.Playing) state_.CurrentRow = count - 1;
  if (state_.Playing || state_.Busy || state_.Adding) return;

  state_.CurrentRow = ChooseRow();
  const std::string path = lv_.topLevelItem(state_.CurrentRow)->text(Tfm_main::ColPath).toStdString();
  try {
    if (reader_.IsOpen()) reader_.Close();
    if (VoxReadRate) reader_.SetVoxFormat(VoxReadRate());
    reader_.OpenRead(path, 0, 1);
    player_.SetFormat(reader_.StreamSampleRate(), reader_.StreamChannels());
    player_.Play();
    state_.Playing = true;
    // Playing is already set, which QueueNextBlock needs in order to do anything; the second call
    // hands the player a second block behind the first.
    QueueNextBlock();
    QueueNextBlock();
  } catch (const AudioError& e) {
    // A file that cannot be played never looks like a playing one.
    player_.Stop();
    state_.Playing = false;
    dialogs::ShowError(e.what());
    return;
  }
  SetStatus(state_.CurrentRow, "播放中");
}

void TPreview::QueueNextBlock() {
  if (!state_.Playing || !reader_.IsOpen()) return;
  try {
    // Each call asks for RefillFrames frames, which is 441000 frames or ten seconds of a 44100 Hz
    // file.
    player_.LoadSamples(reader_.ReadSamples(RefillFrames));
  } catch (const AudioError& e) {
    // A file that breaks off while playing ends the preview.
    StopPlaying("停止");
    dialogs::ShowError(e.what());
  }
}

bool TPreview::StopPlaying(const char* status) {
  if (!state_.Playing) return false;
  player_.Stop();
  state_.Playing = false;
  SetStatus(state_.CurrentRow, status);
  return true;
}

void TPreview::SetStatus(int row, const char* status) {
  if (QTreeWidgetItem* item = lv_.topLevelItem(row)) item->setText(Tfm_main::ColStatus, QString::fromUtf8(status));
}
