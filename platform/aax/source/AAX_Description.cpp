// Collection, descriptors and property maps: everything the description adds is
// copied into plain records owned by the collection.
#include "aax_layer/AAX_Description.h"

#include "AAX_Guarded.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Writes text into a fixed buffer through snprintf. The result is cut to size - 1 characters and
// NUL-terminated whenever size is nonzero, and a null text is written as an empty string.
void copyText(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

// Holds one component's properties as id/value pairs in insertion order. The collection owns each
// map through its maps list, and a component descriptor only points at it.
class PropertyMap final : public AAX_IPropertyMap {
public:
    // An id already present has its value replaced in place, so each id appears once. A new id is
    // appended only while fewer than AAX_kMaxReadbackProperties entries exist; otherwise the call
    // returns AAX_ERROR_INVALID_SIZE. For example, adding ids 1, 2, 1 leaves two entries and a
    // write count of 3.
    int32_t AddProperty(uint32_t id, int64_t value) override
    {
        return AAX_Guarded([&]() -> int32_t {
            // The count goes up before any check, so writes also counts overwrites and rejected
            // calls; read() reports it as propertyWrites.
            ++writes;
            for (auto& entry : entries) {
                if (entry.id == id) {
                    entry.value = value;
                    return AAX_SUCCESS;
                }
            }
            if (entries.size() >= static_cast<size_t>(AAX_kMaxReadbackProperties))
                return AAX_ERROR_INVALID_SIZE;
            entries.push_back({id, value});
            return AAX_SUCCESS;
        });
    }
    std::vector<AAX_PropertyReadback> entries;
    int32_t writes = 0;
};

class Collection;

// Gathers one component's fields, process proc and property map. AddComponent copies this state
// through read(), so later changes here don't reach an effect the component was already added to.
class ComponentDescriptor final : public AAX_IComponentDescriptor {
public:
    explicit ComponentDescriptor(Collection& owner) : owner(owner) {}
    // Drops the fields and forgets proc and map; the map object itself stays owned by the
    // collection.
    int32_t Clear() override
    {
        fields.clear();
        proc = nullptr;
        map = nullptr;
        return AAX_SUCCESS;
    }
    int32_t AddAudioIn(uint32_t field) override { return addField(field, AAX_eField_AudioInput, 0, 0, 0, ""); }
    int32_t AddAudioOut(uint32_t field) override { return addField(field, AAX_eField_AudioOutput, 0, 0, 0, ""); }
    int32_t AddAudioBufferLength(uint32_t field) override
    {
        return addField(field, AAX_eField_BufferLength, 0, 0, 0, "");
    }
    // A null or empty name is refused before addField, so every MIDI node field carries a name.
    // The node type goes into the option slot and the mask into the mask slot.
    int32_t AddMIDINode(uint32_t field, int32_t nodeType, const char* name, uint32_t mask) override
    {
        if (!name || !*name)
            return AAX_ERROR_INVALID_ARGUMENT;
        return addField(field, AAX_eField_MIDINode, 0, nodeType, mask, name);
    }
    // Private data and data-in ports need a nonzero size; the option or mode is stored in the
    // record's option slot.
    int32_t AddPrivateData(uint32_t field, uint32_t size, int32_t option) override
    {
        if (size == 0)
            return AAX_ERROR_INVALID_SIZE;
        return addField(field, AAX_eField_PrivateData, size, option, 0, "");
    }
    int32_t AddDataInPort(uint32_t field, uint32_t size, int32_t mode) override
    {
        if (size == 0)
            return AAX_ERROR_INVALID_SIZE;
        return addField(field, AAX_eField_DataInPort, size, mode, 0, "");
    }
    AAX_IPropertyMap* NewPropertyMap() override;
    // Replaces any earlier proc and map, while a null proc is refused and leaves both unchanged.
    // The map is cast to PropertyMap, so it must be null or come from this layer's NewPropertyMap.
    int32_t AddProcessProc_Native(AAX_CProcessProc p, AAX_IPropertyMap* properties) override
    {
        if (!p)
            return AAX_ERROR_NULL_OBJECT;
        proc = p;
        map = static_cast<PropertyMap*>(properties);
        return AAX_SUCCESS;
    }
    // Rebuilds the readback from nothing: it zeroes it, copies fields in declaration order, then
    // copies the map's entries and write count if a map is attached. Each output count is the size
    // of the matching vector.
    void read(AAX_ComponentReadback& out) const
    {
        std::memset(&out, 0, sizeof(out));
        for (const auto& f : fields)
            out.fields[out.fieldCount++] = f;
        if (map) {
            for (const auto& e : map->entries)
                out.properties[out.propertyCount++] = e;
            out.propertyWrites = map->writes;
        }
        out.processProc = proc;
    }

private:
    // Shared by every field adder, with checks in this order: the fault hook, then an index above
    // AAX_kMaxFieldIndex, then an index already used by any field kind. So AddAudioIn(0) after
    // AddAudioOut(0) gives AAX_ERROR_DUPLICATE. The name is cut to the record's buffer by
    // copyText.
    int32_t addField(uint32_t index, int32_t kind, uint32_t size, int32_t option, uint32_t mask, const char* name)
    {
        return AAX_Guarded([&]() -> int32_t {
            if (AAX_TakeFault(AAX_Fault::FieldDeclaration))
                return AAX_ERROR_INJECTED_FAULT;
            if (index > AAX_kMaxFieldIndex)
                return AAX_ERROR_INVALID_ARGUMENT;
            for (const auto& f : fields)
                if (f.index == index)
                    return AAX_ERROR_DUPLICATE;
            AAX_FieldReadback f{};
            f.index = index;
            f.kind = kind;
            f.size = size;
            f.option = option;
            f.mask = mask;
            copyText(f.name, sizeof(f.name), name);
            fields.push_back(f);
            return AAX_SUCCESS;
        });
    }

    Collection& owner;
    std::vector<AAX_FieldReadback> fields;
    AAX_CProcessProc proc = nullptr;
    PropertyMap* map = nullptr;
};

// Everything one effect descriptor gathers. added turns true once AddEffect accepts it, and only
// added records are counted, read or searched.
struct EffectRecord {
    std::string id;
    bool added = false;
    std::vector<std::string> names;
    uint32_t category = 0;
    std::vector<AAX_ComponentReadback> components;
    std::vector<std::pair<int32_t, AAX_CreateObjectProc>> procs;
};

// Owned by the collection's effects list from NewDescriptor on. Its record can still be changed by
// further Add* calls after AddEffect.
class EffectDescriptor final : public AAX_IEffectDescriptor {
public:
    explicit EffectDescriptor(Collection& owner) : owner(owner) {}
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    // Stores a snapshot of the component taken at call time. A component without a process proc is
    // refused after the read, so every stored component has a proc. The static_cast requires a
    // component made by NewComponentDescriptor.
    int32_t AddComponent(AAX_IComponentDescriptor* component) override
    {
        return AAX_Guarded([&]() -> int32_t {
            if (AAX_TakeFault(AAX_Fault::AddComponent))
                return AAX_ERROR_INJECTED_FAULT;
            if (!component)
                return AAX_ERROR_NULL_OBJECT;
            if (record.components.size() >= static_cast<size_t>(AAX_kMaxReadbackComponents))
                return AAX_ERROR_INVALID_SIZE;
            AAX_ComponentReadback copy;
            static_cast<ComponentDescriptor*>(component)->read(copy);
            if (!copy.processProc)
                return AAX_ERROR_NULL_OBJECT;
            record.components.push_back(copy);
            return AAX_SUCCESS;
        });
    }
    // Names are kept in call order, repeats allowed, up to AAX_kMaxReadbackTexts.
    int32_t AddName(const char* name) override
    {
        return AAX_Guarded([&]() -> int32_t {
            if (AAX_TakeFault(AAX_Fault::AddName))
                return AAX_ERROR_INJECTED_FAULT;
            if (!name || !*name)
                return AAX_ERROR_INVALID_ARGUMENT;
            if (record.names.size() >= static_cast<size_t>(AAX_kMaxReadbackTexts))
                return AAX_ERROR_INVALID_SIZE;
            record.names.emplace_back(name);
            return AAX_SUCCESS;
        });
    }
    // Categories accumulate as a bitwise OR: adding 0x1 then 0x4 leaves 0x5, and no call clears a
    // bit.
    int32_t AddCategory(uint32_t category) override
    {
        if (AAX_TakeFault(AAX_Fault::AddCategory))
            return AAX_ERROR_INJECTED_FAULT;
        record.category |= category;
        return AAX_SUCCESS;
    }
    // Proc ids must be unique within one effect. The duplicate check runs before the size check,
    // so a repeated id reports AAX_ERROR_DUPLICATE even when the list is full.
    int32_t AddProcPtr(AAX_CreateObjectProc proc, int32_t procId) override
    {
        return AAX_Guarded([&]() -> int32_t {
            if (AAX_TakeFault(AAX_Fault::AddProcPtr))
                return AAX_ERROR_INJECTED_FAULT;
            if (!proc)
                return AAX_ERROR_NULL_OBJECT;
            for (const auto& p : record.procs)
                if (p.first == procId)
                    return AAX_ERROR_DUPLICATE;
            if (record.procs.size() >= static_cast<size_t>(AAX_kMaxReadbackProcs))
                return AAX_ERROR_INVALID_SIZE;
            record.procs.emplace_back(procId, proc);
            return AAX_SUCCESS;
        });
    }
    EffectRecord record;

private:
    Collection& owner;
};

// Owns every descriptor, component and property map it hands out, each in a unique_ptr list. None
// is freed before the collection is deleted, so pointers given to the caller stay valid that long.
class Collection final : public AAX_ICollection {
public:
    // The descriptor is created first and then listed; if listing throws, it is deleted and null
    // is returned, so no descriptor is left unowned. Every failure here shows as null rather than
    // an error code.
    AAX_IEffectDescriptor* NewDescriptor() override
    {
        if (AAX_TakeFault(AAX_Fault::NewEffectDescriptor))
            return nullptr;
        auto* d = new (std::nothrow) EffectDescriptor(*this);
        if (!d)
            return nullptr;
        try {
            effects.emplace_back(d);
        } catch (...) {
            delete d;
            return nullptr;
        }
        return d;
    }
    // Refused as a duplicate when this descriptor was already added, or when any added effect
    // already uses this id. On success the id is stored and the record becomes visible to the
    // readers below.
    int32_t AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) override
    {
        return AAX_Guarded([&]() -> int32_t {
            if (AAX_TakeFault(AAX_Fault::AddEffect))
                return AAX_ERROR_INJECTED_FAULT;
            if (!descriptor)
                return AAX_ERROR_NULL_OBJECT;
            if (!effectId || !*effectId)
                return AAX_ERROR_INVALID_ARGUMENT;
            auto* d = static_cast<EffectDescriptor*>(descriptor);
            for (const auto& e : effects)
                if (e->record.added && (e.get() == d || e->record.id == effectId))
                    return AAX_ERROR_DUPLICATE;
            d->record.id = effectId;
            d->record.added = true;
            return AAX_SUCCESS;
        });
    }
    // Each call replaces the previous name, and null stores an empty one.
    int32_t SetManufacturerName(const char* name) override
    {
        return AAX_Guarded([&]() -> int32_t {
            manufacturer = name ? name : "";
            return AAX_SUCCESS;
        });
    }
    // Package names accumulate in call order with no limit here; AAX_ReadEffect copies only the
    // first AAX_kMaxReadbackTexts.
    int32_t AddPackageName(const char* name) override
    {
        return AAX_Guarded([&]() -> int32_t {
            if (!name || !*name)
                return AAX_ERROR_INVALID_ARGUMENT;
            packageNames.emplace_back(name);
            return AAX_SUCCESS;
        });
    }
    int32_t SetPackageVersion(uint32_t v) override
    {
        version = v;
        return AAX_SUCCESS;
    }

    // Same create-then-list pattern as NewDescriptor. The descriptors reach it through their owner
    // reference.
    AAX_IPropertyMap* newMap()
    {
        if (AAX_TakeFault(AAX_Fault::NewPropertyMap))
            return nullptr;
        auto* m = new (std::nothrow) PropertyMap;
        if (!m)
            return nullptr;
        try {
            maps.emplace_back(m);
        } catch (...) {
            delete m;
            return nullptr;
        }
        return m;
    }
    AAX_IComponentDescriptor* newComponent()
    {
        if (AAX_TakeFault(AAX_Fault::NewComponentDescriptor))
            return nullptr;
        auto* c = new (std::nothrow) ComponentDescriptor(*this);
        if (!c)
            return nullptr;
        try {
            components.emplace_back(c);
        } catch (...) {
            delete c;
            return nullptr;
        }
        return c;
    }
    // Returns pointers to the records in descriptor creation order, not AddEffect order. They stay
    // valid while the effects list is not destroyed.
    std::vector<const EffectRecord*> added() const
    {
        std::vector<const EffectRecord*> out;
        for (const auto& e : effects)
            if (e->record.added)
                out.push_back(&e->record);
        return out;
    }

    std::vector<std::unique_ptr<EffectDescriptor>> effects;
    std::vector<std::unique_ptr<ComponentDescriptor>> components;
    std::vector<std::unique_ptr<PropertyMap>> maps;
    std::string manufacturer;
    std::vector<std::string> packageNames;
    uint32_t version = 0;
};

