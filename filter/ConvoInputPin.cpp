#include "filter/ConvoInputPin.h"

#include "filter/ConvoFilter.h"

ConvoInputPin::ConvoInputPin(ConvoFilter* filter) : CTransformInputPin(filter, L"Input"), m_convo(filter) {}

HRESULT ConvoInputPin::CheckMediaType(const CMediaType* type) {
    const HRESULT hr = m_convo->CheckInputType(type);
    if (hr != S_OK) {
        return hr;
    }
    CTransformOutputPin* output = m_convo->OutputPin();
    if (output && output->IsConnected() && FAILED(m_convo->CheckTransform(type, &output->CurrentMediaType()))) {
        return output->GetConnected()->QueryAccept(type);
    }
    return S_OK;
}
