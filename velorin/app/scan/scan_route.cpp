#include "velorin/app/scan/scan_route.h"

#include "platform/code_page_932.h"
#include "platform/errors.h"
#include "platform/utf8.h"
#include "velorin/app/scan/received_data.h"
#include "velorin/app/scan/scan_encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace velorin {

// A scan cut into blocks (a long code on a slow line) gets its prefix before its first block and
// its suffix and CR/LF after its last. Each block is shaped on its own: the assembler never cuts
// inside what a rule finds (KeepWhole), and cuts only where the keys are complete, so the blocks
// are typed as the whole scan would have been.
void TScanRoute::Route(const TScanBlock& block, TScanShaping& shaping, bool addCR, bool addLF) {
    const bool typeIt = scanFailureState_.Begin(block);
    TTypingFailure failure = TTypingFailure::tfNone;
    TKeyParseEnd parseEnd = TKeyParseEnd::kpeEndOfString;
    TJournalWindow target;              // for the journal: what was in front when typing began, described then
    std::vector<std::string> controls;  // for the journal: the controls its keys went into
    std::string typedKeys;              // for the journal, when a rule changed them
    const TDecodedBlock decoded = DecodeBlock(block.Bytes, block.Encoding, block.BeginsScan);  // as its scan reads it
    std::string notWellFormed;  // for the journal: why a block not valid in its encoding is not typed
    // Decided once per block, before any typing starts.
    const bool shown = seam_.SettingsWindowShown();
    bool inSample = false;
    bool removed = false;  // the rules took the whole scan: nothing to type
    const bool utf8Scan = decoded.Encoding == TKeyTextEncoding::keUtf8 && decoded.WellFormed;
    if (shown && seam_.SampleFieldTakes(utf8Scan ? decoded.Bytes : block.Bytes, block.BeginsScan, utf8Scan)) {
        // In the details page's sample field, which shows what it would be typed as.
        inSample = true;
    } else if (shown) {
        // What the reader sent: the receive box shows the data, not what a rule would make of it.
        const bool suffix = block.EndsScan;
        const std::string text = ReceivedText(decoded.Bytes, suffix && addCR, suffix && addLF);
        const bool utf8 = decoded.Encoding == TKeyTextEncoding::keUtf8;
        seam_.ShowInReceiveBox(
            ReceiveBoxWithBlock(seam_.ReceiveBoxText(), utf8 ? text : seam_.AnsiToUtf8(text), block.EndsScan));
    } else if (typeIt && !decoded.WellFormed) {
        // Not typed at all: its box comes with the scan's end, its line keeps its bytes.
        failure = TTypingFailure::tfNotWellFormed;
        notWellFormed = NotWellFormedOutcome(decoded);
    } else if (typeIt) {
        // Described before its keys go in: the scan's last key may close it (an Enter in a console).
        if (seam_.JournalOn()) target = seam_.DescribeForegroundWindow();
        shaping.AddCR = addCR;
        shaping.AddLF = addLF;
        shaping.Notation = block.Text == TScanText::stKeyStrings;  // as its scan was read
        const bool utf8 = decoded.Encoding == TKeyTextEncoding::keUtf8;
        const TBlockKeys keys = KeysForBlock(
            decoded.Bytes, block.BeginsScan, block.EndsScan,
            utf8 ? ShapingInUtf8(shaping, [this](std::string_view ansi) { return seam_.AnsiToUtf8(ansi); }) : shaping);
        if (keys.RuleTaken) typedKeys = keys.Keys + keys.Ending;
        removed = keys.RemovedByRules;
        // Pointing at the block only while it is typed, however the typing ends.
        struct TTypingBlock {
            const TScanBlock*& typing;
            ~TTypingBlock() { typing = nullptr; }
        } typing{blockBeingTyped_ = &block};
        try {
            if (!removed)
                failure =
                    seam_.TypeKeys(keys.Keys, &scanFailureState_.Target(), &parseEnd, &controls, decoded.Encoding);
            // The suffix as a string of its own: only after keys that all went in.
            if (!keys.Ending.empty() && failure == TTypingFailure::tfNone && parseEnd == TKeyParseEnd::kpeEndOfString &&
                !seam_.SessionEnded() && !seam_.ProgramEnding()) {
                std::vector<std::string> endingControls;
                failure = seam_.TypeKeys(keys.Ending, &scanFailureState_.Target(), &parseEnd, &endingControls,
                                         decoded.Encoding);
                // It begins in the control the keys ended in: no new part.
                auto first = endingControls.begin();
                if (first != endingControls.end() && !controls.empty() && *first == controls.back()) ++first;
                controls.insert(controls.end(), first, endingControls.end());
            }
        } catch (const plat::EConvertError& error) {
            blockBeingTyped_ = nullptr;
            // The box it will make.
            if (!seam_.SessionEnded())
                seam_.JournalBlock(block, seam_.NamedForReader(block, ParseErrorOutcome(error.what())), typedKeys);
            // Nothing from here on: the scan's later blocks are not typed.
            scanFailureState_.End(block, TTypingFailure::tfNone, true);
            seam_.TellFailedScan(TScanNoticeKind::snBadCount, seam_.NamedForReader(block, error.what()),
                                 ShownBlockText(block));
            return;
        }
    }
    // The end of the session came during its typing and journalled it.
    if (seam_.SessionEnded()) return;
    const bool parseError = parseEnd == TKeyParseEnd::kpeUnclosedBrace;
    if (seam_.JournalOn()) {
        if (shown) {
            seam_.JournalBlock(block, inSample ? SampleFieldOutcome() : ReceiveBoxOutcome());
        } else if (removed) {
            seam_.JournalBlock(block, RemovedByRulesOutcome());
        } else if (!typeIt) {
            seam_.JournalBlock(block, seam_.NamedForReader(block, scanFailureState_.Stop() == TScanStop::ParseError
                                                                      ? NotTypedAfterParseErrorOutcome()
                                                                      : NotTypedOutcome()));
        } else if (!notWellFormed.empty()) {
            seam_.JournalBlock(block, seam_.NamedForReader(block, notWellFormed));
        } else if (failure != TTypingFailure::tfNone) {
            seam_.JournalBlock(
                block, seam_.NamedForReader(block, WithControls(RefusedOutcome(failure, target), controls)), typedKeys);
        } else if (parseError) {
            seam_.JournalBlock(block, seam_.NamedForReader(block, ParseErrorOutcome("不正な文字があります")),
                               typedKeys);
        } else {
            seam_.JournalBlock(block, WithControls(TypedOutcome(target), controls), typedKeys);
        }
    }
    // One box a scan, once all of it is in; a notice, so the scans behind it are typed meanwhile.
    const std::optional<TFailedScan> failedScan = scanFailureState_.End(block, failure, parseError);
    if (failedScan) {
        const bool utf8 = DecodeBlock(failedScan->Text, block.Encoding, false).Encoding == TKeyTextEncoding::keUtf8;
        const std::string shownScan = utf8 ? ShownUtf8ScanText(failedScan->Text, failedScan->Cut)
                                           : seam_.AnsiToUtf8(ShownScanText(failedScan->Text, failedScan->Cut));
        seam_.TellFailedScan(NoticeKindOf(failedScan->Reason),
                             seam_.NamedForReader(block, FailedScanMessage(failedScan->Reason, shownScan)), shownScan);
    }
}

