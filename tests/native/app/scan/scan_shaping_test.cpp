// Scans shaped for their application: prefix and suffix around the CR/LF, replacement rules read
// left to right in whole characters, what the settings refuse at start, and a scan cut into
// blocks typed as the whole would have been.

#include "velorin/app/scan/scan_shaping.h"

#include "velorin/app/journal/byte_escapes.h"
#include "velorin/app/scan/received_data.h"
#include "velorin/app/scan/scan_assembler.h"
#include "velorin/app/window/velorin_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velorin {
namespace {

// Kept as a char so it can be added between texts: written into one literal, "\x1D10" would be
// read as a single longer hex escape, since a hex escape takes all the hex digits that follow it.
constexpr char kGS = '\x1D';

// Sets the rules and the notation and leaves prefix, suffix, CR and LF at their defaults; a test
// that needs those sets them on the result.
TScanShaping Shaping(std::vector<TReplaceRule> rules, bool notation = true) {
    TScanShaping shaping;
    shaping.Rules = std::move(rules);
    shaping.Notation = notation;
    return shaping;
}

// Passing true for both the beginning and the end makes the block a complete scan, so prefix,
// suffix and line end all apply. Keys and Ending are joined, so a check through this function
// cannot tell whether the suffix went apart.
std::string WholeScan(std::string_view bytes, const TScanShaping& shaping) {
    const TBlockKeys keys = KeysForBlock(bytes, true, true, shaping);
    return keys.Keys + keys.Ending;
}

// With nothing set, a block is typed byte for byte as it was before shaping existed: its text up
// to a zero byte, CR/LF after a scan's last block, escaped as a whole with Notation=0.
TEST(ScanShaping, WithoutPrefixSuffixOrRulesABlockIsTypedAsBefore) {
    // Besides plain digits these hold a closed and an unclosed key name, double-byte characters, a
    // first byte with nothing after it, and the empty block. The zero-byte text needs its length
    // of 5, as the constructor without one would stop at "AB".
    const std::string blocks[] = {
        "4901234567894", "a{TAB}b+c", "1{TAB", "\x93\xFA\x96\x7B", "\xB1", "\xB1\x82\xA0", "12\x82",
        "+(ab)~%^", std::string("AB\0CD", 5), "", "{}}{{}",
    };
    for (const std::string& bytes : blocks) {
        for (const bool notation : {true, false}) {
            for (const bool endsScan : {true, false}) {
                // Bit 1 is CR and bit 2 is LF, so 0 to 3 run through none, CR, LF and both.
                for (const int crlf : {0, 1, 2, 3}) {
                    TScanShaping shaping = Shaping({}, notation);
                    shaping.AddCR = crlf & 1;
                    shaping.AddLF = crlf & 2;
                    // The line end is asked for on a scan's last block alone; a block with
                    // endsScan false must come out without it even when AddCR or AddLF is set.
                    const std::string before =
                        ReceivedText(bytes, endsScan && shaping.AddCR, endsScan && shaping.AddLF);
                    const TBlockKeys keys = KeysForBlock(bytes, true, endsScan, shaping);
                    // The expected value is escaped after ReceivedText has cut it at the zero byte
                    // and added the line end, so the escaping must leave CR and LF as they are
                    // typed with notation on.
                    EXPECT_EQ(keys.Keys, notation ? before : TypedAsItStands(before))
                        << bytes << " notation " << notation << " crlf " << crlf;
                    // Even data that leaves something open, such as "1{TAB", keeps its CR/LF in
                    // Keys: without a suffix nothing is moved to Ending.
                    EXPECT_EQ(keys.Ending, "");
                    EXPECT_FALSE(keys.RuleTaken);
                }
            }
        }
    }
}

TEST(ScanShaping, PrefixBeforeAScanAndSuffixAfterItBeforeTheLineEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        bool beginsScan, endsScan, notation;
        // ending holds the suffix together with the line end when they cannot follow the data in
        // one string, and is empty otherwise. The order suffix, CR, LF is the same in both places.
        std::string keys, ending;
    };
    const Case cases[] = {
        {"a whole scan", "4901", true, true, true, "{HOME}4901{F8}\r\n", ""},
        {"its first block", "49", true, false, true, "{HOME}49", ""},
        {"a middle block", "01", false, false, true, "01", ""},
        {"its last block", "23", false, true, true, "23{F8}\r\n", ""},
        {"as it stands: only the data escaped", "a+b", true, true, false, "{HOME}a{+}b{F8}\r\n", ""},
        // What the data leaves open would take the suffix's first key: the suffix goes apart.
        {"a modifier at the end", "12+", true, true, true, "{HOME}12+", "{F8}\r\n"},
        {"an unclosed brace", "12{TA", true, true, true, "{HOME}12{TA", "{F8}\r\n"},
        {"a half-width katakana at the end", "12\xB1", true, true, true, "{HOME}12\xB1", "{F8}\r\n"},
        {"a half-width katakana as it stands", "12\xB1", true, true, false, "{HOME}12\xB1", "{F8}\r\n"},
        {"a modifier as it stands is a plus", "12+", true, true, false, "{HOME}12{+}{F8}\r\n", ""},
    };
    for (const Case& c : cases) {
        TScanShaping shaping = Shaping({}, c.notation);
        shaping.Prefix = "{HOME}";
        shaping.Suffix = "{F8}";
        shaping.AddCR = shaping.AddLF = true;
        // The two flags decide the additions independently: the first block gets the prefix, the
        // last gets suffix and line end, and the middle block "01" comes out unchanged.
        const TBlockKeys keys = KeysForBlock(c.bytes, c.beginsScan, c.endsScan, shaping);
        EXPECT_EQ(keys.Keys, c.keys) << c.name;
        EXPECT_EQ(keys.Ending, c.ending) << c.name;
    }
    // A "}" after a "}" would be read into the key name before it ("{HOME}}" is the name "HOME}"):
    // written "{}}", the same key.
    struct Brace {
        std::string prefix, bytes, suffix;
        bool notation;
        std::string keys;
    };
    // The rows put the two braces at different seams: prefix to data, data to suffix, prefix
    // straight to suffix when the data is empty. In "a}" the earlier brace closes no key name, and
    // the one after it is still written "{}}".
    const Brace braces[] = {
        {"{HOME}", "}a", "", true, "{HOME}{}}a"},
        {"", "a{TAB}", "}", true, "a{TAB}{}}"},
        {"", "a+", "}", false, "a{+}{}}"},
        {"{HOME}", "", "}", true, "{HOME}{}}"},
        {"a}", "}", "", true, "a}{}}"},
    };
    for (const Brace& c : braces) {
        TScanShaping shaping = Shaping({}, c.notation);
        shaping.Prefix = c.prefix;
        shaping.Suffix = c.suffix;
        EXPECT_EQ(WholeScan(c.bytes, shaping), c.keys) << c.prefix << c.bytes << c.suffix;
    }
    // The same rule holds at the seams a replacement makes. The data's "}" follows the brace of a
    // typed "{TAB}" and is rewritten, while the next "{TAB}" starts with "{" and needs nothing.
    EXPECT_EQ(WholeScan("\x1D}\x1D\x1D", Shaping({{"\x1D", "{TAB}"}})), "{TAB}{}}{TAB}{TAB}");
    // Two Types in a row: the first "}" has nothing before it and stays bare, the second follows a
    // "}" and becomes "{}}".
    EXPECT_EQ(WholeScan("\x1D\x1D", Shaping({{"\x1D", "}"}})), "}{}}");

