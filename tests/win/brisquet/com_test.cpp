// The COM helpers of the platform: reference ownership, interface requests, creation errors.

#include "platform/com.h"

#include <gtest/gtest.h>

#include <shobjidl.h>

namespace {

// An object that counts its references and offers IUnknown only.
// (IUnknown is a private base: it has no virtual destructor.)
class CountedObject : private IUnknown {
public:
    IUnknown* Unknown() { return this; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    virtual ~CountedObject() = default;

    ULONG references = 1;
};

TEST(ComPtr, ReleasesExactlyTheReferencesItHolds) {
    CountedObject object;
    {
        plat::ComPtr<IUnknown> first(object.Unknown());  // adopts the initial reference
        plat::ComPtr<IUnknown> same = first.As<IUnknown>();
        EXPECT_EQ(object.references, 2u);
        plat::ComPtr<IUnknown> moved(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(object.references, 2u);
        // Asking for an interface the object lacks raises and leaks nothing.
        EXPECT_THROW(moved.As<IPersistFile>(), plat::EIntfCastError);
        EXPECT_EQ(object.references, 2u);
        same.reset();
        EXPECT_EQ(object.references, 1u);
    }
    EXPECT_EQ(object.references, 0u);
}

TEST(CreateComObject, UnknownClassRaisesSystemTextAndClassId) {
    plat::ComApartment com;
    // A class identifier that nothing registers.
    const CLSID unknown = {0x0b15c0e7, 0x1d2e, 0x4f3a, {0x9b, 0x8c, 0x7d, 0x6e, 0x5f, 0x40, 0x31, 0x22}};
    try {
        plat::CreateComObject(unknown);
        FAIL() << "no exception";
    } catch (const plat::EOleSysError& error) {
        EXPECT_EQ(error.ErrorCode(), REGDB_E_CLASSNOTREG);
        // The system's text for the code, or the generic one where it has none.
        std::string text = plat::SysErrorMessage(REGDB_E_CLASSNOTREG);
        if (text.empty()) text = "OLE error 80040154";
        EXPECT_EQ(error.what(), text + ", ClassID: {0B15C0E7-1D2E-4F3A-9B8C-7D6E5F403122}");
    }
}

TEST(CreateComObject, ShellLinkOffersItsInterfaces) {
    plat::ComApartment com;
    plat::ComPtr<IUnknown> object = plat::CreateComObject(CLSID_ShellLink);
    ASSERT_TRUE(object);
    EXPECT_TRUE(object.As<IShellLinkW>());
    EXPECT_TRUE(object.As<IPersistFile>());
}

TEST(ComApartment, UninitsExactlyWhenInitSucceeded) {
    {
        plat::ComApartment ole(plat::ComApartment::Kind::kOle);
        EXPECT_EQ(ole.Result(), S_OK);
        plat::ComApartment nested;
        EXPECT_EQ(nested.Result(), S_FALSE);  // joined already: still needs its uninit
        EXPECT_NO_THROW(plat::CreateComObject(CLSID_ShellLink));
    }
    // Every init undone: the thread may choose the multithreaded model now.
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
        plat::ComApartment refused;
        EXPECT_EQ(refused.Result(), RPC_E_CHANGED_MODE);
    }
    // The refused guard left the multithreaded init alone.
    EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    ::CoUninitialize();
    ::CoUninitialize();
}

}  // namespace
