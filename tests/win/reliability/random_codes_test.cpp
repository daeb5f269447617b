// A long run of scans: random codes sent at 9600 bit/s, each ended by the scanner's CR, typed by
// Velorin into notepad. Every code must arrive whole and on its own line, however the line
// splits the codes into received blocks (double-byte characters cut in two included).
//   VELORIN_RELIABILITY_CODES  number of codes (default 1000)
//   VELORIN_RELIABILITY_SEED   the random seed (default: a new one, printed)

#include "notepad.h"
#include "platform/text.h"
#include "scanner.h"
#include "velorin_app.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace testkit;

constexpr int kBitRate = 9600;

unsigned EnvironmentNumber(const char* name, unsigned fallback) {
    char text[32] = {};
    if (!::GetEnvironmentVariableA(name, text, sizeof text)) return fallback;
    return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
}

// Codes as a scanner reads them from labels: digits and letters, punctuation that the key-string
// notation leaves alone, and Shift-JIS text (double-byte characters, among them those whose
// second byte is "\", "{" or "}", and half-width katakana).
class CodeGenerator {
public:
    explicit CodeGenerator(unsigned seed) : random_(seed) {}

    std::string Next() {
        std::string code;
        const int characters = Between(1, 12);
        for (int i = 0; i < characters; ++i) AppendCharacter(code);
        return code;
    }

private:
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    char Byte(int value) { return static_cast<char>(static_cast<std::uint8_t>(value)); }

    void AppendCharacter(std::string& code) {
        static const std::string kPunctuation = " !\"#$&'*,-./:;<=>?@[\\]_`|";
        static const std::string kAlphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        const int kind = Between(0, 99);
        if (kind < 45) {
            code += kAlphanumeric[static_cast<size_t>(Between(0, static_cast<int>(kAlphanumeric.size()) - 1))];
        } else if (kind < 55) {
            code += kPunctuation[static_cast<size_t>(Between(0, static_cast<int>(kPunctuation.size()) - 1))];
        } else if (kind < 65) {
            code += Byte(Between(0xA1, 0xDF));  // half-width katakana and punctuation
        } else if (kind < 75) {
            code += Byte(0x82);  // hiragana
            code += Byte(Between(0x9F, 0xF1));
        } else if (kind < 85) {
            int second = Between(0x40, 0x95);  // katakana
            if (second >= 0x7F) ++second;
            code += Byte(0x83);
            code += Byte(second);
        } else {
            int second = Between(0x40, 0xFB);  // kanji of level 1
            if (second >= 0x7F) ++second;
            code += Byte(Between(0x89, 0x97));
            code += Byte(second);
        }
    }

    std::mt19937 random_;
};

// The first line where `got` differs from `want`, for the failure message.
std::string FirstDifference(const std::string& got, const std::string& want) {
    size_t line = 1, start = 0;
    for (size_t i = 0; i < got.size() && i < want.size() && got[i] == want[i]; ++i) {
        if (got[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    const auto lineAt = [start](const std::string& text) { return text.substr(start, text.find('\r', start) - start); };
    return "line " + std::to_string(line) + ": notepad has '" + lineAt(got) + "', the scanner sent '" + lineAt(want) + "'";
}

TEST(RandomCodes, EveryCodeArrivesWholeOnItsOwnLine) {
    const unsigned count = EnvironmentNumber("VELORIN_RELIABILITY_CODES", 1000);
    const unsigned seed = EnvironmentNumber("VELORIN_RELIABILITY_SEED", std::random_device{}());
    // The way Velorin types, [OUTPUT] Method: 0 posted messages, 1 system input.
    const unsigned method = EnvironmentNumber("VELORIN_RELIABILITY_METHOD", 0);
    std::printf("%u codes, seed %u (VELORIN_RELIABILITY_SEED=%u repeats this run), typing method %u\n", count, seed,
                seed, method);
    ::testing::Test::RecordProperty("seed", static_cast<int>(seed & 0x7FFFFFFF));

    VelorinApp app;
    ASSERT_TRUE(app.Install("[COMPORT]\r\nPortNo=5\r\nBitRate=9600\r\n[OUTPUT]\r\nMethod=" + std::to_string(method) +
                            "\r\n"));
    Notepad notepad;
    ASSERT_TRUE(notepad.BringToFront());
    ChildProcess velorin = app.StartResident();
    Scanner scanner;
    ASSERT_TRUE(scanner.Ready());

    // Sent in bursts of one to four codes, so that blocks also hold the end of one code and the
    // start of the next; each burst is typed before the next one comes.
    CodeGenerator generator(seed);
    std::mt19937 bursts(seed ^ 0x5A5A5A5Au);
    std::string expected;
    for (unsigned sent = 0; sent < count;) {
        std::string burst;
        for (int i = std::uniform_int_distribution<int>(1, 4)(bursts); i > 0 && sent < count; --i, ++sent) {
            const std::string code = generator.Next();
            burst += code + "\r";
            expected += plat::AnsiToUtf8(code) + "\r\n";
        }
        ASSERT_TRUE(scanner.SendAtBitRate(burst, kBitRate));
        if (!notepad.WaitForText(expected, std::chrono::seconds(30))) {
            FAIL() << "after " << sent << " codes, " << FirstDifference(notepad.Text(), expected);
        }
    }
    EXPECT_EQ(velorin.WaitForExit(std::chrono::milliseconds(10)), static_cast<DWORD>(STILL_ACTIVE));
}

}  // namespace