    // A suffix with neither line end, and a line end alone.
    TScanShaping tillOnly = Shaping({});
    tillOnly.Suffix = "{F8}";
    EXPECT_EQ(WholeScan("12", tillOnly), "12{F8}");
    tillOnly.Suffix.clear();
    tillOnly.AddLF = true;
    EXPECT_EQ(WholeScan("12", tillOnly), "12\n");
}

TEST(ScanShaping, RulesAreTakenLeftToRightInWholeCharactersWhereTheKeysBeforeAreComplete) {
    // The first separator has to be a std::string: a literal plus a char would move the pointer
    // instead of appending. From there on the left side is a string and kGS can be added directly.
    const std::string gs1 = "]C1010950110153000317" + std::string(1, kGS) + "10ABC123" + kGS + "21XYZ";
    struct Case {
        const char* name;
        std::vector<TReplaceRule> rules;
        std::string bytes;
        std::string keys;
        bool notation = true;
    };
    // In "ABCBC" the find AB begins at 0 and gives "1", C is left over, then BC gives "2":
    // position decides before rule number. In "+(ab)bcb" the b after the group is still under the
    // "+", c uses that up, and the last b is taken. Literals such as "\x83" "A" are split because
    // A would otherwise join the hex escape.
    const Case cases[] = {
        {"GS1: each separator a Tab", {{"\x1D", "{TAB}"}}, gs1,
         "]C1010950110153000317{TAB}10ABC123{TAB}21XYZ"},
        {"the symbology identifier removed", {{"]C1", ""}, {"\x1D", "{TAB}"}}, gs1,
         "010950110153000317{TAB}10ABC123{TAB}21XYZ"},
        {"overlapping finds: the one that begins first", {{"BC", "2"}, {"AB", "1"}}, "ABCBC", "1C2"},
        {"at one place the lower number wins", {{"A", "x"}, {"AB", "y"}}, "AB", "xB"},
        {"the other order", {{"AB", "y"}, {"A", "x"}}, "AB", "y"},
        {"what a rule typed is not read again", {{"A", "B"}, {"B", "C"}}, "AB", "BC"},
        {"a find across a character's bytes is not taken", {{"A", "x"}}, "\x83" "A" "A", "\x83" "Ax"},
        {"nor a brace that is a second byte", {{"{", "x"}}, "\x96{{", "\x96{x"},
        {"a whole double-byte character is", {{"\x82\xA0", "a"}}, "\x82\xA0\x82\xA0", "aa"},
        {"a half-width katakana is one character", {{"\xB1", "\x83\x41"}}, "\xB1" "B", "\x83\x41" "B"},
        // A Type after these would not be read as written.
        {"not after a katakana that takes the next byte", {{"\x1D", "{TAB}"}}, "\xB1\x1D" "1\x1D",
         "\xB1\x1D" "1{TAB}"},
        {"not after a modifier", {{"\x1D", "{TAB}"}}, "+\x1D" "a\x1D", "+\x1D" "a{TAB}"},
        {"not inside a key name", {{"TAB", "x"}}, "{TAB}TAB", "{TAB}x"},
        // The group's modifier still holds for the first key after it.
        {"not inside a modifier's group", {{"b", "x"}}, "+(ab)bcb", "+(ab)bcx"},
        {"as it stands the data is escaped around the Type", {{"\x1D", "{TAB}"}}, "a+b\x1D{c}", "a{+}b{TAB}{{}c{}}",
         false},
        {"as it stands a plus is data, and the find after it is taken", {{"\x1D", "{TAB}"}}, "+\x1D", "{+}{TAB}",
         false},
        {"a Type may be empty: the bytes removed", {{"-", ""}}, "49-01-23", "490123"},
        {"a zero byte still ends the text", {{"\x1D", "{TAB}"}}, std::string("1\x1D\0\x1D", 4), "1{TAB}"},
    };
    for (const Case& c : cases) {
        const TBlockKeys keys = KeysForBlock(c.bytes, true, false, Shaping(c.rules, c.notation));
        EXPECT_EQ(keys.Keys, c.keys) << c.name;
        // RuleTaken is compared with whether the keys differ from the data typed without rules.
        // This needs rows whose Type differs from its Find; a row with a zero byte and no rule
        // taken would also fail, because c.bytes still holds what follows the zero.
        EXPECT_EQ(keys.RuleTaken, keys.Keys != (c.notation ? c.bytes : TypedAsItStands(c.bytes))) << c.name;
    }
}

