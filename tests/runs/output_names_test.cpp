/*
 * Checks how FreeOutputPath picks an output path in a folder from a prefix, a caption and an
 * extension. Each returned path is written at once, so the next call must find the next free name:
 * first the plain name, then numbered ones. The caption is cleaned of characters a file name may
 * not hold and of leading dots, and its extension is replaced. Numbering stops at 100, and a long
 * caption is cut at whole UTF-8 characters.
 */
#include "core/runs/output_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(OutputNamesTest, FreeNamesInTurnAsEachOutputAppears) {
  struct Case {
    const char* prefix;
    const char* caption;
    const char* extension;
    // For "a.b.c" with ".ogg", ReplaceExtension gives "a.b.ogg", while numbering builds on
    // NumberingStem("a.b.c") == "a", giving "a_1.ogg".
    std::vector<std::string> names;  // the first free name, taken in turn
  };
  const Case cases[] = {
      {"", "Song", ".wav", {"Song.wav", "Song_1.wav", "Song_2.wav"}},
      {"", "Song.mp3", ".wav", {"Song.wav", "Song_1.wav"}},
      {"", "Live. Vol 2", ".wav", {"Live.wav", "Live_1.wav"}},
      {"", "a.b.c", ".ogg", {"a.b.ogg", "a_1.ogg"}},
      {"Nor_", "Song", ".mp3", {"Nor_Song.mp3", "Nor_Song_1.mp3"}},
      {"Nor_", "Song.wma", ".mp3", {"Nor_Song.mp3", "Nor_Song_1.mp3"}},
      // Characters a file name may not hold are dropped, so the name stays
      // in the output folder.
      {"", "AC/DC - Back", ".wav", {"ACDC - Back.wav", "ACDC - Back_1.wav"}},
      {"", "x/../../etc/passwd", ".wav", {"x....wav", "x_1.wav"}},
      {"", "Q: *why*?", ".vox", {"Q why.vox", "Q why_1.vox"}},
      // An output is never a hidden file, and a leading "." is no extension.
      {"", ".38 Special", ".mp3", {"38 Special.mp3", "38 Special_1.mp3"}},
      {"", "...And Justice", ".mp3", {"And Justice.mp3", "And Justice_1.mp3"}},
      {"Nor_", ".hidden.wav", ".ogg", {"Nor_hidden.ogg", "Nor_hidden_1.ogg"}},
  };
  // Each case gets a fresh TempDir, so names taken in one case never push another case's names up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    for (const std::string& expected : c.names) {
      const auto path = FreeOutputPath(folder, c.prefix, c.caption, c.extension);
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, folder + expected);
      // Writing the returned path is what makes it taken; without it every call would return the
      // same first name.
      WriteFileBytes(*path, "taken");
    }
    // The folder holds exactly the files written here, so FreeOutputPath itself leaves no file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(c.names.size()));
  }
}

// Song.wav and Song_1 to Song_99 are taken, so the only numbered name left is Song_100.wav.
TEST(OutputNamesTest, NoNameWhenTheNameAndAllHundredNumberedOnesAreTaken) {
  TempDir dir;
  const std::string folder = dir.Path().string() + "/";
  WriteFileBytes(dir / "Song.wav", "");
  for (int n = 1; n <= 99; ++n) WriteFileBytes(dir / ("Song_" + std::to_string(n) + ".wav"), "");
  EXPECT_EQ(FreeOutputPath(folder, "", "Song", ".wav"), folder + "Song_100.wav");
  // A dangling link counts as taken too: nothing is written through it.
  fs::create_symlink(dir / "nowhere", dir / "Song_100.wav");
  // Once Song_100.wav exists, even as a link to nothing, there is no free name, and the result is
  // nullopt rather than Song_101.
  EXPECT_EQ(FreeOutputPath(folder, "", "Song", ".wav"), std::nullopt);
}

TEST(OutputNamesTest, ExtensionAndStemRules) {
  EXPECT_EQ(ReplaceExtension("Song", ".wav"), "Song.wav");
  EXPECT_EQ(ReplaceExtension("Song.", ".wav"), "Song.wav");
  EXPECT_EQ(ReplaceExtension("Live. Vol 2", ".wav"), "Live.wav");
  EXPECT_EQ(NumberingStem("a.b.c"), "a");
  EXPECT_EQ(NumberingStem("Song"), "Song");
  EXPECT_EQ(NumberingStem(".hidden"), ".hidden");
  EXPECT_EQ(OutputCaption("..."), "");
  EXPECT_EQ(OutputCaption("///"), "");
  EXPECT_EQ(OutputCaption("..a/b"), "ab");
}

TEST(OutputNamesTest, ALongCaptionIsCutAtACharacterSoItsTemporaryNameFits) {
  TempDir dir;
  const std::string folder = dir.Path().string() + "/";
  std::string title;
  for (int i = 0; i < 100; ++i) title += "曲";
  for (const char* prefix : {"", "Nor_"}) {
    SCOPED_TRACE(prefix);
    // On the second pass (n == 1) the plain name is taken, so the name carries "_1" as well.
    for (int n = 0; n < 2; ++n) {
      const auto path = FreeOutputPath(folder, prefix, title, ".mp3");
      ASSERT_TRUE(path.has_value());
      const std::string name = fs::path(*path).filename().string();
      // Room for "." + name + ".XXXXXX" within 255 bytes, whole characters.
      EXPECT_LE(name.size(), 247u);
      EXPECT_GE(name.size(), 240u);
      // Each "曲" is 3 bytes in UTF-8. After removing the prefix, ".mp3" and any "_1", the rest
      // must be a multiple of 3, so no character is split.
      EXPECT_EQ((name.size() - std::string(prefix).size() - 4 - (n ? 2 : 0)) % 3, 0u) << name;
      WriteFileBytes(*path, "taken");
    }
  }
}

}  // namespace
