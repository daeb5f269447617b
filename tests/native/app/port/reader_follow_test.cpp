// Following a reader to its new COM number: which present port is the same kind of device, and
// when there is no guess to make.

#include "velorin/app/port/reader_follow.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velorin {
namespace {

// Carries a revision, so the rows below can leave it out or change it to show that it does not
// count.
constexpr const char* kReaderId = "USB\\VID_0C2E&PID_0B61&REV_0100";
constexpr const char* kReaderName = "Honeywell 4600g";

// The remembered identity is an ID and a description. The present device lists its friendly name,
// port, hardware ID and description, in that order.
struct SameReaderCase {
    const char* name;
    TReaderIdentity remembered;
    TPortDevice present;
    bool same;
};

// Each row changes one part of the identity. Letter case and revision do not count, and an
// interface number counts only when both sides have one. Enumerator and product must match as
// whole parts, so PID_0B6 does not match PID_0B61. Descriptions are compared only if one is
// remembered, and an empty one on the device is replaced by its friendly name without the port.
// Without an ID on either side there is no match.
const SameReaderCase kSameReaderCases[] = {
    {"the same IDs and names",
     {kReaderId, kReaderName},
     {"Honeywell 4600g (COM7)", "COM7", kReaderId, kReaderName},
     true},
    {"a revision on one side only",
     {"USB\\VID_0C2E&PID_0B61", kReaderName},
     {"", "COM7", "USB\\VID_0C2E&PID_0B61&REV_0200", kReaderName},
     true},
    {"other revisions", {kReaderId, ""}, {"", "COM7", "USB\\VID_0C2E&PID_0B61&REV_0200", ""}, true},
    {"letter case of the ID", {"usb\\vid_0c2e&pid_0b61", ""}, {"", "COM7", kReaderId, ""}, true},
    {"an interface number on one side only", {"USB\\VID_0C2E&PID_0B61&MI_00", ""}, {"", "COM7", kReaderId, ""}, true},
    {"other interface numbers",
     {"USB\\VID_0C2E&PID_0B61&MI_00", ""},
     {"", "COM7", "USB\\VID_0C2E&PID_0B61&REV_0100&MI_02", ""},
     false},
    {"another product", {kReaderId, kReaderName}, {"", "COM7", "USB\\VID_0C2E&PID_0B62&REV_0100", kReaderName}, false},
    {"a product ID that only begins alike", {"USB\\VID_0C2E&PID_0B6", ""}, {"", "COM7", kReaderId, ""}, false},
    {"another enumerator", {"FTDIBUS\\VID_0C2E&PID_0B61", ""}, {"", "COM7", kReaderId, ""}, false},
    {"the description from the friendly name, COM suffix cut",
     {kReaderId, kReaderName},
     {"Honeywell 4600g (COM12)", "COM12", kReaderId, ""},
     true},
    {"the description read carries a COM suffix",
     {kReaderId, kReaderName},
     {"", "COM12", kReaderId, "Honeywell 4600g (com12)"},
     true},
    {"another description", {kReaderId, kReaderName}, {"Other scanner (COM7)", "COM7", kReaderId, ""}, false},
    {"a description only remembered: no description to compare",
     {kReaderId, ""},
     {"Other scanner (COM7)", "COM7", kReaderId, ""},
     true},
    {"Japanese descriptions",
     {kReaderId, "USB シリアル デバイス"},
     {"USB シリアル デバイス (COM9)", "COM9", kReaderId, ""},
     true},
    {"nothing remembered", {}, {"", "COM7", kReaderId, kReaderName}, false},
    {"a device without a hardware ID", {kReaderId, kReaderName}, {"", "COM7", "", kReaderName}, false},
};

// Adds nothing to the base class; it only ties the parameter type to the test name.
class SameReaderCases : public ::testing::TestWithParam<SameReaderCase> {};

TEST_P(SameReaderCases, MatchesByKindOfDevice) {
    const SameReaderCase& c = GetParam();
    // The device goes through IdentityOf first, so the rows also cover how a description is taken
    // from the friendly name.
    EXPECT_EQ(SameReader(c.remembered, IdentityOf(c.present)), c.same) << c.name;
}

INSTANTIATE_TEST_SUITE_P(ReaderFollow, SameReaderCases, ::testing::ValuesIn(kSameReaderCases));

TEST(ReaderFollow, DescriptionWithoutPortCutsOnlyAPortSuffix) {
    // Only a closing "(COM", digits and ")" is cut, in any letter case and with spaces after it.
    // "Reader (Model 2) (COM5)" loses just the last bracket, and "(COM5)" stays whole because
    // nothing would be left of it.
    const std::pair<const char*, const char*> cases[] = {
        {"USB Serial Device (COM5)", "USB Serial Device"},
        {"USB Serial Device (COM123)  ", "USB Serial Device"},
        {"USB Serial Device (com5)", "USB Serial Device"},
        {"USB Serial Device", "USB Serial Device"},
        {"Reader (Model 2) (COM5)", "Reader (Model 2)"},
        {"Reader (Model 2)", "Reader (Model 2)"},
        {"Reader (COMx)", "Reader (COMx)"},
        {"Reader (COM)", "Reader (COM)"},
        {"(COM5)", "(COM5)"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(DescriptionWithoutPort(name), expected) << name;
}

TEST(ReaderFollow, OddSettingsAreIgnored) {
    struct Case {
        const char* hardwareId;
        const char* description;
        TReaderIdentity expected;
    };
    // With the four characters of "USB\" these come to 200 and 201: the first is accepted, the
    // second refused. The strings must outlive the table, which keeps only their c_str() pointers.
    const std::string longId = "USB\\" + std::string(196, 'A');
    const std::string tooLongId = "USB\\" + std::string(197, 'A');
    const std::string longName(257, 'n');
    // A bad ID empties the whole identity, because a description alone identifies nothing, while a
    // bad description is dropped and the ID stays. Blanks and tabs at the ends are trimmed, but a
    // blank inside the ID spoils it. The literal with \x01 is split because the b after it would
    // otherwise be read as part of the hex escape.
    const Case cases[] = {
        {kReaderId, kReaderName, {kReaderId, kReaderName}},
        {"  USB\\VID_1&PID_2 ", " name ", {"USB\\VID_1&PID_2", "name"}},
        {"", kReaderName, {}},
        {"USB", kReaderName, {}},
        {"\\VID_1", kReaderName, {}},
        {"USB\\", kReaderName, {}},
        {"USB\\VID 1", kReaderName, {}},
        {"USB\\VID_\x83\x41", kReaderName, {}},
        {"USB\\VID_1\t", kReaderName, {"USB\\VID_1", kReaderName}},
        {longId.c_str(), "", {longId, ""}},
        {tooLongId.c_str(), "", {}},
        {kReaderId, longName.c_str(), {kReaderId, ""}},
        {kReaderId,
         "a\x01"
         "b",
         {kReaderId, ""}},
        {kReaderId, "", {kReaderId, ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IdentityFromSettings(c.hardwareId, c.description), c.expected) << c.hardwareId;
    }
    // Only exactly 1 switches following on. 0x101 has 1 as its low byte, so it would slip through
    // if the value were cut down to a byte.
    for (const std::int32_t value : {0, 2, -1, 100, 0x101}) EXPECT_FALSE(FollowReaderFromSetting(value)) << value;
    EXPECT_TRUE(FollowReaderFromSetting(1));
}

// held lists the ports another program has open. The last part of expected tells whether a
// matching port was passed over for being held.
struct ChoiceCase {
    const char* name;
    std::vector<TPortDevice> present;
    std::set<std::int32_t> held;
    TFollowChoice expected;
};

// Leaves the description empty, so a match has to come from the friendly name with its port cut
// off.
TPortDevice Reader(const char* port) { return {std::string(kReaderName) + " (" + port + ")", port, kReaderId, ""}; }

// The configured port is 5 in all rows, and COM5 itself never counts as a candidate. Held ports
// drop out before the count: with COM7 and COM9 present and 9 held, 7 is the only one left and is
// chosen. With both held there is none, and with both free there is no guess. COM7 and com7 are
// one port, so they do not make several.
const ChoiceCase kChoiceCases[] = {
    {"the reader moved from COM5 to COM7", {Reader("COM7")}, {}, {TFollowVerdict::One, 7, false}},
    {"another device beside it",
     {{"Modem (COM3)", "COM3", "PCI\\VEN_1", "Modem"}, Reader("COM7")},
     {},
     {TFollowVerdict::One, 7, false}},
    {"two readers of the model: no guess", {Reader("COM7"), Reader("COM9")}, {}, {TFollowVerdict::Several, 0, false}},
    {"two, one held by another program", {Reader("COM7"), Reader("COM9")}, {9}, {TFollowVerdict::One, 7, true}},
    {"two, both held", {Reader("COM7"), Reader("COM9")}, {7, 9}, {TFollowVerdict::NoCandidate, 0, true}},
    {"the configured number itself is no candidate", {Reader("COM5")}, {}, {}},
    {"the configured number and one more", {Reader("COM5"), Reader("COM7")}, {}, {TFollowVerdict::One, 7, false}},
    {"no reader present", {{"Modem (COM3)", "COM3", "PCI\\VEN_1", "Modem"}}, {}, {}},
    {"a printer port of the same IDs", {{"x (LPT1)", "LPT1", kReaderId, ""}}, {}, {}},
    {"one device listed twice", {Reader("COM7"), Reader("com7")}, {}, {TFollowVerdict::One, 7, false}},
};

class ChoiceCases : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceCases, OnePortOrNoGuess) {
    const ChoiceCase& c = GetParam();
    // Records each port the choice asks about, to check below that a device of another kind is not
    // probed.
    std::vector<std::int32_t> asked;
    const auto held = [&](std::int32_t portNo) {
        asked.push_back(portNo);
        return c.held.count(portNo) > 0;
    };
    // The reader went missing with no port present, so nothing is excluded and the choice rests on
    // the present and held ports alone.
    TFollowExclusions nothingBeside;
    nothingBeside.ReaderMissing({});
    EXPECT_EQ(ChooseFollowedPort({kReaderId, kReaderName}, 5, c.present, nothingBeside, held), c.expected) << c.name;
    // COM3 is the modem of some rows. It does not match the reader, so whether it is held must not
    // be asked.
    for (const std::int32_t portNo : asked) EXPECT_NE(portNo, 3) << "asked about a port of another device";
}

INSTANTIATE_TEST_SUITE_P(ReaderFollow, ChoiceCases, ::testing::ValuesIn(kChoiceCases));

TEST(ReaderFollow, ASingleMatchIsNotProbed) {
    int asked = 0;
    // Counts the call and then answers "not held" through the comma operator.
    const auto held = [&](std::int32_t) { return ++asked, false; };
    TFollowExclusions exclusions;
    // The result is left to the table above; here only the number of probes matters. With one
    // match there is nothing to tell apart, so held is not asked.
    ChooseFollowedPort({kReaderId, ""}, 5, {Reader("COM7")}, exclusions, held);
    EXPECT_EQ(asked, 0);
}

TEST(ReaderFollow, NothingRememberedFollowsNothing) {
    TFollowExclusions exclusions;
    // Without a remembered identity no device can match, so there is no port to ask about and
    // nullptr can take the place of the held check.
    EXPECT_EQ(ChooseFollowedPort({}, 5, {Reader("COM7")}, exclusions, nullptr).Verdict, TFollowVerdict::NoCandidate);
}

// The reader's story, configured on COM5, as looks at the ports one after another: where it was
// last open, what was present when it went missing, then each look's ports (and those another
// program holds then) and what that look must choose. A scale or display on the reader's chip
// has the reader's IDs; only the time it came tells it apart.
struct Look {
    std::vector<const char*> present;  // ports of the reader's kind
    std::set<std::int32_t> held;
    TFollowChoice expected;
};

// The looks of a story run in order against the same exclusions, so each one depends on what the
// earlier ones left there.
struct StoryCase {
    const char* name;
    std::int32_t lastOpen;  // where the reader was last open; 0: not since start
    std::vector<const char*> whenMissing;
    std::vector<Look> looks;
};

constexpr TFollowChoice kNone{};
// A choice of this port with no matching port held.
constexpr TFollowChoice Follow(std::int32_t portNo) { return {TFollowVerdict::One, portNo, false}; }

// Ports present when the reader went missing are excluded, except the one it was last open on: in
// the fourth story COM9 is followed although it was there, and COM7 is not. A port seen held is
// excluded from then on. In the fifth story COM11 is held at the first look, so COM9 is chosen; at
// the second look COM11 is free and alone, yet nothing is followed. In the last story COM7 was
// there before and 9 and 11 were held, which leaves COM12 once it arrives.
const StoryCase kStories[] = {
    {"a look-alike idle beside the reader is never followed",
     5,
     {"COM7"},
     {{{"COM7"}, {}, kNone}, {{"COM7"}, {}, kNone}}},
    {"the reader arriving after beside the idle look-alike is followed",
     5,
     {"COM7"},
     {{{"COM7"}, {}, kNone}, {{"COM7", "COM9"}, {}, Follow(9)}}},
    {"at start every port present is beside it",
     0,
     {"COM7", "COM9"},
     {{{"COM7", "COM9"}, {}, kNone}, {{"COM7", "COM9", "COM12"}, {}, Follow(12)}}},
    {"back under the followed number it was last open under", 9, {"COM7", "COM9"}, {{{"COM7", "COM9"}, {}, Follow(9)}}},
    {"held by another program at one look, never followed once let go",
     5,
     {},
     {{{"COM9", "COM11"}, {11}, {TFollowVerdict::One, 9, true}}, {{"COM11"}, {}, kNone}}},
    {"held at a look, then the reader arrives",
     5,
     {"COM7"},
     {{{"COM7", "COM9", "COM11"}, {9, 11}, {TFollowVerdict::NoCandidate, 0, true}},
      {{"COM7", "COM9", "COM11", "COM12"}, {}, Follow(12)}}},
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes,
// so it has to stay in the namespace of StoryCase.
void PrintTo(const StoryCase& c, std::ostream* os) { *os << c.name; }

class StoryCases : public ::testing::TestWithParam<StoryCase> {};

// Puts a modem on COM3 beside the given ports, so every look also holds a device that must not
// match.
std::vector<TPortDevice> Readers(const std::vector<const char*>& ports) {
    std::vector<TPortDevice> devices{{"Modem (COM3)", "COM3", "PCI\\VEN_1", "Modem"}};
    for (const char* port : ports) devices.push_back(Reader(port));
    return devices;
}

TEST_P(StoryCases, OnlyAPortArrivedSinceTheReaderWentAndNeverHeldIsFollowed) {
    const StoryCase& c = GetParam();
    // Lives across all looks of the story. It carries both the ports present at the start and
    // those seen held later.
    TFollowExclusions exclusions;
    // With 0 the reader has not been open since start, so no port gets the exception for its last
    // number.
    if (c.lastOpen) exclusions.ReaderOpened(c.lastOpen);
    exclusions.ReaderMissing(Readers(c.whenMissing));
    for (std::size_t i = 0; i < c.looks.size(); ++i) {
        const Look& look = c.looks[i];
        // Another look found missing again changes nothing: the first one counts.
        exclusions.ReaderMissing(Readers(look.present));
        const auto held = [&](std::int32_t portNo) { return look.held.count(portNo) > 0; };
        EXPECT_EQ(ChooseFollowedPort({kReaderId, kReaderName}, 5, Readers(look.present), exclusions, held),
                  look.expected)
            << c.name << ", look " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(ReaderFollow, StoryCases, ::testing::ValuesIn(kStories),
                         [](const ::testing::TestParamInfo<StoryCase>& param) {
                             // Uses the index because GoogleTest does not accept the blanks and
                             // punctuation of the story names in a test name.
                             return "story" + std::to_string(param.index);
                         });

TEST(ReaderFollow, OpenAgainTheReaderIsMissingAfreshAndAHandChoiceForgets) {
    TFollowExclusions exclusions;
    exclusions.ReaderOpened(5);
    // COM7 was there when the reader left COM5, so it cannot be the reader under a new number.
    exclusions.ReaderMissing(Readers({"COM7"}));
    EXPECT_TRUE(exclusions.Excluded(7));
    exclusions.ReaderOpened(9);  // followed
    EXPECT_FALSE(exclusions.ReaderIsMissing());
    EXPECT_FALSE(exclusions.Excluded(7)) << "nothing is excluded while the reader is open";
    // Opening on 9 ended the first absence, so this call takes a new list, where a repeated call
    // during one absence would be ignored. COM9 is spared as the last open number and COM11 is
    // excluded.
    exclusions.ReaderMissing(Readers({"COM9", "COM11"}));
    EXPECT_FALSE(exclusions.Excluded(9)) << "its own last number";
    EXPECT_TRUE(exclusions.Excluded(11));
    // Drops the absence together with its list, so COM11, excluded a moment ago, is free to be
    // chosen again.
    exclusions.Forget();
    EXPECT_FALSE(exclusions.ReaderIsMissing());
    EXPECT_FALSE(exclusions.Excluded(11));
}

TEST(ReaderFollow, TheConfiguredNumberIsTakenBackOnlyByTheReadersKind) {
    const TReaderIdentity reader{kReaderId, kReaderName};
    struct Case {
        const char* name;
        TReaderIdentity remembered;
        // Empty when no device is listed under the configured number.
        std::optional<TPortDevice> onConfigured;
        bool takenBack;
    };
    // A remembered reader sets the same terms as following does: the ID must match apart from its
    // revision, and so must the description, so a scale on the same chip is turned down. With no
    // reader remembered there is nothing to compare and the port is accepted even when no device
    // is listed, whereas ChooseFollowedPort follows nothing in that case.
    const Case cases[] = {
        {"the reader's kind", reader, Reader("COM5"), true},
        {"another revision of it", reader, TPortDevice{"", "COM5", "USB\\VID_0C2E&PID_0B61&REV_0200", kReaderName},
         true},
        {"a display in the reader's old socket", reader,
         TPortDevice{"Customer Display (COM5)", "COM5", "USB\\VID_1111&PID_2222", ""}, false},
        {"the same chip under another description", reader, TPortDevice{"Scale (COM5)", "COM5", kReaderId, ""}, false},
        {"a device without a hardware ID", reader, TPortDevice{"(COM5)", "COM5", "", ""}, false},
        {"no device listed under the number", reader, std::nullopt, false},
        {"no reader remembered: any", {}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfiguredPortIsTheReader(c.remembered, c.onConfigured), c.takenBack) << c.name;
    }
}

}  // namespace
}  // namespace velorin