TVelorinSettings WithShaping(TShapingSettings shaping) {
    TVelorinSettings settings;
    settings.Shaping = std::move(shaping);
    return settings;
}

// What cannot be used is named with the parser's own message and left out; the rest is used.
TEST(ScanShaping, WhatTheSettingsRefuseIsNamedAndNotUsed) {
    struct Case {
        TShapingSettings file;
        std::vector<std::string> refused;
    };
    const Case cases[] = {
        {{"{F8", "{TAB x}", {}, 0},
         {"[RX_DATA] Prefix={F8: 不正な文字があります", "[RX_DATA] Suffix={TAB x}: 'x' は整数ではありません"}},
        {{"+", "{TAB 1001}", {}, 0},
         {"[RX_DATA] Prefix=+: 最後の + ^ % ( や文字の1バイト目が、後に続くキーを変えてしまいます",
          "[RX_DATA] Suffix={TAB 1001}: '1001' は繰り返し回数の上限 1000 を超えています"}},
        // A count below zero sends nothing: in a setting a mistake (received, it stays so).
        {{"{TAB -1}", "", {{"A", "{F8 -2}"}}, 0},
         {"[RX_DATA] Prefix={TAB -1}: 繰り返し回数が負の数のキーは何も送りません",
          "[REPLACE] Type1={F8 -2}: 繰り返し回数が負の数のキーは何も送りません"}},
        {{"", "^(a", {}, 0},
         {"[RX_DATA] Suffix=^(a: 最後の + ^ % ( や文字の1バイト目が、後に続くキーを変えてしまいます"}},
        {{"", "", {{"<1G>", "x"}, {"", "{TAB}"}, {"<00>", "x"}, {"<82>", "x"}, {"<1D>", "{TAB"}, {"a<", "b"}}, 0},
         {"[REPLACE] Find1=<1G>: \"<\" の後が16進2桁と \">\" ではありません (\"<\" そのものは <3C> と書きます)",
          "[REPLACE] Find2=: 探すデータが空です",
          "[REPLACE] Find3=<00>: <00> は受信データの終わりで、見つかることがありません",
          "[REPLACE] Find4=<82>: 2バイト文字の1バイト目で終わっていて、見つかることがありません",
          "[REPLACE] Type5={TAB: 不正な文字があります",
          "[REPLACE] Find6=a<: \"<\" の後が16進2桁と \">\" ではありません (\"<\" そのものは <3C> と書きます)"}},
        {{"", "", {{"A", "B"}}, 3}, {"[REPLACE] Find3: Find2 も Type2 もないため、3 番からの規則は読みません"}},
        {{"{HOME}", "{F8}", {{"<1d>", "{TAB}"}, {"<3C>", "{{}"}, {"]C1", ""}}, 0}, {}},
        // Half-width katakana pair with the byte after them when typed as key strings: found or
        // not by where the scan puts them ("\xBA\xB0\xC4\xDE" is the code written in them).
        {{"", "", {{"\xBA\xB0\xC4\xDE", "x"}, {"\x83\x52\x81\x5B\x83\x68", "y"}}, 0},
         {"[REPLACE] Find1=\xBA\xB0\xC4\xDE: 半角カタカナは次の文字と組にして送られるため、受信データのどこにあるかで"
          "見つかったり見つからなかったりします (全角で書くか、キー表記を読まない設定で使えます)"}},
        // A value the profile functions may have cut (2,047 bytes of a longer one) is not used.
        {{std::string(2047, 'a'), std::string(2046, 'b'), {{std::string(2047, 'c'), "x"}}, 0},
         {"[RX_DATA] Prefix=" + std::string(40, 'a') + ": (以下略) 長すぎます (2046 バイトまで。Velorin.ini からは読み切れません)",
          "[REPLACE] Find1=" + std::string(40, 'c') + ": (以下略) 長すぎます (2046 バイトまで。Velorin.ini からは読み切れません)"}},
    };
    for (const Case& c : cases) {
        const TShapingCheck check = CheckShaping(WithShaping(c.file));
        EXPECT_EQ(check.Refused, c.refused);
    }
    // The refused are left out, each on its own.
    const TShapingCheck check =
        CheckShaping(WithShaping({"{F8", "{F8}", {{"<1G>", "x"}, {"<1D>", "{TAB}"}, {"-", "{TAB"}, {"<3C>", "{{}"}}, 0}));
    EXPECT_EQ(check.Shaping.Prefix, "");
    EXPECT_EQ(check.Shaping.Suffix, "{F8}");
    ASSERT_EQ(check.Shaping.Rules.size(), 2u);
    EXPECT_EQ(check.Shaping.Rules[0].Find, "\x1D");
    EXPECT_EQ(check.Shaping.Rules[1].Find, "<");

    EXPECT_EQ(RefusedShapingMessage({}), "");
    EXPECT_EQ(RefusedShapingMessage({"[RX_DATA] Prefix={F8: 不正な文字があります"}),
              "Velorin.ini の次の設定は使えないため、使わずに動作します。\r\n\r\n"
              "[RX_DATA] Prefix={F8: 不正な文字があります");
}

