/*
 * Hands out a filter's pins from an array fixed at creation. Create collects the pins and passes
 * them to Over, which builds the enumerator; Clone uses Over too, carrying the current position
 * across. Each enumerator owns its array and one reference per entry, so a clone and its source
 * can be released in either order.
 */
#include "baseclasses/EnumPins.h"

#include "baseclasses/BaseFilter.h"
#include "baseclasses/BasePin.h"

#include <new>

CEnumPins* CEnumPins::Over(IPin* const* pins, size_t count, size_t position) {
    CEnumPins* copy = new (std::nothrow) CEnumPins;
    if (!copy) {
        return nullptr;
    }
    copy->NonDelegatingAddRef();
    copy->m_pins = new (std::nothrow) IPin*[count ? count : 1];
    if (!copy->m_pins) {
        // m_count is still 0 here, so the destructor releases no pins and deletes a null array.
        copy->NonDelegatingRelease();
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        copy->m_pins[i] = pins[i];
        copy->m_pins[i]->AddRef();
    }
    copy->m_count = count;
    copy->m_position = position;
    return copy;
}

CEnumPins* CEnumPins::Create(CBaseFilter* filter) {
    const int total = filter->GetPinCount();
    IPin** pins = new (std::nothrow) IPin*[total > 0 ? total : 1];
    if (!pins) {
        return nullptr;
    }
    size_t count = 0;
    for (int i = 0; i < total; ++i) {
        CBasePin* pin = filter->GetPin(i);
        // Null pins are left out, so the array has no gaps: if only pins 0 and 2 of three exist,
        // it holds two entries.
        if (pin) {
            pins[count++] = pin;
        }
    }
    CEnumPins* created = Over(pins, count, 0);
    // Only the temporary array goes; Over has copied the pointers and taken its own references.
    delete[] pins;
    return created;
}

CEnumPins::~CEnumPins() {
    for (size_t i = 0; i < m_count; ++i) {
        m_pins[i]->Release();
    }
    delete[] m_pins;
}

HRESULT STDMETHODCALLTYPE CEnumPins::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IEnumPins)) {
        return GetInterface(static_cast<IEnumPins*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (!pins || (count > 1 && !fetched)) {
        return E_POINTER;
    }
    ULONG done = 0;
    while (done < count && m_position < m_count) {
        pins[done] = m_pins[m_position++];
        pins[done]->AddRef();
        ++done;
    }
    if (fetched) {
        *fetched = done;
    }
    return done == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG count) {
    // m_position never exceeds m_count, so this unsigned subtraction cannot wrap. With 3 pins and
    // position 2, Skip(2) finds 1 left, moves to 3 and returns S_FALSE.
    if (m_count - m_position < count) {
        m_position = m_count;
        return S_FALSE;
    }
    m_position += count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Clone(IEnumPins** clone) {
    if (!clone) {
        return E_POINTER;
    }
    *clone = Over(m_pins, m_count, m_position);
    return *clone ? S_OK : E_OUTOFMEMORY;
}
