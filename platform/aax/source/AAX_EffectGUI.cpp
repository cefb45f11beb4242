// The effect-GUI base: parameters reference, container life and the first update.
#include "aax_layer/AAX_GUI.h"

AAX_CEffectGUI::~AAX_CEffectGUI()
{
    // A derived destructor has already run: only the reference is given back here.
    if (mParameters)
        mParameters->Release();
}

// Holds one reference to the parameters from a successful call until Uninitialize or destruction.
// A second call while attached returns AAX_ERROR_DUPLICATE without taking another reference.
// CreateViewContents runs after the members are set, so it can already use parameters and
// controller.
int32_t AAX_CEffectGUI::Initialize(AAX_IEffectParametersHost* parameters, AAX_IController* controller)
{
    try {
        if (!parameters)
            return AAX_ERROR_NULL_OBJECT;
        if (mParameters)
            return AAX_ERROR_DUPLICATE;
        parameters->AddRef();
        mParameters = parameters;
        mController = controller;
        CreateViewContents();
        return AAX_SUCCESS;
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

// The container is torn down before the parameters are released, so DeleteViewContainer can still
// reach them. The member is cleared before Release, so code reached from Release already sees no
// parameters.
int32_t AAX_CEffectGUI::Uninitialize()
{
    try {
        if (mContainer) {
            DeleteViewContainer();
            mContainer = nullptr;
        }
        if (mParameters) {
            AAX_IEffectParametersHost* parameters = mParameters;
            mParameters = nullptr;
            mController = nullptr;
            parameters->Release();
        }
        return AAX_SUCCESS;
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

// A null container deletes the current one, if any. A new container is stored and built, then
// every parameter identifier is passed to ParameterUpdated so the view starts from current values;
// indices whose identifier can't be read are skipped.
int32_t AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    try {
        if (!container) {
            if (mContainer) {
                DeleteViewContainer();
                mContainer = nullptr;
            }
            return AAX_SUCCESS;
        }
        mContainer = container;
        CreateViewContainer();
        if (mParameters) {
            int32_t count = 0;
            mParameters->GetNumberOfParameters(&count);
            for (int32_t i = 0; i < count; ++i) {
                const char* identifier = nullptr;
                if (mParameters->GetParameterIdentifier(i, &identifier) == AAX_SUCCESS && identifier)
                    ParameterUpdated(identifier);
            }
        }
        return AAX_SUCCESS;
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

int32_t AAX_CEffectGUI::GetViewContainerType() const
{
    return mContainer ? mContainer->GetType() : AAX_eViewContainer_Type_NULL;
}

void* AAX_CEffectGUI::GetViewContainerPtr() const
{
    return mContainer ? mContainer->GetPtr() : nullptr;
}

// Finds parameters only when the host object is an AAX_CEffectParameters; otherwise returns null.
AAX_IParameter* AAX_CEffectGUI::FindParameter(const char* identifier) const
{
    auto* parameters = dynamic_cast<AAX_CEffectParameters*>(mParameters);
    return parameters && identifier ? parameters->GetParameter(identifier) : nullptr;
}
