#include "velorin/app/journal/journal_port_events.h"

#include "velorin/app/journal/journal_lines.h"

namespace velorin {

std::string PortEventText(TJournalPortEvent event, std::string_view cause) {
    std::string text;
    switch (event) {
    case TJournalPortEvent::Opened: text = "port opened"; break;
    case TJournalPortEvent::NotFound: text = "port not found (absent or held by another program)"; break;
    case TJournalPortEvent::SettingsRefused: text = "port refused its settings"; break;
    case TJournalPortEvent::Gone: text = "port gone (the reader stopped answering)"; break;
    case TJournalPortEvent::Back: text = "port back (opened again)"; break;
    }
    if (!cause.empty()) text += ": " + JournalNameText(cause, 200);
    return text;
}

std::optional<TJournalPortEvent> TJournalPortEvents::Gone() {
    last_ = Last::Gone;
    away_ = true;
    return TJournalPortEvent::Gone;
}

std::optional<TJournalPortEvent> TJournalPortEvents::OpenOutcome(TJournalOpen outcome) {
    const Last before = last_;
    switch (outcome) {
    case TJournalOpen::Opened: {
        last_ = Last::Open;
        const bool back = away_;
        away_ = false;
        return back ? TJournalPortEvent::Back : TJournalPortEvent::Opened;
    }
    case TJournalOpen::Missing:
        last_ = Last::Missing;
        // After the loss the failing retries say nothing new: the reader is away.
        if (before == Last::Missing || (before == Last::Gone && away_)) return std::nullopt;
        away_ = true;
        return TJournalPortEvent::NotFound;
    case TJournalOpen::Refused:
        last_ = Last::Refused;
        if (before == Last::Refused) return std::nullopt;
        away_ = true;
        return TJournalPortEvent::SettingsRefused;
    }
    return std::nullopt;
}

}  // namespace velorin
