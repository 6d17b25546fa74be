// The skin file beside the program missing or broken: one error box naming
// it, the built-in skin in its place, the commands working, the window
// closing normally, and the broken file left as it was.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/main_window.h"
#include "gui/dialogs.h"
#include "gui/skin/skin.h"
#include "gui/skin/skin_widget.h"
#include "tests/support/audio_test_util.h"
#include "tests/faults/small_disk.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace tonvara::test;

namespace {

enum class SkinFile { Missing, Folder, Text };

struct Case {
  const char* name;
  SkinFile kind;
  std::string text;
  std::vector<std::string> missing = {};  // elements the error box names
};

// The skin text without the block of one element ("button setting").
std::string Without(std::string skin, const std::string& element) {
  // Looks for the element's header line indented by two spaces, then for the first closing-brace
  // line after it, so the search stays inside that one block.
  const std::size_t start = skin.find("  " + element + " {\n");
  const std::size_t end = skin.find("\n  }\n", start);
  // A missing block throws while the case list is being built, so a change to the built-in skin
  // text fails every case instead of quietly testing an unchanged skin.
  if (start == std::string::npos || end == std::string::npos) throw std::logic_error("no " + element);
  // Five is the length of "\n  }\n". The closing line and its newline go too, and the next block
  // begins where this one began.
  return skin.erase(start, end + 5 - start);
}

std::string NoiseBytes() {
  std::string s;
  // A fixed seed gives the same 4096 bytes on every run, so a failing Noise case can be repeated.
  uint32_t x = 12345;
  for (int i = 0; i < 4096; ++i) {
    x = x * 1103515245u + 12345u;
    // Only the top byte of each state is kept.
    s.push_back(static_cast<char>(x >> 24));
  }
  return s;
}

std::vector<Case> Cases() {
  // The cut and stripped cases are made from the built-in text, so they follow it as it changes.
  const std::string skin = TSkin::BuiltInSkinText();
  return {
      {"Missing", SkinFile::Missing, ""},
      {"AFolder", SkinFile::Folder, ""},
      {"Empty", SkinFile::Text, ""},
      {"Noise", SkinFile::Text, NoiseBytes()},
      {"NotUtf8", SkinFile::Text, "tonvara-skin 1\n# \xff\xfe\xc3\n"},
      {"HeaderOnly", SkinFile::Text, "tonvara-skin 1\n"},
      {"NoMainForm", SkinFile::Text, "tonvara-skin 1\nform Other {\n  rect 0 0 100 100\n}\n"},
      {"CutInHalf", SkinFile::Text, skin.substr(0, skin.size() / 2)},
      {"NoSettingsButton", SkinFile::Text, Without(skin, "button setting"), {"setting"}},
      {"NoStopOrHelpButtons", SkinFile::Text, Without(Without(skin, "button b_stop"), "button helpp"),
       {"b_stop", "helpp"}},
  };
}

class SkinFaults : public ::testing::TestWithParam<Case> {
 protected:
  SkinFaults() {
    // This is set before any window is built, so the settings are read from the temporary folder.
    // The output folder named in them is dir/out.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    fs::create_directories(dir / "config" / "tonvara");
    fs::create_directories(dir / "program");
    WriteFileBytes(dir / "config" / "tonvara" / "tonvara.ini", "[Format]\nDir=" + (dir / "out").string() + "\nint=1\n");
  }
  // The window is given dir/program as its folder, and the skin file is looked for there under
  // this name.
  fs::path SkinPath() const { return dir / "program" / "mp3enc.dll"; }

  TempDir dir;
  dialogs::RecordingDialogs boxes;
};

TEST_P(SkinFaults, TheBuiltInSkinTakesOverAfterOneErrorBox) {
  const Case& c = GetParam();
  // For Missing, nothing is created at this path.
  if (c.kind == SkinFile::Folder) fs::create_directory(SkinPath());
  if (c.kind == SkinFile::Text) WriteFileBytes(SkinPath(), c.text);

  Tfm_main window(dir / "program");
  window.show();
  const auto errors = boxes.Texts(dialogs::RecordingDialogs::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(SkinPath().string()), std::string::npos) << errors[0];
  for (const std::string& name : c.missing) EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
  // The count covers boxes of every kind, so no other dialog may appear beside the error.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(window.size(), QSize(609, 380));

  ISkinObject* root = window.Skin1()->GetWindowRoot(&window);
  ASSERT_NE(root, nullptr);
  // These elements are found even where the broken file lacked them, which shows the built-in skin
  // is the one in use.
  for (const char* name : {"pb", "pbpos", "b_Add", "b_convert", "b_stop", "setting", "helpp"})
    EXPECT_NE(root->FindChild(name), nullptr) << name;

  // The skin's own convert button works.
  const std::string source = (dir / "Song.wav").string();
  TAudioFile2 w;
  WriteWithOurWriter(w, source, Sine(44100, 2, 4410), 44100);
  window.FileList().AddDropped({QString::fromStdString(source)});
  window.FileList().WaitUntilAdded();
  window.Skin1Click(root->FindChild("b_convert"));
  EXPECT_EQ(window.lv()->topLevelItem(0)->text(Tfm_main::ColStatus).toStdString(), "完成");
  EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"Song.wav"});
  // Still one box, so converting with the fallback skin raises nothing new.
  EXPECT_EQ(boxes.boxes.size(), 1u);

  EXPECT_TRUE(window.close());
  if (c.kind == SkinFile::Text) {
    // The skin file must not be rewritten or repaired by loading or closing.
    EXPECT_EQ(ReadFileBytes(SkinPath()), c.text) << "the skin file was changed";
  }
  if (c.kind == SkinFile::Folder) {
    EXPECT_TRUE(fs::is_directory(SkinPath()));
  }
}

// Each test is named after its case, so each name is a plain identifier.
INSTANTIATE_TEST_SUITE_P(Window, SkinFaults, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
