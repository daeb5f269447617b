#pragma once
// TOtherReader: reader 2 … 8 ([COMPORTn], [RX_DATAn], [REPLACEn]), a life of its own beside
// reader 1 (whose parts are the window's own members, as designed). Owns its serial port, that
// port's opener and keeper (its retries, its following), its scan assembler and its shaping.
// The window routes its blocks on the one scan road (scan_road.h), journals it, shows its state
// and saves its settings. Main thread only; Windows only.

#include "velorin/app/port/port_open_message.h"
#include "velorin/app/port/port_opener_win.h"
#include "velorin/app/scan/scan_assembler.h"
#include "velorin/app/scan/scan_encoding.h"
#include "velorin/app/scan/scan_shaping.h"
#include "velorin/app/window/velorin_settings.h"
#include "velorin/commx/commx_win.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velorin {

// A closed port's number, following and line settings stored for its next open (any reader's).
inline void StorePortSettings(TPortOpener& opener, TCommX& port, const TVelorinSettings& settings) {
    opener.Configure(settings.PortNo, settings.FollowReader, settings.Reader);
    port.SetBitRate(settings.BitRate);
    port.SetCharSize(settings.CharSize);
    port.SetParityBit(settings.ParityBit);
    port.SetStopBit(settings.StopBit);
    port.SetFlowCtrl(settings.FlowControl);
}

class TOtherReader {
public:
    // The callbacks as TPortOpener's (port_opener_win.h).
    TOtherReader(int number, TScanJournal& journal, std::function<void()> stateChanged,
                 std::function<void()> journalNoted, std::function<void()> readerLearnt)
        : Number(number),
          Opener(Port, journal, std::move(stateChanged), std::move(journalNoted), std::move(readerLearnt)) {}
    TOtherReader(const TOtherReader&) = delete;
    TOtherReader& operator=(const TOtherReader&) = delete;

    // The port still closed: its settings stored, the shaping checked. Returns what of the
    // shaping is refused and not used, as the window's ApplySettings does.
    std::vector<std::string> Apply(const TVelorinSettings& settings, const TAnsiToUtf8& ansiToUtf8) {
        StorePortSettings(Opener, Port, settings);
        return ApplyScanRules(settings, ansiToUtf8);
    }

    // What is no port setting, on an open port too (the details page): CR/LF, the gap and the
    // notation from its next scan on, the shaping at once, following the reader.
    std::vector<std::string> ApplyScanRules(const TVelorinSettings& settings, const TAnsiToUtf8& ansiToUtf8) {
        Opener.SetFollowReader(settings.FollowReader);
        AddCR = settings.AddCR;
        AddLF = settings.AddLF;
        Assembler.SetRules(TScanLimits{.GapMs = settings.ScanGapMs},
                           settings.Notation ? TScanText::stKeyStrings : TScanText::stAsItStands, settings.Encoding);
        ShapingSettings = settings.Shaping;
        TShapingCheck shaping = CheckShaping(settings, ansiToUtf8);
        Shaping = std::move(shaping.Shaping);
        // Its finds as the file holds them and in UTF-8, so neither stream is cut inside one.
        Assembler.KeepWhole(FindsInEitherEncoding(Shaping, ansiToUtf8));
        return std::move(shaping.Refused);
    }

    // Its values in use, as they are saved.
    TVelorinSettings Current() {
        TVelorinSettings settings;
        settings.ReaderNumber = Number;
        settings.PortNo = Port.PortNo();
        settings.BitRate = Port.BitRate();
        settings.CharSize = Port.CharSize();
        settings.ParityBit = Port.ParityBit();
        settings.StopBit = Port.StopBit();
        settings.FlowControl = Port.FlowCtrl();
        settings.FollowReader = Opener.FollowReader();
        settings.Reader = Opener.Reader();
        settings.AddLF = AddLF;
        settings.AddCR = AddCR;
        settings.ScanGapMs = Assembler.ChosenLimits().GapMs;
        settings.Notation = Assembler.ChosenText() == TScanText::stKeyStrings;
        settings.Encoding = Assembler.ChosenEncoding();
        settings.Shaping = ShapingSettings;
        return settings;
    }

    // Its port and line as `settings` has them: otherwise it is opened again with them.
    bool SamePort(const TVelorinSettings& settings) {
        const TVelorinSettings now = Current();
        return now.PortNo == settings.PortNo && now.BitRate == settings.BitRate && now.CharSize == settings.CharSize &&
               now.ParityBit == settings.ParityBit && now.StopBit == settings.StopBit &&
               now.FlowControl == settings.FlowControl;
    }

    // What the tray shows of it.
    TPortShown Shown() {
        return PortShown(Opener.Condition(), Opener.Keeper().LastOutcome(), Opener.SeveralReaders());
    }

    const int Number;  // 2 … kMostReaders
    TCommX Port;
    TScanAssembler Assembler{TScanLimits{}};
    TShapingSettings ShapingSettings;  // as read: what is saved
    TScanShaping Shaping;              // how its scans become keys
    bool AddCR = false;
    bool AddLF = false;
    TPortOpener Opener;
};

}  // namespace velorin
