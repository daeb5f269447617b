// Feeds arbitrary bytes to the settings file's value conversion and path helpers. The input
// sits in a buffer of exactly its size, so AddressSanitizer reports any read past the end.

#include "velorin/inigt/ini_path.h"
#include "velorin/inigt/ini_values.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::vector<char> exact(data, data + size);
    const std::string_view text(exact.data(), exact.size());

    // Text converts or it does not: the default shows through only when it does not.
    const std::int32_t a = velorin::IniTextToInteger(text, 17);
    const std::int32_t b = velorin::IniTextToInteger(text, -17);
    const bool converts = a == b;
    Check(converts || (a == 17 && b == -17));
    if (converts) {
        // What converts writes back as text that reads as the same number.
        Check(velorin::IniTextToInteger(velorin::IniIntegerText(a), a == 0 ? 1 : 0) == a);
        Check(velorin::IniTextToBool(text, true) == (a != 0));
        Check(velorin::IniTextToBool(text, false) == (a != 0));
    } else {
        Check(velorin::IniTextToBool(text, true) && !velorin::IniTextToBool(text, false));
    }

    // Blanks and a signed decimal must agree with the standard conversion.
    std::string_view number = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    const bool plus = !number.empty() && number[0] == '+';
    if (plus) number.remove_prefix(1);
    const bool minus = !number.empty() && number[0] == '-';
    if (!number.empty() && !(plus && minus) &&
        number.find_first_not_of("0123456789", minus ? 1 : 0) == std::string_view::npos) {
        std::int32_t expected = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), expected);
        const bool whole = error == std::errc() && end == number.data() + number.size();
        Check(converts == whole);
        if (whole) Check(a == expected);
    }

    // The directory and the name make up the path again; the name holds no real separator.
    const std::string directory = velorin::ExtractFilePath(text);
    const std::string name = velorin::ExtractFileName(text);
    Check(directory + name == text);
    Check(velorin::LastDelimiter932(name, "\\:") == std::string_view::npos);
    const std::string iniName = velorin::DefaultIniName(text);
    Check(iniName.size() >= 4 && iniName.compare(iniName.size() - 4, 4, ".ini") == 0);
    return 0;
}
