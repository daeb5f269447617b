#include "velorin/app/scan/scan_assembler.h"

#include "velorin/app/scan/received_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velorin {
namespace {

// A delivery: bytes as they arrived, then the blocks handed on when the assembler is asked at
// the given times. A block is written with "|" after it when it ends its scan.
struct Piece {
    std::uint64_t at;
    std::string bytes;
};

std::string Deliver(TScanAssembler& assembler, const std::vector<Piece>& pieces, std::uint64_t askAt) {
    std::string blocks;
    for (const Piece& piece : pieces) {
        // Between arrivals the assembler is asked as the message loop would ask it.
        while (auto block = assembler.Next(piece.at)) blocks += block->Bytes + (block->EndsScan ? "|" : "~");
        assembler.Add(piece.bytes, piece.at);
    }
    while (auto block = assembler.Next(askAt)) blocks += block->Bytes + (block->EndsScan ? "|" : "~");
    return blocks;
}

std::vector<Piece> ByteByByte(const std::string& text, std::uint64_t start, std::uint64_t every) {
    std::vector<Piece> pieces;
    for (size_t i = 0; i < text.size(); ++i) pieces.push_back({start + i * every, text.substr(i, 1)});
    return pieces;
}

TEST(ScanAssembler, TellsScansApartByTheQuietGapsOnTheLine) {
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::uint64_t askAt;
        std::string blocks;
    };
    auto slowLine = ByteByByte("4901234567894", 0, 1);  // 9600 bit/s: about one byte a millisecond
    auto twoScans = ByteByByte("111", 0, 1);
    for (const Piece& p : ByteByByte("222", 200, 1)) twoScans.push_back(p);
    const Case cases[] = {
        {"byte by byte at the pace of the line", slowLine, 100, "4901234567894|"},
        {"an adapter's chunks 16 ms apart", {{0, "4901"}, {16, "2345"}, {32, "67894"}}, 100, "4901234567894|"},
        {"two scans 200 ms apart", twoScans, 400, "111|222|"},
        {"read late, after both scans had come", {{0, "AAA"}, {150, "BBB"}, {300, "CCC"}}, 1000, "AAA|BBB|CCC|"},
        {"the gap exactly is a new scan", {{0, "A"}, {50, "B"}}, 200, "A|B|"},
        {"just under the gap is the same scan", {{0, "A"}, {49, "B"}}, 200, "AB|"},
        {"notation cut between chunks", {{0, "{TA"}, {16, "B}X"}}, 100, "{TAB}X|"},
        {"a double-byte character cut between chunks", {{0, "A\x82"}, {16, "\xA0" "B"}}, 100, "A\x82\xA0" "B|"},
        {"a lone first byte at the end is dropped", {{0, "AB\x81"}}, 1100, "AB|"},
        {"a half-width katakana at the end stays", {{0, "AB\xB1"}}, 100, "AB\xB1|"},
        {"a zero byte ends the scan's text", {{0, std::string("AB\0CD", 5)}, {10, "EF"}}, 100, "AB|"},
        {"the next scan after a zero byte is whole", {{0, std::string("A\0B", 3)}, {100, "CD"}}, 300, "A|CD|"},
    };
    for (const Case& c : cases) {
        TScanAssembler assembler(TScanLimits{.GapMs = 50});
        EXPECT_EQ(Deliver(assembler, c.pieces, c.askAt), c.blocks) << c.name;
        EXPECT_EQ(assembler.PendingBytes(), 0u) << c.name;
    }
}

TEST(ScanAssembler, HandsNothingOnBeforeTheLineHasBeenQuietForTheGap) {
    TScanAssembler assembler(TScanLimits{.GapMs = 50});
    assembler.Add("123", 1000);
    EXPECT_FALSE(assembler.Next(1049));
    EXPECT_EQ(assembler.NextDue(), 1050u);
    assembler.Add("45", 1040);  // more of the same scan moves the end
    EXPECT_FALSE(assembler.Next(1080));
    EXPECT_EQ(assembler.NextDue(), 1090u);
    const auto block = assembler.Next(1090);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Bytes, "12345");
    EXPECT_TRUE(block->EndsScan);
    EXPECT_FALSE(assembler.NextDue());
}

TEST(ScanAssembler, GapZeroMakesEveryAddABlockOfItsOwn) {
    TScanAssembler assembler(TScanLimits{.GapMs = 0});
    EXPECT_EQ(Deliver(assembler, {{0, "49012"}, {0, "34"}, {1, "\x82"}}, 1001), "49012|34||");
}

