// The details page against the settings table: every key beyond the settings window's own is on
// the page once, each number's range is its key's range in the table, and a value goes from the
// settings to the page and back unchanged.

#include "velorin/app/window/details_page.h"

#include "velorin/app/port/port_setting_items.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace velorin {
namespace {

using Key = std::pair<std::string, std::string>;

// The settings window's own lists and boxes.
const std::set<Key> kWindowKeys = {
    {"COMPORT", "PortNo"},   {"COMPORT", "BitRate"}, {"COMPORT", "CharSize"}, {"COMPORT", "ParityBit"},
    {"COMPORT", "StopBit"}, {"COMPORT", "FlowControl"}, {"RX_DATA", "Add_LF"}, {"RX_DATA", "Add_CR"},
};

TEST(DetailsPage, HoldsEveryKeyBeyondTheWindowsOwnOnceAndNoneOfThose) {
    std::set<Key> onPage;
    for (const TDetailGroup& group : DetailGroups()) {
        EXPECT_FALSE(group.Fields.empty()) << group.Caption;
        for (const TDetailField& field : group.Fields) {
            EXPECT_TRUE(onPage.emplace(field.Section, field.Key).second) << field.Key << " twice";
            EXPECT_NO_THROW(KeyOf(field)) << field.Key << " is no key of the table";
        }
    }
    std::set<Key> expected;
    for (const TSettingKey& key : SettingKeys()) {
        if (!kWindowKeys.contains({key.Section, key.Key})) expected.emplace(key.Section, key.Key);
    }
    EXPECT_EQ(onPage, expected);
    std::vector<std::string> groups;
    for (const TDetailGroup& group : DetailGroups()) groups.push_back(group.Caption);
    EXPECT_EQ(groups, (std::vector<std::string>{"読み取り", "入力方法", "リーダー", "ログ", "前後のキーと置き換え"}));
}

TEST(DetailsPage, EachFieldSuitsItsKeysStoredForm) {
    for (const TDetailGroup& group : DetailGroups()) {
        for (const TDetailField& field : group.Fields) {
            const TSettingKey& key = KeyOf(field);
            switch (field.Kind) {
            case TDetailKind::dkCheck:
                EXPECT_NE(key.Form, TStoredForm::sfText) << field.Key;
                EXPECT_EQ(key.Range.Least, 0) << field.Key;
                EXPECT_EQ(key.Range.Most, 1) << field.Key;
                break;
            case TDetailKind::dkChoice:
                EXPECT_EQ(key.Form, TStoredForm::sfInteger) << field.Key;
                EXPECT_EQ(key.Range.Least, 0) << field.Key;
                EXPECT_EQ(static_cast<std::size_t>(key.Range.Most) + 1, field.Choices.size()) << field.Key;
                break;
            case TDetailKind::dkNumber: EXPECT_EQ(key.Form, TStoredForm::sfInteger) << field.Key; break;
            case TDetailKind::dkText:
            case TDetailKind::dkShown: EXPECT_EQ(key.Form, TStoredForm::sfText) << field.Key; break;
            case TDetailKind::dkList:
            case TDetailKind::dkNumberList:
            case TDetailKind::dkPort: EXPECT_EQ(key.Form, TStoredForm::sfInteger) << field.Key; break;
            }
        }
    }
}

// A number box takes exactly its key's range: the ends, and refuses one past each with a message
// that names the field and the range.
TEST(DetailsPage, ANumberBoxTakesItsKeysRangeFromTheTableAndRefusesTheRest) {
    int numbers = 0;
    for (const TDetailGroup& group : DetailGroups()) {
        for (const TDetailField& field : group.Fields) {
            if (field.Kind != TDetailKind::dkNumber) continue;
            ++numbers;
            const TValueRange range = KeyOf(field).Range;
            const std::string least = std::to_string(range.Least), most = std::to_string(range.Most);
            EXPECT_NE(RangeText(field).find(least + "～" + most), std::string::npos) << RangeText(field);
            for (const std::int64_t taken : {std::int64_t{range.Least}, std::int64_t{range.Most}}) {
                const TDetailEntry entry = CheckNumber(field, " " + std::to_string(taken) + " ");
                ASSERT_TRUE(entry.Value) << field.Key << " " << taken << ": " << entry.Refusal;
                EXPECT_EQ(entry.Value->Number, taken);
                // And what it takes, the file reads as itself.
                TVelorinSettings settings;
                SetDetailValue(field, *entry.Value, settings);
                EXPECT_EQ(DetailValue(field, settings).Number, taken) << field.Key;
            }
            for (const std::string& refused :
                 {std::to_string(std::int64_t{range.Least} - 1), std::to_string(std::int64_t{range.Most} + 1),
                  std::string(""), std::string("5O"), std::string("0x10"), std::string("99999999999")}) {
                const TDetailEntry entry = CheckNumber(field, refused);
                EXPECT_FALSE(entry.Value) << field.Key << " took '" << refused << "'";
                EXPECT_EQ(entry.Refusal, std::string(field.Caption) + "は " + least + "～" + most + " の整数で入れてください。");
            }
        }
    }
    EXPECT_EQ(numbers, 2);  // ScanGap, JournalDays
    // The input method's full-width digits are digits.
    const TDetailField& gap = DetailGroups()[0].Fields[0];
    ASSERT_STREQ(gap.Key, "ScanGap");
    EXPECT_EQ(CheckNumber(gap, "３００").Value, (TStoredValue{300, {}}));
}

// Every value other than its default goes to the page and back into default settings unchanged.
TEST(DetailsPage, ValuesGoFromTheSettingsToThePageAndBack) {
    TVelorinSettings changed;
    changed.ScanGapMs = 0;
    changed.Notation = false;
    changed.Encoding = TScanEncoding::seAutomatic;
    changed.Method = TTypingMethod::tmSystemInput;
    changed.HoldModifiers = true;
    changed.FollowReader = true;
    changed.Reader = {"USB\\VID_0C2E&PID_0B61&REV_0100", "USB Serial Device"};
    changed.Journal = {true, "D:\\logs", 7};
    changed.Shaping = {"{HOME}", "{F8}", {{"<1D>", "{TAB}"}, {"]C1", ""}}, 0};
    TVelorinSettings back;
    for (const TDetailGroup& group : DetailGroups()) {
        for (const TDetailField& field : group.Fields) {
            const TStoredValue value = DetailValue(field, changed);
            EXPECT_NE(value, DetailValue(field, TVelorinSettings{})) << field.Key << " is its default";
            SetDetailValue(field, value, back);
        }
    }
    back.Shaping.Rules = changed.Shaping.Rules;  // the rules' list: no field of the table (below)
    EXPECT_EQ(back, changed);
    // What the page's OK writes: its own values, none of the window's.
    TVelorinSettings window;
    window.PortNo = 7;
    window.AddCR = true;
    // The reader learnt while the page was up: the page only showed the one before.
    window.Reader = {"USB\\VID_067B&PID_2303&REV_0300", "Prolific USB-to-Serial Comm Port"};
    const TVelorinSettings written = WithDetailsOf(changed, window);
    EXPECT_EQ(written.PortNo, 7);
    EXPECT_TRUE(written.AddCR);
    EXPECT_EQ(written.Reader, window.Reader) << "the page wrote back an identity it only shows";
    EXPECT_EQ(written.FollowReader, changed.FollowReader);
    EXPECT_EQ(written.Journal, changed.Journal);
    EXPECT_EQ(written.Method, changed.Method);
    EXPECT_EQ(written.Shaping, changed.Shaping);
}

// Prefix and Suffix are refused as the start-up check refuses them, with its line (the parser's
// own message); so is a rule, named by its number in the list, the first refused one; the sample
// shows what a scan would be typed as with the values given, control bytes as the journal writes
// them.
TEST(DetailsPage, KeyStringsAndRulesAreRefusedAsAtStartAndTheSampleShowsTheKeys) {
    const TDetailField* suffix = nullptr;
    for (const TDetailGroup& group : DetailGroups()) {
        for (const TDetailField& field : group.Fields) {
            if (std::string_view(field.Key) == "Suffix") suffix = &field;
        }
    }
    ASSERT_NE(suffix, nullptr);
    EXPECT_EQ(suffix->Text, TDetailText::dtKeys);
    for (const char* taken : {"", "{F8}", "{TAB 2}", "+{TAB}"}) EXPECT_EQ(RefuseKeys(*suffix, taken), "") << taken;
    for (const char* refused : {"{F8", "+", "{TAB 99999}"}) {
        TVelorinSettings settings;
        settings.Shaping.Suffix = refused;
        const TShapingCheck check = CheckShaping(settings);
        ASSERT_EQ(check.Refused.size(), 1u) << refused;
        EXPECT_EQ(RefuseKeys(*suffix, refused), check.Refused.front());
        EXPECT_NE(check.Refused.front().find("[RX_DATA] Suffix="), std::string::npos) << check.Refused.front();
    }

    const std::vector<TReplaceRuleText> good = {{"<1D>", "{TAB}"}, {"]C1", ""}};
    EXPECT_FALSE(RefuseRules(good));
    struct Case {
        std::vector<TReplaceRuleText> rules;
        std::size_t index;
        const char* names;
    };
    for (const Case& c : {Case{{{"<1D>", "{TAB}"}, {"", "x"}}, 1, "[REPLACE] Find2="},
                          Case{{{"<1D>", "{TAB"}, {"", "x"}}, 0, "[REPLACE] Type1="},
                          Case{{{"A", "B"}, {"<1G>", "x"}}, 1, "[REPLACE] Find2="}}) {
        const std::optional<TRuleRefusal> refused = RefuseRules(c.rules);
        ASSERT_TRUE(refused) << c.names;
        EXPECT_EQ(refused->Index, c.index);
        EXPECT_EQ(refused->Message.rfind(c.names, 0), 0u) << refused->Message;
    }
    // One rule alone, named by its number; a half-width katakana Find only with the key notation
    // off (typed as it stands, nothing pairs with it).
    const std::vector<TReplaceRuleText> kana = {{"A", "B"}, {"\xBA\xB0\xC4\xDE", "x"}};
    EXPECT_FALSE(RefuseRule(kana, 0));
    const std::optional<TRuleRefusal> kanaRefused = RefuseRule(kana, 1);
    ASSERT_TRUE(kanaRefused);
    EXPECT_EQ(kanaRefused->Message.rfind("[REPLACE] Find2=", 0), 0u) << kanaRefused->Message;
    EXPECT_FALSE(RefuseRules(kana, {}, false));
    // Longer than the file reads back whole.
    EXPECT_TRUE(RefuseRule({{std::string(2047, 'a'), "x"}}, 0));
    EXPECT_FALSE(RefuseRule({{std::string(2046, 'a'), "x"}}, 0));
    EXPECT_EQ(RuleLine({"<1D>", "{TAB}"}), "<1D>  →  {TAB}");
    EXPECT_EQ(RuleLine({"]C1", ""}), "]C1  →  (消す)");

    TVelorinSettings settings;
    settings.AddCR = true;
    settings.Shaping = {"{HOME}", "{F8}", good, 0};
    EXPECT_EQ(SampleKeys("]C101049<1D>10ABC", settings), "{HOME}01049{TAB}10ABC{F8}<0D>");
    EXPECT_EQ(SampleKeys("a<b", settings), "「<」は <3C> と書きます");
    EXPECT_EQ(SampleKeys("]C1", settings), "(置き換えですべて消え、何も送りません)");
    EXPECT_NE(RefuseKeys(*suffix, std::string(2047, 'a')), "") << "a Suffix the file would cut";
    EXPECT_EQ(SampleText("01\x1D<\x82\xA0"), "01<1D><3C>\x82\xA0");
}

TEST(DetailsPage, AFolderTheJournalCannotUseIsRefused) {
    const TDetailField* folder = nullptr;
    for (const TDetailGroup& group : DetailGroups()) {
        for (const TDetailField& field : group.Fields) {
            if (field.Text == TDetailText::dtFolder) folder = &field;
        }
    }
    ASSERT_NE(folder, nullptr);
    EXPECT_STREQ(folder->Key, "JournalFolder");
    for (const char* taken : {"", "log", "D:\\shop\\log", "\\\\server\\share\\log"}) {
        EXPECT_EQ(RefuseText(*folder, taken, "C:\\Velorin"), "") << taken;
    }
    for (const char* refused : {"NUL", "D:log", "a|b", "log."}) {
        EXPECT_EQ(RefuseText(*folder, refused, "C:\\Velorin"), std::string("フォルダーに「") + refused + "」は使えません。");
    }
    EXPECT_EQ(ShownText(""), "なし");
    EXPECT_EQ(ShownText("USB Serial Device"), "USB Serial Device");
}

// Readers 2 …: the settings window's own keys are on the page for them, each once, as the
// window's lists say them; a value goes to the page and back unchanged.
TEST(DetailsPage, ReadersTwoOnGetTheSettingsWindowsOwnKeys) {
    std::set<Key> onPage;
    TVelorinSettings reader;
    reader.ReaderNumber = 2;
    reader.PortNo = 12;
    reader.BitRate = 4800;
    reader.ParityBit = cpbEven;
    reader.StopBit = csb2;
    reader.FlowControl = cfcXonXoff;
    reader.AddCR = true;
    TVelorinSettings back;
    for (const TDetailField& field : ReaderPortFields()) {
        EXPECT_TRUE(onPage.emplace(field.Section, field.Key).second) << field.Key;
        EXPECT_TRUE(ReaderKey(KeyOf(field))) << field.Key;
        SetDetailValue(field, DetailValue(field, reader), back);
        if (field.Kind == TDetailKind::dkList) {
            EXPECT_GE(field.Choices.size(), 3u) << field.Key;
        }
    }
    EXPECT_EQ(onPage, kWindowKeys);
    back.ReaderNumber = 2;
    EXPECT_EQ(back, reader);
    const TDetailField& flow = ReaderPortFields()[5];
    EXPECT_STREQ(flow.Choices[static_cast<std::size_t>(cfcXonXoff)], "XON/XOFF");
    EXPECT_STREQ(flow.Choices[static_cast<std::size_t>(cfcNone)], "なし");
    EXPECT_STREQ(ReaderPortFields()[3].Choices[static_cast<std::size_t>(cpbOdd)], "奇数");
    // The numbers as the settings window's lists offer them.
    const TDetailField& bitRate = ReaderPortFields()[1];
    ASSERT_EQ(bitRate.Choices.size(), kBitRateItems.size());
    for (std::size_t i = 0; i < kBitRateItems.size(); ++i) EXPECT_EQ(bitRate.Choices[i], kBitRateItems[i]);
    EXPECT_EQ(ReaderPortFields()[2].Choices.size(), kCharSizeItems.size());
}

// The readers' list: reader 1 first; a reader added gets the lowest free number and a free port;
// a port one reader has is offered to no other, its own always to itself.
TEST(DetailsPage, AReadersPortIsOfferedToNoOther) {
    TVelorinSettings settings;
    settings.PortNo = 5;
    TVelorinSettings third;
    third.ReaderNumber = 3;
    third.PortNo = 9;  // not present (unplugged): still its own
    settings.OtherReaders = {third};
    const std::vector<TVelorinSettings> readers = ReadersOf(settings);
    ASSERT_EQ(readers.size(), 2u);
    EXPECT_EQ(readers[0].ReaderNumber, 1);
    EXPECT_TRUE(readers[0].OtherReaders.empty());
    EXPECT_EQ(ReaderLine(readers[1]), "リーダー3  COM9");
    EXPECT_EQ(NextReaderNumber(readers), 2);

    const std::vector<std::int32_t> present = {7, 5, 6};
    EXPECT_EQ(OfferedPorts(present, readers, 0), (std::vector<std::int32_t>{5, 6, 7}));
    EXPECT_EQ(OfferedPorts(present, readers, 1), (std::vector<std::int32_t>{6, 7, 9}));
    EXPECT_EQ(FreePort(present, readers), 6);
    EXPECT_EQ(FreePort({5}, readers), std::nullopt);

    std::vector<TVelorinSettings> full = {TVelorinSettings{}};
    for (int number = 2; number <= kMostReaders; ++number) {
        full.emplace_back().ReaderNumber = number;
    }
    EXPECT_EQ(NextReaderNumber(full), std::nullopt) << "eight readers at the most";

    // The page's OK carries readers 2 … whole.
    TVelorinSettings saved;
    EXPECT_EQ(WithDetailsOf(settings, saved).OtherReaders, settings.OtherReaders);
}

}  // namespace
}  // namespace velorin
