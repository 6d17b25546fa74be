/*
 * Checks the name-pattern functions against fixed tables. ExpandPattern turns {field} and
 * {field:width} placeholders into a folder part and a file name. UnknownField reports the
 * placeholder a pattern cannot use, and TreeFolders cleans a kept folder path. Strings are
 * compared exactly, so a folder part that is not empty ends in "/".
 */
#include "core/runs/name_pattern.h"

#include <gtest/gtest.h>

namespace {

using messages::Language;

// The cases expect only the number before the slash in track "3/10" and disc "1/2": "{track:02}"
// gives "03" and "{disc}.{track}" gives "1.3".
NameFields Tagged() {
  NameFields f;
  f.title = "晴天";
  f.artist = "周杰伦";
  f.album = "叶惠美";
  f.year = "2003";
  f.genre = "Pop";
  f.track = "3/10";
  f.disc = "1/2";
  f.fileName = "03 track";
  return f;
}

TEST(NamePattern, FieldsFillFoldersAndName) {
  // These values show the cleaning the table expects. "AC/DC" loses its slash and ".hidden" its
  // leading dot. ".." empties to "Unknown Album", and the empty track pads to "00".
  NameFields hostile = Tagged();
  hostile.title = "../../etc/passwd";
  hostile.artist = "AC/DC";
  hostile.album = "..";
  hostile.albumArtist = ".hidden";
  hostile.track = "";
  // With only fileName set, each tag falls back to the language's fixed text, and {title} takes
  // the file name "song".
  NameFields empty;
  empty.fileName = "song";
  struct Case {
    const char* pattern;
    NameFields fields;
    Language language;
    const char* folders;
    const char* name;
  };
  const Case cases[] = {
      {"{albumartist}/{album}/{track:02} {title}", Tagged(), Language::Chinese, "周杰伦/叶惠美/", "03 晴天"},
      {"{artist} - {year} - {genre} - {disc}.{track} {filename}", Tagged(), Language::Chinese, "",
       "周杰伦 - 2003 - Pop - 1.3 03 track"},
      {"{disc:02}/{track:03}", Tagged(), Language::Chinese, "01/", "003"},
      // No value climbs out of the output folder, names a folder of its own
      // or makes a hidden file; what cleaning empties gets the fixed text.
      {"{albumartist}/{artist}/{album}/{track:02} {title}", hostile, Language::English,
       "hidden/ACDC/Unknown Album/", "00 etcpasswd"},
      {"{title}", hostile, Language::English, "", "etcpasswd"},
      {"../{album}/./{title}", hostile, Language::English, "Unknown Album/", "etcpasswd"},
      {"{albumartist}/{album}/{year}/{genre}/{title}", empty, Language::Chinese, "未知艺术家/未知专辑/未知年份/未知流派/",
       "song"},
      {"{albumartist}/{album}/{title}", empty, Language::English, "Unknown Artist/Unknown Album/", "song"},
      // A pattern ending in "/" names folders only.
      {"{artist}/", Tagged(), Language::Chinese, "周杰伦/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const PatternPlace place = ExpandPattern(c.pattern, c.fields, c.language);
    EXPECT_EQ(place.folders, c.folders);
    EXPECT_EQ(place.name, c.name);
  }
}

// A width after a text field, a width that is not a number and an unclosed brace are each
// reported, as the placeholder text written in the pattern.
TEST(NamePattern, UnknownFieldsAreNamed) {
  EXPECT_EQ(UnknownField("{albumartist}/{album}/{track:02} {title}"), std::nullopt);
  EXPECT_EQ(UnknownField("{artist}/{composer}"), "{composer}");
  EXPECT_EQ(UnknownField("{title:02}"), "{title:02}");
  EXPECT_EQ(UnknownField("{track:x}"), "{track:x}");
  EXPECT_EQ(UnknownField("{title"), "{title");
}

// Each part loses colons, leading dots and surrounding spaces, and a result that is not empty
// gains a trailing "/".
TEST(NamePattern, TheKeptTreeIsCleanedPartByPart) {
  EXPECT_EQ(TreeFolders(""), "");
  EXPECT_EQ(TreeFolders("周杰伦/叶惠美"), "周杰伦/叶惠美/");
  EXPECT_EQ(TreeFolders("a:b/.x/ c "), "ab/x/c/");
}

}  // namespace
