// The module's class factory: a list of registered classes, each with its class
// records and create function.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Steinberg {

/** The module's one factory while it lives (set by the module, cleared by the
    factory's destructor), read and written only under pluginFactoryLock (). */
extern IPluginFactory* gPluginFactory;

/** The lock of gPluginFactory: the module holds it while it shares or creates the
    factory, the factory's destructor while it clears the pointer. */
std::mutex& pluginFactoryLock ();

class CPluginFactory : public IPluginFactory3
{
public:
    using CreateFunction = FUnknown* (*) (void* context);

    explicit CPluginFactory (const PFactoryInfo& info);
    virtual ~CPluginFactory ();

    /** Registers a class; false when a class with the same identifier is already listed. */
    bool registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context = nullptr);
    bool registerClass (const PClassInfoW* info, CreateFunction createFunc, void* context = nullptr);
    bool isClassRegistered (const FUID& cid) const;
    /** A new reference, unless the last one is already gone and the factory is on
        its way out (false then: the caller makes a new factory). */
    bool addRefIfAlive ();

    //--- FUnknown
    tresult PLUGIN_API queryInterface (const TUID _iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
    uint32 PLUGIN_API release () SMTG_OVERRIDE;

    //--- IPluginFactory
    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses () SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance (FIDString cid, FIDString _iid, void** obj) SMTG_OVERRIDE;

    //--- IPluginFactory2
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;

    //--- IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

private:
    struct ClassEntry
    {
        PClassInfo2 info8;
        PClassInfoW info16;
        CreateFunction createFunc;
        void* context;
    };

    const ClassEntry* entryAt (int32 index) const;
    /** Lists a filled class entry; false without a create function or for a listed id. */
    bool addClass (ClassEntry& entry, CreateFunction createFunc, void* context);

    std::atomic<uint32> refCount {1};
    PFactoryInfo factoryInfo;
    std::vector<ClassEntry> classes;
    FUnknown* hostContext = nullptr;
};

} // namespace Steinberg
