/*
 * Creates COM objects and turns a failure into an exception with readable text. CreateComObject
 * takes the system's wording from SysErrorMessage and the class from GuidToString, and puts both
 * into the EOleSysError. ComApartment brackets the use of COM on a thread, so it has to outlive
 * the objects made under it.
 */
#include "platform/com.h"

#include "platform/text.h"

#include <cstdio>

namespace plat {
namespace {

struct LocalMemoryTraits {  // blocks the system allocates for us, such as FormatMessage's text
    using Handle = wchar_t*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::LocalFree(h); }
};

}  // namespace

EIntfCastError::EIntfCastError() : Exception("インターフェイスはサポートされていません") {}

std::string SysErrorMessage(HRESULT code) {
    UniqueHandle<LocalMemoryTraits> buffer;
    // With ALLOCATE_BUFFER the system writes a pointer into the slot, hence the cast; `buffer`
    // frees the block on return. IGNORE_INSERTS leaves marks such as %1 as they are, since no
    // arguments are passed.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    // A null buffer gives an empty string. "Failed.\r\n" becomes "Failed": the loop takes off the
    // line end first, then the full stop.
    std::wstring text(buffer ? buffer.get() : L"", buffer ? length : 0);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    return WideToUtf8(text);
}

std::string GuidToString(const GUID& guid) {
    // A GUID in braces takes 38 characters and the terminator, so 40 is enough.
    wchar_t text[40] = {};
    if (::StringFromGUID2(guid, text, 40) == 0) return {};
    return WideToUtf8(text);
}

ComApartment::ComApartment(Kind kind)
    : kind_(kind),
      result_(kind == Kind::kOle ? ::OleInitialize(nullptr) : ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

ComApartment::~ComApartment() {
    if (FAILED(result_)) return;
    if (kind_ == Kind::kOle) {
        ::OleUninitialize();
    } else {
        ::CoUninitialize();
    }
}

ComPtr<IUnknown> CreateComObject(const CLSID& classId) {
    ComPtr<IUnknown> object;
    const HRESULT result = ::CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                              IID_IUnknown, object.put_void());
    if (FAILED(result)) {
        std::string text = SysErrorMessage(result);
        // A code the system has no text for still gets a message, such as "OLE error 80001234".
        if (text.empty()) {
            char code[32];
            std::snprintf(code, sizeof code, "OLE error %08lX", static_cast<unsigned long>(result));
            text = code;
        }
        throw EOleSysError(text + ", ClassID: " + GuidToString(classId), result);
    }
    return object;
}

}  // namespace plat
