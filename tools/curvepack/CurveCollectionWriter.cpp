/*
 * Collects named curves and writes them as one binary collection, in one of three layouts chosen
 * by version. Curves are added first; writing then checks them all, finds the value and time
 * ranges they share, and emits a header followed by the entries. Versions 1 and 2 hold a flat list
 * in the order added, while version 3 turns the slashes in the names into a tree of groups. Group
 * sizes are computed before the group's contents are written, so the size functions and the write
 * functions must change together.
 */
#include "tools/curvepack/CurveCollectionWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "Vostrel/animation/BezierCurve.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/animation/HermiteCurve.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/animation/TweenedLinearCurve.h"
#include "Vostrel/core/BasicBinaryWriter.h"

using namespace Vostrel;

namespace CurvePack {

namespace {

// The value records take ids 0 to 2, so the time record comes after them.
const unsigned kTimeRecordId = 3;

// The first range replaces the record outright, so the bounds it was constructed with never take
// part. After that it only grows: 2..5 followed by -1..3 gives -1..5.
void widen(CompressionRecord& record, bool& seen, const Curve::MinMax& range) {
    if (!seen) {
        record = CompressionRecord(range.first, range.second);
        seen = true;
        return;
    }
    record.minimum = std::min(record.minimum, range.first);
    record.maximum = std::max(record.maximum, range.second);
}

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty name gives one empty part. The
// result therefore has at least one element, and front() and back() can be used on it.
std::vector<std::string> splitName(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

} // namespace

// One node of the version 3 tree, built only for the length of a write. Its curves point into
// mEntries, which must not change meanwhile. Children are held by pointer, so a Group* from
// child() stays valid when the vector grows.
struct CurveCollectionWriter::Group {
    std::string name;
    std::vector<std::pair<std::string, const Entry*>> curves;
    std::vector<std::unique_ptr<Group>> children;

