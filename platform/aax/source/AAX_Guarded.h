// The layer's boundary rule: a body that throws (out of memory) answers a
// failure code instead of letting the exception cross a host interface.
#pragma once

#include "aax_layer/AAX_Layer.h"

template <class F>
int32_t AAX_Guarded(F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}
