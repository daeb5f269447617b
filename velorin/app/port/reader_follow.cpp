/*
 * Decides from a list of present port devices whether a remembered reader can be reached under
 * another COM number. Settings text and device text pass the same two parsers, so SameReader
 * compares like with like. ChooseFollowedPort drops unsuitable numbers and devices first and asks
 * who holds a port only if several are left. TFollowExclusions carries the state from look to
 * look: ReaderMissing has to run before the choice, or a look-alike idle there all along would
 * count as a candidate.
 */
#include "velorin/app/port/reader_follow.h"

#include "platform/ascii_case.h"
#include "platform/blanks.h"

#include <algorithm>

namespace velorin {

namespace {

constexpr std::size_t kLongestHardwareId = 200;
constexpr std::size_t kLongestDescription = 256;

// The parts are views into `id`, so its text must outlive them. Empty text gives one empty part.
std::vector<std::string_view> Parts(std::string_view id) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t amp = id.find('&');
        parts.push_back(id.substr(0, amp));
        if (amp == std::string_view::npos) break;
        id.remove_prefix(amp + 1);
    }
    return parts;
}

bool StartsWith(std::string_view part, std::string_view prefix) {
    return part.size() >= prefix.size() && plat::EqualIgnoringAsciiCase(part.substr(0, prefix.size()), prefix);
}

// The parts that name the kind of device: the revision left out, the interface number apart.
struct IdParts {
    std::vector<std::string_view> Kind;
    std::optional<std::string_view> Interface;
};

// "USB\VID_0C2E&PID_0B61&REV_0100&MI_00" gives the kind "USB\VID_0C2E", "PID_0B61" and the
// interface "MI_00".
IdParts SplitId(std::string_view id) {
    IdParts split;
    for (const std::string_view part : Parts(id)) {
        if (StartsWith(part, "REV_")) continue;
        if (StartsWith(part, "MI_")) {
            split.Interface = part;
            continue;
        }
        split.Kind.push_back(part);
    }
    return split;
}

bool SameHardware(std::string_view a, std::string_view b) {
    const IdParts left = SplitId(a), right = SplitId(b);
    // Both ends are passed, so an ID with fewer parts does not match a longer one it begins.
    if (!std::equal(left.Kind.begin(), left.Kind.end(), right.Kind.begin(), right.Kind.end(),
                    [](std::string_view x, std::string_view y) { return plat::EqualIgnoringAsciiCase(x, y); })) {
        return false;
    }
    // Not transitive: MI_00 and MI_01 differ, yet each matches an ID without an interface.
    if (left.Interface && right.Interface) return plat::EqualIgnoringAsciiCase(*left.Interface, *right.Interface);
    return true;
}

}  // namespace

bool FollowReaderFromSetting(std::int32_t value) { return value == 1; }

