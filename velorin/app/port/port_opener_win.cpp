#include "velorin/app/port/port_opener_win.h"

#include "platform/application.h"
#include "velorin/app/port/port_discovery_win.h"
#include "velorin/commx/comm_driver_win.h"
#include "velorin/commx/settings_trial.h"

#include <exception>
#include <utility>
#include <vector>

namespace velorin {

namespace {

// An open's end in the journal's terms.
TJournalOpen JournalOpenOf(TOpenOutcome outcome) {
    switch (outcome) {
    case TOpenOutcome::Opened: return TJournalOpen::Opened;
    case TOpenOutcome::Missing: return TJournalOpen::Missing;
    case TOpenOutcome::Refused: return TJournalOpen::Refused;
    }
    return TJournalOpen::Missing;
}

}  // namespace

TPortOpener::TPortOpener(TCommX& port, TScanJournal& journal, std::function<void()> stateChanged,
                         std::function<void()> journalNoted, std::function<void()> readerLearnt)
    : port_(port),
      journal_(journal),
      stateChanged_(std::move(stateChanged)),
      journalNoted_(std::move(journalNoted)),
      readerLearnt_(std::move(readerLearnt)),
      devices_(ReadSerialDeviceMap, ReadPresentPortDevices) {}

void TPortOpener::Configure(std::int32_t portNo, bool followReader, const TReaderIdentity& reader) {
    port_.SetPortNo(portNo);
    configuredPortNo_ = port_.PortNo();
    followReader_ = followReader;
    reader_ = reader;
}

void TPortOpener::SetFollowReader(bool followReader) {
    followReader_ = followReader;
    lastLook_.reset();
}

void TPortOpener::ChooseByHand(std::int32_t portNo) {
    port_.SetPortNo(portNo);
    configuredPortNo_ = portNo;
    RememberReader(true);
}

void TPortOpener::OpenNoting() {
    try {
        port_.Open();
    } catch (const std::exception& error) {
        const TOpenFailure failure = OpenFailureOf(error);
        const TOpenOutcome outcome = FailedOpenOutcome(failure);
        keeper_.NoteOpenOutcome(outcome);
        JournalOpenOutcome(outcome, failure);
        // At start (the box follows) or by the user's hand: what is present now is beside it.
        if (outcome == TOpenOutcome::Missing) NoteReaderMissing();
        throw;
    }
    keeper_.NoteOpenOutcome(TOpenOutcome::Opened);
    RememberReader(false);
    JournalOpenOutcome(TOpenOutcome::Opened);
}

void TPortOpener::JournalOpenOutcome(TOpenOutcome outcome, const TOpenFailure& failure) {
    if (!journal_.On()) return;
    journal_.NotePortEvent(port_.PortNo(), journal_.PortEvents().OpenOutcome(JournalOpenOf(outcome)),
                           outcome == TOpenOutcome::Opened ? std::string_view() : ShownCause(failure, port_.BitRate()));
    journalNoted_();
}

TPortCondition TPortOpener::Condition() {
    if (!port_.IsOpen()) return TPortCondition::Closed;
    return port_.Gone() ? TPortCondition::Gone : TPortCondition::Open;
}

void TPortOpener::ClosePort() {
    // The reader pulled out: the ports there now are beside it, not it.
    if (Condition() == TPortCondition::Gone) NoteReaderMissing();
    port_.Close();
}

TOpenOutcome TPortOpener::OpenPort() {
    // Quiet: the next retry comes; the user was told once, at start, and the tray tells the state.
    TOpenOutcome outcome = TOpenOutcome::Opened;
    TOpenFailure failure;
    try {
        port_.SetPortNo(configuredPortNo_);  // it may have been a followed port's
        port_.Open();
        RememberReader(false);
    } catch (const std::exception& error) {
        failure = OpenFailureOf(error);
        outcome = FailedOpenOutcome(failure);
    } catch (...) {
        outcome = TOpenOutcome::Missing;
    }
    JournalOpenOutcome(outcome, failure);
    return outcome;
}

void TPortOpener::DeferredActionFailed() { plat::Application.HandleException(); }

TFollowChoice TPortOpener::LookForReader() {
    // While the devices stay the same, so does the choice. A look that met a port held by another
    // program is not kept: that program may let it go without any change to the map.
    const std::vector<TPortDevice>& devices = devices_.List();
    if (lastLook_ && lastLookOn_ == devices_.ListingNo()) return *lastLook_;
    if (PortsOfOtherReaders) {
        for (const std::int32_t portNo : PortsOfOtherReaders()) exclusions_.NoteHeld(portNo);
    }
    const TFollowChoice choice = ChooseFollowedPort(reader_, configuredPortNo_, devices, exclusions_,
                                                    [](std::int32_t portNo) { return PortHeldElsewhere(portNo); });
    lastLook_.reset();
    if (!choice.AnyHeld && choice.Verdict != TFollowVerdict::One) {
        lastLook_ = choice;
        lastLookOn_ = devices_.ListingNo();
    }
    return choice;
}

void TPortOpener::NoteReaderMissing() {
    if (!followReader_ || !reader_.Known() || exclusions_.ReaderIsMissing()) return;
    exclusions_.ReaderMissing(devices_.List());
}

std::optional<TOpenOutcome> TPortOpener::OpenFollowedPort() {
    // A configured port that another program holds is there, not missing: nothing to follow.
    if (!followReader_ || !reader_.Known() || PortHeldElsewhere(configuredPortNo_)) return std::nullopt;
    NoteReaderMissing();
    const TFollowChoice choice = LookForReader();
    severalReaders_ = choice.Verdict == TFollowVerdict::Several;
    if (choice.Verdict != TFollowVerdict::One) return std::nullopt;
    port_.SetPortNo(choice.PortNo);
    try {
        port_.Open();
        RememberReader(false);
        JournalOpenOutcome(TOpenOutcome::Opened);
        return TOpenOutcome::Opened;
    } catch (...) {
        // Held by another program (that program's device, never to be followed while the reader
        // is missing) or gone meanwhile: wait under the configured number.
        if (PortHeldElsewhere(choice.PortNo)) exclusions_.NoteHeld(choice.PortNo);
        port_.SetPortNo(configuredPortNo_);
        return TOpenOutcome::Missing;
    }
}

bool TPortOpener::OnFollowedPort() { return port_.IsOpen() && port_.PortNo() != configuredPortNo_; }

TOpenOutcome TPortOpener::TryConfiguredPort() {
    std::optional<TPortDevice> onConfigured;
    for (const TPortDevice& device : devices_.List()) {
        if (ComPortNumber(device.PortName) == configuredPortNo_) onConfigured = device;
    }
    if (!ConfiguredPortIsTheReader(reader_, onConfigured)) return TOpenOutcome::Missing;
    // The component's own settings on the configured port, opened for a moment beside the
    // followed one: a port that refuses them would only be closed again, and the reader's
    // data purged with the followed port's close.
    switch (TrySettingsOn(Win32CommDriver(), port_, configuredPortNo_)) {
    case TSettingsTrial::Taken: return TOpenOutcome::Opened;
    case TSettingsTrial::Refused: return TOpenOutcome::Refused;
    case TSettingsTrial::NotOpened: break;
    }
    return TOpenOutcome::Missing;
}

void TPortOpener::RememberReader(bool chosenByHand) {
    lastLook_.reset();
    severalReaders_ = false;
    const std::optional<TPortDevice> device = PortDeviceOf(port_.PortNo());
    const TReaderIdentity identity = device ? IdentityOf(*device) : TReaderIdentity{};
    if ((identity.Known() || chosenByHand) && identity != reader_) {
        reader_ = identity;
        readerLearnt_();
    }
    if (chosenByHand) {
        exclusions_.Forget();
    } else {
        exclusions_.ReaderOpened(port_.PortNo());
    }
}

}  // namespace velorin
