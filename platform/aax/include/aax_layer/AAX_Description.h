// Tarvik's stand-in of the AAX description interfaces: collection, effect and
// component descriptors, property maps, and the plain read-back records the host
// gets from ACFRegisterComponent.
//
// Names given by the plug-in's design: AAX_ICollection, AAX_IEffectDescriptor,
// AAX_IComponentDescriptor, AAX_IPropertyMap and the operations named after their
// wording (new descriptor, add effect, add component, add name, add category, add
// proc pointer, clear, the field declarations, new property map, add property).
// The layer's own: every signature, the render-context layout, the field kinds,
// the read-back records and their limits, the validation rules and the collection
// factory for tests.
#pragma once

#include "AAX_Layer.h"

#include <cstdint>

// --- the render context ---------------------------------------------------------
// Seven pointer-sized slots; slot i holds what field i declares:
//   private data: pointer to the instance's private block
//   audio input / output: float* const* (one pointer per channel)
//   buffer length: const int32_t*
//   MIDI node: AAX_IMIDINode*
//   data-in port: const void* to the port's latest packet
constexpr int32_t AAX_kRenderContextFields = 7;
struct AAX_RenderContext {
    void* field[AAX_kRenderContextFields];
};
// The process procedure: a range of contexts, one per instance.
using AAX_CProcessProc = void (*)(AAX_RenderContext* const inInstancesBegin[], const void* inInstancesEnd);

// Field declarations.
enum AAX_FieldKind : int32_t {
    AAX_eField_AudioInput = 1,
    AAX_eField_AudioOutput = 2,
    AAX_eField_BufferLength = 3,
    AAX_eField_MIDINode = 4,
    AAX_eField_PrivateData = 5,
    AAX_eField_DataInPort = 6,
};
constexpr uint32_t AAX_kMaxFieldIndex = 31;

// MIDI node types.
constexpr int32_t AAX_eMIDINodeType_LocalInput = 0;
constexpr int32_t AAX_eMIDINodeType_Transport = 3;

// --- read-back records (plain data, owned by the module) -------------------------
constexpr int32_t AAX_kMaxReadbackTexts = 8;
constexpr int32_t AAX_kMaxReadbackText = 64;
constexpr int32_t AAX_kMaxReadbackProperties = 32;
constexpr int32_t AAX_kMaxReadbackFields = 32;
constexpr int32_t AAX_kMaxReadbackComponents = 16;
constexpr int32_t AAX_kMaxReadbackProcs = 8;

struct AAX_PropertyReadback {
    uint32_t id;
    int64_t value;
};
struct AAX_FieldReadback {
    uint32_t index;
    int32_t kind;   // AAX_FieldKind
    uint32_t size;  // private data, data-in port
    int32_t option; // private data option, port mode, MIDI node type
    uint32_t mask;  // MIDI channel mask
    char name[AAX_kMaxReadbackText];
};
struct AAX_ComponentReadback {
    AAX_PropertyReadback properties[AAX_kMaxReadbackProperties]; // first-write order, last value
    int32_t propertyCount;
    int32_t propertyWrites; // every add, repeated ids included
    AAX_FieldReadback fields[AAX_kMaxReadbackFields];             // declaration order
    int32_t fieldCount;
    AAX_CProcessProc processProc;
};
struct AAX_EffectReadback {
    char id[128];
    char names[AAX_kMaxReadbackTexts][AAX_kMaxReadbackText];
    int32_t nameCount;
    uint32_t category;
    AAX_ComponentReadback components[AAX_kMaxReadbackComponents];
    int32_t componentCount;
    int32_t procIds[AAX_kMaxReadbackProcs];
    int32_t procCount;
    // The collection's own texts.
    char manufacturer[AAX_kMaxReadbackText];
    char packageNames[AAX_kMaxReadbackTexts][AAX_kMaxReadbackText];
    int32_t packageNameCount;
    uint32_t packageVersion;
    int32_t effectCount;    // effects in the collection
    int32_t propertyMaps;   // property maps the description asked for
};

// --- the interfaces the plug-in's description calls --------------------------------
class AAX_IPropertyMap {
public:
    // The last value per id wins; answers 0.
    virtual int32_t AddProperty(uint32_t id, int64_t value) = 0;

protected:
    ~AAX_IPropertyMap() = default;
};

class AAX_IComponentDescriptor {
public:
    virtual int32_t Clear() = 0;
    virtual int32_t AddAudioIn(uint32_t field) = 0;
    virtual int32_t AddAudioOut(uint32_t field) = 0;
    virtual int32_t AddAudioBufferLength(uint32_t field) = 0;
    virtual int32_t AddMIDINode(uint32_t field, int32_t nodeType, const char* name, uint32_t channelMask) = 0;
    virtual int32_t AddPrivateData(uint32_t field, uint32_t size, int32_t option) = 0;
    virtual int32_t AddDataInPort(uint32_t field, uint32_t size, int32_t mode) = 0;
    // Null on failure; the layer owns every map it hands out.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual int32_t AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;

protected:
    ~AAX_IComponentDescriptor() = default;
};

class AAX_IEffectDescriptor {
public:
    // Null on failure; owned by the layer.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    // Copies the descriptor's fields, process procedure and property values.
    virtual int32_t AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual int32_t AddName(const char* name) = 0;
    virtual int32_t AddCategory(uint32_t category) = 0;
    virtual int32_t AddProcPtr(AAX_CreateObjectProc proc, int32_t procId) = 0;

protected:
    ~AAX_IEffectDescriptor() = default;
};

class AAX_ICollection {
public:
    // Null on failure; owned by the layer.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual int32_t AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) = 0;
    virtual int32_t SetManufacturerName(const char* name) = 0;
    virtual int32_t AddPackageName(const char* name) = 0;
    virtual int32_t SetPackageVersion(uint32_t version) = 0;

protected:
    ~AAX_ICollection() = default;
};

// --- collections for the module and for tests ---------------------------------------
AAX_ICollection* AAX_NewCollection();
void AAX_DeleteCollection(AAX_ICollection* collection) noexcept;
int32_t AAX_CollectionEffectCount(const AAX_ICollection* collection) noexcept;
// Fills the read-back of the effect at index; the collection's texts are filled even
// when index names no effect (the answer is then AAX_ERROR_UNKNOWN_OBJECT).
int32_t AAX_ReadEffect(const AAX_ICollection* collection, int32_t index, AAX_EffectReadback* out) noexcept;
// The read-back of a component descriptor as it stands (fields, map, procedure).
int32_t AAX_ReadComponentDescriptor(AAX_IComponentDescriptor* component, AAX_ComponentReadback* out) noexcept;
// The registered factory for (effect id, proc id); null when none.
AAX_CreateObjectProc AAX_FindProc(const AAX_ICollection* collection, const char* effectId, int32_t procId) noexcept;
