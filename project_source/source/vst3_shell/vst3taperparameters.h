// VST3 parameter objects with curved tapers (log, anti-log, volt-per-octave)
// and the read-only level parameter used for meters.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace Steinberg {
namespace Vst {
namespace Zelvo {

class LogParameter : public Parameter
{
public:
    LogParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                  ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount = 0,
                  int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);

    /** The plain value formatted with the display precision. */
    void toString (ParamValue valueNormalized, String128 string) const SMTG_OVERRIDE;
    /** True only when the text holds a number; it is clamped to the range and converted. */
    bool fromString (const TChar* string, ParamValue& valueNormalized) const SMTG_OVERRIDE;
    ParamValue toPlain (ParamValue valueNormalized) const SMTG_OVERRIDE;
    ParamValue toNormalized (ParamValue plainValue) const SMTG_OVERRIDE;

    virtual ParamValue minPlain () const { return plainMin; }
    virtual void setMinPlain (ParamValue v) { plainMin = v; }
    virtual ParamValue maxPlain () const { return plainMax; }
    virtual void setMaxPlain (ParamValue v) { plainMax = v; }

    OBJ_METHODS (LogParameter, Parameter)

protected:
    ParamValue plainMin;
    ParamValue plainMax;
};

class AntiLogParameter : public Parameter
{
public:
    AntiLogParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                      ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount = 0,
                      int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);

    /** The plain value formatted with the display precision. */
    void toString (ParamValue valueNormalized, String128 string) const SMTG_OVERRIDE;
    /** True only when the text holds a number; it is clamped to the range and converted. */
    bool fromString (const TChar* string, ParamValue& valueNormalized) const SMTG_OVERRIDE;
    ParamValue toPlain (ParamValue valueNormalized) const SMTG_OVERRIDE;
    ParamValue toNormalized (ParamValue plainValue) const SMTG_OVERRIDE;

    virtual ParamValue minPlain () const { return plainMin; }
    virtual void setMinPlain (ParamValue v) { plainMin = v; }
    virtual ParamValue maxPlain () const { return plainMax; }
    virtual void setMaxPlain (ParamValue v) { plainMax = v; }

    OBJ_METHODS (AntiLogParameter, Parameter)

protected:
    ParamValue plainMin;
    ParamValue plainMax;
};

class VoltOctaveParameter : public Parameter
{
public:
    VoltOctaveParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                         ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount = 0,
                         int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);

    /** The plain value formatted with the display precision. */
    void toString (ParamValue valueNormalized, String128 string) const SMTG_OVERRIDE;
    /** True only when the text holds a number; it is clamped to the range and converted. */
    bool fromString (const TChar* string, ParamValue& valueNormalized) const SMTG_OVERRIDE;
    ParamValue toPlain (ParamValue valueNormalized) const SMTG_OVERRIDE;
    ParamValue toNormalized (ParamValue plainValue) const SMTG_OVERRIDE;

    virtual ParamValue minPlain () const { return plainMin; }
    virtual void setMinPlain (ParamValue v) { plainMin = v; }
    virtual ParamValue maxPlain () const { return plainMax; }
    virtual void setMaxPlain (ParamValue v) { plainMax = v; }

    OBJ_METHODS (VoltOctaveParameter, Parameter)

protected:
    ParamValue plainMin;
    ParamValue plainMax;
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