// The start of what the block's scan sent, as the failed scan's notice shows it.
std::string TScanRoute::ShownBlockText(const TScanBlock& block) {
    const bool cut = block.Bytes.size() > TScanFailureState::kMostKeptBytes;
    if (DecodeBlock(block.Bytes, block.Encoding, block.BeginsScan).Encoding == TKeyTextEncoding::keUtf8) {
        // Not inside a UTF-8 sequence: back to the start of the character at the bound.
        std::size_t keep = std::min(block.Bytes.size(), TScanFailureState::kMostKeptBytes);
        while (cut && keep > 0 && plat::IsUtf8Continuation(static_cast<std::uint8_t>(block.Bytes[keep]))) --keep;
        return ShownUtf8ScanText(std::string_view(block.Bytes).substr(0, keep), cut);
    }
    std::size_t keep = std::min(block.Bytes.size(), TScanFailureState::kMostKeptBytes);
    // Not inside a double-byte character.
    std::size_t whole = 0;
    while (whole < keep) whole += plat::IsLeadByte932(static_cast<std::uint8_t>(block.Bytes[whole])) ? 2 : 1;
    if (whole > keep) keep = whole - 2;
    return seam_.AnsiToUtf8(ShownScanText(std::string_view(block.Bytes).substr(0, keep), cut));
}

const TScanBlock* TScanRoute::TakeBlockBeingTyped() { return std::exchange(blockBeingTyped_, nullptr); }

}  // namespace velorin
