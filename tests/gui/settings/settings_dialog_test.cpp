/*
 * Runs the settings dialog through its public slots and controls, then checks three things: what
 * reaches the settings file, what reaches the main-state object, and which controls are enabled.
 * The fixture attaches each dialog to a store in a fresh temporary folder, so every test starts
 * with no settings file. Given writes raw file text before FormShow loads it, and Text reads back
 * what OkClick wrote. Lines keeps exact order and Values keeps only section/key content, so each
 * test chooses how strictly to compare. Message boxes the dialog raises are collected in a
 * recording member.
 */
#include "gui/settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/dialogs.h"
#include "gui/settings/radio_group.h"
#include "core/settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The settings file after OK on an empty file: every encoder key, section by
// section, each with the value the dialog shows for a missing key.
const std::vector<std::string> WrittenForEmptyFile = {
    "[VOX]",       "VOX=7",          "read rate=1",
    "[mp3]",       "bitrate=9",      "channel=1",       "frequency=7",     "quality=4",
    "[MP3VBR]",    "Coding Method=0", "vbr bitrate=9",  "vbr quality=4",   "vbrck=1",        "semb=0",
    "[MP3Filt]",   "chHFilt=0",      "chLFilt=0",       "udHFiltF=30",     "udHFiltW=5",     "udLFiltF=15160",
    "udLFiltW=750",
    "[MP3Expert]", "Bit=1",          "short=1",         "allow=0",         "comply=0",       "crc=0",
    "ath=0",       "de=0",
    "[MP3Prest]",  "preset=0",       "alt=0",           "rg_prest=0",      "rg_alt=0",
    "[wav]",       "mode=0",         "bit=1",           "channel=1",       "frequency=7",
    "[wma]",       "format=9",
    "[ogg]",       "channel=1",      "frequency=7",     "bitrate=9",       "max bitrate=9",  "min bitrate=9",
    "quality=300", "oggvbr=0",       "oggquality=0",
    "[flac]",      "level=5",        "bits=0",          "frequency=0",
    "[opus]",      "bitrate=128",    "mode=0",          "application=0",
    "[aac]",       "bitrate=192",
};

// A hand-made file with a value other than the missing-key default for every
// encoder key (in range), so a control bound to the wrong key shows up.
const char* const EveryKeyChanged =
    "[VOX]\nVOX=2\nread rate=0\n"
    "[mp3]\nbitrate=16\nchannel=3\nfrequency=1\nquality=8\n"
    "[MP3VBR]\nCoding Method=4\nvbr bitrate=13\nvbr quality=2\nvbrck=0\nsemb=1\n"
    "[MP3Filt]\nchHFilt=1\nchLFilt=1\nudHFiltF=120\nudHFiltW=48000\nudLFiltF=16000\nudLFiltW=0\n"
    "[MP3Expert]\nBit=0\nshort=0\nallow=1\ncomply=1\ncrc=1\nath=3\nde=2\n"
    "[MP3Prest]\npreset=1\nalt=0\nrg_prest=10\nrg_alt=4\n"
    "[wav]\nmode=2\nbit=0\nchannel=0\nfrequency=3\n"
    "[wma]\nformat=22\n"
    "[ogg]\nchannel=0\nfrequency=5\nbitrate=14\nmax bitrate=11\nmin bitrate=0\nquality=1000\noggvbr=1\n"
    "oggquality=0\n"
    "[flac]\nlevel=8\nbits=1\nfrequency=9\n"
    "[opus]\nbitrate=510\nmode=2\napplication=1\n"
    "[aac]\nbitrate=32\n";