    // Finds the child by name or appends it, so groups are written in the order in which their
    // names first appear.
    Group* child(const std::string& childName) {
        for (auto& c : children)
            if (c->name == childName)
                return c.get();
        children.emplace_back(new Group());
        children.back()->name = childName;
        return children.back().get();
    }
};

// Four bytes, then the text and one more byte rounded up to a multiple of 4: "abc" takes 4 + 4 = 8
// and "abcd" takes 4 + 8 = 12. Group sizes are right only while this equals what the binary writer
// emits for a string.
uint64_t stringFieldSize(const std::string& text) {
    return 4 + ((text.size() + 1 + 3) / 4) * 4;
}

CurveCollectionWriter::CurveCollectionWriter(unsigned version, unsigned flags)
    : mVersion(version), mFlags(flags) {}

// Nothing is checked here; a null curve or a bad record number is reported when the collection is
// written.
void CurveCollectionWriter::addCurve(const std::string& name, SharedPtr<Curve> curve, unsigned valueRecord) {
    Entry e;
    e.name = name;
    e.curve = curve;
    e.valueRecord = valueRecord;
    mEntries.push_back(e);
}

// The tweened kind is tested before the linear one, so a curve that passes both casts counts as
// tweened. A new kind needs a line here, or the check before writing turns it down.
int CurveCollectionWriter::curveTypeOf(const Curve& curve) {
    if (dynamic_cast<const TweenedLinearCurve*>(&curve))
        return CT_TWEENED_LINEAR;
    if (dynamic_cast<const LinearCurve*>(&curve))
        return CT_LINEAR;
    if (dynamic_cast<const BezierCurve*>(&curve))
        return CT_BEZIER;
    if (dynamic_cast<const HermiteCurve*>(&curve))
        return CT_HERMITE;
    return -1;
}

// The code that computes ranges and writes entries relies on what is established here: non-null
// curves of a known kind, positive write sizes, and value records that are valid array slots after
// subtracting 1.
bool CurveCollectionWriter::_check(std::string& error) const {
    if (mVersion < 1 || mVersion > 3) {
        error = "version must be 1, 2 or 3";
        return false;
    }
    if (mVersion == 1 && mFlags != CCF_RAW) {
        error = "version 1 collections hold raw records only";
        return false;
    }
    // The two byte sizes exclude each other, but either may be combined with position-value.
    if ((mFlags & ~unsigned(CCF_ONE_BYTE | CCF_TWO_BYTE | CCF_POSITION_VALUE)) ||
        ((mFlags & CCF_ONE_BYTE) && (mFlags & CCF_TWO_BYTE))) {
        error = "flags must be 0, 1, 2, 4, 5 or 6";
        return false;
    }
    std::string root;
    for (const Entry& e : mEntries) {
        if (!e.curve) {
            error = "curve [" + e.name + "] is empty";
            return false;
        }
        if (curveTypeOf(*e.curve) < 0) {
            error = "curve [" + e.name + "] is of no known kind";
            return false;
        }
        if (e.curve->getWriteSize(mFlags) <= 0) {
            error = "curve [" + e.name + "] cannot be written with flags " + std::to_string(mFlags);
            return false;
        }
        if ((mFlags & CCF_POSITION_VALUE) && (e.valueRecord < 1 || e.valueRecord > 3)) {
            error = "curve [" + e.name + "] needs a value record of 1, 2 or 3";
            return false;
        }
        if (mVersion == 3) {
            const std::vector<std::string> parts = splitName(e.name);
            if (parts.size() < 2 || parts.back().empty()) {
                error = "curve [" + e.name + "] needs a group: version 3 names are group/.../curve";
                return false;
            }
            // The first curve sets the root and the others must repeat it: after "hero/walk/x",
            // the name "enemy/x" fails. The tree has a single root, so a second one would have no
            // place in it.
            if (&e != &mEntries.front() && parts.front() != root) {
                error = "curve [" + e.name + "] is not under the root group [" + root + "]";
                return false;
            }
            root = parts.front();
        }
    }
    if (mVersion == 3 && mEntries.empty()) {
        error = "a version 3 collection needs at least one curve to name its root group";
        return false;
    }
    return true;
}

// A curve without keys has no range and is passed over; a slot that only such curves use stays
// unused. With position-value a curve with valueRecord 3 widens slot 2; otherwise all curves share
// slot 0.
void CurveCollectionWriter::_computeRecords(CompressionRecord& time, CompressionRecord values[3],
                                            bool used[3]) const {
    bool timeSeen = false;
    for (int i = 0; i < 3; ++i)
        used[i] = false;
    for (const Entry& e : mEntries) {
        if (e.curve->getKeyCount() == 0)
            continue;
        widen(time, timeSeen, e.curve->getMinMaxKeyPosition());
        const unsigned slot = (mFlags & CCF_POSITION_VALUE) ? e.valueRecord - 1 : 0;
        // Position-value records carry only key values; the other forms also code tangents
        // and handles with the value range.
        widen(values[slot], used[slot],
              (mFlags & CCF_POSITION_VALUE) ? e.curve->getMinMaxKeyValue()
                                            : e.curve->getMinMaxNonTimeValue());
    }
}

// The 2 is the type byte and the value record byte. Version 1 writes a four-byte type instead, but
// only version 3 groups need this size.
uint64_t CurveCollectionWriter::_entrySize(const std::string& name, const Entry& entry) const {
    return stringFieldSize(name) + 2 + static_cast<uint64_t>(entry.curve->getWriteSize(mFlags));
}

void CurveCollectionWriter::_writeEntry(BasicBinaryWriter& out, const std::string& name, const Entry& entry,
                                        const CompressionRecord& time, const CompressionRecord& value) const {
    out.write(name);
    const int type = curveTypeOf(*entry.curve);
    if (mVersion == 1) {
        out.writeUInt32(static_cast<uint32_t>(type));
    } else {
        out.writeUInt8(static_cast<uint8_t>(type));
        out.writeUInt8(static_cast<uint8_t>((mFlags & CCF_POSITION_VALUE) ? entry.valueRecord : 0));
    }
    // The buffer has the size the curve announces. In version 3 the number of bytes written must
    // equal it, since the group sizes were computed from it.
    std::vector<char> record(static_cast<size_t>(entry.curve->getWriteSize(mFlags)));
    const int written = entry.curve->writeToBuffer(record.data(), mFlags, time, value);
    out.writeBytes(record.data(), static_cast<uint64_t>(written));
}

// The 12 covers the size field itself and the two counts, so a group's size spans its name field
// through its last descendant. A group "abc" with no contents measures 8 + 12 = 20.
uint64_t CurveCollectionWriter::_groupSize(const Group& group) const {
    uint64_t size = stringFieldSize(group.name) + 12;
    for (const auto& c : group.curves)
        size += _entrySize(c.first, *c.second);
    for (const auto& child : group.children)
        size += _groupSize(*child);
    return size;
}

// Writes depth first, with a group's own curves ahead of its child groups. Both counts come before
// the contents, so the order of the two loops is part of the format.
void CurveCollectionWriter::_writeGroup(BasicBinaryWriter& out, const Group& group,
                                        const CompressionRecord& time,
                                        const CompressionRecord values[3]) const {
    out.write(group.name);
    out.writeUInt32(static_cast<uint32_t>(_groupSize(group)));
    out.writeUInt32(static_cast<uint32_t>(group.curves.size()));
    out.writeUInt32(static_cast<uint32_t>(group.children.size()));
    for (const auto& c : group.curves) {
        const unsigned slot = (mFlags & CCF_POSITION_VALUE) ? c.second->valueRecord - 1 : 0;
        _writeEntry(out, c.first, *c.second, time, values[slot]);
    }
    for (const auto& child : group.children)
        _writeGroup(out, *child, time, values);
}

// The check runs before the first byte goes out, so a refused collection leaves the output
// untouched.
bool CurveCollectionWriter::write(BasicBinaryWriter& out, std::string& error) const {
    if (!_check(error))
        return false;
    CompressionRecord time;
    CompressionRecord values[3];
    bool used[3];
    _computeRecords(time, values, used);

    // Slot 0 is enough here, because the check admits only raw flags for version 1.
    if (mVersion == 1) {
        out.writeUInt32(CurveManager::kCollectionMagicV1);
        out.writeUInt32(static_cast<uint32_t>(mEntries.size()));
        for (const Entry& e : mEntries)
            _writeEntry(out, e.name, e, time, values[0]);
        return true;
    }

    out.writeUInt32(CurveManager::kCollectionMagic);
    out.writeUInt32(mVersion);
    out.writeUInt32(static_cast<uint32_t>(mEntries.size()));
    out.writeUInt32(mFlags);
    if (mVersion == 3)
        out.writeUInt32(0);
    // The count starts at 1 for the time record, which is written even if no curve has keys.
    // Curves using value records 1 and 3 fill slots 0 and 2, which gives a count of 3 and the ids
    // 0, 2 and 3. The loop must skip the same slots the count left out.
    if (mFlags & CCF_POSITION_VALUE) {
        uint32_t count = 1;
        for (bool u : used)
            count += u ? 1 : 0;
        out.writeUInt32(count);
        for (unsigned id = 0; id < 3; ++id) {
            if (!used[id])
                continue;
            out.writeUInt8(static_cast<uint8_t>(id));
            out.writeFloat(values[id].minimum);
            out.writeFloat(values[id].maximum);
        }
        out.writeUInt8(static_cast<uint8_t>(kTimeRecordId));
        out.writeFloat(time.minimum);
        out.writeFloat(time.maximum);
    } else if (mFlags & (CCF_ONE_BYTE | CCF_TWO_BYTE)) {
        out.writeFloat(values[0].minimum);
        out.writeFloat(values[0].maximum);
        out.writeFloat(time.minimum);
        out.writeFloat(time.maximum);
    }

    if (mVersion == 2) {
        for (const Entry& e : mEntries) {
            const unsigned slot = (mFlags & CCF_POSITION_VALUE) ? e.valueRecord - 1 : 0;
            _writeEntry(out, e.name, e, time, values[slot]);
        }
        return true;
    }

    // The check has made sure that there is a first curve and that all names share its root. For
    // "hero/walk/arm/x" the loop goes from hero to walk to arm, and the curve is stored there as
    // "x"; for "hero/x" it does not run and the curve lands in the root.
    Group root;
    root.name = splitName(mEntries.front().name).front();
    for (const Entry& e : mEntries) {
        const std::vector<std::string> parts = splitName(e.name);
        Group* group = &root;
        for (size_t i = 1; i + 1 < parts.size(); ++i)
            group = group->child(parts[i]);
        group->curves.push_back(std::make_pair(parts.back(), &e));
    }
    _writeGroup(out, root, time, values);
    return true;
}

// The collection is built in memory first, so one that fails the check does not touch a file
// already at the path. Opening the file does empty it, and a failed write then removes it.
bool CurveCollectionWriter::writeFile(const std::string& path, std::string& error) const {
    BasicBinaryWriter out;
    if (!write(out, error))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot open [" + path + "] for writing";
        return false;
    }
    const size_t size = static_cast<size_t>(out.getSize());
    const bool ok = std::fwrite(out.getBuffer(), 1, size, f) == size;
    // fclose is called first so that the file is closed whether or not the write succeeded, and
    // before it is removed.
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write [" + path + "]";
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace CurvePack
