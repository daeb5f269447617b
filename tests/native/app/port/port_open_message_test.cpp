// The box of a failed open: a missing port keeps the box that says it does not exist; a port that
// refuses a setting is named as such on the first line, and the tray says so too.

#include "velorin/app/port/port_open_message.h"

#include "platform/errors.h"
#include "velorin/commx/comm_types.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velorin {
namespace {

// Cuts at the first '\r'. A text without one comes back whole, since find then gives npos and
// substr takes the rest, so a one-line box can be compared too.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\r')); }

// What an open raised: the component's error of that kind, or another error (no kind).
TOpenFailure FailureOf(std::optional<TCommErrorKind> kind, const char* cause) {
    // Asks whether a kind is present, not what its value is, so an enumerator with value 0 would
    // still raise an ECommError here.
    if (kind) return OpenFailureOf(ECommError(*kind, cause));
    return OpenFailureOf(plat::Exception(cause));
}

TEST(PortOpenMessage, AMissingPortGetsTheDoesNotExistBoxARefusedSettingIsNamedFirst) {
    struct Case {
        std::optional<TCommErrorKind> kind;
        const char* cause;
        std::string firstLine;
    };
    // Only a refused setting or a failed transmit thread puts its own cause on the first line. The
    // other kinds, and a failure without a kind, keep the line that says COM5 does not exist, even
    // when their cause text is the same as a refusal's.
    const Case cases[] = {
        {std::nullopt, "", "COM5 ポートは現在存在しません。"},
        {cekCannotOpen, commmsg::kCannotOpen, "COM5 ポートは現在存在しません。"},
        {cekSettingRefused, commmsg::kBitRate, commmsg::kBitRate},
        {cekSettingRefused, commmsg::kCharSize, commmsg::kCharSize},
        {cekTransmitThread, commmsg::kTransmitThread, commmsg::kTransmitThread},  // a bit rate below 10 bit/s
        {cekReceiveThread, commmsg::kReceiveThread, "COM5 ポートは現在存在しません。"},
        {cekAlreadyOpen, commmsg::kAlreadyOpen, "COM5 ポートは現在存在しません。"},
        {std::nullopt, commmsg::kCharSize, "COM5 ポートは現在存在しません。"},  // the kind decides, not the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        const TOpenFailure failure = FailureOf(c.kind, c.cause);
        EXPECT_EQ(failure.Kind, c.kind);
        // 9600 is high enough for a failed transmit thread to keep its own text. A rate of 0 would
        // turn that row's first line into the bit rate cause, as the next test shows.
        const std::string text = PortOpenMessage(5, failure, 9600);
        EXPECT_EQ(FirstLine(text), c.firstLine);
        if (FailedOpenOutcome(failure) == TOpenOutcome::Missing) {
            EXPECT_TRUE(text.starts_with(PortOpenMessage(5)));
            // The box for a missing port adds 原因 only when that tells more: not for an empty
            // cause, nor for cekCannotOpen. With cekAlreadyOpen both sides are false, so 原因 must
            // be there. A failure without a kind never equals cekCannotOpen, so only its text
            // counts.
            EXPECT_EQ(text.find("原因") == std::string::npos, *c.cause == '\0' || c.kind == cekCannotOpen);
        } else {
            EXPECT_EQ(text.find("原因"), std::string::npos);
            EXPECT_EQ(text.find("存在しません"), std::string::npos) << "a refusing port is there";
            // The first line of a refusal holds the cause alone, so the port number has to appear
            // further down.
            EXPECT_NE(text.find("COM5"), std::string::npos);
        }
    }
}

TEST(PortOpenMessage, ABitRateWithoutACharacterTimeIsNamedAsTheBitRatesRefusal) {
    const TOpenFailure transmitThread = FailureOf(cekTransmitThread, commmsg::kTransmitThread);
    // 0 and 9 both lie below 10 bit/s, where the failed transmit thread is put down to the bit
    // rate; at 9600 the thread's own text stays.
    EXPECT_EQ(ShownCause(transmitThread, 0), commmsg::kBitRate);
    EXPECT_EQ(ShownCause(transmitThread, 9), commmsg::kBitRate);
    EXPECT_EQ(ShownCause(transmitThread, 9600), commmsg::kTransmitThread);
    // A rate of 0 alone changes nothing: the other kinds keep their cause, so the kind and the
    // rate decide together.
    EXPECT_EQ(ShownCause(FailureOf(cekSettingRefused, commmsg::kCharSize), 0), commmsg::kCharSize);
    EXPECT_EQ(ShownCause(FailureOf(cekCannotOpen, commmsg::kCannotOpen), 0), commmsg::kCannotOpen);
    EXPECT_EQ(FirstLine(PortOpenMessage(5, transmitThread, 0)), commmsg::kBitRate);
}

TEST(PortOpenMessage, TheTrayShowsTheConditionARefusalAndSeveralReaders) {
    struct Case {
        TPortCondition condition;
        TOpenOutcome lastOutcome;
        bool severalReaders;
        TPortShown expected;
    };
    // The rows fix an order of precedence. Open and Gone decide by themselves, whatever the last
    // outcome or the number of readers. Only a closed port looks further: first at a refusal, then
    // at several readers, and otherwise it waits. Missing and Opened count alike there.
    const Case cases[] = {
        {TPortCondition::Open, TOpenOutcome::Refused, true, TPortShown::Connected},
        {TPortCondition::Open, TOpenOutcome::Missing, false, TPortShown::Connected},
        {TPortCondition::Gone, TOpenOutcome::Refused, true, TPortShown::Waiting},  // open until closed
        {TPortCondition::Gone, TOpenOutcome::Opened, false, TPortShown::Waiting},
        {TPortCondition::Closed, TOpenOutcome::Refused, true, TPortShown::Refused},  // a refusal first
        {TPortCondition::Closed, TOpenOutcome::Refused, false, TPortShown::Refused},
        {TPortCondition::Closed, TOpenOutcome::Missing, true, TPortShown::Several},
        {TPortCondition::Closed, TOpenOutcome::Opened, true, TPortShown::Several},
        {TPortCondition::Closed, TOpenOutcome::Missing, false, TPortShown::Waiting},
        {TPortCondition::Closed, TOpenOutcome::Opened, false, TPortShown::Waiting},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortShown(c.condition, c.lastOutcome, c.severalReaders), c.expected)
            << static_cast<int>(c.condition) << " " << static_cast<int>(c.lastOutcome) << " " << c.severalReaders;
    }
}