// A rule meant to swallow a reader's no-read message or heartbeat swallows the whole scan: no
// prefix, suffix or line end is typed either (they would submit an empty field).
TEST(ScanShaping, AScanTheRulesEmptyTypesNothingAtAll) {
    TScanShaping shaping = Shaping({{"NOREAD", ""}, {"\x1D", ""}, {"HB", "{F5}"}});
    shaping.Prefix = "{HOME}";
    shaping.Suffix = "{TAB}";
    shaping.AddCR = true;
    struct Case {
        std::string bytes;
        bool beginsScan, endsScan;
        std::string keys;
        bool removed;
    };
    const Case cases[] = {
        {"NOREAD", true, true, "", true},
        {"NOREAD\x1DNOREAD", true, true, "", true},
        {"HB", true, true, "{HOME}{F5}{TAB}\r", false},   // a rule that types something
        {"NOREAD1", true, true, "{HOME}1{TAB}\r", false},  // a byte left
        {"", true, true, "{HOME}{TAB}\r", false},          // no rule taken: as before
        {"NOREAD", true, false, "{HOME}", false},           // a scan's first block of several
        {"NOREAD", false, true, "{TAB}\r", false},         // and its last
    };
    for (const Case& c : cases) {
        const TBlockKeys keys = KeysForBlock(c.bytes, c.beginsScan, c.endsScan, shaping);
        EXPECT_EQ(keys.Keys + keys.Ending, c.keys) << c.bytes;
        EXPECT_EQ(keys.RemovedByRules, c.removed) << c.bytes;
    }
}

