// VST3 parameter objects with curved tapers (log, anti-log, volt-per-octave)
// and the read-only level parameter used for meters.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace Steinberg {
namespace Vst {
namespace Zelvo {

/** What the three curved tapers share: their own plain range, the value text (the
    plain value with the display precision) and the text entry (a number, clamped to
    the range). Each taper gives its curve as toPlain and toNormalized. */
class CurvedTaperParameter : public Parameter
{
public:
    /** The plain value rounded to the display precision (half away from zero). */
    void toString (ParamValue valueNormalized, String128 string) const SMTG_OVERRIDE;
    /** True only when the text holds a number; it is clamped to the range and converted. */
    bool fromString (const TChar* string, ParamValue& valueNormalized) const SMTG_OVERRIDE;

    virtual ParamValue minPlain () const { return plainMin; }
    virtual void setMinPlain (ParamValue v) { plainMin = v; }
    virtual ParamValue maxPlain () const { return plainMax; }
    virtual void setMaxPlain (ParamValue v) { plainMax = v; }

protected:
    CurvedTaperParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                          ParamValue maxPlain, int32 stepCount, int32 flags, UnitID unitID);
    /** The default and current normalized value, from a plain default through the curve. */
    void setDefaultPlain (ParamValue defaultValuePlain);
    /** (plain - min) / span at float precision, the curves' input. */
    float rangeFraction (ParamValue plain) const;
    /** min + span * t. */
    ParamValue plainAt (double t) const;

    ParamValue plainMin;
    ParamValue plainMax;
};

class LogParameter : public CurvedTaperParameter
{
public:
    LogParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                  ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount = 0,
                  int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);

    ParamValue toPlain (ParamValue valueNormalized) const SMTG_OVERRIDE;
    ParamValue toNormalized (ParamValue plainValue) const SMTG_OVERRIDE;

    OBJ_METHODS (LogParameter, Parameter)
};

class AntiLogParameter : public CurvedTaperParameter
{
public:
    AntiLogParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                      ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount = 0,
                      int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);

    ParamValue toPlain (ParamValue valueNormalized) const SMTG_OVERRIDE;
    ParamValue toNormalized (ParamValue plainValue) const SMTG_OVERRIDE;

    OBJ_METHODS (AntiLogParameter, Parameter)
};

class VoltOctaveParameter : public CurvedTaperParameter
{
public:
    VoltOctaveParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                         ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount = 0,
                         int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);

    ParamValue toPlain (ParamValue valueNormalized) const SMTG_OVERRIDE;
    ParamValue toNormalized (ParamValue plainValue) const SMTG_OVERRIDE;

    OBJ_METHODS (VoltOctaveParameter, Parameter)
};

/** The SDK's linear range parameter whose value text rounds a value exactly
    half-way between two texts away from zero, as the editor's does. */
class LinearParameter : public RangeParameter
{
public:
    using RangeParameter::RangeParameter;
    void toString (ParamValue valueNormalized, String128 string) const SMTG_OVERRIDE;
    OBJ_METHODS (LinearParameter, RangeParameter)
};

/** Read-only output value: normalized and plain are the same; shown as a level. */
class PeakParameter : public Parameter
{
public:
    PeakParameter (int32 flags, ParamID tag, const TChar* title);
    void toString (ParamValue valueNormalized, String128 string) const SMTG_OVERRIDE;
    bool fromString (const TChar* string, ParamValue& valueNormalized) const SMTG_OVERRIDE;
    OBJ_METHODS (PeakParameter, Parameter)
};

/** Copies UTF-16 text into a String128 (at most 127 units and the terminator). */
void copyString128 (String128 dst, const TChar* src);
/** Widens 8-bit text unit by unit into a String128. */
void widenToString128 (String128 dst, const char* src);

} // namespace Zelvo
} // namespace Vst
} // namespace Steinberg