AAX_IPropertyMap* ComponentDescriptor::NewPropertyMap()
{
    return owner.newMap();
}

AAX_IComponentDescriptor* EffectDescriptor::NewComponentDescriptor()
{
    return owner.newComponent();
}

} // namespace

// Returns null when allocation fails. The result must be released with AAX_DeleteCollection, which
// casts it back to Collection.
AAX_ICollection* AAX_NewCollection()
{
    return new (std::nothrow) Collection;
}

void AAX_DeleteCollection(AAX_ICollection* collection) noexcept
{
    delete static_cast<Collection*>(collection);
}

// Counts only effects accepted by AddEffect; a null collection or an exception yields 0.
int32_t AAX_CollectionEffectCount(const AAX_ICollection* collection) noexcept
{
    if (!collection)
        return 0;
    try {
        return static_cast<int32_t>(static_cast<const Collection*>(collection)->added().size());
    } catch (...) {
        return 0;
    }
}

// Collection-wide fields are filled before the index is checked, so a bad index still leaves
// manufacturer, package data, map count and effectCount in out and returns
// AAX_ERROR_UNKNOWN_OBJECT. The index counts added effects in creation order: with descriptors A,
// B, C where only A and C were added, index 1 reads C.
int32_t AAX_ReadEffect(const AAX_ICollection* collection, int32_t index, AAX_EffectReadback* out) noexcept
{
    if (!collection || !out)
        return AAX_ERROR_NULL_OBJECT;
    try {
        const auto& c = *static_cast<const Collection*>(collection);
        std::memset(out, 0, sizeof(*out));
        copyText(out->manufacturer, sizeof(out->manufacturer), c.manufacturer.c_str());
        for (const auto& name : c.packageNames) {
            if (out->packageNameCount >= AAX_kMaxReadbackTexts)
                break;
            copyText(out->packageNames[out->packageNameCount++], AAX_kMaxReadbackText, name.c_str());
        }
        out->packageVersion = c.version;
        // Counts every map the collection created, whether or not a component uses it.
        out->propertyMaps = static_cast<int32_t>(c.maps.size());
        const auto effects = c.added();
        out->effectCount = static_cast<int32_t>(effects.size());
        if (index < 0 || index >= out->effectCount)
            return AAX_ERROR_UNKNOWN_OBJECT;
        const EffectRecord& e = *effects[static_cast<size_t>(index)];
        copyText(out->id, sizeof(out->id), e.id.c_str());
        for (const auto& name : e.names)
            copyText(out->names[out->nameCount++], AAX_kMaxReadbackText, name.c_str());
        out->category = e.category;
        for (const auto& component : e.components)
            out->components[out->componentCount++] = component;
        // Only proc ids are copied; the procs themselves are reached through AAX_FindProc.
        for (const auto& proc : e.procs)
            out->procIds[out->procCount++] = proc.first;
        return AAX_SUCCESS;
    } catch (...) {
        return AAX_ERROR_EXCEPTION;
    }
}

// Reads the component's current state, whether or not it was ever added to an effect.
int32_t AAX_ReadComponentDescriptor(AAX_IComponentDescriptor* component, AAX_ComponentReadback* out) noexcept
{
    if (!component || !out)
        return AAX_ERROR_NULL_OBJECT;
    static_cast<ComponentDescriptor*>(component)->read(*out);
    return AAX_SUCCESS;
}

// Looks only at added effects with exactly this id, then at the proc id. Returns null when either
// is not found.
AAX_CreateObjectProc AAX_FindProc(const AAX_ICollection* collection, const char* effectId, int32_t procId) noexcept
{
    if (!collection || !effectId)
        return nullptr;
    const auto& c = *static_cast<const Collection*>(collection);
    for (const auto& e : c.effects) {
        if (!e->record.added || e->record.id != effectId)
            continue;
        for (const auto& p : e->record.procs)
            if (p.first == procId)
                return p.second;
    }
    return nullptr;
}
