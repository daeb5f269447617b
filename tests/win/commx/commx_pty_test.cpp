// The component on real ports: socat pty pairs linked as COM5<->COM6 and COM7<->COM8 in the
// Wine prefix by tests/wine/pty-pairs.sh. COM6 and COM8 are the far ends, driven here with plain Win32
// calls. Argument: the pty state folder (Unix path), where the request to make COM8 vanish goes.

#include "velorin/commx/commx_win.h"

#include "platform/unique_handle.h"
#include "process_census.h"
#include "pty_requests.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using velorin::TCommX;
using velorin::TCustomCommX;
using namespace std::chrono_literals;

// main sets this from the first argument before any test runs. Only the test of the vanishing far
// end reads it, to build the paths of its request and answer files.
std::string g_ptyState;  // Unix path of the pty state folder

using testkit::WindowsPath;

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The far end of a pty pair, with blocking calls and short read time-outs.
class FarEnd {
public:
    // A failed open does not throw from here. It leaves the handle empty, so a test that wants a
    // clear failure asserts IsOpen before it writes or reads.
    explicit FarEnd(int port) {
        const std::string name = "\\\\.\\COM" + std::to_string(port);
        // Share mode 0 gives this object the port to itself, and without FILE_FLAG_OVERLAPPED each
        // ReadFile and WriteFile returns only when it is done or timed out.
        handle_.reset(::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!handle_) return;
        COMMTIMEOUTS t = {};
        // A read with nothing on the line succeeds after about 100 ms with 0 bytes. Read depends
        // on that to get back to its deadline check.
        t.ReadTotalTimeoutConstant = 100;
        t.WriteTotalTimeoutConstant = 2000;
        ::SetCommTimeouts(handle_.get(), &t);
        ::PurgeComm(handle_.get(), PURGE_RXCLEAR | PURGE_TXCLEAR);
    }
    // Gives the port up before the destructor would; the vanishing test needs this once the pair
    // is gone.
    void Close() { handle_.reset(); }
    bool IsOpen() const { return static_cast<bool>(handle_); }
    bool Write(const std::string& data) {
        DWORD written = 0;
        // A serial write that times out can still return TRUE with fewer bytes written, so the
        // count is compared too.
        return ::WriteFile(handle_.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
               written == data.size();
    }
    // Reads until `count` bytes have come or the time is up.
    std::string Read(std::size_t count, std::chrono::milliseconds timeout = 5s) {
        std::string data;
        const auto deadline = std::chrono::steady_clock::now() + testkit::OnThisRunner(timeout);
        // The deadline is looked at only between reads, so a call can overrun it by about one read
        // time-out. Zero-byte reads just go round again.
        while (data.size() < count && std::chrono::steady_clock::now() < deadline) {
            char buffer[4096];
            DWORD n = 0;
            // Never asks for more than is still missing, so surplus bytes stay queued for the next
            // call. For 5000 bytes the first request is 4096, and if that is filled the second is
            // 904.
            const DWORD want = static_cast<DWORD>(std::min(count - data.size(), sizeof buffer));
            // A failed read ends the loop early and the caller gets what came so far, which then
            // shows up in its comparison.
            if (!::ReadFile(handle_.get(), buffer, want, &n, nullptr)) break;
            data.append(buffer, n);
        }
        return data;
    }

private:
    plat::UniqueFileHandle handle_;
};

// Test data that shows lost, doubled or swapped bytes. Since 7 is odd, each full run of 256 holds
// every byte value once, and i / 256 shifts each run by one: index 0 gives 0, while index 256
// gives 1792 + 1, which is 1 as a byte.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 256);
    return data;
}

// Sets the component up on COM5 but leaves opening it to each test, so a test can first change the
// port or the handler. GoogleTest builds a new fixture for each test, so received and sizes start
// empty. The default handler fills both, and the tests wait on them and then compare.
class CommXPtyTest : public ::testing::Test {
protected:
    TCommX comm;
    std::string received;
    std::vector<int> sizes;

    void SetUp() override {
        comm.SetPortNo(5);
        comm.SetFlowCtrl(velorin::cfcNone);
        comm.SetBitRate(115200);
        // Takes out everything the event reports, so later sizes count new bytes only. The size is
        // recorded before the read, so sizes holds what was announced and received what was really
        // delivered.
        comm.OnReceive = [this](TCustomCommX* sender, int size) {
            sizes.push_back(size);
            std::string buffer(static_cast<std::size_t>(size), '\0');
            const int n = sender->Read(buffer.data(), size);
            EXPECT_EQ(n, size);
            if (n > 0) received.append(buffer.data(), static_cast<std::size_t>(n));
        };
    }
    // Bytes are never late by seconds on a quiet machine; with both processors busy the pty's
    // far side and Wine's serial polling can be, so the bound only catches bytes that never come.
    bool WaitForReceived(std::size_t count) {
        return testkit::WaitUntil([&] { return received.size() >= count; }, 30s);
    }
    // The condition is never true, so this uses up the whole time. It serves to show that no
    // further event comes.
    void Pump(std::chrono::milliseconds time) {
        testkit::WaitUntil([] { return false; }, time);
    }
};