std::optional<std::string> ParseHardwareId(std::string_view text) {
    text = plat::Trimmed(text);
    if (text.empty() || text.size() > kLongestHardwareId) return std::nullopt;
    for (const char c : text) {
        // Bytes from 0x80 up fail either way: negative where char is signed, above 0x7E where it
        // is not.
        if (c < 0x21 || c > 0x7E) return std::nullopt;
    }
    const std::size_t slash = text.find('\\');
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == text.size()) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> ParseDescription(std::string_view text) {
    text = plat::Trimmed(text);
    if (text.empty() || text.size() > kLongestDescription) return std::nullopt;
    for (const char c : text) {
        // As a signed char, a Japanese lead byte would be negative and be taken for a control
        // byte.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    }
    return std::string(text);
}

TReaderIdentity IdentityFromSettings(std::string_view hardwareId, std::string_view description) {
    const std::optional<std::string> id = ParseHardwareId(hardwareId);
    if (!id) return {};
    return {*id, ParseDescription(description).value_or("")};
}

std::string DescriptionWithoutPort(std::string_view friendlyName) {
    const std::string_view name = plat::Trimmed(friendlyName);
    const std::size_t open = name.rfind(" (");
    if (open != std::string_view::npos && name.back() == ')') {
        // The closing bracket lies past " (", so the length cannot wrap: "X (COM5)" has size 8 and
        // open 1, which leaves 4 characters, "COM5".
        const std::string_view inside = name.substr(open + 2, name.size() - open - 3);
        if (ComPortNumber(inside)) return std::string(plat::Trimmed(name.substr(0, open)));
    }
    return std::string(name);
}

TReaderIdentity IdentityOf(const TPortDevice& device) {
    TReaderIdentity identity;
    identity.HardwareId = ParseHardwareId(device.HardwareId).value_or("");
    // The suffix goes from either text, since a number left in would make the same reader differ
    // under its new port.
    identity.Description = ParseDescription(device.Description.empty() ? DescriptionWithoutPort(device.FriendlyName)
                                                                       : DescriptionWithoutPort(device.Description))
                               .value_or("");
    return identity;
}

bool SameReader(const TReaderIdentity& remembered, const TReaderIdentity& present) {
    if (!remembered.Known() || !present.Known()) return false;
    if (!SameHardware(remembered.HardwareId, present.HardwareId)) return false;
    // With either description empty the hardware ID alone decides; otherwise letter case counts
    // too.
    if (!remembered.Description.empty() && !present.Description.empty()) {
        return remembered.Description == present.Description;
    }
    return true;
}

bool ConfiguredPortIsTheReader(const TReaderIdentity& remembered, const std::optional<TPortDevice>& onConfigured) {
    if (!remembered.Known()) return true;
    return onConfigured && SameReader(remembered, IdentityOf(*onConfigured));
}

void TFollowExclusions::ReaderOpened(std::int32_t portNo) {
    missing_ = false;
    readerPortNo_ = portNo;
    excluded_.clear();
}

void TFollowExclusions::ReaderMissing(const std::vector<TPortDevice>& present) {
    // A second pass would exclude the very port the reader has just come back on. Last open under
    // 5 with 3 and 5 present, only 3 is excluded, and a 7 arriving later stays open to following.
    if (missing_) return;
    missing_ = true;
    for (const TPortDevice& device : present) {
        const std::optional<std::int32_t> number = ComPortNumber(device.PortName);
        if (number && *number != readerPortNo_) excluded_.insert(*number);
    }
}

TFollowChoice ChooseFollowedPort(const TReaderIdentity& remembered, std::int32_t configuredPortNo,
                                 const std::vector<TPortDevice>& present, TFollowExclusions& exclusions,
                                 const std::function<bool(std::int32_t)>& heldElsewhere) {
    std::vector<std::int32_t> matches;
    for (const TPortDevice& device : present) {
        const std::optional<std::int32_t> number = ComPortNumber(device.PortName);
        if (!number || *number == configuredPortNo || exclusions.Excluded(*number) ||
            !SameReader(remembered, IdentityOf(device))) {
            continue;
        }
        // One number listed twice must not pass for two readers.
        if (std::find(matches.begin(), matches.end(), *number) == matches.end()) matches.push_back(*number);
    }
    TFollowChoice choice;
    if (matches.size() > 1) {
        const auto held = std::remove_if(matches.begin(), matches.end(), [&](std::int32_t portNo) {
            if (!heldElsewhere || !heldElsewhere(portNo)) return false;
            exclusions.NoteHeld(portNo);
            return true;
        });
        // Taken before the erase, which invalidates `held`. With 5 and 7 matching and 5 held, 5 is
        // excluded from later looks and 7 is chosen with AnyHeld set.
        choice.AnyHeld = held != matches.end();
        matches.erase(held, matches.end());
    }
    if (matches.size() == 1) {
        choice.Verdict = TFollowVerdict::One;
        choice.PortNo = matches.front();
    } else if (matches.size() > 1) {
        choice.Verdict = TFollowVerdict::Several;
    }
    return choice;
}

}  // namespace velorin