TEST(ScanAssembler, AStreamThatNeverGoesQuietFlowsInBlocksWithTheSuffixOnlyAtItsEnd) {
    // A byte every millisecond for 3 s: the longest wait hands on a block every second.
    TScanAssembler waited(TScanLimits{.GapMs = 50});
    std::string stream;
    for (int i = 0; i < 3000; ++i) stream += static_cast<char>('0' + i % 10);
    const std::string blocks = Deliver(waited, ByteByByte(stream, 0, 1), 5000);
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), '~'), 2) << "cut by the longest wait";
    EXPECT_EQ(blocks.back(), '|');
    std::string joined = blocks;
    std::erase(joined, '~');
    std::erase(joined, '|');
    EXPECT_EQ(joined, stream);

    // All at once, larger than the largest block: cut at the largest block.
    TScanAssembler full(TScanLimits{.GapMs = 50});
    const std::string big(10000, 'x');
    full.Add(big, 0);
    const auto first = full.Next(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Bytes.size(), 4096u);
    EXPECT_FALSE(first->EndsScan);
    EXPECT_EQ(Deliver(full, {}, 100), std::string(4096, 'x') + "~" + std::string(10000 - 8192, 'x') + "|")
        << "a scan that has ended is handed on in blocks no larger either";
}

// Each block carries when its first byte arrived (the journal's time for it), however late it
// is asked for and however its scan was cut.
TEST(ScanAssembler, EachBlockCarriesWhenItsFirstByteArrived) {
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::uint64_t askAt;
        std::vector<std::uint64_t> arrivedAt;  // of each block handed on
    };
    std::vector<Piece> stream = ByteByByte(std::string(2500, '7'), 100, 1);  // 100 to 2599, never quiet
    const Case cases[] = {
        {"two scans asked for late", {{100, "12"}, {120, "34"}, {500, "56"}}, 9000, {100, 500}},
        {"a stream cut by the longest wait", stream, 9000, {100, 1100, 2100}},
        {"a cut inside a read", {{100, std::string(5000, 'x')}, {130, "yy"}, {160, std::string(4000, 'z')}}, 9000,
         {100, 100, 160}},
        {"only dropped bytes", {{300, std::string("\0ab", 3)}}, 9000, {300}},
    };
    for (const Case& c : cases) {
        TScanAssembler assembler(TScanLimits{.GapMs = 50});
        std::vector<std::uint64_t> arrivedAt;
        for (const Piece& piece : c.pieces) {
            while (auto block = assembler.Next(piece.at)) arrivedAt.push_back(block->ArrivedAt);
            assembler.Add(piece.bytes, piece.at);
        }
        while (auto block = assembler.Next(c.askAt)) arrivedAt.push_back(block->ArrivedAt);
        EXPECT_EQ(arrivedAt, c.arrivedAt) << c.name;
    }
}

TEST(ScanAssembler, ACutKeepsCharactersAndNotationWhole) {
    struct Case {
        std::string stream;  // exactly one block and more: the cut falls after byte 8
        std::string first;   // the block cut from it
    };
    const Case cases[] = {
        {"1234567\x82\xA0" "9", "1234567"},   // a double-byte character across the cut
        {"12345{TAB}xy", "12345"},            // a key name across the cut
        {"1234567+ab", "1234567"},            // a modifier and its key
        {"123+(abc)de", "123"},               // a modifier's group
        {"12345678\x82\xA0", "12345678"},      // a cut right after a whole word
    };
    for (const Case& c : cases) {
        TScanAssembler assembler(TScanLimits{.GapMs = 50, .MostBytes = 8});
        assembler.Add(c.stream, 0);
        const auto block = assembler.Next(1);
        ASSERT_TRUE(block) << c.stream;
        EXPECT_EQ(block->Bytes, c.first) << c.stream;
        EXPECT_FALSE(block->EndsScan);
        std::string rest;
        while (auto next = assembler.Next(100)) rest += next->Bytes;
        EXPECT_EQ(block->Bytes + rest, c.stream);
    }
}

