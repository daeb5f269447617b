#include "velorin/app/scan/scan_encoding.h"

#include "platform/utf8.h"
#include "velorin/app/journal/journal_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velorin {
namespace {

// What a block becomes: "sjis" (its bytes typed as code page 932, as they always were), the code
// points of a UTF-8 one ("U+5C71 U+0041"), or "refused at 3" / "refused: cut" for one that is
// not typed.
std::string Read(const std::string& bytes, TScanEncoding encoding, bool beginsScan = true) {
    const TDecodedBlock block = DecodeBlock(bytes, encoding, beginsScan);
    if (block.Encoding == TKeyTextEncoding::keShiftJis) return block.Bytes == bytes ? "sjis" : "sjis, changed";
    if (!block.WellFormed) {
        return block.Utf8.CutAtEnd ? "refused: cut" : "refused at " + std::to_string(block.Utf8.BadAt);
    }
    std::string text;
    for (std::size_t i = 0; i < block.Bytes.size();) {
        char32_t code = 0;
        i += plat::Utf8Sequence(block.Bytes, i, code);
        char unit[16];
        std::snprintf(unit, sizeof unit, "%sU+%04X", text.empty() ? "" : " ", static_cast<unsigned>(code));
        text += unit;
    }
    return text;
}

TEST(ScanEncoding, EachBlockIsReadAsItsEncodingSaysOrRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* shiftJis;   // Encoding=0
        const char* utf8;       // Encoding=1
        const char* automatic;  // Encoding=2
    };
    const Case cases[] = {
        {"kanji in UTF-8", "\xE5\xB1\xB1\xE7\x94\xB0", "sjis", "U+5C71 U+7530", "U+5C71 U+7530"},
        {"ASCII is the same bytes either way", "49AB", "sjis", "U+0034 U+0039 U+0041 U+0042", "sjis"},
        {"hangul, beyond code page 932", "\xED\x95\x9C\xEA\xB8\x80", "sjis", "U+D55C U+AE00", "U+D55C U+AE00"},
        {"a 4-byte sequence, outside the BMP", "A\xF0\xA0\xAE\xB7", "sjis", "U+0041 U+20BB7", "U+0041 U+20BB7"},
        {"an emoji", "\xF0\x9F\x98\x80", "sjis", "U+1F600", "U+1F600"},
        {"bytes that begin no character", "AB\xFF\xFE" "CD", "sjis", "refused at 2", "sjis"},
        {"a stray continuation byte", "A\x80", "sjis", "refused at 1", "sjis"},
        {"an overlong slash (2 bytes)", "\xC0\xAF", "sjis", "refused at 0", "sjis"},
        {"an overlong slash (3 bytes)", "\xE0\x80\xAF", "sjis", "refused at 0", "sjis"},
        {"a surrogate", "\xED\xA0\x80", "sjis", "refused at 0", "sjis"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "sjis", "refused at 0", "sjis"},
        {"a character cut at the end", "\xE5\xB1\xB1\xE7\x94", "sjis", "refused: cut", "refused: cut"},
        {"only a cut first byte: Shift-JIS's lone lead byte", "AB\xE7", "sjis", "refused: cut", "sjis"},
        {"a byte order mark at the scan's start", "\xEF\xBB\xBF" "AB", "sjis", "U+0041 U+0042", "U+0041 U+0042"},
        // Real Shift-JIS texts are no well-formed UTF-8: their lead bytes 0x81 to 0x9F are
        // continuation bytes, and a kanji of level 2 (0xE0 to 0xEA) is followed by no two.
        {"Shift-JIS katakana", "\x83\x4A\x83\x5E\x83\x4A\x83\x69", "sjis", "refused at 0", "sjis"},
        {"Shift-JIS kanji", "\x93\x8C\x8B\x9E\x93\x73\x90\xE7\x91\xE3\x93\x63\x8B\xE6", "sjis", "refused at 0", "sjis"},
        {"Shift-JIS kanji of level 2", "\xEA\x9F\xEA\xA0\xEA\xA1\xEA\xA2", "sjis", "refused at 0", "sjis"},
        {"Shift-JIS half-width katakana", "\xB1\xB2\xB3", "sjis", "refused at 0", "sjis"},
        {"a part number in Shift-JIS", "\x95\x69\x94\xD4" "ABC-123", "sjis", "refused at 0", "sjis"},
        // Where the guess goes wrong: two half-width katakana that make a 2-byte sequence (ﾃｽ).
        {"half-width ﾃｽ alone reads as UTF-8", "\xC3\xBD", "sjis", "U+00FD", "U+00FD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.bytes, TScanEncoding::seShiftJis), c.shiftJis) << c.name;
        EXPECT_EQ(Read(c.bytes, TScanEncoding::seUtf8), c.utf8) << c.name;
        EXPECT_EQ(Read(c.bytes, TScanEncoding::seAutomatic), c.automatic) << c.name;
    }
    // A byte order mark later in a scan is a character of it (a zero-width space), typed.
    EXPECT_EQ(Read("\xEF\xBB\xBF" "A", TScanEncoding::seUtf8, false), "U+FEFF U+0041");
}

TEST(ScanEncoding, TheSettingReadsAnythingButOneAndTwoAsShiftJis) {
    EXPECT_EQ(ScanEncodingFromSetting(0), TScanEncoding::seShiftJis);
    EXPECT_EQ(ScanEncodingFromSetting(1), TScanEncoding::seUtf8);
    EXPECT_EQ(ScanEncodingFromSetting(2), TScanEncoding::seAutomatic);
    EXPECT_EQ(ScanEncodingFromSetting(3), TScanEncoding::seShiftJis);
    EXPECT_EQ(ScanEncodingFromSetting(-1), TScanEncoding::seShiftJis);
}

// The journal and the box keep a refused block's bytes, and say why.
TEST(ScanEncoding, ARefusedBlockIsToldWithItsBytes) {
    EXPECT_EQ(NotWellFormedOutcome(DecodeBlock("AB\xFF\xFE" "CD", TScanEncoding::seUtf8, true)),
              "not typed: not valid UTF-8 (byte 3: <FF><FE><43><44>)");
    EXPECT_EQ(NotWellFormedOutcome(DecodeBlock("A\xE5\xB1", TScanEncoding::seUtf8, true)),
              "not typed: not valid UTF-8 (its last character cut off: <E5><B1>)");
    EXPECT_EQ(JournalUtf8DataText("\xE5\xB1\xB1<\r\xFF\xEF\xBB\xBF"), "\xE5\xB1\xB1<3C><0D><FF><EF><BB><BF>");
    EXPECT_EQ(JournalUtf8DataText("\xE5\xB1\xB1\xE5\xB1\xB1", 4), "\xE5\xB1\xB1\xE2\x80\xA6");
    EXPECT_EQ(WithEncodingNamed("typed into x", TKeyTextEncoding::keUtf8), "typed into x; read as UTF-8");
    EXPECT_EQ(WithEncodingNamed("typed into x", TKeyTextEncoding::keShiftJis), "typed into x");
    EXPECT_EQ(ShownUtf8ScanText("\xED\x95\x9C" "A\r\xFF", true), "\xED\x95\x9C" "A[CR][FF]\xE2\x80\xA6");
}

// A UTF-8 scan's prefix, suffix and rules come from the file in code page 932; they are found
// and typed in UTF-8, and the notation after a multi-byte character is notation.
TEST(ScanEncoding, AUtf8ScanIsShapedInItsOwnCharacters) {
    TScanShaping shaping;
    shaping.Prefix = "{HOME}";
    shaping.Suffix = "\x82\xA0";  // あ in code page 932
    shaping.Rules = {{"\x96\xBC", "{TAB}"}};  // 名 in code page 932
    shaping.AddCR = true;
    const auto toUtf8 = [](std::string_view ansi) {
        if (ansi == "\x82\xA0") return std::string("\xE3\x81\x82");
        if (ansi == "\x96\xBC") return std::string("\xE5\x90\x8D");
        return std::string(ansi);
    };
    const TScanShaping utf8 = ShapingInUtf8(shaping, toUtf8);
    // 前名{TAB}: the rule takes 名 (three bytes), the braces stay notation.
    const TBlockKeys keys = KeysForBlock("\xE5\x89\x8D\xE5\x90\x8D{ENTER}", true, true, utf8);
    EXPECT_EQ(keys.Keys, "{HOME}\xE5\x89\x8D{TAB}{ENTER}\xE3\x81\x82\r");
    EXPECT_TRUE(keys.RuleTaken);
    // As it stands, a "{" after a multi-byte character is escaped as after any other.
    TScanShaping plain = utf8;
    plain.Notation = false;
    plain.Rules.clear();
    EXPECT_EQ(KeysForBlock("\xE5\x90\x8D{", false, false, plain).Keys, "\xE5\x90\x8D{{}");
    // A long UTF-8 stream is not cut inside the rule's find either.
    EXPECT_EQ(FindsInEitherEncoding(shaping, toUtf8), (std::vector<std::string>{"\x96\xBC", "\xE5\x90\x8D"}));
}

}  // namespace
}  // namespace velorin