// Many rules cost in proportion to the scan: only the rules whose Find begins with a byte are
// tried there, each byte's in rule order (the first rule in number order still wins).
TEST(ScanShaping, OfAThousandRulesTheFirstThatFitsInNumberOrderIsTaken) {
    std::vector<TReplaceRule> rules;
    for (int i = 0; i < 1000; ++i) rules.push_back({"K" + std::to_string(i), "{F" + std::to_string(i % 12 + 1) + "}"});
    rules.push_back({"K1", "never"});  // a later rule of the same Find
    rules.push_back({"Z", "z"});
    // K9 (rule 10) comes before K999 (rule 1000); K1 before K12.
    EXPECT_EQ(WholeScan("K999aK1Z", Shaping(rules)), "{F10}99a{F2}z");
    EXPECT_EQ(WholeScan("K12", Shaping(rules)), "{F2}2");
}

// The sample field's function: the whole scan as the settings would type it.
TEST(ScanShaping, ASampleShowsTheKeysAWholeScanIsTypedAs) {
    TVelorinSettings settings = WithShaping({"{HOME", "{F8}", {{"<1D>", "{TAB}"}, {"]C1", ""}, {"<1G>", "x"}}, 0});
    settings.AddCR = true;
    // The refused prefix and rule left out, as at start.
    EXPECT_EQ(KeysForSample(BytesFromEscapedText("]C101<1D>10AB<1D>21").Bytes, settings), "01{TAB}10AB{TAB}21{F8}\r");
    // With notation off the "+" of the data is escaped, yet the rule's "{TAB}" and the suffix
    // "{F8}" are still key names.
    settings.Notation = false;
    EXPECT_EQ(KeysForSample("A+B\x1D", settings), "A{+}B{TAB}{F8}\r");
    EXPECT_EQ(KeysForSample("12\xB1", settings), "12\xB1{F8}\r") << "the two strings one after the other";
}

