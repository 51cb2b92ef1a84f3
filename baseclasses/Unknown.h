// The non-delegating IUnknown of an aggregatable COM object.
//
// Every object derives from CUnknown. Its reference count and its interface
// lookup live in the NonDelegating* methods; the public IUnknown methods of
// the object's interfaces forward to the owner (the aggregating object, or
// the object itself), which is what DECLARE_IUNKNOWN writes out.
#pragma once

#include <windows.h>
#include <unknwn.h>

struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class CUnknown : public INonDelegatingUnknown {
public:
    // outer is the controlling unknown when aggregated, else null.
    explicit CUnknown(IUnknown* outer);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    IUnknown* GetOwner() const { return m_owner; }

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

private:
    IUnknown* m_owner;
    volatile LONG m_refs = 0;
};

// Hands out `object` as the interface asked for, with a reference taken
// through the interface itself (and so through the owner).
HRESULT GetInterface(IUnknown* object, void** out);

// The creation function of a factory template: allocates the object for the
// given outer unknown, stores E_OUTOFMEMORY in *hr when allocation fails.
typedef CUnknown* (*NewComObjectFn)(IUnknown* outer, HRESULT* hr);

#define DECLARE_IUNKNOWN                                                           \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { \
        return GetOwner()->QueryInterface(iid, object);                            \
    }                                                                              \
    ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }     \
    ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }
