// Writes binary curve collections (versions 1, 2 and 3) from curves in memory, for the
// content build and for tests. Content tool only: the game reads collections, never writes them.
#pragma once

#include <string>
#include <vector>

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/SharedPtr.h"

namespace Vostrel {
class BasicBinaryWriter;
}

namespace CurvePack {

class CurveCollectionWriter {
public:
    // version 1 (raw records only), 2 (flat list) or 3 (groups from the '/'-separated names);
    // flags as the collection header stores them (Vostrel::CurveCompressionFlags).
    CurveCollectionWriter(unsigned version, unsigned flags);

    // Adds a curve under its collection name. In version 3 the name is the group path and
    // the curve's own name ("Root/Walk/hip_posX"). valueRecord (1 to 3) picks the value
    // range of a position-value collection; other collections ignore it.
    void addCurve(const std::string& name, Vostrel::SharedPtr<Vostrel::Curve> curve,
                  unsigned valueRecord = 1);

    // Lays out the whole collection; false (with the reason) when the curves cannot be
    // written with this version and these flags.
    bool write(Vostrel::BasicBinaryWriter& out, std::string& error) const;
    bool writeFile(const std::string& path, std::string& error) const;

    static int curveTypeOf(const Vostrel::Curve& curve);

private:
    struct Entry {
        std::string name;
        Vostrel::SharedPtr<Vostrel::Curve> curve;
        unsigned valueRecord;
    };
    struct Group;

    bool _check(std::string& error) const;
    void _computeRecords(Vostrel::CompressionRecord& time, Vostrel::CompressionRecord values[3],
                         bool used[3]) const;
    void _writeEntry(Vostrel::BasicBinaryWriter& out, const std::string& name, const Entry& entry,
                     const Vostrel::CompressionRecord& time, const Vostrel::CompressionRecord& value) const;
    uint64_t _entrySize(const std::string& name, const Entry& entry) const;
    uint64_t _groupSize(const Group& group) const;
    void _writeGroup(Vostrel::BasicBinaryWriter& out, const Group& group,
                     const Vostrel::CompressionRecord& time,
                     const Vostrel::CompressionRecord values[3]) const;

    unsigned mVersion;
    unsigned mFlags;
    std::vector<Entry> mEntries;
};

// Size of a string field holding the text (count word, text, zero, padding to 4).
uint64_t stringFieldSize(const std::string& text);

} // namespace CurvePack
