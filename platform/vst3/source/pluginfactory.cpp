/*
 * Keeps the module's class list and answers the host's factory queries from it. registerClass
 * stores each class record in both text widths, converting the one it is given, so getClassInfo,
 * getClassInfo2 and getClassInfoUnicode only copy out. createInstance finds the entry by
 * identifier, calls its create function with its context and hands back the asked interface. The
 * reference count decides the factory's life: the destructor clears gPluginFactory under
 * pluginFactoryLock, and addRefIfAlive lets the module reuse a factory only while its count is
 * above zero.
 */
#include "vst3platform/pluginfactory.h"

#include "pluginterfaces/base/ustring.h"

#include <cstring>
#include <exception>

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;

std::mutex& pluginFactoryLock ()
{
    // A function-local static is built on first use, so the lock exists whatever the order of
    // static initialisation.
    static std::mutex lock;
    return lock;
}

namespace {

// Class names and versions are plain ASCII; anything wider becomes '?'. The rest of
// the field is zero-filled.
void copyText (char8* dst, const char16* src, int32 size)
{
    int32 i = 0;
    // Stops one short of size to keep a terminator; a null src gives an all-zero field. Example:
    // "Gäin" into 8 units gives "G?in" and four zeros.
    for (; src && i < size - 1 && src[i] != 0; ++i)
        dst[i] = src[i] < 0x80 ? static_cast<char8> (src[i]) : '?';
    for (; i < size; ++i)
        dst[i] = 0;
}

void copyText (char16* dst, const char8* src, int32 size)
{
    int32 i = 0;
    // Each byte is widened to one UTF-16 unit by its unsigned value.
    for (; src && i < size - 1 && src[i] != 0; ++i)
        dst[i] = static_cast<char16> (static_cast<unsigned char> (src[i]));
    for (; i < size; ++i)
        dst[i] = 0;
}

template <typename Field>
constexpr int32 units (const Field& field)
{
    // The element count of a fixed array field: a char16 field of 64 units gives 64, not its 128
    // bytes.
    return static_cast<int32> (sizeof (field) / sizeof (field[0]));
}

// One class record in the other text width (8-bit from UTF-16 or the reverse).
template <typename To, typename From>
void convertClassInfo (To& to, const From& from)
{
    // cid, category and subCategories have the same 8-bit layout in both record types and are
    // copied byte for byte; only the texts change width.
    std::memcpy (to.cid, from.cid, sizeof (TUID));
    to.cardinality = from.cardinality;
    std::memcpy (to.category, from.category, sizeof (to.category));
    copyText (to.name, from.name, units (to.name));
    to.classFlags = from.classFlags;
    std::memcpy (to.subCategories, from.subCategories, sizeof (to.subCategories));
    copyText (to.vendor, from.vendor, units (to.vendor));
    copyText (to.version, from.version, units (to.version));
    copyText (to.sdkVersion, from.sdkVersion, units (to.sdkVersion));
}

} // namespace

CPluginFactory::CPluginFactory (const PFactoryInfo& info) : factoryInfo (info) {}

CPluginFactory::~CPluginFactory ()
{
    // Another thread may have put a new factory there since the count reached zero.
    std::lock_guard<std::mutex> guard (pluginFactoryLock ());
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
}

bool CPluginFactory::isClassRegistered (const FUID& cid) const
{
    for (const ClassEntry& entry : classes)
        if (std::memcmp (entry.info8.cid, cid.toTUID (), sizeof (TUID)) == 0)
            return true;
    return false;
}

bool CPluginFactory::addClass (ClassEntry& entry, CreateFunction createFunc, void* context)
{
    // Duplicates are caught by identifier alone; a refused class leaves the list unchanged.
    if (!createFunc || isClassRegistered (FUID::fromTUID (entry.info8.cid)))
        return false;
    entry.createFunc = createFunc;
    entry.context = context;
    // The entry is copied into the vector; growing it moves entries, so pointers from entryAt last
    // only until the next registration.
    classes.push_back (entry);
    return true;
}