// A long scan cut into blocks by the bounds (a slow line, a stream) is typed as the whole: the
// assembler never cuts inside what a rule finds, the prefix comes once before it and the suffix
// once after it.
TEST(ScanShaping, AScanCutIntoBlocksIsTypedAsTheWholeScan) {
    TScanShaping shaping = Shaping({{"ABC", "{TAB}"}, {"\x1D", "{ENTER}"}, {"\x82\xA0", "a"}});
    shaping.Prefix = "{HOME}";
    shaping.Suffix = "{F8}";
    shaping.AddCR = true;
    std::string scan;
    // One round is 14 bytes, so the scan has 560. Every third round puts the separator where the
    // others have C, so "AB" is sometimes the start of a find and sometimes not; the key name and
    // the "+x" are further places where a cut would change the typing.
    for (int i = 0; i < 40; ++i) scan += std::string("12AB") + (i % 3 ? "C" : "\x1D") + "\x82\xA0{TAB}+x";
    for (const std::size_t mostBytes : {5u, 7u, 8u, 11u, 16u}) {
        for (const bool notation : {true, false}) {
            shaping.Notation = notation;
            // The assembler must be told the same notation as the shaping, because what may be cut
            // apart differs: "{TAB}" is one key in key strings and five characters as it stands.
            TScanAssembler assembler(TScanLimits{.GapMs = 50, .MostBytes = mostBytes},
                                     notation ? TScanText::stKeyStrings : TScanText::stAsItStands);
            // These are the finds of the rules above, as bytes. A rule added there belongs here
            // too, or a cut could fall inside its find and the rule would miss it.
            assembler.KeepWhole({"ABC", "\x1D", "\x82\xA0"});
            assembler.Add(scan, 0);
            std::string typed;
            int blocks = 0, firsts = 0;
            // All bytes arrived at 0 and the gap is 50, so at 100 the line counts as quiet and the
            // remainder comes out as the scan's last block.
            while (const auto block = assembler.Next(100)) {
                const TBlockKeys keys = KeysForBlock(block->Bytes, block->BeginsScan, block->EndsScan, shaping);
                typed += keys.Keys + keys.Ending;
                ++blocks;
                firsts += block->BeginsScan;
            }
            // Shows that the scan really was cut; a single block would make the comparison below
            // hold without testing anything.
            EXPECT_GT(blocks, 10);
            EXPECT_EQ(firsts, 1);
            EXPECT_EQ(typed, WholeScan(scan, shaping)) << "blocks of " << mostBytes << ", notation " << notation;
        }
    }
}

TEST(ByteEscapes, WrittenAsTheJournalWritesThemAndReadBack) {
    std::string written;
    for (const int byte : {0x00, 0x1D, 0x3C, 0x7F, 0xFF}) AppendByteEscape(written, static_cast<std::uint8_t>(byte));
    EXPECT_EQ(written, "<00><1D><3C><7F><FF>");
    // The length is given because the text starts with a zero byte and would otherwise be empty.
    EXPECT_EQ(BytesFromEscapedText(written).Bytes, std::string("\0\x1D<\x7F\xFF", 5));
    struct Case {
        std::string text;
        std::string bytes;
        // The position of the "<" that opens the bad escape, as 2 in "ab<1D"; no value when the
        // text could be read. After a bad escape Bytes is empty, so the readable "ab" before it is
        // not returned either.
        std::optional<std::size_t> badAt;
    };
    const Case cases[] = {
        {"]C1<1d>10", "]C1\x1D" "10", {}},
        {"\x82\xA0<0D>", "\x82\xA0\r", {}},
        {"a>b", "a>b", {}},
        {"<1>", "", 0},
        {"ab<1D", "", 2},
        {"<<3C>", "", 0},
        {"<G0>", "", 0},
    };
    for (const Case& c : cases) {
        const TEscapedBytes read = BytesFromEscapedText(c.text);
        EXPECT_EQ(read.Bytes, c.bytes) << c.text;
        EXPECT_EQ(read.BadEscapeAt, c.badAt) << c.text;
    }
}

}  // namespace
}  // namespace velorin
