#pragma once
// Following a reader to a new COM number (FollowReader=1). Owns the portable rules for:
// - which device a port belongs to (TReaderIdentity: the hardware ID and description SetupAPI's
//   class "Ports" gives), from the settings file or from a present device;
// - whether a present device is of the remembered kind;
// - the ports never followed to while the reader is missing (TFollowExclusions);
// - the choice: the one free port of that kind that arrived since; none for two or more.
// port_discovery_win reads the devices. Texts are ANSI (code page 932) bytes. Why the time a port
// came, not its kind, tells the reader: docs/behaviour.md, "The reader under another number".

#include "velorin/app/port/port_discovery.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velorin {

// Which device a port belongs to, as far as a device without a serial number tells.
struct TReaderIdentity {
    std::string HardwareId;   // "USB\VID_0C2E&PID_0B61&REV_0100", the first of the device's IDs
    std::string Description;  // "USB Serial Device", without the " (COM5)" of the friendly name
    bool Known() const { return !HardwareId.empty(); }
    friend bool operator==(const TReaderIdentity&, const TReaderIdentity&) = default;
};

// FollowReader: 1 follows, 0 (and anything else) keeps to the configured number.
bool FollowReaderFromSetting(std::int32_t value);

// A hardware ID as read from the file or the device, or nullopt when it is none: empty, longer
// than 200 bytes, with a byte outside printable ASCII, or without the "\" that parts the
// enumerator from the device ("USB\...", "FTDIBUS\...").
std::optional<std::string> ParseHardwareId(std::string_view text);
// A device description, or nullopt when it is none: longer than 256 bytes or with a control
// byte. Surrounding blanks go; an empty text is no description.
std::optional<std::string> ParseDescription(std::string_view text);
// The remembered device from the file's two texts: unknown when the hardware ID does not parse
// (a description alone, such as "USB Serial Device", names no kind of device).
TReaderIdentity IdentityFromSettings(std::string_view hardwareId, std::string_view description);

// A friendly name without its port suffix: "USB Serial Device (COM5)" -> "USB Serial Device".
// Only a last " (COMn)" goes, in any letter case; a name without one stays as it is.
std::string DescriptionWithoutPort(std::string_view friendlyName);

// The identity of a present device: its hardware ID and description (the description read,
// else the friendly name without its port suffix).
TReaderIdentity IdentityOf(const TPortDevice& device);

// Whether a present device is the same kind as the remembered one. Hardware IDs compare part by
// part ("&"), ASCII letter case ignored, the revision ("REV_xxxx") left out; an interface number
// ("MI_xx") counts only when both carry one. Descriptions must be equal when both are known.
bool SameReader(const TReaderIdentity& remembered, const TReaderIdentity& present);

// On a followed port, whether the configured number may be taken back: only when SetupAPI lists a
// device of the remembered reader's kind under it (`onConfigured`), or when no reader is
// remembered. Another device given that number (a display in the reader's old socket) is not the
// reader; a look-alike of the same IDs cannot be told apart.
bool ConfiguredPortIsTheReader(const TReaderIdentity& remembered, const std::optional<TPortDevice>& onConfigured);

// The ports the reader is not followed to while it is missing: those present beside it when it
// went missing (a device of its kind idle there all along) and those another program held at any
// look since (that program's device). The reader is missing from the first time its port is
// found missing until it is open again; nothing is excluded while it is open.
class TFollowExclusions {
public:
    // The reader is open under `portNo`: nothing is excluded, and that number is its own.
    void ReaderOpened(std::int32_t portNo);
    // Another reader chosen by hand: nothing is known of where it was.
    void Forget() { *this = TFollowExclusions(); }
    // The reader's port was found missing. The first time since it was open, every COM port of
    // `present` is beside it, but for the number it was last open under (it may come back there);
    // later calls change nothing, so what arrives afterwards may be followed.
    void ReaderMissing(const std::vector<TPortDevice>& present);
    bool ReaderIsMissing() const { return missing_; }
    // Another program held COM`portNo` at a look.
    void NoteHeld(std::int32_t portNo) { excluded_.insert(portNo); }
    bool Excluded(std::int32_t portNo) const { return excluded_.count(portNo) > 0; }

private:
    bool missing_ = false;
    std::int32_t readerPortNo_ = 0;  // the number it was last open under; 0: none yet
    std::set<std::int32_t> excluded_;
};

// What a look at the present ports found for the remembered device.
enum class TFollowVerdict {
    NoCandidate,  // no present port of that device (or all held by other programs)
    One,          // exactly one free port: follow it
    Several,      // two or more free ports of that device: no guess
};
struct TFollowChoice {
    TFollowVerdict Verdict = TFollowVerdict::NoCandidate;
    std::int32_t PortNo = 0;  // with One
    bool AnyHeld = false;     // a matching port was held by another program at this look
    friend bool operator==(const TFollowChoice&, const TFollowChoice&) = default;
};

// The port to follow to, among the present devices, leaving out the configured number (its
// return is the keeper's business), the ports `exclusions` names and devices whose port name is
// no COM port. `heldElsewhere` is asked only for matching ports, and only when more than one
// matches: a single match is simply opened, and whoever opens it notes it held when that fails.
// A port found held is noted in `exclusions`.
TFollowChoice ChooseFollowedPort(const TReaderIdentity& remembered, std::int32_t configuredPortNo,
                                 const std::vector<TPortDevice>& present, TFollowExclusions& exclusions,
                                 const std::function<bool(std::int32_t)>& heldElsewhere);

}  // namespace velorin