// Splits the text at each newline with getline and drops empty lines, so a trailing newline or a
// blank line never becomes an element; "a\n\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// "section/key" -> value.
std::map<std::string, std::string> Values(const std::string& text) {
  std::map<std::string, std::string> values;
  std::string section;
  // A key that comes before any section header is stored under an empty section, giving "/key".
  for (const std::string& line : Lines(text)) {
    // A header is any line starting with '['. substr(1, size - 2) removes both brackets, so
    // "[MP3VBR]" gives the section "MP3VBR".
    if (line.front() == '[') {
      section = line.substr(1, line.size() - 2);
    } else {
      // The key is everything before the first '=' and the value everything after it. Under
      // [MP3VBR], "Coding Method=4" becomes "MP3VBR/Coding Method" -> "4". A repeated key
      // overwrites the earlier value.
      const auto eq = line.find('=');
      values[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return values;
}

// The fixture that gives each test a dialog bound to its own empty settings folder and a fresh
// main state.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // The constructor body runs after every member is built, so Attach receives a store and a state
  // that already exist.
  SettingsDialogTest() { dlg.Attach(&state, &store); }

  // This is the same path the store was built with. Given and Text read and write it directly on
  // disk, without going through the store.
  fs::path File() const { return dir / "tonvara.ini"; }
  std::string Text() const { return ReadFileBytes(File()); }
  void Given(const std::string& text) { WriteFileBytes(File(), text); }

  // Members are built in declaration order, so dir exists before store takes its path. dlg is
  // destroyed first, before the state and store it points to.
  TempDir dir;
  TSettingsStore store{dir / "tonvara.ini"};
  TMainState state;
  // Collects each message box the dialog raises, by kind and text. Tests read its boxes list or
  // call Texts with a kind.
  dialogs::RecordingDialogs boxes;
  Tfm_set dlg;
};

TEST_F(SettingsDialogTest, OkWithoutChangesWritesEveryEncoderKeyInOrderAndLeavesMemoryAlone) {
  // The in-range memory values (FadeIn true, 17 seconds, volume 1) must come back unchanged after
  // OK. FadeInTime is left as TMainState starts it and is expected to be 5.
  state.FadeIn = true;
  state.FadeOutTime = 17;
  state.NorVolume = 1;
  dlg.FormShow();
  dlg.OkClick();

  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The comparison is over an ordered line list, so a key written in the wrong section or position
  // fails, not only a wrong value.
  EXPECT_EQ(Lines(Text()), WrittenForEmptyFile);
  EXPECT_TRUE(state.FadeIn);
  EXPECT_FALSE(state.FadeOut);
  EXPECT_EQ(state.FadeInTime, 5);
  EXPECT_EQ(state.FadeOutTime, 17);
  EXPECT_EQ(state.NorVolume, 1);
  // A normal save raises no message box at all.
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SettingsDialogTest, EveryControlMakesTheRoundTripThroughTheFile) {
  // Every value differs from its missing-key default, so reading any key into the wrong control
  // leaves a visible difference.
  Given(EveryKeyChanged);
  dlg.FormShow();
  EXPECT_EQ(dlg.cb_mp3_bitrate->currentText(), "320 Kbps");  // full list: index 16
  EXPECT_EQ(dlg.cb_mp3_vbr->currentText(), "256 Kbps");     // short list: index 13
  EXPECT_EQ(dlg.edt_mp3_quality()->text(), "8");
  EXPECT_EQ(dlg.edt_mp3_vbr()->text(), "2");
  EXPECT_EQ(dlg.udHFiltW->value(), 48000);
  EXPECT_EQ(dlg.rg_prest->ItemIndex(), 10);
  EXPECT_EQ(dlg.cb_wma->currentIndex(), 22);
  EXPECT_EQ(dlg.edt_ogg_quality()->text(), "1000");
  EXPECT_EQ(dlg.cb_flac_frequency->currentText(), "48000 Hz");  // after "as the source"
  EXPECT_EQ(dlg.cb_flac_bits->currentText(), "24 位");
  EXPECT_EQ(dlg.ud_flac_level->value(), 8);
  EXPECT_EQ(dlg.ud_opus_bitrate->value(), 510);
  EXPECT_EQ(dlg.cb_opus_application->currentText(), "语音");
  EXPECT_EQ(dlg.ud_aac_bitrate->value(), 32);
  dlg.OkClick();
  // The comparison is map against map, so only the section/key values must match. Line layout and
  // order may differ from the hand-made text.
  EXPECT_EQ(Values(Text()), Values(EveryKeyChanged));

  // A second window on the same file reads back the same values.
  Tfm_set again;
  again.Attach(&state, &store);
  again.FormShow();
  again.OkClick();
  EXPECT_EQ(Values(Text()), Values(EveryKeyChanged));
}

TEST_F(SettingsDialogTest, ChangesConfirmedWithOkComeBackAtTheNextOpening) {
  dlg.FormShow();
  dlg.cb_fadeout->setChecked(true);
  // The combo index is one less than the value: index 19 shows "20s" and stores 20, and index 49
  // of the 1..100 normalize list stores 50.
  dlg.cb_fadeintime->setCurrentIndex(19);
  dlg.cb_nor->setCurrentIndex(49);
  dlg.cb_ogg_channel->setCurrentIndex(0);
  dlg.ck_oggquality->setChecked(true);
  dlg.ud_ogg_quality->setValue(777);
  // Ticking the low-pass box enables udLFiltF. The reopened dialog must show it enabled again,
  // with the typed 12000.
  dlg.chLFilt->setChecked(true);
  dlg.udLFiltF->setValue(12000);
  dlg.OkClick();
  EXPECT_TRUE(state.FadeOut);
  EXPECT_EQ(state.FadeInTime, 20);
  EXPECT_EQ(state.NorVolume, 50);

  dlg.FormShow();
  EXPECT_TRUE(dlg.cb_fadeout->isChecked());
  EXPECT_EQ(dlg.cb_fadeintime->currentText(), "20s");
  EXPECT_EQ(dlg.cb_nor->currentText(), "50");
  EXPECT_EQ(dlg.cb_ogg_channel->currentText(), "单声道");
  EXPECT_TRUE(dlg.ck_oggquality->isChecked());
  EXPECT_EQ(dlg.ud_ogg_quality->value(), 777);
  EXPECT_TRUE(dlg.udLFiltF->isEnabled());
  EXPECT_EQ(dlg.udLFiltF->value(), 12000);
}

// "同时处理的文件数": 0 shows as one file per core; OK keeps the number in
// memory for the next run, Defaults puts the automatic choice back.
TEST_F(SettingsDialogTest, TheFilesAtOnceSettingComesBackAndResetsToOnePerCore) {
  dlg.FormShow();
  // 0 is the automatic setting: the field shows text starting with "自动 (" in place of the digit.
  EXPECT_EQ(dlg.ud_parallel->value(), 0);
  EXPECT_TRUE(dlg.ud_parallel->text().startsWith(QStringLiteral("自动 (")));
  dlg.ud_parallel->setValue(1);
  dlg.OkClick();
  // OK copies the field into state.ParallelFiles. The next FormShow reads it back from there.
  EXPECT_EQ(state.ParallelFiles, 1);
  dlg.FormShow();
  EXPECT_EQ(dlg.ud_parallel->text(), QStringLiteral("1"));
  // Button2Click is the Defaults action in these tests. It puts the automatic value 0 back in the
  // field.
  dlg.Button2Click();
  EXPECT_EQ(dlg.ud_parallel->value(), 0);
}

TEST_F(SettingsDialogTest, TheOutputFieldsComeBackResetAndRefuseAnUnknownField) {
  // isVisible is checked later, and it stays false for a dialog that was never shown.
  dlg.show();
  dlg.FormShow();
  EXPECT_FALSE(dlg.ck_keeptree->isChecked());
  EXPECT_EQ(dlg.ed_namepattern->text(), "");
  EXPECT_EQ(dlg.cb_existing->currentText(), "编号");
  const QString pattern = QStringLiteral("{albumartist}/{album}/{track:02} {title}");
  dlg.ck_keeptree->setChecked(true);
  dlg.ed_namepattern->setText(pattern);
  // Index 2 of cb_existing is stored as state.Existing == 2. After reopening it shows the third
  // entry.
  dlg.cb_existing->setCurrentIndex(2);
  dlg.OkClick();
  EXPECT_TRUE(state.KeepTree);
  EXPECT_EQ(state.NamePattern, pattern.toStdString());
  EXPECT_EQ(state.Existing, 2);
  dlg.show();
  dlg.FormShow();
  EXPECT_TRUE(dlg.ck_keeptree->isChecked());
  EXPECT_EQ(dlg.ed_namepattern->text(), pattern);
  EXPECT_EQ(dlg.cb_existing->currentText(), "源文件较新时重新转换");

  // A field there is not: said, nothing kept, the dialog stays open.
  dlg.ShowPage(5);
  dlg.ed_namepattern->setText(QStringLiteral("{artist}/{composer}"));
  dlg.ck_keeptree->setChecked(false);
  // OK checks the pattern before storing anything. {composer} is not a known field, so one error
  // names it. KeepTree and NamePattern keep the values from the earlier OK, even though
  // ck_keeptree was unticked.
  dlg.OkClick();
  EXPECT_EQ(boxes.Texts(dialogs::RecordingDialogs::Kind::Error),
            std::vector<std::string>{"文件名模板中的字段未知: {composer}"});
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(dlg.gb_cdgeneral->isVisible()) << "the page with the pattern is shown";
  EXPECT_TRUE(state.KeepTree);
  EXPECT_EQ(state.NamePattern, pattern.toStdString());

  // Defaults clears the output fields in the dialog: the box is unticked, the pattern is emptied
  // and the existing-file choice returns to index 0.
  dlg.Button2Click();
  EXPECT_FALSE(dlg.ck_keeptree->isChecked());
  EXPECT_EQ(dlg.ed_namepattern->text(), "");
  EXPECT_EQ(dlg.cb_existing->currentIndex(), 0);
  // Cancel after Defaults discards them, so state.Existing keeps the 2 from the earlier OK.
  dlg.CancelClick();
  EXPECT_EQ(state.Existing, 2);
}

TEST_F(SettingsDialogTest, FilterValuesAreKeptWhileTheFilterIsOff) {
  dlg.FormShow();
  // Both filters are off on an empty file, so these values go into disabled spin boxes. They must
  // still be saved and reloaded.
  dlg.udHFiltF->setValue(99);
  dlg.udLFiltW->setValue(1234);
  ASSERT_FALSE(dlg.udHFiltF->isEnabled());
  dlg.OkClick();
  dlg.FormShow();
  EXPECT_EQ(dlg.udHFiltF->value(), 99);
  EXPECT_EQ(dlg.udLFiltW->value(), 1234);
}

TEST_F(SettingsDialogTest, AnEmptyFileShowsTheDialogsOwnDefaults) {
  // Opening three times on a missing file shows that loading can be repeated. The final Text()
  // check shows that no file was created by it.
  for (int opening = 0; opening < 3; ++opening) dlg.FormShow();
  EXPECT_EQ(dlg.edt_mp3_quality()->text(), "4");
  EXPECT_EQ(dlg.edt_mp3_vbr()->text(), "4");
  EXPECT_EQ(dlg.cb_fadeintime->currentText(), "5s");
  EXPECT_EQ(dlg.cb_fadeouttime->currentText(), "5s");
  EXPECT_EQ(dlg.cb_nor->currentText(), "98");
  // cb_nor holds 1..100 at indexes 0..99, so each entry's text is its index plus 1, and the
  // default "98" sits at index 97.
  ASSERT_EQ(dlg.cb_nor->count(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(dlg.cb_nor->itemText(i), QString::number(i + 1));
  EXPECT_EQ(dlg.cb_wma->currentText(), "WMA9 44KHz, 128Kbps, 立体声, CBR");
  EXPECT_EQ(dlg.cb_vox->currentText(), "44100 Hz");
  EXPECT_EQ(dlg.cb_vox_read->currentText(), "8000 Hz");
  EXPECT_EQ(dlg.lb_wma_real->text(), "实际编码: WMA v2 (wmav2), 恒定码率 128 kbit/s, 44100 Hz, 立体声");
  EXPECT_TRUE(Text().empty()) << "opening alone writes nothing";
}

// Beside the WMA list: what the chosen entry is really encoded as, where the
// list promises more than there is an encoder for.
TEST_F(SettingsDialogTest, TheWmaPageSaysWhatEachEntryIsEncodedAs) {
  dlg.FormShow();
  // Each pair is a list index and the label expected beside it. Entries with no matching encoder
  // add a remark saying what is used instead; index 0 has no remark.
  const std::pair<int, const char*> cases[] = {
      {17, "实际编码: WMA v2 (wmav2), 恒定码率 24 kbit/s（不是 20 kbit/s: 编码器的最低码率）, 44100 Hz, 单声道"},
      {38, "实际编码: WMA v2 (wmav2), 恒定码率 256 kbit/s（这里没有 WMA VBR 编码器）, 48000 Hz, 立体声"},
      {46, "实际编码: WMA v2 (wmav2), 恒定码率 440 kbit/s（有损: 这里没有 WMA 无损编码器）, 44100 Hz, 立体声"},
      {0, "实际编码: WMA v2 (wmav2), 恒定码率 192 kbit/s, 48000 Hz, 立体声"},
  };
  for (const auto& [index, text] : cases) {
    // Changing the index alone updates the label, without OK or a reopening.
    dlg.cb_wma->setCurrentIndex(index);
    EXPECT_EQ(dlg.lb_wma_real->text().toStdString(), text);
  }
  // The VOX read list has 10 rates starting at 6000 Hz. Its missing-key default, checked earlier,
  // is "8000 Hz".
  ASSERT_EQ(dlg.cb_vox_read->count(), 10);
  EXPECT_EQ(dlg.cb_vox_read->itemText(0), "6000 Hz");
}

// Values outside their list or range, edited by hand or held in memory, show
// the key's default, so OK writes a valid value and never -1 or 0.
TEST_F(SettingsDialogTest, ValuesOutsideTheirRangeShowAndSaveTheDefault) {
  // Every value here falls outside what its control can show. Examples: format 47 is one past the
  // 47-entry WMA list, quality 12 is above the 0..9 spin range, ogg quality 1001 is above 1000,
  // and min bitrate is not a number.
  Given(
      "[mp3]\nbitrate=40\nquality=12\n[MP3VBR]\nCoding Method=-1\n[MP3Filt]\nudHFiltF=50000\n"
      "[MP3Prest]\nrg_alt=5\n[wav]\nmode=3\n[wma]\nformat=47\n[ogg]\nquality=1001\nmin bitrate=abc\n");
  // The memory values are out of range too: 0 and 21 are not in the fade-time lists, and 150 is
  // past the 100 normalize entries.
  state.FadeInTime = 0;
  state.FadeOutTime = 21;
  state.NorVolume = 150;
  dlg.FormShow();
  EXPECT_EQ(dlg.cb_fadeintime->currentText(), "5s");
  EXPECT_EQ(dlg.cb_fadeouttime->currentText(), "5s");
  EXPECT_EQ(dlg.cb_nor->currentText(), "98");
  EXPECT_EQ(dlg.cb_mp3_bitrate->currentText(), "96 Kbps");
  EXPECT_EQ(dlg.cb_wma->currentIndex(), 9);
  // OK writes whatever the controls show, so each bad input is replaced in the file by its key's
  // default.
  dlg.OkClick();

  EXPECT_EQ(state.FadeInTime, 5);
  EXPECT_EQ(state.FadeOutTime, 5);
  EXPECT_EQ(state.NorVolume, 98);
  const auto values = Values(Text());
  const std::map<std::string, std::string> expected = {
      {"mp3/bitrate", "9"},          {"mp3/quality", "4"}, {"MP3VBR/Coding Method", "0"},
      {"MP3Filt/udHFiltF", "30"},    {"MP3Prest/rg_alt", "0"}, {"wav/mode", "0"},
      {"wma/format", "9"},           {"ogg/quality", "300"},   {"ogg/min bitrate", "9"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(values.at(key), value) << key;
  // No written value may be -1, which is the index a combo reports when no entry is current.
  for (const auto& [key, value] : values) EXPECT_NE(value, "-1") << key;
}

TEST_F(SettingsDialogTest, DefaultsSetsEveryControlToItsTable) {
  // Starting from every key changed and non-default memory means each control must really move to
  // reach its Defaults value.
  Given(EveryKeyChanged);
  state.FadeIn = state.FadeOut = true;
  state.FadeInTime = state.FadeOutTime = 12;
  state.NorVolume = 40;
  dlg.FormShow();
  dlg.Button2Click();

  EXPECT_FALSE(dlg.cb_fadein->isChecked());
  EXPECT_FALSE(dlg.cb_fadeout->isChecked());
  EXPECT_EQ(dlg.cb_fadeintime->currentText(), "6s");  // 5s when the key is missing
  EXPECT_EQ(dlg.cb_fadeouttime->currentText(), "6s");
  EXPECT_EQ(dlg.cb_nor->currentText(), "98");
  EXPECT_EQ(dlg.cb_vox->currentText(), "44100 Hz");
  EXPECT_EQ(dlg.cb_mp3_bitrate->currentText(), "96 Kbps");
  EXPECT_EQ(dlg.cb_mp3_channel->currentText(), "立体声");
  EXPECT_EQ(dlg.cb_mp3_frequency->currentText(), "44100 Hz");
  EXPECT_EQ(dlg.ud_mp3_quality->value(), 5);  // 4 when the key is missing
  EXPECT_EQ(dlg.ud_mp3_vbr->value(), 5);
  EXPECT_EQ(dlg.cb_mp3vbrcm->currentText(), "无");
  EXPECT_EQ(dlg.cb_mp3_vbr->currentText(), "128 Kbps");
  EXPECT_TRUE(dlg.ck_mp3_VBR->isChecked());
  EXPECT_FALSE(dlg.ck_mp3_semb->isChecked());
  EXPECT_FALSE(dlg.chHFilt->isChecked());
  EXPECT_FALSE(dlg.chLFilt->isChecked());
  EXPECT_EQ(dlg.udHFiltF->value(), 30);
  EXPECT_EQ(dlg.udHFiltW->value(), 5);
  EXPECT_EQ(dlg.udLFiltF->value(), 15160);
  EXPECT_EQ(dlg.udLFiltW->value(), 750);
  EXPECT_TRUE(dlg.ck_bit->isChecked());
  EXPECT_TRUE(dlg.ck_short->isChecked());
  EXPECT_FALSE(dlg.ck_allow->isChecked());
  EXPECT_FALSE(dlg.ck_comply->isChecked());
  EXPECT_FALSE(dlg.ck_crc->isChecked());
  EXPECT_EQ(dlg.cb_ath->currentText(), "默认");
  EXPECT_EQ(dlg.cb_de->currentText(), "默认");
  EXPECT_FALSE(dlg.ck_preset->isChecked());
  EXPECT_FALSE(dlg.ck_alt->isChecked());
  EXPECT_EQ(dlg.rg_prest->ItemIndex(), 0);
  EXPECT_EQ(dlg.rg_alt->ItemIndex(), 0);
  EXPECT_EQ(dlg.rb_cdmode->ItemIndex(), 0);
  EXPECT_EQ(dlg.cb_wav_bit->currentText(), "16 bps");
  EXPECT_EQ(dlg.cb_wav_channel->currentText(), "立体声");
  EXPECT_EQ(dlg.cb_wav_frequency->currentText(), "48000 Hz");  // 44100 Hz when the key is missing
  EXPECT_EQ(dlg.cb_wma->currentText(), "WMA9 44KHz, 128Kbps, 立体声, CBR");
  EXPECT_EQ(dlg.cb_ogg_channel->currentText(), "立体声");
  EXPECT_EQ(dlg.cb_ogg_fre->currentText(), "44100 Hz");
  EXPECT_EQ(dlg.cb_ogg_bitrate->currentText(), "128 Kbps");
  EXPECT_EQ(dlg.cb_ogg_maxbit->currentText(), "128 Kbps");
  EXPECT_EQ(dlg.cb_ogg_minbit->currentText(), "128 Kbps");
  EXPECT_EQ(dlg.ud_ogg_quality->value(), 300);
  EXPECT_FALSE(dlg.ck_oggvbr->isChecked());
  EXPECT_FALSE(dlg.ck_oggquality->isChecked());
  EXPECT_EQ(dlg.cb_flac_frequency->currentText(), "与源文件相同");
  EXPECT_EQ(dlg.cb_flac_bits->currentText(), "16 位");
  EXPECT_EQ(dlg.ud_flac_level->value(), 5);
  EXPECT_EQ(dlg.ud_opus_bitrate->value(), 128);
  EXPECT_EQ(dlg.cb_opus_mode->currentText(), "VBR (可变码率)");
  EXPECT_EQ(dlg.cb_opus_application->currentText(), "音乐");
  EXPECT_EQ(dlg.ud_aac_bitrate->value(), 192);

  // OK then stores the Defaults table, including its four different values.
  dlg.OkClick();
  // Only the keys whose Defaults value differs from the missing-key default are checked. wav
  // frequency index 8 is the "48000 Hz" shown above, against 7 when the key is missing.
  const auto values = Values(Text());
  EXPECT_EQ(values.at("mp3/quality"), "5");
  EXPECT_EQ(values.at("MP3VBR/vbr quality"), "5");
  EXPECT_EQ(values.at("wav/frequency"), "8");
  EXPECT_EQ(state.FadeInTime, 6);
  EXPECT_EQ(state.FadeOutTime, 6);
  EXPECT_FALSE(state.FadeIn);
}

TEST_F(SettingsDialogTest, DefaultsThenCancelChangesNothing) {
  Given(EveryKeyChanged);
  state.FadeIn = true;
  state.FadeInTime = 3;
  state.NorVolume = 70;
  dlg.show();
  dlg.FormShow();
  // Defaults changes only the controls. Cancel must discard them, so the file stays exactly the
  // hand-made text and memory keeps its values.
  dlg.Button2Click();
  dlg.CancelClick();

  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(Text(), EveryKeyChanged);
  EXPECT_TRUE(state.FadeIn);
  EXPECT_EQ(state.FadeInTime, 3);
  EXPECT_EQ(state.NorVolume, 70);
  // Reopening reloads from the file and memory, so none of the Defaults values remain.
  dlg.FormShow();
  EXPECT_EQ(dlg.cb_nor->currentText(), "70");
  EXPECT_EQ(dlg.cb_wma->currentIndex(), 22);
}

TEST_F(SettingsDialogTest, DefaultsLeavesThePageShownAndTheCommandLineAlone) {
  dlg.FormShow();
  // Node 7 is the MP3 command-line page. TreeView1Click switches to it, because changing the
  // current item alone does not, as the keyboard test shows.
  dlg.TreeView1->setCurrentItem(dlg.NodeItem(7));
  dlg.TreeView1Click();
  dlg.txtCommLine->setPlainText("--abr 160");
  dlg.Button2Click();
  EXPECT_EQ(dlg.windowTitle(), "MP3 命令行设置");
  EXPECT_EQ(dlg.CommandLineText(), "--abr 160");
}

TEST_F(SettingsDialogTest, TheCommandLineIsKeptBetweenOpeningsWhateverClosedTheDialog) {
  dlg.FormShow();
  EXPECT_EQ(dlg.CommandLineText(), "");
  // The text has two lines, and CommandLineText must return it with the newline intact.
  dlg.txtCommLine->setPlainText("-q 2 --lowpass 16\n--nores");
  // Closing with Cancel does not clear the command line.
  dlg.CancelClick();
  EXPECT_EQ(dlg.CommandLineText(), "-q 2 --lowpass 16\n--nores");
  dlg.FormShow();
  dlg.OkClick();
  dlg.FormShow();
  EXPECT_EQ(dlg.CommandLineText(), "-q 2 --lowpass 16\n--nores");
  // The command line lives only in the dialog between openings and never appears in the settings
  // file.
  EXPECT_EQ(Text().find("lowpass"), std::string::npos) << "the command line is never stored";
}

TEST_F(SettingsDialogTest, CodingModeRule) {
  dlg.FormShow();
  // Going from 4 down to 0 changes the index at every step, so the rule runs each time. Mode 0
  // disables the five VBR controls and every other mode enables them.
  for (int mode = 4; mode >= 0; --mode) {
    dlg.cb_mp3vbrcm->setCurrentIndex(mode);
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.cb_mp3_vbr, dlg.edt_mp3_vbr(), dlg.ud_mp3_vbr,
                                                      dlg.ck_mp3_VBR, dlg.ck_mp3_semb})
      EXPECT_EQ(w->isEnabled(), mode != 0) << "mode " << mode;
  }
  dlg.cb_mp3vbrcm->setCurrentIndex(3);  // "新"
  // Defaults sets mode 0, and the rule must also run for this change made by code.
  dlg.Button2Click();
  EXPECT_EQ(dlg.cb_mp3vbrcm->currentText(), "无");
  for (QWidget* w : std::initializer_list<QWidget*>{dlg.cb_mp3_vbr, dlg.ud_mp3_vbr, dlg.ck_mp3_VBR, dlg.ck_mp3_semb})
    EXPECT_FALSE(w->isEnabled());
}

TEST_F(SettingsDialogTest, CodingModeRuleAppliesWhenLoading) {
  // FormShow applies the same rule from the file's value, with no user change involved.
  Given("[MP3VBR]\nCoding Method=3\n");
  dlg.FormShow();
  EXPECT_TRUE(dlg.cb_mp3_vbr->isEnabled());
  Given("[MP3VBR]\nCoding Method=0\n");
  dlg.FormShow();
  EXPECT_FALSE(dlg.ck_mp3_semb->isEnabled());
}

TEST_F(SettingsDialogTest, WavModeRule) {
  // The sequence 2, 0, 1, 2 flips the expected state on each load, so a rule that runs only on
  // some loads would show. Only mode 2 enables the three format combos.
  for (int mode : {2, 0, 1, 2}) {
    Given("[wav]\nmode=" + std::to_string(mode) + "\n");
    dlg.FormShow();
    for (QWidget* w : {dlg.cb_wav_frequency, dlg.cb_wav_bit, dlg.cb_wav_channel})
      EXPECT_EQ(w->isEnabled(), mode == 2) << "mode " << mode;
  }
  // Clicking a radio button applies the rule at once, without a reload.
  dlg.rb_cdmode->Button(0)->click();
  EXPECT_FALSE(dlg.cb_wav_bit->isEnabled());
  dlg.rb_cdmode->Button(2)->click();
  EXPECT_TRUE(dlg.cb_wav_bit->isEnabled());
}

TEST_F(SettingsDialogTest, FilterRules) {
  dlg.FormShow();
  for (QWidget* w : std::initializer_list<QWidget*>{dlg.udHFiltF, dlg.udHFiltW, dlg.Label15, dlg.udLFiltF,
                                                    dlg.udLFiltW, dlg.Label20})
    EXPECT_FALSE(w->isEnabled());
  // Each filter box enables only its own frame. High-pass controls udHFiltF, udHFiltW and Label15;
  // low-pass controls udLFiltF, udLFiltW and Label20.
  dlg.chHFilt->click();
  EXPECT_TRUE(dlg.udHFiltF->isEnabled());
  EXPECT_TRUE(dlg.udHFiltW->isEnabled());
  EXPECT_TRUE(dlg.Label15->isEnabled());
  EXPECT_FALSE(dlg.udLFiltF->isEnabled()) << "the low-pass frame follows its own box";
  dlg.chLFilt->click();
  // After these two clicks the low-pass filter is on and the high-pass filter is off again.
  dlg.chHFilt->click();
  EXPECT_FALSE(dlg.udHFiltW->isEnabled());
  EXPECT_TRUE(dlg.udLFiltF->isEnabled());
  EXPECT_TRUE(dlg.udLFiltW->isEnabled());
  EXPECT_TRUE(dlg.Label20->isEnabled());
}

// One loaded preset/alt pair: the two stored flags, then whether each checkbox and each radio
// group should be enabled.
struct PresetCase {
  bool preset, alt;
  bool presetBoxEnabled, altBoxEnabled, presetsEnabled, altPresetsEnabled;
};

TEST_F(SettingsDialogTest, PresetRulesWhenLoading) {
  // A ticked box disables the other box and enables its own group. With both ticked, both boxes
  // are disabled and only the alt group is enabled.
  const PresetCase cases[] = {
      {false, false, true, true, false, false},
      {true, false, true, false, true, false},
      {false, true, false, true, false, true},
      {true, true, false, false, false, true},  // edited outside the program
  };
  for (const PresetCase& c : cases) {
    Given(std::string("[MP3Prest]\npreset=") + (c.preset ? "1" : "0") + "\nalt=" + (c.alt ? "1" : "0") + "\n");
    dlg.FormShow();
    SCOPED_TRACE(testing::Message() << "preset " << c.preset << " alt " << c.alt);
    EXPECT_EQ(dlg.ck_preset->isChecked(), c.preset);
    EXPECT_EQ(dlg.ck_alt->isChecked(), c.alt);
    EXPECT_EQ(dlg.ck_preset->isEnabled(), c.presetBoxEnabled);
    EXPECT_EQ(dlg.ck_alt->isEnabled(), c.altBoxEnabled);
    EXPECT_EQ(dlg.rg_prest->isEnabled(), c.presetsEnabled);
    EXPECT_EQ(dlg.rg_alt->isEnabled(), c.altPresetsEnabled);
  }
  // From both ticked, Defaults clears both boxes and re-enables them.
  dlg.Button2Click();
  EXPECT_FALSE(dlg.ck_preset->isChecked());
  EXPECT_FALSE(dlg.ck_alt->isChecked());
  EXPECT_TRUE(dlg.ck_preset->isEnabled());
  EXPECT_TRUE(dlg.ck_alt->isEnabled());
  EXPECT_FALSE(dlg.rg_prest->isEnabled());
  EXPECT_FALSE(dlg.rg_alt->isEnabled());
}

TEST_F(SettingsDialogTest, AtMostOnePresetBoxCanBeTicked) {
  dlg.FormShow();
  // A click ticks the box, enables its group and disables the other box. A second click undoes all
  // three.
  dlg.ck_preset->click();
  EXPECT_TRUE(dlg.rg_prest->isEnabled());
  EXPECT_FALSE(dlg.ck_alt->isEnabled());
  dlg.ck_preset->click();
  EXPECT_TRUE(dlg.ck_alt->isEnabled());
  EXPECT_FALSE(dlg.rg_prest->isEnabled());
  dlg.ck_alt->click();
  EXPECT_TRUE(dlg.rg_alt->isEnabled());
  EXPECT_FALSE(dlg.ck_preset->isEnabled());
  // ItemIndex follows the position of the clicked button in the group.
  dlg.rg_alt->Button(3)->click();
  EXPECT_EQ(dlg.rg_alt->ItemIndex(), 3);
  EXPECT_EQ(dlg.rg_alt->Button(3)->text(), "Extrene");
}

// One loaded vbr/quality pair for the Ogg page, then the enabled state expected for each box and
// for each set of dependent controls.
struct OggCase {
  bool vbr, quality;
  bool vbrBoxEnabled, qualityBoxEnabled, limitsEnabled, qualityEditEnabled;
};

TEST_F(SettingsDialogTest, OggRules) {
  // Each ticked box disables the other box, as with the presets. Here, though, both ticked keeps
  // both groups on: the min/max limits follow vbr and the quality edit follows quality. The
  // bitrate list is enabled in every case.
  const OggCase cases[] = {
      {false, false, true, true, false, false},
      {true, false, true, false, true, false},
      {false, true, false, true, false, true},
      {true, true, false, false, true, true},
  };
  for (const OggCase& c : cases) {
    Given(std::string("[ogg]\noggvbr=") + (c.vbr ? "1" : "0") + "\noggquality=" + (c.quality ? "1" : "0") + "\n");
    dlg.FormShow();
    SCOPED_TRACE(testing::Message() << "vbr " << c.vbr << " quality " << c.quality);
    EXPECT_EQ(dlg.ck_oggvbr->isEnabled(), c.vbrBoxEnabled);
    EXPECT_EQ(dlg.ck_oggquality->isEnabled(), c.qualityBoxEnabled);
    EXPECT_EQ(dlg.cb_ogg_minbit->isEnabled(), c.limitsEnabled);
    EXPECT_EQ(dlg.cb_ogg_maxbit->isEnabled(), c.limitsEnabled);
    EXPECT_EQ(dlg.edt_ogg_quality()->isEnabled(), c.qualityEditEnabled);
    EXPECT_EQ(dlg.ud_ogg_quality->isEnabled(), c.qualityEditEnabled);
    EXPECT_TRUE(dlg.cb_ogg_bitrate->isEnabled());
  }
  // An empty file gives the missing-key defaults, with both boxes unticked, before the live
  // clicks.
  Given("");
  dlg.FormShow();
  dlg.ck_oggvbr->click();
  EXPECT_FALSE(dlg.ck_oggquality->isEnabled());
  EXPECT_TRUE(dlg.cb_ogg_maxbit->isEnabled());
  dlg.ck_oggvbr->click();
  dlg.ck_oggquality->click();
  EXPECT_FALSE(dlg.ck_oggvbr->isEnabled());
  EXPECT_TRUE(dlg.ud_ogg_quality->isEnabled());
}

TEST(OggQualityKeyFilter, ADigitStaysAnythingElseBecomesABackspace) {
  // The filter is static and maps one typed character at a time. Digits 0..9 pass unchanged;
  // everything else becomes '\b', including '\b' itself, a fullwidth digit and a CJK character.
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(Tfm_set::edt_ogg_qualityKeyPress(QChar(c)), QChar(c));
  for (QChar c : {QChar('a'), QChar('-'), QChar(' '), QChar('.'), QChar('\b'), QChar(u'１'), QChar(u'质')})
    EXPECT_EQ(Tfm_set::edt_ogg_qualityKeyPress(c), QChar('\b')) << int{c.unicode()};
}

TEST_F(SettingsDialogTest, TypingIntoTheOggQualityEdit) {
  // oggquality=1 ticks the quality box, which enables the edit so that typing reaches it.
  Given("[ogg]\noggquality=1\nquality=123\n");
  dlg.show();
  dlg.FormShow();
  // Page 10 is the OGG page.
  dlg.ShowPage(10);
  TUpDownEdit* ud = dlg.ud_ogg_quality;
  ud->setFocus();
  // Moves the caret to the end without selecting, so it sits just after the last digit.
  dlg.edt_ogg_quality()->end(false);
  // The filter turns X into a backspace, so it erases a digit instead of inserting a letter.
  QTest::keyClick(ud, Qt::Key_X);  // deletes the "3" before the caret
  EXPECT_EQ(dlg.edt_ogg_quality()->text(), "12");
  QTest::keyClicks(ud, "4");
  EXPECT_EQ(dlg.edt_ogg_quality()->text(), "124");
  // Both '-' and '.' become backspaces: "124" loses the 4, then the 2, leaving "1".
  QTest::keyClicks(ud, "-.");
  EXPECT_EQ(dlg.edt_ogg_quality()->text(), "1");
  // Left is not filtered, so the caret moves and the 9 lands before the 1.
  QTest::keyClick(ud, Qt::Key_Left);  // editing keys keep their meaning
  QTest::keyClicks(ud, "9");
  EXPECT_EQ(dlg.edt_ogg_quality()->text(), "91");

  // At most five characters.
  dlg.edt_ogg_quality()->setText("00300");
  dlg.edt_ogg_quality()->end(false);
  QTest::keyClicks(ud, "1");
  EXPECT_EQ(dlg.edt_ogg_quality()->text(), "00300");
  EXPECT_EQ(dlg.edt_ogg_quality()->maxLength(), 5);

  // The arrows run from 0 to 1000 in steps of 1; OK stores their position.
  ud->setValue(999);
  ud->stepUp();
  ud->stepUp();
  EXPECT_EQ(ud->value(), 1000);
  ud->setValue(1);
  ud->stepDown();
  ud->stepDown();
  EXPECT_EQ(ud->value(), 0);
  // Setting the edit's text moves the value to 42, and OK writes that as ogg/quality.
  dlg.edt_ogg_quality()->setText("42");
  dlg.OkClick();
  EXPECT_EQ(Values(Text()).at("ogg/quality"), "42");
}

TEST_F(SettingsDialogTest, QualityFieldsAreSteppedByTheirArrowsOnly) {
  dlg.show();
  dlg.FormShow();
  dlg.ShowPage(1);
  EXPECT_TRUE(dlg.edt_mp3_quality()->isReadOnly());
  EXPECT_TRUE(dlg.edt_mp3_vbr()->isReadOnly());
  dlg.ud_mp3_quality->setFocus();
  // The edit is read-only, so typing 7 leaves the missing-key default 4. Only the Up arrow steps
  // it, to 5.
  QTest::keyClicks(dlg.ud_mp3_quality, "7");
  EXPECT_EQ(dlg.ud_mp3_quality->value(), 4);
  QTest::keyClick(dlg.ud_mp3_quality, Qt::Key_Up);
  EXPECT_EQ(dlg.ud_mp3_quality->value(), 5);
  EXPECT_EQ(dlg.ud_mp3_quality->minimum(), 0);
  EXPECT_EQ(dlg.ud_mp3_quality->maximum(), 9);
  EXPECT_EQ(dlg.ud_mp3_vbr->maximum(), 9);
  EXPECT_EQ(dlg.udLFiltF->maximum(), 48000);
  EXPECT_EQ(dlg.udLFiltF->minimum(), 0);
}

TEST_F(SettingsDialogTest, TheWmaListCanBeTypedIntoWithoutGainingEntries) {
  dlg.FormShow();
  ASSERT_TRUE(dlg.cb_wma->isEditable());
  // The list has 47 entries, indexes 0..46, and entries 20 and 22 have identical text.
  ASSERT_EQ(dlg.cb_wma->count(), 47);
  EXPECT_EQ(dlg.cb_wma->itemText(20), dlg.cb_wma->itemText(22));
  EXPECT_EQ(dlg.cb_wma->itemText(46), "WMA9 44KHz, 立体声, 无损耗");

  dlg.cb_wma->setCurrentIndex(22);  // reads like 20, stays 22
  // OK stores the current index rather than the text, so the duplicate text still saves 22.
  dlg.OkClick();
  EXPECT_EQ(Values(Text()).at("wma/format"), "22");

  dlg.FormShow();
  dlg.cb_wma->setEditText("WMA9 16KHz, 16Kbps, 单声, CBR");  // names entry 29
  dlg.OkClick();
  // Edit text that matches an entry selects that entry's index when OK is pressed.
  EXPECT_EQ(Values(Text()).at("wma/format"), "29");

  dlg.FormShow();
  dlg.cb_wma->setEditText("my own format");  // names nothing: the chosen entry stays
  dlg.OkClick();
  EXPECT_EQ(Values(Text()).at("wma/format"), "29");
  // Typing into the list never adds an entry to it.
  EXPECT_EQ(dlg.cb_wma->count(), 47);
}

TEST_F(SettingsDialogTest, EveryNodeShowsItsPageUnderItsTitle) {
  // One tree node: its caption, the window title its page sets, and the group box that should be
  // the only visible page.
  struct NodeCase {
    int node;
    const char* caption;
    const char* title;
    QGroupBox* page;
  };
  // Nodes 1 and 2 share gb_mp3general. Nodes 2..7 are children of node 1, and every other node is
  // top-level.
  const NodeCase cases[] = {
      {0, "常规", "常规设置", dlg.gb_cdgeneral},       {1, "MP3", "MP3 常规设置", dlg.gb_mp3general},
      {2, "常规", "MP3 常规设置", dlg.gb_mp3general},  {3, "VBR", "Set MP3 VBR", dlg.gb_mp3vbr},
      {4, "过滤", "MP3 过滤设置", dlg.gb_filter},      {5, "高级", "MP3 高级设置", dlg.gb_expert},
      {6, "预调", "MP3 预调设置", dlg.gb_presets},     {7, "命令行", "MP3 命令行设置", dlg.gb_command},
      {8, "WAV", "WAV 格式设置", dlg.gb_wav},          {9, "WMA/VOX", "WMA/RM 格式设置", dlg.gb_wma},
      {10, "OGG", "OGG 格式设置", dlg.gb_ogg},         {11, "FLAC", "FLAC 格式设置", dlg.gb_flac},
      {12, "Opus", "Opus 格式设置", dlg.gb_opus},      {13, "AAC", "AAC (M4A) 格式设置", dlg.gb_aac},
      {14, "规范化", "规范化与响度设置", dlg.gb_normalize},
  };
  dlg.show();
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(dlg.NodeItem(c.node)->text(0), QString::fromUtf8(c.caption));
    EXPECT_EQ(dlg.NodeItem(c.node)->parent(), c.node >= 2 && c.node <= 7 ? dlg.NodeItem(1) : nullptr);
    dlg.ShowPage(c.node);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
    int visible = 0;
    // Counts visible pages other than the expected one; each bool adds 0 or 1.
    for (QGroupBox* page : dlg.NodePages()) visible += page->isVisible() && page != c.page;
    EXPECT_EQ(visible, 0);
    EXPECT_TRUE(c.page->isVisible());
  }
  // Node numbers out of range (NodeCount and -1) leave the last page shown, node 14's.
  dlg.ShowPage(Tfm_set::NodeCount);
  dlg.ShowPage(-1);
  EXPECT_EQ(dlg.windowTitle(), "规范化与响度设置");
  EXPECT_TRUE(dlg.gb_normalize->isVisible());
}

TEST_F(SettingsDialogTest, OnlyAMouseClickInTheTreeSwitchesThePage) {
  dlg.show();
  dlg.FormShow();
  EXPECT_EQ(dlg.windowTitle(), "常规设置");
  EXPECT_EQ(dlg.TreeView1->currentItem(), dlg.NodeItem(0));
  dlg.TreeView1->setFocus();
  // Two Down keys move the current item to node 2, but the general page stays shown: selecting
  // with the keyboard does not switch pages.
  QTest::keyClick(dlg.TreeView1, Qt::Key_Down);
  QTest::keyClick(dlg.TreeView1, Qt::Key_Down);
  EXPECT_EQ(dlg.TreeView1->currentItem(), dlg.NodeItem(2));
  EXPECT_EQ(dlg.windowTitle(), "常规设置");
  EXPECT_TRUE(dlg.gb_cdgeneral->isVisible());

  const QRect vbr = dlg.TreeView1->visualItemRect(dlg.NodeItem(3));
  // A real left click at the centre of node 3's rectangle in the viewport does switch the page.
  QTest::mouseClick(dlg.TreeView1->viewport(), Qt::LeftButton, {}, vbr.center());
  EXPECT_EQ(dlg.TreeView1->currentItem(), dlg.NodeItem(3));
  EXPECT_EQ(dlg.windowTitle(), "Set MP3 VBR");
  EXPECT_TRUE(dlg.gb_mp3vbr->isVisible());

  // The next opening shows the page last chosen.
  dlg.CancelClick();
  dlg.show();
  dlg.FormShow();
  EXPECT_EQ(dlg.windowTitle(), "Set MP3 VBR");
  EXPECT_TRUE(dlg.gb_mp3vbr->isVisible());

  // With no node selected, an opening selects node 0 and shows its page.
  dlg.TreeView1->clearSelection();
  dlg.FormShow();
  EXPECT_EQ(dlg.SelectedNode(), 0);
  EXPECT_EQ(dlg.windowTitle(), "常规设置");
  EXPECT_TRUE(dlg.gb_cdgeneral->isVisible());
}

// The real modal path: Execute loads the controls, runs the dialog and
// returns how it was closed.
TEST_F(SettingsDialogTest, ExecuteRunsTheDialogModallyUntilOkOrTheCloseBox) {
  state.NorVolume = 60;
  // A zero-delay timer fires once Execute's modal loop is processing events, so the lambda acts
  // inside the running dialog.
  QTimer::singleShot(0, &dlg, [this] {
    EXPECT_TRUE(dlg.isModal());
    EXPECT_EQ(dlg.cb_nor->currentText(), "60");
    dlg.cb_nor->setCurrentIndex(79);
    dlg.close();  // the close box: nothing is kept
  });
  // Rejected leaves memory alone, and the empty Text shows that nothing was written.
  EXPECT_EQ(dlg.Execute(), QDialog::Rejected);
  EXPECT_EQ(state.NorVolume, 60);
  EXPECT_TRUE(Text().empty());

  // Index 79 means 80. The normalize value goes to memory only, so the file holds just the same
  // encoder keys as a plain OK.
  QTimer::singleShot(0, &dlg, [this] {
    dlg.cb_nor->setCurrentIndex(79);
    dlg.Ok->click();
  });
  EXPECT_EQ(dlg.Execute(), QDialog::Accepted);
  EXPECT_EQ(state.NorVolume, 80);
  EXPECT_EQ(Lines(Text()), WrittenForEmptyFile);
}

// Enter in a field takes the settings as OK does; Escape cancels.
TEST_F(SettingsDialogTest, EnterIsOkAndEscapeIsCancel) {
  state.NorVolume = 60;
  QTimer::singleShot(0, &dlg, [this] {
    dlg.cb_nor->setCurrentIndex(79);
    // Escape goes to the widget with focus, or to the dialog when nothing has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(dlg.Execute(), QDialog::Rejected);
  EXPECT_EQ(state.NorVolume, 60);

  QTimer::singleShot(0, &dlg, [this] {
    dlg.cb_nor->setCurrentIndex(79);
    // With focus on a checkbox, Return pressed on the dialog reaches the default Ok button.
    dlg.cb_fadein->setFocus();
    QTest::keyClick(&dlg, Qt::Key_Return);
  });
  EXPECT_EQ(dlg.Execute(), QDialog::Accepted);
  EXPECT_EQ(state.NorVolume, 80);
  EXPECT_TRUE(dlg.Ok->isDefault());
}

TEST_F(SettingsDialogTest, CollapsingTheBranchOfTheShownPageSelectsTheBranch) {
  dlg.show();
  dlg.FormShow();
  QCoreApplication::processEvents();  // the tree is laid out, as on screen
  int collapsed = 0;
  // Counts itemCollapsed signals, showing that each setExpanded(false) collapses the branch
  // exactly once.
  QObject::connect(dlg.TreeView1, &QTreeWidget::itemCollapsed, [&] { ++collapsed; });
  for (int node : {4, 1}) {  // a page inside "MP3", then "MP3" itself
    collapsed = 0;
    dlg.TreeView1->setCurrentItem(dlg.NodeItem(node));
    dlg.TreeView1Click();
    // Collapsing node 1 hides node 4 or folds node 1 itself. In both cases node 1 becomes selected
    // and its page is shown.
    dlg.NodeItem(1)->setExpanded(false);
    EXPECT_EQ(collapsed, 1) << node;
    EXPECT_EQ(dlg.SelectedNode(), 1) << node;
    EXPECT_EQ(dlg.windowTitle(), "MP3 常规设置") << node;
    EXPECT_TRUE(dlg.gb_mp3general->isVisible()) << node;
    // Expanding again makes node 4 reachable for the next round.
    dlg.NodeItem(1)->setExpanded(true);
  }
  // Collapsing a branch other than the shown page's changes nothing.
  dlg.TreeView1->setCurrentItem(dlg.NodeItem(8));
  dlg.TreeView1Click();
  // Node 8 is top-level, so collapsing node 1 does not affect it.
  dlg.NodeItem(1)->setExpanded(false);
  EXPECT_EQ(dlg.SelectedNode(), 8);
  EXPECT_TRUE(dlg.gb_wav->isVisible());
}

TEST_F(SettingsDialogTest, ARefusedWriteShowsTheErrorAndKeepsTheDialogOpen) {
  // A folder in place of the settings file: every write fails, for root too.
  fs::create_directory(dir / "blocked.ini");
  // A second store on the blocked path. Attach moves the dialog onto it, so the fixture's store is
  // not written.
  TSettingsStore blocked(dir / "blocked.ini");
  dlg.Attach(&state, &blocked);
  dlg.show();
  dlg.FormShow();
  dlg.cb_fadein->setChecked(true);
  dlg.cb_nor->setCurrentIndex(9);
  dlg.OkClick();

  // Exactly one error box, whose text names the blocked store's file.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].kind, dialogs::RecordingDialogs::Kind::Error);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to write to " + blocked.FileName().string());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  // The fade and normalization values had already reached memory.
  EXPECT_TRUE(state.FadeIn);
  // Index 9 of the normalize list means 10.
  EXPECT_EQ(state.NorVolume, 10);
  // Cancel closes the dialog, which the failed OK left open.
  dlg.CancelClick();
}

}  // namespace
