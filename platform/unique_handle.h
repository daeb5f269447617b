/*
 * Closes a held handle when its owner is destroyed, reset or assigned over, and passes it between
 * owners without closing it. UniqueHandle does the holding, while its traits say which value means
 * nothing is held and which system call frees the others. The destructor, move assignment and put
 * all go through reset, so the test for the empty value before closing stands in one place.
 */
#pragma once
// One move-only owner for every kind of Win32 handle; each kind names its empty value and its
// close function in a small traits struct.

#include <windows.h>

#include <utility>

namespace plat {

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    // Takes ownership. A failed call's result can go straight in when it equals the kind's empty
    // value; the owner then tests false.
    explicit UniqueHandle(Handle h) noexcept : handle_(h) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::Empty(); }

    // The caller must close the returned handle; this owner is empty afterwards.
    Handle release() noexcept { return std::exchange(handle_, Traits::Empty()); }
    void reset(Handle h = Traits::Empty()) noexcept {
        // The new value is stored before the old handle is closed, so code that runs during the
        // close, such as a window procedure under DestroyWindow, no longer finds the old one here.
        // The handle already held must not be passed in, since it gets closed.
        Handle old = std::exchange(handle_, h);
        if (old != Traits::Empty()) Traits::Close(old);
    }
    // For out-parameters: frees what is held and hands out the slot.
    Handle* put() noexcept {
        // Without this, the callee's write would overwrite the held handle and leak it.
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::Empty();
};

struct KernelHandleTraits {  // events, threads, processes: NULL when empty
    using Handle = HANDLE;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::CloseHandle(h); }
};
// CreateFile reports failure with INVALID_HANDLE_VALUE, not NULL, so under these traits a null
// handle would count as held.
struct FileHandleTraits {  // CreateFile results: INVALID_HANDLE_VALUE when empty
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::CloseHandle(h); }
};
struct FindHandleTraits {  // FindFirstFile results: INVALID_HANDLE_VALUE when empty, FindClose
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::FindClose(h); }
};
struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::RegCloseKey(h); }
};
struct IconTraits {
    using Handle = HICON;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DestroyIcon(h); }
};
struct MenuTraits {
    using Handle = HMENU;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DestroyMenu(h); }
};
struct BitmapTraits {
    using Handle = HBITMAP;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DeleteObject(h); }
};
// DestroyWindow works only on the thread that created the window, so the owner must be destroyed
// or reset there.
struct WindowTraits {
    using Handle = HWND;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ::DestroyWindow(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueMenu = UniqueHandle<MenuTraits>;
using UniqueWindow = UniqueHandle<WindowTraits>;
using UniqueBitmap = UniqueHandle<BitmapTraits>;

}  // namespace plat
