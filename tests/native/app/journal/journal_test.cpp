/*
 * Checks how the journal turns received bytes, window titles and port changes into log lines, and
 * how it names, ages, holds back and places its day files. The text tests run from raw bytes
 * through an escaped, length-limited text to a finished tab-separated line, with FewCharacters as
 * the character table and OneValidLine as an independent check of the result. The tests of port
 * events, the sweep day and the backlog drive one object through a sequence, so their steps depend
 * on the steps before and cannot be reordered. The rest are tables of inputs and expected results,
 * with dates and times passed in rather than read from the clock.
 */
#include "velorin/app/journal/journal_backlog.h"
#include "velorin/app/journal/journal_days.h"
#include "velorin/app/journal/journal_lines.h"
#include "velorin/app/journal/journal_port_events.h"
#include "velorin/app/journal/journal_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin {
namespace {

// A few characters of code page 932, as Windows converts them; every other pair is none.
std::optional<char32_t> FewCharacters(std::uint8_t lead, std::uint8_t trail) {
    // The lead byte goes in the high half: 0x82 and 0xA0 make 0x82A0. Both operands are promoted
    // to int first, so the shift loses no bits.
    const int pair = lead << 8 | trail;
    switch (pair) {
    case 0x82A0: return U'あ';
    case 0x93FA: return U'日';
    case 0x967B: return U'本';
    case 0x955C: return U'表';  // its second byte is "\"
    case 0x817B: return U'＋';
    // No value means the pair is no character, and the caller then escapes both bytes: 0x85 0x40
    // is expected as "<85><40>".
    default: return std::nullopt;
    }
}

// True when `text` is well-formed UTF-8 with no control character: one line, readable.
bool OneValidLine(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return false;
        // The ranges are tried from the top down, so the first match gives the length: 0xE3, which
        // begins "あ", gives 3. Bytes 0x80 to 0xC1 cannot begin a sequence and give 0, which is
        // refused below. Without that 0 the loop would also stop advancing.
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        // This has to come before the loop over the following bytes, which would otherwise index
        // past the end when a sequence is cut short.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST(JournalDataText, ShowsEveryByteAsTextOnOneValidLine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Some literals are split because a hex escape takes in as many hex digits as follow: "\x5C1"
    // would be one escape, not a backslash and a "1". The zero byte needs an explicit length,
    // since a plain literal would end at it. The half-width katakana are single bytes, so they
    // have to convert without the pair table: 0xB1 is U+FF71.
    const Case cases[] = {
        {"ASCII", "4901234567890", "4901234567890"},
        {"notation stays as it came", "+a{TAB}%(b)~", "+a{TAB}%(b)~"},
        {"Shift-JIS", "\x93\xFA\x96\x7B", "日本"},
        {"a second byte of \"\\\"",
         "\x95\x5C"
         "1",
         "表1"},
        {"half-width katakana", "\xB1\xB2\xDF\xA1", "ｱｲﾟ｡"},
        {"control bytes", "12\r\n\t\x1B", "12<0D><0A><09><1B>"},
        {"0x7F",
         "A\x7F"
         "B",
         "A<7F>B"},
        {"\"<\" is escaped too, so an escape is never data", "<0D>", "<3C>0D>"},
        {"a lone first byte at the end", "AB\x82", "AB<82>"},
        {"a first byte before no second byte",
         "\x82"
         "\x0D",
         "<82><0D>"},
        {"a pair that is no character", "\x85\x40", "<85><40>"},
        {"bytes that are no character", "\x80\xA0\xFD\xFE\xFF", "<80><A0><FD><FE><FF>"},
        {"a zero byte", std::string("A\0B", 3), "A<00>B"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const std::string text = JournalDataText(c.bytes, FewCharacters);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_TRUE(OneValidLine(text)) << c.name;
    }
}

TEST(JournalDataText, CutsALongBlockWithoutSplittingACharacter) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t most;
        std::string text;
    };
    // The limit counts the bytes received, not the characters shown. In "1234" plus a pair with a
    // limit of 5, the pair would fill bytes 5 and 6, so four bytes are kept. With "123" in front
    // the same pair ends exactly at byte 5 and stays; only the "9" is cut. The ellipsis comes on
    // top of the limit.
    const Case cases[] = {
        {"up to the limit, whole", "12345", 5, "12345"},
        {"one byte more", "123456", 5, "12345…"},
        {"a pair across the limit goes whole or not at all", "1234\x82\xA0", 5, "1234…"},
        {"a pair up to the limit",
         "123\x82\xA0"
         "9",
         5, "123あ…"},
    };
    for (const Case& c : cases) EXPECT_EQ(JournalDataText(c.bytes, FewCharacters, c.most), c.text) << c.name;