TEST(PortOpenMessage, TheTraySaysConnectedWaitingOrRefused) {
    // The three unconnected states share 未接続 and differ only in the reason in brackets, so the
    // whole hint is compared.
    EXPECT_EQ(TrayHint(7, TPortShown::Connected), "Velorin COM7 接続中");
    EXPECT_EQ(TrayHint(7, TPortShown::Waiting), "Velorin COM7 未接続 (接続を待っています)");
    EXPECT_EQ(TrayHint(5, TPortShown::Refused), "Velorin COM5 未接続 (ポートが設定を受け付けません)");
    EXPECT_EQ(TrayHint(5, TPortShown::Several), "Velorin COM5 未接続 (同じ機種のリーダーが複数あるため待っています)");
}

// Several readers: a line each in the tooltip, in the tooltip's 127 UTF-16 units whatever the
// number of readers and states; the short words before any cut.
TEST(PortOpenMessage, TheTrayTellsEachReaderWithinTheTooltipsLength) {
    const auto units = [](const std::string& text) {
        std::size_t count = 0;
        for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    };
    EXPECT_EQ(ReadersTrayHint({{1, 5, TPortShown::Connected}, {2, 6, TPortShown::Waiting}}, {}),
              "Velorin\n1: COM5 接続中\n2: COM6 未接続 (接続を待っています)");
    std::vector<TReaderShown> eight;
    for (int number = 1; number <= 8; ++number) eight.push_back({number, 10 + number, TPortShown::Waiting});
    const std::string shortWords = ReadersTrayHint(eight, {});
    EXPECT_EQ(shortWords.substr(0, 30), "Velorin\n1: COM11 未接続\n2: ");
    EXPECT_LE(units(shortWords), kTrayHintMost);
    EXPECT_EQ(shortWords.find("…"), std::string::npos) << "eight readers fit in the short words";
    for (TReaderShown& reader : eight) reader.PortNo = 100 + reader.Number;
    const std::string cut = ReadersTrayHint(eight, " / ログを書き込めません");
    EXPECT_LE(units(cut), kTrayHintMost);
    EXPECT_TRUE(cut.ends_with("…")) << cut;

    EXPECT_EQ(ReaderStatusLine({2, 6, TPortShown::Refused}), "リーダー2 COM6 未接続 (ポートが設定を受け付けません)");
    EXPECT_EQ(ReaderName(3, 12), "リーダー3 (COM12)");
}

}  // namespace
}  // namespace velorin
