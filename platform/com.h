#pragma once
// COM for the programs: apartment guards, a move-only interface pointer, an owner for item lists
// and other CoTaskMem blocks, and object creation that raises our exceptions. Main thread only.

#include "platform/errors.h"
#include "platform/unique_handle.h"

#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <utility>

namespace plat {

// A COM call failed; what() is the system's text for the code.
class EOleSysError : public Exception {
public:
    EOleSysError(const std::string& message, HRESULT code) : Exception(message), code_(code) {}
    HRESULT ErrorCode() const { return code_; }

private:
    HRESULT code_;
};

// An object does not offer the interface asked of it.
class EIntfCastError : public Exception {
public:
    EIntfCastError();
};

// The system's text for a COM or Win32 code, trailing blanks and full stops removed ("" if none).
std::string SysErrorMessage(HRESULT code);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", upper case.
std::string GuidToString(const GUID& guid);

// Joins the thread to a single-threaded apartment for its lifetime. A failed init (another
// apartment model already chosen) must not be balanced by an uninit; S_FALSE (already joined)
// must, so the guard uninits exactly when init SUCCEEDED.
class ComApartment {
public:
    enum class Kind { kCom, kOle };  // CoInitializeEx(APARTMENTTHREADED) or OleInitialize
    explicit ComApartment(Kind kind = Kind::kCom);
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    HRESULT Result() const { return result_; }

private:
    Kind kind_;
    HRESULT result_;
};

// Owns one reference to an interface.
template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    // Adopts a reference the caller already holds.
    explicit ComPtr(T* adopted) noexcept : p_(adopted) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(other.release()) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    T* release() noexcept { return std::exchange(p_, nullptr); }
    void reset(T* adopted = nullptr) noexcept {
        if (T* old = std::exchange(p_, adopted)) old->Release();
    }
    // For out-parameters: releases what is held and hands out the slot.
    T** put() noexcept {
        reset();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    // The same object through another interface; raises EIntfCastError if it has none.
    template <typename U>
    ComPtr<U> As() const {
        ComPtr<U> other;
        if (!p_ || FAILED(p_->QueryInterface(__uuidof(U), other.put_void())) || !other) throw EIntfCastError();
        return other;
    }

private:
    T* p_ = nullptr;
};

// Creates an object of the class in process or in a local server and returns its IUnknown.
// Raises EOleSysError "<system text>, ClassID: {...}" when it cannot.
ComPtr<IUnknown> CreateComObject(const CLSID& classId);

struct ItemIdListTraits {  // shell item lists: freed with CoTaskMemFree
    using Handle = LPITEMIDLIST;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::CoTaskMemFree(h); }
};
using UniqueItemIdList = UniqueHandle<ItemIdListTraits>;

}  // namespace plat
