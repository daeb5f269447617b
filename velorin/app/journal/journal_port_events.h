#pragma once
// The journal's port events: which opens and losses of a port get a line, and its text.
// Portable. The port's life tells each open in the journal's own terms (TJournalOpen).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velorin {

// Port events, each a line of its own.
enum class TJournalPortEvent : std::uint8_t {
    Opened,           // opened at start or by the user's action
    NotFound,         // could not be opened (absent, held by another program)
    SettingsRefused,  // the port is there but refused a setting
    Gone,             // the open port's device went away
    Back,             // opened again after it had gone or had not been found
};
std::string PortEventText(TJournalPortEvent event, std::string_view cause = {});

// How an open of the port ended, as the journal tells it.
enum class TJournalOpen : std::uint8_t { Opened, Missing, Refused };

// Which opens and losses are worth a line: every open, the loss, the first failure of a kind;
// not the failing retry every second while the reader is away.
class TJournalPortEvents {
public:
    std::optional<TJournalPortEvent> Gone();
    std::optional<TJournalPortEvent> OpenOutcome(TJournalOpen outcome);

private:
    enum class Last : std::uint8_t { Open, Gone, Missing, Refused };
    Last last_ = Last::Open;
    bool away_ = false;  // gone or not found since the last open
};

}  // namespace velorin
