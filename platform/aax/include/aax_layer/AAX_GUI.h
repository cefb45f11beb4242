// Tarvik's stand-in of the AAX GUI side: the effect-GUI base and the host's view
// container.
//
// Names given by the plug-in's design: AAX_CEffectGUI with CreateViewContents,
// CreateViewContainer, DeleteViewContainer, GetViewSize, ParameterUpdated and the
// accessors of the container type, native window, parameters object and container;
// AAX_IViewContainer with the modifier word, the size request and the parameter
// mouse-down and mouse-drag handlers. The layer's own: AAX_IEffectGUIHost, AAX_Point,
// the container type values (3: an X11 window id, or null for an offscreen view),
// AAX_IRunLoop with AAX_IRunLoopHandler (the host's UI run loop on Linux, standing in
// for the message loop a Windows host runs for its windows), the parameter lookup
// FindParameter and every signature.
//
// Threads: the whole GUI object lives on the host's main thread, the same thread
// that updates parameters, generates coefficients and runs the idle timer.
#pragma once

#include "AAX_Layer.h"
#include "AAX_Parameters.h"

#include <cstdint>

// A size, vertical first.
struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};

constexpr int32_t AAX_eViewContainer_Type_NULL = 0;
constexpr int32_t AAX_eViewContainer_Type_NativeWindow = 3;

// The host's UI run loop for a window (host thread). Handlers are called on it,
// a timer every interval and a file-descriptor handler when its descriptor is
// readable. A handler is registered at most once (false the second time) and is
// never called after it was unregistered, also not later in the same pass.
class AAX_IRunLoopHandler {
public:
    virtual void OnRunLoopEvent() = 0;

protected:
    ~AAX_IRunLoopHandler() = default;
};
class AAX_IRunLoop {
public:
    virtual bool RegisterTimer(uint64_t intervalMs, AAX_IRunLoopHandler* handler) = 0;
    virtual bool UnregisterTimer(AAX_IRunLoopHandler* handler) = 0;
    virtual bool RegisterFileDescriptor(int fd, AAX_IRunLoopHandler* handler) = 0;
    virtual bool UnregisterFileDescriptor(AAX_IRunLoopHandler* handler) = 0;

protected:
    ~AAX_IRunLoop() = default;
};

// Implemented by the host.
class AAX_IViewContainer {
public:
    virtual int32_t GetType() const = 0;
    // The native window (an X11 window id), or null for offscreen.
    virtual void* GetPtr() const = 0;
    virtual int32_t GetModifiers(uint32_t* modifiers) const = 0;
    virtual int32_t SetViewSize(const AAX_Point& size) = 0;
    // 0 when the host took the event.
    virtual int32_t HandleParameterMouseDown(const char* identifier, uint32_t modifiers) = 0;
    virtual int32_t HandleParameterMouseDrag(const char* identifier, uint32_t modifiers) = 0;
    // The host's UI run loop for the window, or null.
    virtual AAX_IRunLoop* GetRunLoop() const = 0;

protected:
    ~AAX_IViewContainer() = default;
};

// What the host calls on an effect-GUI object.
class AAX_IEffectGUIHost : public virtual AAX_IACFUnknown {
public:
    virtual int32_t Initialize(AAX_IEffectParametersHost* parameters, AAX_IController* controller) = 0;
    virtual int32_t Uninitialize() = 0;
    virtual int32_t SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual int32_t GetViewSize(AAX_Point* size) const = 0;
    virtual int32_t ParameterUpdated(const char* identifier) = 0;
};

class AAX_CEffectGUI : public AAX_IEffectGUIHost {
public:
    AAX_CEffectGUI() = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;
    ~AAX_CEffectGUI() override;

    AAX_IEffectGUIHost* AsEffectGUI() override { return this; }

    // Calls CreateViewContents and holds a reference on the parameters object until
    // Uninitialize.
    int32_t Initialize(AAX_IEffectParametersHost* parameters, AAX_IController* controller) override;
    int32_t Uninitialize() override;
    // A container: stored, CreateViewContainer, then ParameterUpdated for every
    // parameter in manager order. Null: DeleteViewContainer and forget it.
    int32_t SetViewContainer(AAX_IViewContainer* container) override;
    int32_t GetViewSize(AAX_Point*) const override { return AAX_SUCCESS; }
    int32_t ParameterUpdated(const char*) override { return AAX_SUCCESS; }

    int32_t GetViewContainerType() const;
    void* GetViewContainerPtr() const;
    AAX_IEffectParametersHost* GetEffectParameters() const { return mParameters; }
    AAX_IViewContainer* GetViewContainer() const { return mContainer; }
    AAX_IController* GetController() const { return mController; }
    // The parameter of the effect's parameters object with that identifier (exact,
    // case-sensitive), or null: none, or no parameters object of this module.
    AAX_IParameter* FindParameter(const char* identifier) const;

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}

private:
    AAX_IEffectParametersHost* mParameters = nullptr;
    AAX_IController* mController = nullptr;
    AAX_IViewContainer* mContainer = nullptr;
};