TEST_F(CommXPtyTest, ReceivesAndReadsWhatTheFarEndSends) {
    FarEnd peer(6);
    ASSERT_TRUE(peer.IsOpen());
    comm.Open();
    ASSERT_NE(comm.Handle(), velorin::kInvalidPort);
    ASSERT_TRUE(peer.Write("12345"));
    ASSERT_TRUE(WaitForReceived(5));
    EXPECT_EQ(received, "12345");
    int total = 0;
    // The five bytes may arrive split over several events, so the sum of the sizes is checked and
    // not their number.
    for (int size : sizes) total += size;
    EXPECT_EQ(total, 5);

    // Quiet line: no more events.
    const std::size_t events = sizes.size();
    Pump(300ms);
    EXPECT_EQ(sizes.size(), events);

    const std::string block = Pattern(3000);
    ASSERT_TRUE(peer.Write(block));
    // received still holds the first 5 bytes, so the wait is for 5 + 3000 = 3005.
    ASSERT_TRUE(WaitForReceived(5 + block.size())) << received.size() - 5 << " of " << block.size() << " bytes came";
    EXPECT_EQ(received.substr(5), block);
}

TEST_F(CommXPtyTest, UnreadDataIsReportedOnceAndGrowsWithNewBytes) {
    FarEnd peer(6);
    // Replaces the fixture's handler with one that reads nothing, so the bytes stay in the input
    // queue.
    comm.OnReceive = [this](TCustomCommX*, int size) { sizes.push_back(size); };
    comm.Open();
    ASSERT_TRUE(peer.Write("ab"));
    ASSERT_TRUE(testkit::WaitUntil([&] { return !sizes.empty(); }, 10s));
    Pump(300ms);
    EXPECT_EQ(sizes, std::vector<int>{2});
    ASSERT_TRUE(peer.Write("c"));
    ASSERT_TRUE(testkit::WaitUntil([&] { return sizes.size() >= 2; }, 10s));
    // The size is all that is waiting, not just what is new: 2 unread bytes and 1 more give 3.
    EXPECT_EQ(sizes.back(), 3);
    EXPECT_EQ(comm.InputQueueCount(), 3);
    char buffer[8] = {};
    EXPECT_EQ(comm.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(CommXPtyTest, EachByteSentAfterTheLastWasReadRaisesItsOwnEvent) {
    FarEnd peer(6);
    comm.Open();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(peer.Write(std::string(1, static_cast<char>('a' + i))));
        // Waiting here before the next write keeps two bytes from sharing one event; the check for
        // twenty sizes of 1 depends on it.
        ASSERT_TRUE(WaitForReceived(static_cast<std::size_t>(i + 1))) << "byte " << i;
    }
    EXPECT_EQ(received, "abcdefghijklmnopqrst");
    EXPECT_EQ(sizes, std::vector<int>(20, 1));
}

TEST_F(CommXPtyTest, WrittenBytesReachTheFarEnd) {
    FarEnd peer(6);
    comm.Open();
    EXPECT_TRUE(comm.Write("hello", 5));
    EXPECT_EQ(peer.Read(5), "hello");
    const std::string data = Pattern(5000);  // three blocks
    EXPECT_TRUE(comm.Write(data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(peer.Read(data.size()), data);
    // The far end can hold all the bytes before the component has finished with its blocks, so the
    // count is polled and not checked once.
    EXPECT_TRUE(testkit::WaitUntil([&] { return comm.PendingBlocks() == 0; }));
}

TEST_F(CommXPtyTest, ClosesAndReopensAlsoByWritingPortNo) {
    FarEnd peer(6);
    comm.Open();
    comm.Close();
    EXPECT_EQ(comm.Handle(), velorin::kInvalidPort);
    comm.Open();
    comm.SetPortNo(5);  // open: closes and opens again
    ASSERT_TRUE(comm.IsOpen());
    ASSERT_TRUE(peer.Write("xy"));
    ASSERT_TRUE(WaitForReceived(2));
    EXPECT_EQ(received, "xy");

    std::string message;
    try {
        // The port is open here, so the change closes COM5 and then fails on COM40. The component
        // must end up closed, not back on the old port.
        comm.SetPortNo(40);
    } catch (const velorin::ECommError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, velorin::commmsg::kCannotOpen);
    EXPECT_FALSE(comm.IsOpen());
    comm.SetPortNo(5);  // closed: stored only
    EXPECT_FALSE(comm.IsOpen());
    comm.Open();
    EXPECT_TRUE(comm.IsOpen());
}

TEST_F(CommXPtyTest, AMissingPortCannotBeOpened) {
    comm.SetPortNo(40);
    std::string message;
    try {
        comm.Open();
    } catch (const velorin::ECommError& e) {
        message = e.what();
    }
    // The text stays empty if nothing is thrown, so this also fails when Open wrongly succeeds.
    EXPECT_EQ(message, velorin::commmsg::kCannotOpen);
    EXPECT_EQ(comm.Handle(), velorin::kInvalidPort);
    EXPECT_EQ(comm.ReceiveThread(), nullptr);
}

TEST_F(CommXPtyTest, OpeningAndClosingAHundredTimesLeavesNothingBehind) {
    comm.Open();  // first use: whatever the system keeps once
    comm.Close();
    // Counted after one full open and close, so that one-time allocations are not taken for leaks.
    const DWORD handles = testkit::HandleCount();
    const int threads = testkit::ThreadCount();
    for (int i = 0; i < 100; ++i) {
        comm.Open();
        comm.Close();
    }
    // The handle count may drop when the system frees something of its own, so only growth fails;
    // the thread count must match exactly.
    EXPECT_LE(testkit::HandleCount(), handles);
    EXPECT_EQ(testkit::ThreadCount(), threads);
}

TEST_F(CommXPtyTest, TheFarEndVanishingWhileOpen) {
    FarEnd peer(8);
    ASSERT_TRUE(peer.IsOpen());
    // Uses the second pair because it is destroyed here; the tests on COM5 and COM6 keep theirs.
    comm.SetPortNo(7);
    comm.Open();
    ASSERT_TRUE(peer.Write("z"));
    ASSERT_TRUE(WaitForReceived(1));

    const std::string request = WindowsPath(g_ptyState + "/vanish");
    const std::string answer = WindowsPath(g_ptyState + "/vanished");
    {
        // The file's existence is the request, and nothing is written into it. The inner block
        // closes the handle before the wait for the answer starts.
        const plat::UniqueFileHandle file(
            ::CreateFileA(request.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file) << request;
    }
    ASSERT_TRUE(testkit::WaitUntil([&] { return FileExists(answer); }, 10s));
    peer.Close();

    const std::size_t events = sizes.size();
    Pump(500ms);
    // One last event for the loss itself is allowed; more would mean that the dead line keeps
    // raising them.
    EXPECT_LE(sizes.size(), events + 1);  // no flood of events
    char byte = 'q';
    comm.Write(&byte, 1);  // may fail; must not hang
    comm.Read(&byte, 1);
    const auto start = std::chrono::steady_clock::now();
    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// What Wine's serial driver does on a pty, as the component meets it. Printed, not asserted,
// except for the calls the component cannot do without.
TEST(WineSerialOnAPty, DriverFacts) {
    // Opens COM5 directly, without the fixture, since the port must not be held by a component.
    // The overlapped flag lets WaitCommEvent return while its wait is still pending.
    const plat::UniqueFileHandle owner(::CreateFileA("\\\\.\\COM5", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                     OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    ASSERT_TRUE(owner);
    const HANDLE port = owner.get();
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    EXPECT_TRUE(::GetCommState(port, &dcb));
    // Writes back the settings just read, so the call is tried without changing the line.
    EXPECT_TRUE(::SetCommState(port, &dcb));
    COMMTIMEOUTS t = {MAXDWORD, 0, 100, 0, 100};
    EXPECT_TRUE(::SetCommTimeouts(port, &t));
    EXPECT_TRUE(::SetupComm(port, 2048, 2048));
    EXPECT_TRUE(::PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR));
    const BOOL escape = ::EscapeCommFunction(port, SETRTS);
    // Read at once, because a later call may overwrite the error code.
    const DWORD escapeError = escape ? 0 : ::GetLastError();
    ::SetCommMask(port, EV_RXCHAR | EV_BREAK | EV_ERR);
    const plat::UniqueKernelHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    // ov and mask must outlive the pending wait. Clearing the event mask at the end makes that
    // wait finish, and the last 200 ms give it time to do so.
    OVERLAPPED ov = {};
    ov.hEvent = event.get();
    DWORD mask = 0;
    // On a quiet line FALSE with ERROR_IO_PENDING is the normal outcome, not a failure.
    const BOOL waited = ::WaitCommEvent(port, &mask, &ov);
    const DWORD waitError = waited ? 0 : ::GetLastError();
    const DWORD signalled = ::WaitForSingleObject(ov.hEvent, 200);
    DWORD bytes = 0;
    // FALSE means do not block: a wait still pending is reported as ERROR_IO_INCOMPLETE.
    const BOOL result = ::GetOverlappedResult(port, &ov, &bytes, FALSE);
    const DWORD resultError = result ? 0 : ::GetLastError();
    std::printf("EscapeCommFunction(SETRTS) %d error %lu\n", escape, escapeError);
    std::printf("WaitCommEvent %d error %lu; event %s within 200 ms; result %d error %lu mask 0x%lX\n", waited,
                waitError, signalled == WAIT_OBJECT_0 ? "signalled" : "not signalled", result, resultError, mask);
    ::SetCommMask(port, 0);
    ::WaitForSingleObject(ov.hEvent, 200);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so the folder is found even when
    // a filter stands before it.
    if (argc > 1) g_ptyState = argv[1];
    return RUN_ALL_TESTS();
}
