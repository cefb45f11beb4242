// The module's exports: the class factory that lists and creates the effect, and
// the start and end hooks of the Linux module entry.
#include "vst3factory.h"
#include "vst3plugin.h"

#include "plugincore.h"

#include "vst3platform/moduleentry.h"

#include "vstgui/resources.h"
#include "vst3platform/pluginfactory.h"

#include "base/source/updatehandler.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstring>
#include <mutex>
#include <new>

bool moduleInit ()
{
    // The editor's resources are linked in; the layer keeps the handle all the same.
    VSTGUI::setModuleHandle (Steinberg::moduleHandle ());
    return Steinberg::Vst::Zelvo::makeSharedObjects ();
}

bool moduleExit ()
{
    return true;
}

namespace Steinberg {
namespace Vst {
namespace Zelvo {

const char* factoryDeveloperName ()
{
    return PluginCore::queryDeveloperName ();
}

const char* factoryDeveloperUrl ()
{
    return PluginCore::queryDeveloperUrl ();
}

const char* factoryDeveloperEmail ()
{
    return PluginCore::queryDeveloperEmail ();
}

bool makeSharedObjects ()
{
    // The SDK's update handler is a lazily made singleton whose first-use check
    // is not safe against a second thread (two would be registered, and the
    // SDK's exit-time deleter would then release a cleared pointer). Every
    // controller asks for it when constructed, so it is made here, before any
    // instance can be. Both callers (the first module entry and a factory
    // request without one) may run at once on different threads: one lock
    // makes it exactly once.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard (lock);
    try
    {
        return UpdateHandler::instance () != nullptr;
    }
    catch (...)
    {
        return false;
    }
}

bool isBracedGuidText (const char* text)
{
    if (!text || std::strlen (text) != 38 || text[0] != '{' || text[37] != '}')
        return false;
    for (int i = 1; i < 37; ++i)
    {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24)
        {
            if (c != '-')
                return false;
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

bool buildClassId (const char* text, TUID out)
{
    if (!isBracedGuidText (text))
        return false;
    FUID id;
    if (!id.fromRegistryString (text))
        return false;
    id.toTUID (out);
    return true;
}

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Zelvo;

SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory ()
{
    // Hosts may ask from several threads at once (parallel scanning) while other
    // references are dropped: looking at the shared factory, taking a reference
    // and making a new one are one step under the lock, and a factory whose last
    // reference is already gone is never handed out again.
    std::lock_guard<std::mutex> guard (pluginFactoryLock ());
    if (auto* shared = static_cast<CPluginFactory*> (gPluginFactory); shared && shared->addRefIfAlive ())
        return shared;
    try
    {
        // For a host that asks without calling ModuleEntry first, the shared
        // objects are made here, under the lock (nothing to do once they exist).
        if (!makeSharedObjects ())
            return nullptr;
        TUID classId {};
        if (!buildClassId (PluginCore::queryClassIdText (), classId))
            return nullptr;
        static const PFactoryInfo factoryInfo (factoryDeveloperName (), factoryDeveloperUrl (),
                                               factoryDeveloperEmail (), PFactoryInfo::kUnicode);
        static const PClassInfo2 classInfo (classId, PClassInfo::kManyInstances, kVstAudioEffectClass,
                                            PluginCore::queryPluginName (), 0, "Fx|EQ", "", "2.1.2.300420",
                                            "VST 3.6.14");
        auto* factory = new (std::nothrow) CPluginFactory (factoryInfo);
        if (!factory)
            return nullptr;
        factory->registerClass (&classInfo, &VST3Plugin::createInstance, nullptr);
        gPluginFactory = factory;
        return factory;
    }
    catch (...)
    {
        return nullptr;
    }
}
