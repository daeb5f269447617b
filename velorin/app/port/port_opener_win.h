#pragma once
// TPortOpener: which port the keeper opens, and what each open teaches. Owns:
// - the keeper (port_keeper.h), through which every port action goes; this is its seam;
// - the configured number (the settings file's PortNo, or the user's choice), which wins when
//   it can be had;
// - with FollowReader=1, while the configured port is missing: the remembered reader's port
//   under another number (reader_follow.h);
// - the remembered reader: the device of each port it opens, told through `readerLearnt`;
// - a journal line for every open's outcome: Refused or Missing by the serial component's error
//   kind (port_open_message.h).
// Main thread only; Windows only (the device look-ups).

#include "velorin/app/port/port_keeper.h"
#include "velorin/app/port/port_open_message.h"
#include "velorin/app/port/present_devices.h"
#include "velorin/app/port/reader_follow.h"
#include "velorin/app/journal/journal_win.h"
#include "velorin/commx/commx_win.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velorin {

class TPortOpener final : public TPortKeeperSeam {
public:
    // `stateChanged`: after every port action, for the tray and the retry timer; `journalNoted`:
    // a line is waiting to be written; `readerLearnt`: the remembered reader changed (a port's
    // device learnt or forgotten), to be written to the settings file at once.
    TPortOpener(TCommX& port, TScanJournal& journal, std::function<void()> stateChanged,
                std::function<void()> journalNoted, std::function<void()> readerLearnt);
    TPortOpener(const TPortOpener&) = delete;
    TPortOpener& operator=(const TPortOpener&) = delete;

    TPortKeeper& Keeper() { return keeper_; }
    // With several readers: the ports the others use, never followed to (Windows would refuse the
    // open; Wine lets a second open of a pty through).
    std::function<std::vector<std::int32_t>()> PortsOfOtherReaders;

    // The settings file's: the configured number (given to the component at once, which only
    // stores it on a closed port), FollowReader and the remembered reader.
    void Configure(std::int32_t portNo, bool followReader, const TReaderIdentity& reader);
    bool FollowReader() const { return followReader_; }
    // Turned on or off while running (the details page): from the next time the configured port
    // is missing; a followed port already open stays open.
    void SetFollowReader(bool followReader);
    const TReaderIdentity& Reader() const { return reader_; }
    // The last look for the remembered reader found two or more: no guess.
    bool SeveralReaders() const { return severalReaders_; }

    // A port the user picked (on a closed port): it becomes the configured number, and its device
    // the remembered reader, as a person expects, even if the open fails; a port whose device is
    // not listed forgets the reader.
    void ChooseByHand(std::int32_t portNo);
    // The component's Open for a user's action, its outcome noted for the tray, the retries and
    // the journal. Raises what Open raises.
    void OpenNoting();

    TPortCondition Condition() override;
    void ClosePort() override;
    TOpenOutcome OpenPort() override;
    void StateChanged() override { stateChanged_(); }
    void DeferredActionFailed() override;
    std::optional<TOpenOutcome> OpenFollowedPort() override;
    bool OnFollowedPort() override;
    TOpenOutcome TryConfiguredPort() override;

private:
    TFollowChoice LookForReader();
    void NoteReaderMissing();
    void RememberReader(bool chosenByHand);
    // `failure`: none for Opened.
    void JournalOpenOutcome(TOpenOutcome outcome, const TOpenFailure& failure = {});

    TCommX& port_;
    TScanJournal& journal_;
    std::function<void()> stateChanged_;
    std::function<void()> journalNoted_;
    std::function<void()> readerLearnt_;
    TPortKeeper keeper_{*this};
    std::int32_t configuredPortNo_ = 1;  // PortNo of the file or the user's choice; wins when there
    bool followReader_ = false;
    TReaderIdentity reader_;  // the device of the configured port, as last seen
    bool severalReaders_ = false;
    TFollowExclusions exclusions_;  // where the reader is not followed to while it is missing
    TPresentDevices devices_;
    // The last look's outcome and the listing it was made on.
    std::optional<TFollowChoice> lastLook_;
    std::uint64_t lastLookOn_ = 0;
};

}  // namespace velorin
