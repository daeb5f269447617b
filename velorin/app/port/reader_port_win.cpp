#include "velorin/app/port/reader_port_win.h"

#include "platform/application.h"
#include "velorin/app/port/port_discovery_win.h"
#include "velorin/app/port/port_open_message.h"
#include "velorin/commx/comm_driver_win.h"
#include "velorin/commx/settings_trial.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace velorin {

TReaderPort::TReaderPort(TCommX& port, TScanJournal& journal, std::function<void()> stateChanged,
                         std::function<void()> journalNoted, std::function<void()> readerLearnt)
    : port_(port),
      journal_(journal),
      stateChanged_(std::move(stateChanged)),
      journalNoted_(std::move(journalNoted)),
      readerLearnt_(std::move(readerLearnt)) {}

void TReaderPort::Configure(std::int32_t portNo, bool followReader, const TReaderIdentity& reader) {
    port_.SetPortNo(portNo);
    configuredPortNo_ = port_.PortNo();
    followReader_ = followReader;
    reader_ = reader;
}

void TReaderPort::SetFollowReader(bool followReader) {
    followReader_ = followReader;
    lastLook_.reset();
}

void TReaderPort::ChooseByHand(std::int32_t portNo) {
    port_.SetPortNo(portNo);
    configuredPortNo_ = portNo;
    RememberReader(true);
}

void TReaderPort::OpenNoting() {
    try {
        port_.Open();
    } catch (const std::exception& error) {
        const TOpenOutcome outcome = IsRefusedSetting(error.what()) ? TOpenOutcome::Refused : TOpenOutcome::Missing;
        keeper_.NoteOpenOutcome(outcome);
        JournalOpenOutcome(outcome, error.what());
        // At start (the box follows) or by the user's hand: what is present now is beside it.
        if (outcome == TOpenOutcome::Missing) NoteReaderMissing();
        throw;
    }
    keeper_.NoteOpenOutcome(TOpenOutcome::Opened);
    RememberReader(false);
    JournalOpenOutcome(TOpenOutcome::Opened, {});
}

void TReaderPort::JournalOpenOutcome(TOpenOutcome outcome, std::string_view cause) {
    if (!journal_.On()) return;
    journal_.NotePortEvent(port_.PortNo(), journal_.PortEvents().OpenOutcome(outcome),
                           outcome == TOpenOutcome::Opened ? std::string_view() : ShownCause(cause, port_.BitRate()));
    journalNoted_();
}

TPortCondition TReaderPort::Condition() {
    if (!port_.IsOpen()) return TPortCondition::Closed;
    return port_.Gone() ? TPortCondition::Gone : TPortCondition::Open;
}

void TReaderPort::ClosePort() {
    // The reader pulled out: the ports there now are beside it, not it.
    if (Condition() == TPortCondition::Gone) NoteReaderMissing();
    port_.Close();
}

TOpenOutcome TReaderPort::OpenPort() {
    // Quiet: the next retry comes; the user was told once, at start, and the tray tells the state.
    TOpenOutcome outcome = TOpenOutcome::Opened;
    std::string cause;
    try {
        port_.SetPortNo(configuredPortNo_);  // it may have been a followed port's
        port_.Open();
        RememberReader(false);
    } catch (const std::exception& error) {
        outcome = IsRefusedSetting(error.what()) ? TOpenOutcome::Refused : TOpenOutcome::Missing;
        cause = error.what();
    } catch (...) {
        outcome = TOpenOutcome::Missing;
    }
    JournalOpenOutcome(outcome, cause);
    return outcome;
}

void TReaderPort::DeferredActionFailed() { plat::Application.HandleException(); }

const std::vector<TPortDevice>& TReaderPort::PresentDevices() {
    // A map that cannot be read tells nothing: SetupAPI is asked each time.
    std::optional<std::vector<std::string>> map = ReadSerialDeviceMap();
    if (devicesRead_ == 0 || !map || map != devicesMap_) {
        devices_ = ReadPresentPortDevices();
        devicesMap_ = std::move(map);
        ++devicesRead_;
    }
    return devices_;
}

TFollowChoice TReaderPort::LookForReader() {
    // While the devices stay the same, so does the choice. A look that met a port held by another
    // program is not kept: that program may let it go without any change to the map.
    const std::vector<TPortDevice>& devices = PresentDevices();
    if (lastLook_ && lastLookOn_ == devicesRead_) return *lastLook_;
    const TFollowChoice choice = ChooseFollowedPort(reader_, configuredPortNo_, devices, exclusions_,
                                                    [](std::int32_t portNo) { return PortHeldElsewhere(portNo); });
    lastLook_.reset();
    if (!choice.AnyHeld && choice.Verdict != TFollowVerdict::One) {
        lastLook_ = choice;
        lastLookOn_ = devicesRead_;
    }
    return choice;
}

void TReaderPort::NoteReaderMissing() {
    if (!followReader_ || !reader_.Known() || exclusions_.ReaderIsMissing()) return;
    exclusions_.ReaderMissing(PresentDevices());
}

std::optional<TOpenOutcome> TReaderPort::OpenFollowedPort() {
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
        JournalOpenOutcome(TOpenOutcome::Opened, {});
        return TOpenOutcome::Opened;
    } catch (...) {
        // Held by another program (that program's device, never to be followed while the reader
        // is missing) or gone meanwhile: wait under the configured number.
        if (PortHeldElsewhere(choice.PortNo)) exclusions_.NoteHeld(choice.PortNo);
        port_.SetPortNo(configuredPortNo_);
        return TOpenOutcome::Missing;
    }
}

bool TReaderPort::OnFollowedPort() { return port_.IsOpen() && port_.PortNo() != configuredPortNo_; }

TOpenOutcome TReaderPort::TryConfiguredPort() {
    std::optional<TPortDevice> onConfigured;
    for (const TPortDevice& device : PresentDevices()) {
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

void TReaderPort::RememberReader(bool chosenByHand) {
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

void TReaderPort::ReadInto(TScanAssembler& assembler, int count) {
    // Past this much unhandled data the bytes wait in the driver (and its flow control), not here.
    constexpr std::size_t kMostPendingBytes = 1 << 20;
    if (count <= 0 || assembler.PendingBytes() >= kMostPendingBytes) return;
    std::vector<char> buffer(static_cast<size_t>(count), '\0');
    const std::int32_t read = port_.Read(buffer.data(), count);
    // A failed read has nothing to type: no suffix either, which would submit an empty code.
    if (read <= 0) return;
    const std::string_view bytes(buffer.data(), static_cast<size_t>(read));
    if (assembler.Limits().GapMs == 0) {
        assembler.Add(bytes, port_.NowMs());  // one read, one block
        return;
    }
    size_t offset = 0;
    for (const TArrivalRun& run : port_.LastReadArrivals()) {
        const size_t runBytes = std::min(run.Count, bytes.size() - offset);
        assembler.Add(bytes.substr(offset, runBytes), run.Time);
        offset += runBytes;
    }
    if (offset < bytes.size()) assembler.Add(bytes.substr(offset), port_.NowMs());
}

void TReaderPort::ReadWaitingInto(TScanAssembler& assembler) {
    if (const std::int32_t waiting = port_.InputQueueCount(); waiting > 0) ReadInto(assembler, waiting);
}

}  // namespace velorin