    // The stated limit, with the count of everything that came kept in the line.
    const std::string block(20000, '7');
    // With no third argument the default limit applies. Each "7" is one byte and one character, so
    // the expected text is as long as the limit itself.
    const std::string text = JournalDataText(block, FewCharacters);
    EXPECT_EQ(text, std::string(kMostJournalDataBytes, '7') + "…");
    // The size passed is that of the whole block, not of the cut text, so a reader of the line can
    // still tell that 20000 bytes came.
    const std::string line = JournalLine({{2026, 12, 16}, 9, 41, 7, 250}, 5, block.size(), text, ReceiveBoxOutcome());
    EXPECT_NE(line.find("\t20000\t7777"), std::string::npos);
}

TEST(JournalNameText, EscapesControlsAndBadBytesAndCutsTo60Characters) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string text;
    };
    // Here the input is UTF-8, and bytes that form no character are escaped one by one. 0xC3 would
    // begin a two-byte sequence, but nothing follows it. ED A0 80 has the right shape yet decodes
    // to 0xD800, a surrogate, so its three bytes are escaped too.
    const Case cases[] = {
        {"a title", "無題 - メモ帳", "無題 - メモ帳"},
        {"a line break in a title", "a\r\nb", "a<0D><0A>b"},
        {"no UTF-8", "a\xFF\xC3", "a<FF><C3>"},
        {"an encoded surrogate", "\xED\xA0\x80", "<ED><A0><80>"},
        {"61 characters", std::string(61, 'x'), std::string(60, 'x') + "…"},
    };
    for (const Case& c : cases) {
        const std::string text = JournalNameText(c.utf8);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_TRUE(OneValidLine(text)) << c.name;
    }
    // Shows that the limit counts characters: "あ" takes three bytes, so the 60 that remain are 180
    // bytes. A limit of 60 bytes would leave 20.
    std::string japanese;
    for (int i = 0; i < 61; ++i) japanese += "あ";
    std::string cut;
    for (int i = 0; i < 60; ++i) cut += "あ";
    EXPECT_EQ(JournalNameText(japanese), cut + "…");
}

