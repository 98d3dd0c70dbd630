#pragma once

#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/animation/Tweens.h"

namespace Vostrel {

// Linear segments each eased by its own easing function (the function of the segment
// that starts at a key is stored with that key).
class TweenedLinearCurve : public LinearCurve {
public:
    // The value change to the next key and the time to it; the last key has (0, 1).
    struct KeyToKeyDuration {
        float change;
        float time;
    };

    TweenedLinearCurve();

    bool loadFromXmlNode(xmlNode* root, float threshold) override;
    int getWriteSize(unsigned flags) const override;
    int writeToBuffer(char* out) const override;
    int writeToBuffer(char* out, unsigned flags, const CompressionRecord& time,
                      const CompressionRecord& value) const override;

    // Appends a key with the easing function of the segment it starts; false when the key
    // is refused (not after the last key).
    bool addCurveKeyWithEasing(const CurveKey& key, Tweens::EasingFunction easing);

    // Rebuilds the duration pairs from the keys.
    void _computeDurations();

    Tweens::EasingFunction getEasingFunction(unsigned index) const;
    unsigned getDurationCount() const { return mDurations.size(); }
    const KeyToKeyDuration& getDuration(unsigned index) const { return mDurations[index]; }

    // Reads the extra arrays of a raw tweened record after the raw curve record, one entry per
    // stored key.
    bool _loadRawTweenData(BasicBinaryReader& in, uint32_t storedKeys);
    // Reads a compressed tweened record (keys, then one type byte per stored key).
    bool _loadCompressedTweened(BasicBinaryReader& in, unsigned flags, const CompressionRecord& time,
                                const CompressionRecord& value, float threshold);

protected:
    float _evaluateCurve(float t, float offset) const override;
    bool _appendXmlKey(const CurveKey& key, Tweens::EasingFunction easing) override;

private:
    KeyToKeyDuration _durationAt(unsigned index) const;

    DynamicArray<KeyToKeyDuration> mDurations;
    DynamicArray<Tweens::EasingFunction> mEasingFunctions;
};

} // namespace Vostrel
