/*
 * Keeps the ownership rules of AM_MEDIA_TYPE in one place: a format block from CoTaskMemAlloc and
 * a counted pUnk. CopyMediaType and FreeMediaType do the work; CreateMediaType and DeleteMediaType
 * add the allocation of the structure itself. CMediaType ties the same pair to its lifetime, with
 * its copies going through Set and its destructor freeing what it holds.
 */
#include "baseclasses/MediaType.h"

#include <cstring>

// Overwrites dst without freeing it, so dst must own nothing beforehand; Set calls Clear first for
// that reason.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
    *dst = *src;
    if (src->cbFormat && src->pbFormat) {
        dst->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src->cbFormat));
        if (!dst->pbFormat) {
            dst->cbFormat = 0;
            // The plain assignment copied src's pointer without a reference. Clearing it keeps a
            // later FreeMediaType from releasing one that was never taken.
            dst->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(dst->pbFormat, src->pbFormat, src->cbFormat);
    } else {
        dst->cbFormat = 0;
        dst->pbFormat = nullptr;
    }
    if (dst->pUnk) {
        dst->pUnk->AddRef();
    }
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& type) {
    if (type.pbFormat) {
        CoTaskMemFree(type.pbFormat);
    }
    // Resetting the fields makes a second call harmless.
    type.cbFormat = 0;
    type.pbFormat = nullptr;
    if (type.pUnk) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src) {
    AM_MEDIA_TYPE* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type) {
        return nullptr;
    }
    if (FAILED(CopyMediaType(type, src))) {
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (type) {
        FreeMediaType(*type);
        CoTaskMemFree(type);
    }
}

bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    // The sizes are compared before the bytes, so memcmp runs only over blocks of equal length.
    // Sample size, the flags and pUnk play no part.
    return IsEqualGUID(a.majortype, b.majortype) && IsEqualGUID(a.subtype, b.subtype) &&
           IsEqualGUID(a.formattype, b.formattype) && a.cbFormat == b.cbFormat &&
           (a.cbFormat == 0 || std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}

// A partial type that names only a major type accepts each type with that major type, whatever its
// subtype and format.
bool MediaTypeMatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial) {
    if (!IsEqualGUID(partial.majortype, GUID_NULL) && !IsEqualGUID(partial.majortype, type.majortype)) {
        return false;
    }
    if (!IsEqualGUID(partial.subtype, GUID_NULL) && !IsEqualGUID(partial.subtype, type.subtype)) {
        return false;
    }
    if (!IsEqualGUID(partial.formattype, GUID_NULL)) {
        return MediaTypesEqual(type, partial);
    }
    return true;
}

// The base is zeroed in each constructor, because Set begins by freeing whatever the pointers
// hold.
CMediaType::CMediaType() : AM_MEDIA_TYPE() {}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE() { Set(other); }

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE() { Set(other); }

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
    if (&other != this) {
        Set(other);
    }
    return *this;
}

// The cast selects the other overload; without it this operator would call itself endlessly.
CMediaType& CMediaType::operator=(const CMediaType& other) { return *this = static_cast<const AM_MEDIA_TYPE&>(other); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other) {
    // Clearing first would destroy the source when a type is set to itself.
    if (&other == this) {
        return S_OK;
    }
    Clear();
    return CopyMediaType(this, &other);
}

// The old block is freed first, so its bytes are not carried over. Null comes back for size 0 as
// well as for a failed allocation, and cbFormat is then 0.
BYTE* CMediaType::AllocFormatBuffer(ULONG size) {
    if (pbFormat) {
        CoTaskMemFree(pbFormat);
    }
    pbFormat = size ? static_cast<BYTE*>(CoTaskMemAlloc(size)) : nullptr;
    cbFormat = pbFormat ? size : 0;
    if (pbFormat) {
        std::memset(pbFormat, 0, size);
    }
    return pbFormat;
}

void CMediaType::Clear() {
    FreeMediaType(*this);
    // Assigning through the base copies plain fields. The class's own operator= would lead through
    // Set back to Clear without end.
    static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE();
}