// The sender may stall between the two bytes of a double-byte character for longer than the gap
// (a loaded machine, an adapter's chunk boundary): the character stays whole, and only a first
// byte whose second never comes within the longest wait is dropped.
TEST(ScanAssembler, NeverEndsAScanInsideADoubleByteCharacter) {
    struct Case {
        const char* name;
        TScanText text;
        std::vector<Piece> pieces;
        std::uint64_t askAt;
        std::string blocks;
    };
    const auto keys = TScanText::stKeyStrings;
    const auto asItStands = TScanText::stAsItStands;
    const Case cases[] = {
        {"バ split by a 100 ms stall", keys, {{0, "12\x83"}, {100, "\x6F\x81\x5B" "3"}}, 2000, "12\x83\x6F\x81\x5B" "3|"},
        {"京 split by a 600 ms stall", keys, {{0, "\x8B\x86\x8B"}, {600, "\x9E" "H"}}, 2000, "\x8B\x86\x8B\x9E" "H|"},
        {"the same as it stands", asItStands, {{0, "12\x83"}, {100, "\x6F" "3"}}, 2000, "12\x83\x6F" "3|"},
        {"a second byte that never comes", keys, {{0, "AB\x83"}, {1000, "CD"}}, 3000, "AB|CD|"},
        {"a lone first byte held only the longest wait", keys, {{0, "AB\x83"}}, 1000, "AB|"},
        {"a half-width katakana at the end waits no longer", keys, {{0, "AB\xB1"}}, 50, "AB\xB1|"},
        {"a second byte of 0x80 or above belongs to its pair", keys, {{0, "\x82\xA0"}}, 50, "\x82\xA0|"},
        {"as it stands, a \"{\" is a character", asItStands, {{0, "A{B\x82"}}, 1000, "A{B|"},
        {"as key strings, a lead byte inside a key name is no character", keys, {{0, "A{B\x82"}}, 50, "A{B\x82|"},
    };
    for (const Case& c : cases) {
        TScanAssembler assembler(TScanLimits{.GapMs = 50}, c.text);
        EXPECT_EQ(Deliver(assembler, c.pieces, c.askAt), c.blocks) << c.name;
        EXPECT_EQ(assembler.PendingBytes(), 0u) << c.name;
    }

    // Nothing is handed on while the second byte may still come, and the message loop is told
    // when to look again.
    TScanAssembler waiting(TScanLimits{.GapMs = 50});
    waiting.Add("12\x83", 1000);
    EXPECT_FALSE(waiting.Next(1500));
    EXPECT_EQ(waiting.NextDue(), 2000u);
    waiting.Add("\x6F", 1600);
    EXPECT_EQ(waiting.NextDue(), 1650u);
    const auto block = waiting.Next(1650);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Bytes, "12\x83\x6F");
}

// A scan read as UTF-8 keeps a 2- to 4-byte sequence whole as a Shift-JIS one keeps its pair: split
// across reads or a stall longer than the gap, cut nowhere inside, and kept when its end never
// comes (its block is refused when decoded, with its bytes). Automatic reads a scan as UTF-8 once
// it can only be that, and as Shift-JIS before.
TEST(ScanAssembler, KeepsAUtf8SequenceWhole) {
    struct Case {
        const char* name;
        TScanEncoding encoding;
        TScanText text;
        std::vector<Piece> pieces;
        std::uint64_t askAt;
        std::string blocks;
    };
    const auto utf8 = TScanEncoding::seUtf8;
    const auto automatic = TScanEncoding::seAutomatic;
    const auto keys = TScanText::stKeyStrings;
    const auto asItStands = TScanText::stAsItStands;
    const Case cases[] = {
        {"名 split between chunks", utf8, keys, {{0, "A\xE5\x90"}, {16, "\x8D" "B"}}, 100, "A\xE5\x90\x8D" "B|"},
        {"名 split by a 600 ms stall", utf8, keys, {{0, "A\xE5"}, {600, "\x90\x8D" "B"}}, 2000, "A\xE5\x90\x8D" "B|"},
        {"𠮷 in three reads past the gap", utf8, asItStands, {{0, "\xF0"}, {80, "\xA0\xAE"}, {160, "\xB7"}}, 1000,
         "\xF0\xA0\xAE\xB7|"},
        {"a sequence cut for good is kept for its refusal", utf8, keys, {{0, "AB\xE5\x90"}}, 1000, "AB\xE5\x90|"},
        {"a whole sequence waits no longer than the gap", utf8, keys, {{0, "\xE3\x81\x82"}}, 50, "\xE3\x81\x82|"},
        {"automatic: あ in UTF-8 ends in a Shift-JIS lead byte, and waits no longer", automatic, keys,
         {{0, "\xE3\x81\x82"}}, 50, "\xE3\x81\x82|"},
        {"automatic: 名 split between chunks", automatic, keys, {{0, "\xE5\xB1\xB1\xE5\x90"}, {16, "\x8D"}}, 100,
         "\xE5\xB1\xB1\xE5\x90\x8D|"},
        {"automatic: Shift-JIS as ever", automatic, keys, {{0, "12\x83"}, {100, "\x6F" "3"}}, 2000, "12\x83\x6F" "3|"},
    };
    for (const Case& c : cases) {
        TScanAssembler assembler(TScanLimits{.GapMs = 50}, c.text, c.encoding);
        EXPECT_EQ(Deliver(assembler, c.pieces, c.askAt), c.blocks) << c.name;
    }
    // A stream cut at its bound moves the cut back to a character's start.
    TScanAssembler stream(TScanLimits{.GapMs = 50, .MostBytes = 8}, TScanText::stKeyStrings, utf8);
    stream.Add("123456\xE5\x90\x8D" "78", 0);
    const auto block = stream.Next(1);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Bytes, "123456");
    EXPECT_EQ(block->Encoding, utf8);
}

