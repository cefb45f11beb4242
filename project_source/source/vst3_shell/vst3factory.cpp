// The module's exports: the class factory that lists and creates the effect, and
// the start and end hooks of the Linux module entry.
#include "vst3factory.h"
#include "vst3plugin.h"

#include "plugincore.h"

#include "vst3platform/moduleentry.h"

#include "vstgui/resources.h"
#include "vst3platform/pluginfactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstring>
#include <new>

bool moduleInit ()
{
    // The editor's resources are linked in; the layer keeps the handle all the same.
    VSTGUI::setModuleHandle (Steinberg::moduleHandle ());
    return true;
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
    if (gPluginFactory)
    {
        gPluginFactory->addRef ();
        return gPluginFactory;
    }
    try
    {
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
