/*
 * Widens the input pin's format check: a type the connected output cannot match is put to the
 * downstream pin, whose QueryAccept answer becomes the result.
 */
#include "filter/ConvoInputPin.h"

#include "filter/ConvoFilter.h"

ConvoInputPin::ConvoInputPin(ConvoFilter* filter) : CTransformInputPin(filter, L"Input") {}

HRESULT ConvoInputPin::CheckMediaType(const CMediaType* type) {
    const HRESULT hr = m_pTransformFilter->CheckInputType(type);
    // S_FALSE is a refusal too, so only S_OK goes on.
    if (hr != S_OK) {
        return hr;
    }
    CTransformOutputPin* output = m_pTransformFilter->OutputPin();
    if (output && output->IsConnected() &&
        FAILED(m_pTransformFilter->CheckTransform(type, &output->CurrentMediaType()))) {
        return output->GetConnected()->QueryAccept(type);
    }
    return S_OK;
}
