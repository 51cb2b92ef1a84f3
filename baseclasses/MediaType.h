// AM_MEDIA_TYPE helpers: copy, free, compare, and CMediaType, a media type
// that owns its format block and its pUnk reference.
#pragma once

#include <windows.h>
#include <dshow.h>

// Deep copy: a new format block from CoTaskMemAlloc, pUnk AddRef'd. On
// E_OUTOFMEMORY the destination holds no format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);
// Frees the format block and releases pUnk; the structure itself stays.
void FreeMediaType(AM_MEDIA_TYPE& type);
// A whole media type from CoTaskMemAlloc, as enumerators hand them out.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src);
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Same major type, subtype, format type and format bytes.
bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);
// `partial` leaves major type, subtype or format type open with GUID_NULL.
bool MediaTypeMatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial);

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other);
    ~CMediaType();
    CMediaType& operator=(const AM_MEDIA_TYPE& other);
    CMediaType& operator=(const CMediaType& other);

    // Replaces this type by a copy of `other`; E_OUTOFMEMORY leaves it empty.
    HRESULT Set(const AM_MEDIA_TYPE& other);
    // Gives the type a zero-filled format block of `size` bytes, or null.
    BYTE* AllocFormatBuffer(ULONG size);
    void Clear();
};