// What a scan loses is told with its final block, and only there: a lone first byte of a
// double-byte character, and every byte from a zero byte on (counted all, the first kept).
// A replacement rule's Find of any length the page takes is never split by the 4,096-byte cut:
// the cut moves back as far as the longest Find, not only 64 bytes.
TEST(ScanAssembler, ACutMovesBackAsFarAsTheLongestKeptString) {
    for (const std::size_t findLength : {2u, 70u, 100u, 2046u}) {
        const std::string find(findLength, 'F');
        for (const std::size_t before : {std::size_t{1}, findLength / 2, findLength - 1}) {
            TScanAssembler assembler(TScanLimits{});
            assembler.KeepWhole({"X", find});
            const std::string scan = std::string(4096 - before, 'a') + find + std::string(3000, 'b');
            assembler.Add(scan, 0);
            const std::optional<TScanBlock> first = assembler.Next(0);
            ASSERT_TRUE(first) << findLength;
            EXPECT_EQ(first->Bytes.size(), 4096 - before) << "a Find of " << findLength << " bytes, " << before
                                                           << " before the bound";
        }
    }
}

TEST(ScanAssembler, TellsWhatAScanDroppedWithItsFinalBlock) {
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::string bytes;
        std::string loneLeadByte;
        std::size_t fromZero;
        std::string fromZeroStart;
    };
    const std::string zeroCD("\0CD", 3);
    const Case cases[] = {
        {"nothing dropped", {{0, "AB"}}, "AB", "", 0, ""},
        {"a lone first byte", {{0, "AB\x83"}}, "AB", "\x83", 0, ""},
        {"a zero byte and the rest of its read", {{0, "AB" + zeroCD}}, "AB", "", 3, zeroCD},
        {"both", {{0, "AB\x83" + zeroCD}}, "AB", "\x83", 3, zeroCD},
        {"the scan's later reads too", {{0, "AB" + zeroCD}, {10, "EF"}}, "AB", "", 5, zeroCD + "EF"},
        {"only the first bytes kept", {{0, "A" + std::string(1, '\0') + std::string(100, 'x')}}, "A", "", 101,
         std::string(1, '\0') + std::string(TDroppedBytes::kMostKept - 1, 'x')},
    };
    for (const Case& c : cases) {
        TScanAssembler assembler(TScanLimits{.GapMs = 50});
        for (const Piece& piece : c.pieces) assembler.Add(piece.bytes, piece.at);
        const auto block = assembler.Next(5000);
        ASSERT_TRUE(block) << c.name;
        EXPECT_EQ(block->Bytes, c.bytes) << c.name;
        EXPECT_EQ(block->Dropped.LoneLeadByte, c.loneLeadByte) << c.name;
        EXPECT_EQ(block->Dropped.FromZero, c.fromZero) << c.name;
        EXPECT_EQ(block->Dropped.FromZeroStart, c.fromZeroStart) << c.name;
        EXPECT_EQ(block->Dropped.Any(), !c.loneLeadByte.empty() || c.fromZero != 0) << c.name;
        EXPECT_EQ(assembler.PendingBytes(), 0u) << c.name;
    }

    // A block cut by a bound tells nothing; the scan's final block tells what the scan dropped.
    TScanAssembler bounded(TScanLimits{.GapMs = 50, .MostBytes = 4});
    bounded.Add("123456" + zeroCD, 0);
    const auto cut = bounded.Next(0);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->EndsScan);
    EXPECT_FALSE(cut->Dropped.Any());
    const auto last = bounded.Next(5000);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Bytes, "56");
    EXPECT_EQ(last->Dropped.FromZero, 3u);
}

