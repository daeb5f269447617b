/*
 * Writes to a serial port either at once or paced like a real line, with due times worked out from
 * a 10-bit character.
 */
#include "scanner.h"

#include <windows.h>

namespace testkit {

// Share mode 0 opens the port for this object alone.
Scanner::Scanner(const char* device)
    : port_(::CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}

bool Scanner::Send(const std::string& bytes) {
    DWORD written = 0;
    return ::WriteFile(port_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// 960 characters at 9600 bits per second take 1 second.
double WireSeconds(size_t bytes, int bitsPerSecond) { return static_cast<double>(bytes) * 10.0 / bitsPerSecond; }

bool Scanner::SendAtBitRate(const std::string& bytes, int bitsPerSecond) {
    LARGE_INTEGER frequency{}, start{}, now{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Character i leaves once the i before it are on the line.
        const double due = WireSeconds(i, bitsPerSecond);
        // Spins because a character at 9600 lasts about 1 ms, too short for Sleep. Due times count
        // from the start, so delays do not add up.
        do {
            ::QueryPerformanceCounter(&now);
        } while (static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart) < due);
        if (!Send(bytes.substr(i, 1))) return false;
    }
    return true;
}

}  // namespace testkit
