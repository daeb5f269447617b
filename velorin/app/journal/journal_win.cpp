#include "velorin/app/journal/journal_win.h"

#include "platform/path_text.h"
#include "platform/shell_open.h"
#include "platform/text.h"
#include "platform/unique_handle.h"

#include <algorithm>
#include <iterator>

namespace velorin {

namespace {

// Removes the day files in `folder` older than `days`: only plain files whose whole name is a
// journal file's name; never a folder, a link or anything else.
void SweepExpired(const std::wstring& folder, int days, const TJournalDate& today) {
    WIN32_FIND_DATAW found{};
    const plat::UniqueFindHandle search(
        ::FindFirstFileExW((folder + L"\\*.log").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search) return;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::optional<TJournalDate> date = JournalFileDate(plat::WideToUtf8(found.cFileName));
        if (date && JournalFileExpired(*date, today, days)) ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (::FindNextFileW(search.get(), &found));
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool MakeWritableJournalFolder(const std::wstring& folder) {
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (!plat::FolderExists(folder)) return false;  // a file in its place
    // A name no day file has; made new and gone when closed, so nothing of it stays.
    const std::wstring probe = folder + L"\\~velorin-write-check.tmp";
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_EXISTS;
    ::CloseHandle(file);
    return true;
}

void TScanJournal::Start(const TJournalSettings& settings, const std::string& iniPath) {
    Flush();
    if (!settings.On) backlog_ = TJournalBacklog();
    folder_.clear();
    sweepDay_ = TJournalSweepDay();
    SetFailed(false);
    on_ = settings.On;
    if (!on_) return;
    const std::string ini = plat::AnsiToUtf8(iniPath);
    const std::optional<std::string> folder = JournalFolderPath(plat::FolderOf(ini), plat::AnsiToUtf8(settings.Folder));
    if (!folder) {
        SetFailed(true);
        return;
    }
    folder_ = plat::Utf8ToWide(*folder);
    // Made with the user's default rights (no security descriptor of ours); only the last part
    // is made, a missing parent is the person's to make.
    if (!::CreateDirectoryW(folder_.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        SetFailed(true);
        return;
    }
    if (!plat::FolderExists(folder_)) {  // a file in its place
        SetFailed(true);
        return;
    }
    days_ = settings.Days;
    const TJournalDate today = JournalTimeNow().Date;
    if (sweepDay_.Due(today)) SweepExpired(folder_, days_, today);
}

std::wstring TScanJournal::TodaysFile() const {
    if (!on_ || folder_.empty()) return {};
    return folder_ + L"\\" + plat::Utf8ToWide(JournalFileName(JournalTimeNow().Date));
}

void TScanJournal::SetFailed(bool failed) {
    if (failed_ == failed) return;
    failed_ = failed;
    if (OnFailedChange) OnFailedChange();
}

void TScanJournal::Keep(const TJournalTime& time, std::int32_t portNo, std::string text) {
    backlog_.Keep({time, portNo, std::move(text)});
}

void TScanJournal::NoteBlock(std::int32_t portNo, std::string_view bytes, std::string_view outcome, std::uint64_t ageMs,
                             std::string_view typedKeys, TKeyTextEncoding encoding) {
    if (!on_) return;
    const TJournalTime arrived = JournalTimeBefore(JournalTimeNow(), ageMs);
    const bool utf8 = encoding == TKeyTextEncoding::keUtf8;
    const auto dataText = [&](std::string_view text) {
        return utf8 ? JournalUtf8DataText(text) : JournalDataText(text, DecodeDoubleByte932);
    };
    const std::string told = WithEncodingNamed(
        typedKeys.empty() ? std::string(outcome) : WithTypedKeys(outcome, dataText(typedKeys)), encoding);
    Keep(arrived, portNo, JournalLine(arrived, portNo, bytes.size(), dataText(bytes), told));
}

void TScanJournal::NoteDropped(std::int32_t portNo, const TJournalDrops& dropped, std::uint64_t ageMs) {
    if (!on_ || !dropped.Any()) return;
    const TJournalTime arrived = JournalTimeBefore(JournalTimeNow(), ageMs);
    if (!dropped.LoneLeadByte.empty()) {
        Keep(arrived, portNo,
             JournalLine(arrived, portNo, dropped.LoneLeadByte.size(),
                         JournalDataText(dropped.LoneLeadByte, DecodeDoubleByte932),
                         DroppedOutcome(TJournalDrop::LoneLeadByte)));
    }
    if (dropped.FromZero != 0) {
        std::string data = JournalDataText(dropped.FromZeroStart, DecodeDoubleByte932);
        if (dropped.FromZero > dropped.FromZeroStart.size()) data += "\xE2\x80\xA6";  // …
        Keep(arrived, portNo,
             JournalLine(arrived, portNo, dropped.FromZero, data, DroppedOutcome(TJournalDrop::FromZeroByte)));
    }
}

void TScanJournal::NotePortEvent(std::int32_t portNo, std::optional<TJournalPortEvent> event, std::string_view cause) {
    if (!on_ || !event) return;
    const TJournalTime now = JournalTimeNow();
    Keep(now, portNo, JournalEventLine(now, portNo, PortEventText(*event, cause)));
}

void TScanJournal::Flush() {
    if (!on_) return;
    if (folder_.empty()) {  // refused at start: told once, lines given up
        backlog_ = TJournalBacklog();
        return;
    }
    const TJournalDate today = JournalTimeNow().Date;
    if (sweepDay_.Due(today)) SweepExpired(folder_, days_, today);
    while (!backlog_.Empty()) {
        const TJournalBacklog::Batch batch = backlog_.Next();
        const std::size_t written = Append(batch.Date, batch.Lines);
        const bool all = written == batch.Lines.size();
        backlog_.Written(written);  // the batch's views end here
        if (!all) {
            // Held by another program, or full: the rest waits for the next flush.
            SetFailed(true);
            return;
        }
        SetFailed(false);
    }
}

// The number of lines the file took whole. A line cut by a failed write (a full disk) is written
// again whole next time, after its cut part.
std::size_t TScanJournal::Append(const TJournalDate& date, const std::vector<std::string_view>& lines) {
    const std::wstring path = folder_ + L"\\" + plat::Utf8ToWide(JournalFileName(date));
    // Opened for each flush, not held: notepad can open the file meanwhile, the next day gets its
    // own file, and a folder mended meanwhile is written again. FILE_APPEND_DATA alone: every
    // write goes to the end, whoever else appends. Default rights: no security attributes.
    const plat::UniqueFileHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return 0;
    if (size.QuadPart == 0 && !WriteAll(file.get(), kJournalByteOrderMark)) return 0;
    std::size_t written = 0;
    for (const std::string_view line : lines) {
        if (!WriteAll(file.get(), line)) break;
        ++written;
    }
    return written;
}

TJournalTime JournalTimeNow() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {{now.wYear, now.wMonth, now.wDay}, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

TJournalWindow DescribeWindow(HWND window) {
    TJournalWindow described;
    if (!window || !::IsWindow(window)) return described;
    described.Found = true;
    wchar_t text[256] = {};
    if (::GetClassNameW(window, text, static_cast<int>(std::size(text))) > 0) described.Class = plat::WideToUtf8(text);
    // InternalGetWindowText reads the title the system keeps; GetWindowText could send WM_GETTEXT.
    text[0] = L'\0';
    if (::InternalGetWindowText(window, text, static_cast<int>(std::size(text))) > 0) {
        described.Title = plat::WideToUtf8(text);
    }
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    const plat::UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (process) {
        wchar_t image[MAX_PATH + 1] = {};
        DWORD length = MAX_PATH;
        if (::QueryFullProcessImageNameW(process.get(), 0, image, &length)) {
            const std::wstring_view path(image, length);
            const std::size_t slash = path.find_last_of(L"\\/");
            described.Program = plat::WideToUtf8(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
        }
    }
    return described;
}

std::optional<char32_t> DecodeDoubleByte932(std::uint8_t lead, std::uint8_t trail) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t wide[2] = {};
    if (::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, pair, 2, wide, 2) != 1) return std::nullopt;
    return static_cast<char32_t>(wide[0]);
}

}  // namespace velorin