bool CPluginFactory::registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context)
{
    if (!info)
        return false;
    ClassEntry entry {};
    entry.info8 = *info;
    convertClassInfo (entry.info16, *info);
    return addClass (entry, createFunc, context);
}

bool CPluginFactory::registerClass (const PClassInfoW* info, CreateFunction createFunc, void* context)
{
    if (!info)
        return false;
    ClassEntry entry {};
    entry.info16 = *info;
    convertClassInfo (entry.info8, *info);
    return addClass (entry, createFunc, context);
}

tresult PLUGIN_API CPluginFactory::queryInterface (const TUID _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual (_iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual (_iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual (_iid, IPluginFactory3::iid) ||
        FUnknownPrivate::iidEqual (_iid, FUnknown::iid))
    {
        // The pointer handed back counts as a new reference that the caller releases.
        addRef ();
        *obj = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef ()
{
    return refCount.fetch_add (1, std::memory_order_relaxed) + 1;
}

bool CPluginFactory::addRefIfAlive ()
{
    uint32 count = refCount.load (std::memory_order_relaxed);
    // Increments only from a nonzero count; compare_exchange_weak reloads count on failure, so a
    // concurrent release to zero ends the loop with false instead of reviving a factory being
    // deleted.
    while (count != 0)
        if (refCount.compare_exchange_weak (count, count + 1, std::memory_order_relaxed))
            return true;
    return false;
}

uint32 PLUGIN_API CPluginFactory::release ()
{
    // The release that reaches zero deletes the factory, and its destructor takes
    // pluginFactoryLock.
    uint32 left = refCount.fetch_sub (1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    std::memcpy (info, &factoryInfo, sizeof (PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses ()
{
    return static_cast<int32> (classes.size ());
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt (int32 index) const
{
    if (index < 0 || index >= static_cast<int32> (classes.size ()))
        return nullptr;
    return &classes[static_cast<size_t> (index)];
}

tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
    // An index outside 0 to countClasses () - 1 gives a null entry and kInvalidArgument.
    const ClassEntry* entry = entryAt (index);
    if (!info)
        return kInvalidArgument;
    if (!entry)
        return kInvalidArgument;
    // The short record takes only cid, cardinality, category and name from the 8-bit entry.
    PClassInfo filled {};
    std::memcpy (filled.cid, entry->info8.cid, sizeof (TUID));
    filled.cardinality = entry->info8.cardinality;
    std::memcpy (filled.category, entry->info8.category, sizeof (filled.category));
    std::memcpy (filled.name, entry->info8.name, sizeof (filled.name));
    *info = filled;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    const ClassEntry* entry = entryAt (index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info8;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    const ClassEntry* entry = entryAt (index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info16;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance (FIDString cid, FIDString _iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !_iid)
        return kInvalidArgument;
    try
    {
        for (const ClassEntry& entry : classes)
        {
            // The first entry with a matching identifier wins; addClass keeps identifiers unique.
            if (std::memcmp (entry.info8.cid, cid, sizeof (TUID)) != 0)
                continue;
            FUnknown* instance = entry.createFunc (entry.context);
            if (!instance)
                return kOutOfMemory;
            tresult result = instance->queryInterface (_iid, obj);
            // The reference the create function returned is released right after the query, so on
            // success the caller holds only the query's reference.
            instance->release ();
            if (result != kResultOk)
                *obj = nullptr;
            // Any failing query result is reported as kNoInterface.
            return result == kResultOk ? kResultOk : kNoInterface;
        }
    }
    catch (...)
    {
        *obj = nullptr;
        // An exception from a create function or a query becomes kInternalError with obj left
        // null.
        return kInternalError;
    }
    // No listed class has this identifier.
    return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown* context)
{
    // Stored as given, without addRef.
    hostContext = context;
    return kResultOk;
}

} // namespace Steinberg
