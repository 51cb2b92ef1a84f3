// Halvora's input pin: a format the current output type does not match is
// still taken when the downstream filter accepts it.
#pragma once

#include "baseclasses/TransformPins.h"

class ConvoFilter;

class ConvoInputPin : public CTransformInputPin {
public:
    explicit ConvoInputPin(ConvoFilter* filter);

    HRESULT CheckMediaType(const CMediaType* type) override;
};