// Typed as it stands, "{" opens nothing: a stream full of them flows in blocks like any other.
TEST(ScanAssembler, AsItStandsAnUnclosedBraceHoldsNoBoundBack) {
    std::string stream = "A{";
    while (stream.size() < 2000) stream += "{B";
    TScanAssembler assembler(TScanLimits{.GapMs = 50}, TScanText::stAsItStands);
    std::string blocks = Deliver(assembler, ByteByByte(stream, 0, 1), 1999);
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), '~'), 1) << "the longest wait hands on a block within 1 s";
    blocks = Deliver(assembler, {{5000, std::string(9000, '{')}}, 5001);
    EXPECT_GE(std::count(blocks.begin(), blocks.end(), '~'), 2) << "the largest block cuts too";
}

// Rules chosen on the details page while a scan is held: that scan ends and is read by the
// rules it began with, each block says how it was read, and the next scan takes the new ones.
TEST(ScanAssembler, NewRulesTakeEffectFromTheNextScan) {
    TScanAssembler assembler(TScanLimits{.GapMs = 50}, TScanText::stKeyStrings);
    assembler.Add("{TA", 0);
    assembler.SetRules(TScanLimits{.GapMs = 300}, TScanText::stAsItStands);
    EXPECT_EQ(assembler.ChosenLimits().GapMs, 300);
    EXPECT_EQ(assembler.ChosenText(), TScanText::stAsItStands);
    EXPECT_EQ(assembler.Limits().GapMs, 50) << "not while a scan is held";
    assembler.Add("B}", 20);
    auto block = assembler.Next(70);  // the old gap ended it
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Bytes, "{TAB}");
    EXPECT_EQ(block->Text, TScanText::stKeyStrings);
    // The next scan: 100 ms of quiet no longer ends it, and it is read as it stands.
    assembler.Add("AB", 1000);
    assembler.Add("CD", 1100);
    EXPECT_FALSE(assembler.Next(1350));
    block = assembler.Next(1400);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Bytes, "ABCD");
    EXPECT_EQ(block->Text, TScanText::stAsItStands);
    EXPECT_EQ(assembler.Limits().GapMs, 300);

    // With nothing held the rules change at once.
    assembler.SetRules(TScanLimits{.GapMs = 0}, TScanText::stKeyStrings);
    EXPECT_EQ(assembler.Limits().GapMs, 0);
    EXPECT_EQ(assembler.Text(), TScanText::stKeyStrings);
}

TEST(ScanGapSetting, OutOfRangeReadsAsTheDefault) {
    struct Case {
        std::int64_t stored;
        int gap;
    };
    const Case cases[] = {{50, 50}, {0, 0}, {16, 16}, {1000, 1000}, {1001, 50}, {-1, 50}, {2147483647, 50}};
    for (const Case& c : cases) EXPECT_EQ(ScanGapFromSetting(c.stored), c.gap) << c.stored;
}

TEST(EndsCleanly, OnlyWhereTheNextTextMeansWhatItWouldAfterTheWhole) {
    struct Case {
        std::string text;
        bool clean;
    };
    const Case cases[] = {
        {"", true},        {"abc", true},      {"a{TAB}", true}, {"\x82\xA0", true}, {"{{}", true},
        {"{}}", true},     {"\x82{", true},    {"~", true},      {"a\x82", false},   {"{TA", false},
        {"a+", false},     {"^%", false},      {"+(ab", false},
        {"+(ab)", false},  // the group's modifiers still reach the next key
        {"\xB1", false},   // a half-width katakana pairs with an ASCII byte after it
    };
    for (const Case& c : cases) EXPECT_EQ(EndsCleanly(c.text), c.clean) << c.text;
}

TEST(EndsInsideDoubleByteCharacter, AsItStandsOnlyALeadByteLeftAlone) {
    struct Case {
        std::string text;
        bool cut;
        bool clean;  // EndsCleanlyAsItStands
    };
    const Case cases[] = {
        {"", false, true},         {"A{B", false, true},          {"A{B\x82", true, false},
        {"\x82\x82", false, true}, {"\x82\x82\x82", true, false}, {"\xB1", false, false},
        {"\xB1\x82", true, false}, {"\x82{", false, true},         {std::string("A\0", 2), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EndsInsideDoubleByteCharacter(c.text), c.cut) << c.text;
        EXPECT_EQ(EndsCleanlyAsItStands(c.text), c.clean) << c.text;
    }
}

}  // namespace
}  // namespace velorin
