// The encoding decision for undeclared 8-bit tag text, measured over a
// corpus of real names written in each legacy encoding, and the decoding
// that follows it.
#include <unicode/ucsdet.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tags/toolkit/text_codec.h"
#include "tags/toolkit/text_encoding.h"

#include <iconv.h>

namespace {

using tags::LegacyEncoding;

struct CorpusLine {
  LegacyEncoding encoding;
  std::string text;  // UTF-8
};

std::vector<CorpusLine> LoadCorpus() {
  std::ifstream in(TONVARA_TAG_TEST_DATA "/legacy_text_corpus.tsv");
  std::vector<CorpusLine> lines;
  const std::map<std::string, LegacyEncoding> names = {
      {"gbk", LegacyEncoding::Gbk}, {"big5", LegacyEncoding::Big5}, {"windows-1252", LegacyEncoding::Windows1252}};
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    lines.push_back({names.at(line.substr(0, tab)), line.substr(tab + 1)});
  }
  return lines;
}

// The bytes a tagger would have written: the text in the legacy encoding,
// converted by iconv so that our own decoder is not the judge of itself.
std::string Encode(const std::string& utf8, LegacyEncoding encoding) {
  const char* charset = encoding == LegacyEncoding::Gbk    ? "GBK"
                        : encoding == LegacyEncoding::Big5 ? "CP950"
                        : encoding == LegacyEncoding::Utf8 ? "UTF-8"
                                                           : "WINDOWS-1252";
  iconv_t cd = iconv_open(charset, "UTF-8");
  std::string out(utf8.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(utf8.data());
  std::size_t srcLeft = utf8.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  EXPECT_TRUE(ok) << utf8 << " cannot be written in " << charset;
  out.resize(out.size() - dstLeft);
  return out;
}

// ICU's charset detector restricted to the same four candidates, for the
// comparison printed beside our own figure.
LegacyEncoding IcuGuess(const std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  UCharsetDetector* detector = ucsdet_open(&status);
  ucsdet_setText(detector, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(detector, &count, &status);
  LegacyEncoding result = LegacyEncoding::Windows1252;
  for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
    const std::string name = ucsdet_getName(matches[i], &status);
    if (name == "UTF-8") result = LegacyEncoding::Utf8;
    else if (name == "GB18030") result = LegacyEncoding::Gbk;
    else if (name == "Big5") result = LegacyEncoding::Big5;
    else if (name == "ISO-8859-1" || name == "windows-1252") result = LegacyEncoding::Windows1252;
    else continue;
    break;
  }
  ucsdet_close(detector);
  return result;
}

struct Tally {
  int right = 0;
  int total = 0;
  int icuRight = 0;
  int fileRight = 0;
  int files = 0;
  double Percent(int n, int of) const { return of ? 100.0 * n / of : 100.0; }
};

TEST(LegacyEncoding, CorpusOfRealNamesReadsInTheEncodingItWasWrittenIn) {
  const std::vector<CorpusLine> corpus = LoadCorpus();
  ASSERT_GT(corpus.size(), 600u);
  std::map<LegacyEncoding, Tally> tallies;
  std::map<LegacyEncoding, std::vector<std::string>> wrong;
  std::map<LegacyEncoding, std::vector<std::string>> pending;  // one file's names

  auto judgeFile = [&](LegacyEncoding truth) {
    auto& names = pending[truth];
    Tally& t = tallies[truth];
    ++t.files;
    if (tags::DecideLegacyEncoding(names) == truth) ++t.fileRight;
    names.clear();
  };
  auto judge = [&](const std::string& text, LegacyEncoding truth) {
    const std::string bytes = Encode(text, truth);
    Tally& t = tallies[truth];
    ++t.total;
    const LegacyEncoding guess = tags::DecideLegacyEncoding({bytes});
    if (guess == truth && tags::DecodeLegacy(bytes, guess) == text) {
      ++t.right;
    } else {
      wrong[truth].push_back(text + " (as " + tags::LegacyEncodingName(guess) + ")");
    }
    if (IcuGuess(bytes) == truth) ++t.icuRight;
    // Title, artist and album of one file are judged together.
    pending[truth].push_back(bytes);
    if (pending[truth].size() == 3) judgeFile(truth);
  };
  for (const CorpusLine& line : corpus) {
    judge(line.text, line.encoding);
    judge(line.text, LegacyEncoding::Utf8);
  }

  for (const auto& [encoding, t] : tallies) {
    std::printf("%-12s names %3d/%3d = %5.1f %% (ICU's detector %5.1f %%), files of three %5.1f %%\n",
                tags::LegacyEncodingName(encoding), t.right, t.total, t.Percent(t.right, t.total),
                t.Percent(t.icuRight, t.total), t.Percent(t.fileRight, t.files));
    for (const std::string& name : wrong[encoding]) std::printf("    wrong: %s\n", name.c_str());
  }
  // Every accented European name and every file; a lone Chinese name of one
  // or two characters can be a frequent word in the other Chinese code.
  EXPECT_EQ(tallies[LegacyEncoding::Windows1252].right, tallies[LegacyEncoding::Windows1252].total);
  for (const auto& [encoding, t] : tallies) {
    EXPECT_GE(t.Percent(t.right, t.total), encoding == LegacyEncoding::Utf8 ? 99.0 : 97.0)
        << tags::LegacyEncodingName(encoding);
    EXPECT_EQ(t.fileRight, t.files) << tags::LegacyEncodingName(encoding);
  }
}

TEST(LegacyEncoding, ReportedMisreadingsDecodeRight) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"Bj\xF6rk", "Björk"},
      {"M\xF6tley Cr\xFC" "e", "Mötley Crüe"},
      {"J\xF3ga", "Jóga"},
      {"Sigur R\xF3s", "Sigur Rós"},
      {"\xD1\xA6\xD6\xAE\xC7\xAB", "薛之谦"},  // GBK bytes that are also valid UTF-8
      {"\xD2\xB9", "夜"},
      {"\xA9\x50\xAA\x4E\xAD\xDB", "周杰倫"},  // Big5
      {"\xE5\x91\xA8\xE6\x9D\xB0\xE4\xBC\xA6", "周杰伦"},
      {"Don\x92t Stop", "Don’t Stop"},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.bytes;
    EXPECT_EQ(tags::DecodeLegacy(bytes, tags::DecideLegacyEncoding({bytes})), c.text);
  }
}

TEST(LegacyEncoding, OneFilesTextsAreJudgedTogether) {
  // "Jóga" alone could be two Chinese characters; the artist settles it.
  const std::string title = "J\xF3ga";
  const std::string artist = "Bj\xF6rk";
  EXPECT_EQ(tags::DecideLegacyEncoding({title, artist}), LegacyEncoding::Windows1252);
  // One short GBK title among a Chinese album's texts.
  EXPECT_EQ(tags::DecideLegacyEncoding({"\xD2\xB9", "\xD6\xDC\xBD\xDC\xC2\xD7", "\xD2\xB6\xBB\xDD\xC3\xC0"}),
            LegacyEncoding::Gbk);
  EXPECT_EQ(tags::DecideLegacyEncoding({"plain", "ascii"}), LegacyEncoding::Utf8);
}

TEST(LegacyEncoding, UndecodableBytesFallBackToWindows1252AndLoseNothing) {
  EXPECT_EQ(tags::DecodeLegacy("A\x81", LegacyEncoding::Gbk), "A\xC2\x81");
  EXPECT_EQ(tags::Windows1252ToUtf8("\x80\x9D\xFF"), "€\xC2\x9Dÿ");
}

}  // namespace