TEST(JournalLine, HoldsTimePortCountDataAndOutcome) {
    // Single-digit parts on purpose, so that missing zero padding shows: 3 has to come out as "03"
    // and 6 milliseconds as "006".
    const TJournalTime time{{2026, 1, 2}, 3, 4, 5, 6};
    const TJournalWindow notepad{true, "notepad.exe", "Notepad", "無題 - メモ帳"};
    struct Case {
        const char* name;
        std::string line;
        std::string expected;
    };
    // The count is printed as passed and not worked out from the text: "4901234567890<0D>" is 17
    // characters for 14 bytes. The fields typed into are listed when there are several; a single
    // one adds nothing to the line. A port event's line has neither count nor data column.
    const Case cases[] = {
        {"typed", JournalLine(time, 5, 14, "4901234567890<0D>", TypedOutcome(notepad)),
         "2026-01-02 03:04:05.006\tCOM5\t14\t4901234567890<0D>\ttyped into notepad.exe, class Notepad, title "
         "\"無題 - メモ帳\"\r\n"},
        {"typed into fields", JournalLine(time, 5, 9, "A<09>B<09>C", WithControls(TypedOutcome(notepad), {"Edit 1", "Edit 2", "Edit 3"})),
         "2026-01-02 03:04:05.006\tCOM5\t9\tA<09>B<09>C\ttyped into notepad.exe, class Notepad, title "
         "\"無題 - メモ帳\"; into Edit 1, Edit 2, Edit 3\r\n"},
        {"typed into one field", JournalLine(time, 5, 1, "A", WithControls(TypedOutcome(notepad), {"Edit 1"})),
         "2026-01-02 03:04:05.006\tCOM5\t1\tA\ttyped into notepad.exe, class Notepad, title \"無題 - メモ帳\"\r\n"},
        {"receive box", JournalLine(time, 12, 2, "AB", ReceiveBoxOutcome()),
         "2026-01-02 03:04:05.006\tCOM12\t2\tAB\tshown in the receive box\r\n"},
        {"refused", JournalLine(time, 5, 1, "1", RefusedOutcome(TTypingFailure::tfPostRefused, {})),
         "2026-01-02 03:04:05.006\tCOM5\t1\t1\trefused: the window refused the keys (closed, or higher rights); the "
         "rest not typed; no window in front\r\n"},
        {"parse error", JournalLine(time, 5, 7, "{TAB x}", ParseErrorOutcome("'x' は整数ではありません")),
         "2026-01-02 03:04:05.006\tCOM5\t7\t{TAB x}\tparse error: box \"'x' は整数ではありません\"; the rest not "
         "typed\r\n"},
        {"dropped", JournalLine(time, 5, 1, "<82>", DroppedOutcome(TJournalDrop::LoneLeadByte)),
         "2026-01-02 03:04:05.006\tCOM5\t1\t<82>\tdropped: a first byte of a double-byte character whose second "
         "never came\r\n"},
        {"port event", JournalEventLine(time, 5, PortEventText(TJournalPortEvent::Gone)),
         "2026-01-02 03:04:05.006\tCOM5\tport gone (the reader stopped answering)\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected) << c.name;
}

TEST(JournalPortEvents, TellsEachChangeOnceNotEveryFailingRetry) {
    TJournalPortEvents events;
    using E = TJournalPortEvent;
    using O = TJournalOpen;
    // One object lives through the whole sequence, and what it answers depends on what it last
    // told. After Gone, a Missing is no news, and the next Opened is told as Back rather than
    // Opened.
    EXPECT_EQ(events.OpenOutcome(O::Opened), E::Opened);
    EXPECT_EQ(events.Gone(), E::Gone);
    EXPECT_EQ(events.OpenOutcome(O::Missing), std::nullopt);  // the retries while it is away
    EXPECT_EQ(events.OpenOutcome(O::Missing), std::nullopt);
    EXPECT_EQ(events.OpenOutcome(O::Opened), E::Back);
    EXPECT_EQ(events.OpenOutcome(O::Opened), E::Opened);  // the user's reload
    // A failure is told again when its kind changes: Refused, then Missing, gives two events,
    // while a repeat of either gives none.
    EXPECT_EQ(events.OpenOutcome(O::Refused), E::SettingsRefused);
    EXPECT_EQ(events.OpenOutcome(O::Refused), std::nullopt);
    EXPECT_EQ(events.OpenOutcome(O::Missing), E::NotFound);
    EXPECT_EQ(events.OpenOutcome(O::Missing), std::nullopt);
    EXPECT_EQ(events.OpenOutcome(O::Opened), E::Back);

    // A fresh object, with no Gone before it: the first Missing is news here, and the Opened after
    // it counts as Back although the port was not open before.
    TJournalPortEvents atStart;
    EXPECT_EQ(atStart.OpenOutcome(O::Missing), E::NotFound);
    EXPECT_EQ(atStart.OpenOutcome(O::Opened), E::Back);
}

TEST(JournalFile, OneFileADayNamedByDate) {
    EXPECT_EQ(JournalFileName({2026, 12, 6}), "2026-12-06.log");
    // The parentheses around the date are needed: the preprocessor does not treat braces as
    // grouping, so the commas inside would split it into further macro arguments.
    EXPECT_EQ(JournalFileDate("2026-12-06.log"), (TJournalDate{2026, 12, 6}));
    EXPECT_EQ(JournalFileDate("2024-02-29.log"), (TJournalDate{2024, 2, 29}));
    // Only the journal's own names: anything else in the folder is no file of ours.
    for (const char* other :
         {"2026-12-6.log", "2026-12-06.LOG", "2026-12-06.log.txt", "x2026-12-06.log", "2026-13-01.log",
          "2026-02-30.log", "2025-02-29.log", "2026_12_06.log", "Velorin.ini", "2026-12-06.lo", "", "0000-01-01.log"}) {
        // The match is exact in length, case and separators, and the date must exist in the
        // calendar: 29 February passes for 2024 above but not for 2025. Since expiry is judged by
        // this date, a loose match could make a foreign file look like an old journal.
        EXPECT_EQ(JournalFileDate(other), std::nullopt) << other;
    }
}

TEST(JournalFile, RemovesOnlyFilesOlderThanTheDaysKept) {
    struct Case {
        TJournalDate file;
        TJournalDate today;
        int days;
        bool expired;
    };
    // A file expires when its age is greater than the days kept, not equal to them. From 15
    // November to 16 December is 31 days, so it stays; 14 November makes 32 and goes. From 28
    // February to 1 March 2024 is two days because of the leap day. A date to come has a negative
    // age and is kept.
    const Case cases[] = {
        {{2026, 12, 16}, {2026, 12, 16}, 31, false},
        {{2026, 11, 15}, {2026, 12, 16}, 31, false},  // 31 days before: kept
        {{2026, 11, 14}, {2026, 12, 16}, 31, true},
        {{2025, 12, 31}, {2026, 1, 1}, 1, false},
        {{2025, 12, 30}, {2026, 1, 1}, 1, true},
        {{2024, 2, 28}, {2024, 3, 1}, 1, true},    // a leap day between
        {{2027, 1, 1}, {2026, 12, 16}, 1, false},  // a date to come: the clock was set back
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JournalFileExpired(c.file, c.today, c.days), c.expired)
            << JournalFileName(c.file) << " on " << JournalFileName(c.today) << " keeping " << c.days;
    }
}

// The day files are swept at start and again at each new day, not at every line.
TEST(JournalSweepDay, SweepsAtStartAndWhenTheDayChanges) {
    struct Step {
        TJournalDate today;
        bool due;
    };
    const Step steps[] = {
        {{2026, 12, 16}, true},  // the start
        {{2026, 12, 16}, false},
        {{2026, 12, 17}, true},  // midnight while resident
        {{2026, 12, 17}, false},
        {{2027, 1, 20}, true},   // weeks on
        {{2026, 12, 17}, true},  // the clock set back: another day, swept again
    };
    // Due both answers and remembers the day, so the same object has to serve all steps. The day
    // is compared for difference, not for being later, which is why the step back to 17 December
    // is due again.
    TJournalSweepDay sweep;
    for (const Step& step : steps) {
        EXPECT_EQ(sweep.Due(step.today), step.due) << JournalFileName(step.today);
    }
}

// A block's line carries the time its first byte arrived: that many milliseconds before now.
TEST(JournalTimeBefore, CountsBackAcrossDaysMonthsAndYears) {
    struct Case {
        TJournalTime now;
        std::uint64_t ms;
        TJournalTime before;
    };
    // Each case borrows from a larger unit: 7.250 s less 251 ms is 6.999 s, and 0.100 s after
    // midnight less 200 ms is 23:59:59.900 the day before. One millisecond before 1 March 2024 has
    // to land on 29 February.
    const Case cases[] = {
        {{{2026, 12, 16}, 9, 41, 7, 250}, 0, {{2026, 12, 16}, 9, 41, 7, 250}},
        {{{2026, 12, 16}, 9, 41, 7, 250}, 251, {{2026, 12, 16}, 9, 41, 6, 999}},
        {{{2026, 12, 16}, 9, 41, 7, 250}, 3600000, {{2026, 12, 16}, 8, 41, 7, 250}},
        {{{2026, 12, 17}, 0, 0, 0, 100}, 200, {{2026, 12, 16}, 23, 59, 59, 900}},
        {{{2027, 1, 1}, 0, 0, 1, 0}, 2000, {{2026, 12, 31}, 23, 59, 59, 0}},
        {{{2024, 3, 1}, 0, 0, 0, 0}, 1, {{2024, 2, 29}, 23, 59, 59, 999}},
    };
    for (const Case& c : cases) {
        const TJournalTime before = JournalTimeBefore(c.now, c.ms);
        // JournalLine serves here just to print the two times readably when a case fails; the
        // milliseconds go in its outcome column.
        EXPECT_EQ(before, c.before) << JournalLine(c.now, 5, 0, "", std::to_string(c.ms)) << "->"
                                    << JournalLine(before, 5, 0, "", "");
    }
}

// Builds an entry at 10:00 and the given second on port 5. Tests vary the second so that the times
// in a dropped-lines note show which entries went.
TJournalEntry Entry(TJournalDate date, int second, const std::string& text) {
    return {{date, 10, 0, second, 0}, 5, text};
}

// Lines the file does not take stay, in order, for the next try; past the bound the oldest go
// and a line where they were says how many, from when to when.
TEST(JournalBacklog, KeepsLinesInOrderUntilWrittenAndTellsWhatItDropped) {
    const TJournalDate day{2026, 12, 16};
    const TJournalDate next{2026, 12, 17};
    TJournalBacklog backlog(3);
    EXPECT_TRUE(backlog.Empty());
    backlog.Keep(Entry(day, 1, "a"));
    backlog.Keep(Entry(day, 2, "b"));
    // The file refused all: nothing is forgotten.
    EXPECT_EQ(backlog.Next().Lines, (std::vector<std::string_view>{"a", "b"}));
    // Written takes the number of lines the file accepted from the front of the last batch; 0
    // leaves "a" and "b" to be offered again.
    backlog.Written(0);
    backlog.Keep(Entry(day, 3, "c"));
    // Took one: the rest stays.
    backlog.Written(1);
    EXPECT_EQ(backlog.Next().Lines, (std::vector<std::string_view>{"b", "c"}));
    backlog.Keep(Entry(day, 4, "d"));
    backlog.Keep(Entry(day, 5, "e"));  // past the bound of 3: "b" goes
    backlog.Keep(Entry(next, 6, "f"));  // "c" goes
    EXPECT_EQ(backlog.Size(), 3u);
    // "b" and "c" were dropped, so the note covers seconds 2 to 3 and is stamped with the later
    // one. It comes first, where the lost lines stood, and Size above did not count it. "f"
    // belongs to the next day and is left out of this batch.
    TJournalBacklog::Batch batch = backlog.Next();
    EXPECT_EQ(batch.Date, day);
    // ASSERT rather than EXPECT, because the lines below index into the vector and must not run
    // when it is shorter.
    ASSERT_EQ(batch.Lines.size(), 3u);
    EXPECT_EQ(batch.Lines[0],
              "2026-12-16 10:00:03.000\tCOM5\t2 journal lines dropped, the file could not be written: from "
              "2026-12-16 10:00:02.000 to 2026-12-16 10:00:03.000\r\n");
    EXPECT_EQ(batch.Lines[1], "d");
    EXPECT_EQ(batch.Lines[2], "e");
    // The note counts as a line written: 3 is the note, "d" and "e". The lines are views, not
    // copies, so they are checked before this call changes the backlog.
    backlog.Written(3);
    // Each day to its own file.
    batch = backlog.Next();
    EXPECT_EQ(batch.Date, next);
    EXPECT_EQ(batch.Lines, (std::vector<std::string_view>{"f"}));
    backlog.Written(1);
    EXPECT_TRUE(backlog.Empty());
}

// Lines of escapes and keys typed are long: the lines kept are bounded by their bytes too, so a
// held file costs the memory the docs say whatever the lines hold.
TEST(JournalBacklog, KeepsNoMoreBytesThanItsBound) {
    const TJournalDate day{2026, 12, 16};
    // At most 10 lines and 25 bytes, so in this test the bytes are what forces lines out.
    TJournalBacklog backlog(10, 25);
    backlog.Keep(Entry(day, 1, std::string(10, 'a')));
    backlog.Keep(Entry(day, 2, std::string(10, 'b')));
    EXPECT_EQ(backlog.Size(), 2u);
    backlog.Keep(Entry(day, 3, std::string(10, 'c')));  // 30 bytes: "a" goes
    EXPECT_EQ(backlog.Size(), 2u);
    EXPECT_EQ(backlog.Bytes(), 20u);
    backlog.Keep(Entry(day, 4, std::string(40, 'd')));  // longer than the bound alone: kept, alone
    EXPECT_EQ(backlog.Size(), 1u);
    TJournalBacklog::Batch batch = backlog.Next();
    ASSERT_EQ(batch.Lines.size(), 2u);
    // Drops add up until a note is written: "a" went for "c", then "b" and "c" went for "d", which
    // makes 3. The batch is therefore the note and "d", though Size gave 1.
    EXPECT_NE(batch.Lines[0].find("3 journal lines dropped"), std::string_view::npos) << batch.Lines[0];
    backlog.Written(2);
    EXPECT_TRUE(backlog.Empty());
    EXPECT_EQ(backlog.Bytes(), 0u);
    // The default bound: 10,000 lines of 8 KB would be 80 MB.
    TJournalBacklog held;
    // Offers 24,000,000 bytes, enough to pass the bound. The seconds wrap at 60 to stay valid
    // times. The two checks together say that the total stays within the bound and that no more
    // lines are dropped than needed: one more line of 8000 would not have fitted.
    for (int i = 0; i < 3000; ++i) held.Keep(Entry(day, i % 60, std::string(8000, 'x')));
    EXPECT_LE(held.Bytes(), kMostKeptJournalBytes);
    EXPECT_GT(held.Bytes(), kMostKeptJournalBytes - 8000);
}

TEST(JournalSettings, OutOfRangeReadsAsTheDefault) {
    EXPECT_FALSE(JournalOnFromSetting(0));
    EXPECT_TRUE(JournalOnFromSetting(1));
    EXPECT_FALSE(JournalOnFromSetting(2));
    EXPECT_FALSE(JournalOnFromSetting(-1));
    // A value outside 1 to 3650 falls back to 31 instead of being moved to the nearest limit: 3651
    // reads as 31, not 3650.
    const std::pair<std::int64_t, int> days[] = {{31, 31}, {1, 1}, {3650, 3650}, {0, 31}, {-5, 31}, {3651, 31}};
    for (const auto& [stored, read] : days) EXPECT_EQ(JournalDaysFromSetting(stored), read) << stored;
}

TEST(JournalFolderPath, ResolvesBesideTheIniAndRefusesWhatCannotBeAFolder) {
    const std::string ini = "C:\\Shop\\Velorin";
    struct Case {
        const char* setting;
        std::optional<std::string> folder;
    };
    // A blank setting means "log" beside the ini; slashes become backslashes and a trailing one is
    // dropped, while ".." is left unresolved. "\Logs" takes the drive of the ini folder. Device
    // names are refused in any letter case, in a later part of the path and with an extension, and
    // so is a part that ends in a dot or a space.
    const Case cases[] = {
        {"", "C:\\Shop\\Velorin\\log"},
        {"  ", "C:\\Shop\\Velorin\\log"},
        {"journal", "C:\\Shop\\Velorin\\journal"},
        {"a/b/", "C:\\Shop\\Velorin\\a\\b"},
        {"..\\logs", "C:\\Shop\\Velorin\\..\\logs"},
        {"D:\\Logs\\Velorin\\", "D:\\Logs\\Velorin"},
        {"\\Logs", "C:\\Logs"},
        {"\\\\server\\share\\velorin", "\\\\server\\share\\velorin"},
        {"ログ", "C:\\Shop\\Velorin\\ログ"},
        {"D:Logs", std::nullopt},  // relative to a drive's current folder
        {"D:", std::nullopt},
        {"1:\\x", std::nullopt},
        {"log:stream", std::nullopt},
        {"\\\\?\\C:\\x", std::nullopt},
        {"\\\\.\\COM5", std::nullopt},
        {"\\\\server", std::nullopt},
        {"NUL", std::nullopt},
        {"logs\\com1.txt", std::nullopt},
        {"Con", std::nullopt},
        {"log.", std::nullopt},
        {"log \\x", std::nullopt},
        {"a|b", std::nullopt},
        {"a*", std::nullopt},
        {"a\tb", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JournalFolderPath(ini, c.setting), c.folder) << c.setting;
    EXPECT_EQ(JournalFolderPath("\\\\server\\share", "\\Logs"), std::nullopt);  // no drive to put it on
    // The ini folder is 15 characters, so with its separator this path has 216 and the 14 of a day
    // file's name still fit. With 250 the folder alone comes to 266, more than the 260 of
    // MAX_PATH.
    EXPECT_TRUE(JournalFolderPath(ini, std::string(200, 'x')));
    EXPECT_EQ(JournalFolderPath(ini, std::string(250, 'x')), std::nullopt);  // no room for a file name
}

}  // namespace
}  // namespace velorin
