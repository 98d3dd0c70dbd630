/*
 * Hands out shared curves by name from a cache, filled from XML curve files and from binary
 * collections. A request is entered in a pending list before its file is read; the completion
 * handler parses the data, updates the cache and answers everyone waiting. Collections come in
 * three layouts, chosen by magic and version, and their curves reach the cache only when the whole
 * file was read. Cache entries carry their collection's id, so unloading removes just those, while
 * holders keep their curves through shared pointers. A path still pending when readFile returns is
 * treated as failed.
 */
#include "Vostrel/animation/CurveManager.h"

#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/core/BasicBinaryReader.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"

namespace Vostrel {

namespace {

const char* const kTag = "Vostrel";
// User-data key carrying the requested name to the completion handlers, so an answer is
// matched to its request whatever form of the name the file manager reports.
const char* const kRequestPathKey = "curve_request_path";

// The path from the request comes first, because the pending lists and the cache are keyed by it;
// the file manager's own path is used when the user data lacks the key.
std::string requestPath(const FileReadAnswer& read) {
    const Property* p = read.userData().getValueForKey(kRequestPathKey);
    if (p)
        return p->asString();
    return read.path();
}

// Smallest sizes of the pieces of a collection, used to refuse counts that cannot fit.
const uint64_t kMinGroupBytes = 16; // empty name field, size, curve count, child count
// Name length, type and the smallest raw record: a key count of 0 plus 16 bytes of loop types and
// time ranges, 28 bytes in all.
const uint64_t kMinV1EntryBytes = 4 + 4 + 20;
const uint64_t kMinEntryBytes = 4 + 1 + 1 + 4;
const uint32_t kTimeRecordId = 3;

bool validFlags(unsigned flags) {
    const unsigned known = CCF_ONE_BYTE | CCF_TWO_BYTE | CCF_POSITION_VALUE;
    if (flags & ~known)
        return false;
    if ((flags & CCF_ONE_BYTE) && (flags & CCF_TWO_BYTE))
        return false;
    return true;
}

uint8_t readByte(BasicBinaryReader& in) {
    uint8_t b = 0;
    in.readRecord(b);
    return b;
}

struct CompressionTables {
    std::map<unsigned, CompressionRecord> byId;
    CompressionRecord time;
    CompressionRecord value;
};

// The record table (position-value collections) or the value and time records.
bool readCompressionTables(BasicBinaryReader& in, unsigned flags, CompressionTables& out) {
    if (flags & CCF_POSITION_VALUE) {
        uint32_t count = 0;
        if (!in.read(count))
            return false;
        // Each record takes 9 bytes: an id and two floats. Returning false is enough here without
        // marking the reader, because the callers give up at once on it.
        if (static_cast<uint64_t>(count) * 9 > in.bytesLeft()) {
            Logger::printf(kTag, 4, "ERROR: compression record table of %u records does not fit\n", count);
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned id = readByte(in);
            CompressionRecord record;
            in.read(record.minimum);
            in.read(record.maximum);
            if (out.byId.count(id)) {
                Logger::printf(kTag, 4, "ERROR: Two compression records have the same id: [%d]\n",
                               static_cast<int>(id));
                return false;
            }
            out.byId[id] = record;
        }
        std::map<unsigned, CompressionRecord>::const_iterator t = out.byId.find(kTimeRecordId);
        out.time = t != out.byId.end() ? t->second : CompressionRecord();
    } else if (flags & (CCF_ONE_BYTE | CCF_TWO_BYTE)) {
        in.read(out.value.minimum);
        in.read(out.value.maximum);
        in.read(out.time.minimum);
        in.read(out.time.maximum);
    }
    return !in.hasError();
}

// Selector 1, 2, 3 picks the value record of id 0, 1, 2; false for any other selector.
bool selectValueRecord(const CompressionTables& tables, unsigned selector, CompressionRecord& out) {
    // out stays untouched on false, and _loadV3Collection relies on that to keep its previous
    // choice.
    if (selector < 1 || selector > 3)
        return false;
    std::map<unsigned, CompressionRecord>::const_iterator r = tables.byId.find(selector - 1);
    out = r != tables.byId.end() ? r->second : CompressionRecord();
    return true;
}

void logOverclaimed(const std::string& path) {
    Logger::printf(kTag, 4, "ERROR!  curve collection [%s] claims more curves than it holds\n", path.c_str());
}

bool headerOk(const BasicBinaryReader& in, unsigned flags, const std::string& path) {
    if (in.hasError() || !validFlags(flags)) {
        Logger::printf(kTag, 4, "ERROR!  curve collection [%s] has a broken header (flags %u)\n",
                       path.c_str(), flags);
        return false;
    }
    return true;
}

// Relies on CT_TWEENED_LINEAR being the highest CurveType value; a type added after it must be let
// through here as well as in newCurveOfType.
bool knownCurveType(unsigned type, const std::string& name, const std::string& path) {
    if (type > CT_TWEENED_LINEAR) {
        Logger::printf(kTag, 4, "ERROR!  curve [%s] of unknown type [%u] in [%s]\n", name.c_str(), type,
                       path.c_str());
        return false;
    }
    return true;
}

} // namespace

// One shared object for all requests without a curve of their own; optimize compares against it to
// find entries that hold nothing worth keeping.
SharedPtr<Curve> CurveManager::EmptyCurve(new LinearCurve());
SharedPtr<Curve> CurveManager::OneCurve(new LinearCurve(1.0f));
// Carries the group filter to the completion handler, which gets only a data pointer: set just
// before the read and cleared by the handler. An empty set means all groups.
std::set<std::string> CurveManager::tempAnimationsToLoad;

// Ids count up from 0, which leaves -1 free to mark cache entries that belong to no collection.
CurveManager::CurveManager() : mFileManager(FileManager::getInstancePtr()), mNextCollectionId(0) {}

CurveManager::~CurveManager() {}

CurveManager* CurveManager::getManager() {
    // Lives until exit; destroyed before the shared empty and one curves it hands out.
    static CurveManager sManager;
    return &sManager;
}

// ---- single curve files ------------------------------------------------------------

void CurveManager::getCurve(SharedPtr<Curve>* holder, const std::string& path, SharedPtr<Callback> callback) {
    // A cached name is answered at once: the holder is filled and the callback runs before this
    // function returns. Otherwise the holder pointer is kept until the read is answered, so it
    // must stay valid until then.
    std::map<std::string, CurveMapEntry>::iterator found = mCurves.find(path);
    if (found != mCurves.end()) {
        const SharedPtr<Curve> curve = found->second.mCurve ? found->second.mCurve : EmptyCurve;
        if (holder)
            *holder = curve;
        if (callback) {
            CurveLoadedCallbackParameters params;
            params.mPath = path;
            params.mCurve = curve;
            params.mResult = FileManager::kResultRead;
            callback->invoke(&params);
        }
        return;
    }

    // Asked before the insert, which would otherwise make the path look pending through its own
    // entry. Later requests for the same path join the list and share the one read.
    const bool alreadyPending = mPendingCurves.count(path) != 0;
    PtrCurvePtrCallback request;
    request.mHolder = holder;
    request.mCallback = callback;
    mPendingCurves.insert(std::make_pair(path, request));
    // Has to happen before readFile: the handler may run inside that call, and setting the empty
    // curve afterwards would overwrite the loaded one.
    if (holder)
        *holder = EmptyCurve;
    if (alreadyPending)
        return;

    PropertyList userData;
    userData.setValueForKey(kRequestPathKey, Property(path));
    mFileManager->readFile(path, CreateMemberCallbackPtr(*this, &CurveManager::_initCurveFileLoaded),
                           userData, FileManager::PP_ExactName);
    // Relies on readFile calling the handler before it returns. An answer given later would find
    // its waiters already served with the empty curve.
    if (mPendingCurves.count(path) != 0) {
        // The read was never answered (no handler at all): the waiting holders keep the
        // empty curve and are told so, rather than waiting for good.
        Logger::printf(kTag, 4, "ERROR!  curve file [%s] was not answered\n", path.c_str());
        _finishCurveRequests(path, EmptyCurve, FileManager::kResultNotFound);
    }
}

void CurveManager::_initCurveFileLoaded(void* data) {
    FileReadAnswer read(data, "CurveManager");
    const std::string path = requestPath(read);
    SharedPtr<Curve> result = EmptyCurve;
    if (read.isRead()) {
        // The cache is looked at again, because a collection may have supplied this name since the
        // request was made; that curve then wins and the file is not parsed.
        std::map<std::string, CurveMapEntry>::iterator found = mCurves.find(path);
        if (found == mCurves.end()) {
            xmlDocPtr doc = nullptr;
            xmlNode* root = XML::loadDocMemory(read.data(), read.length(), doc);
            Curve* curve = Curve::loadFromXml(root, 0.0f);
            // Freed after loadFromXml, not before, since root points into the document.
            if (doc)
                XML::cleanupDoc(doc);
            if (curve)
                result = SharedPtr<Curve>(curve);
            else
                Logger::printf(kTag, 4, "ERROR!  [%s] is not a curve file; its holders get the empty curve\n",
                               path.c_str());
        } else if (found->second.mCurve) {
            result = found->second.mCurve;
        }
    } else {
        Logger::printf(kTag, 4, "ERROR!  curve file [%s] not found; its holders get the empty curve\n",
                       path.c_str());
    }
    _finishCurveRequests(path, result, read.result());
}

void CurveManager::_finishCurveRequests(const std::string& path, SharedPtr<Curve> const& curve,
                                        ResultCode result) {
    // Taken out first, so a callback that asks for curves again finds a consistent state.
    std::vector<PtrCurvePtrCallback> waiting;
    std::pair<std::multimap<std::string, PtrCurvePtrCallback>::iterator,
              std::multimap<std::string, PtrCurvePtrCallback>::iterator>
        range = mPendingCurves.equal_range(path);
    for (std::multimap<std::string, PtrCurvePtrCallback>::iterator it = range.first; it != range.second; ++it)
        waiting.push_back(it->second);
    mPendingCurves.erase(range.first, range.second);

    // A failed read is remembered too, so later requests answer at once with the empty
    // curve and the failure is logged once. An entry a collection made meanwhile stays.
    if (mCurves.find(path) == mCurves.end()) {
        CurveMapEntry entry;
        entry.mCurve = curve;
        entry.mCollectionIndex = -1;
        mCurves[path] = entry;
    }
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i].mHolder)
            *waiting[i].mHolder = curve;
        if (waiting[i].mCallback) {
            CurveLoadedCallbackParameters params;
            params.mPath = path;
            params.mCurve = curve;
            params.mResult = result;
            waiting[i].mCallback->invoke(&params);
        }
    }
}

// ---- collections -------------------------------------------------------------------

void CurveManager::loadCurveCollection(const std::string& path, SharedPtr<Callback> callback) {
    const std::set<std::string> groups = tempAnimationsToLoad;
    loadCurveCollection(path, callback, groups);
}

void CurveManager::loadCurveCollection(const std::string& path, SharedPtr<Callback> callback,
                                       const std::set<std::string>& groups) {
    const bool alreadyPending = mPendingCollections.count(path) != 0;
    mPendingCollections.insert(std::make_pair(path, callback));
    if (alreadyPending)
        return;
    tempAnimationsToLoad = groups;
    PropertyList userData;
    userData.setValueForKey(kRequestPathKey, Property(path));
    mFileManager->readFile(path, CreateMemberCallbackPtr(*this, &CurveManager::_initCurveCollectionLoaded),
                           userData, FileManager::PP_ExactName);
    if (mPendingCollections.count(path) != 0) {
        Logger::printf(kTag, 4, "ERROR!  curve collection [%s] was not answered\n", path.c_str());
        // Runs the handler by hand with a failed result, so the filter is cleared and the waiting
        // callbacks are told through the same code as for a real answer.
        FileManager::ReadFileCallbackParameters failed;
        failed.mResult = FileManager::kResultNotFound;
        failed.mPath = path;
        failed.mUserData = &userData;
        _initCurveCollectionLoaded(&failed);
    }
}

void CurveManager::_initCurveCollectionLoaded(void* data) {
    FileReadAnswer read(data, "CurveManager");
    const std::string path = requestPath(read);
    bool loaded = false;
    if (read.isRead()) {
        // Reads two words to tell the layouts apart. The first layout has no version field, so its
        // second word is already the curve count, and its loader starts at offset 4; the others
        // start at 8 and 12. Version is therefore tested only together with the newer magic.
        BasicBinaryReader header(read.data(), read.length());
        const uint32_t magic = header.readUInt32();
        const uint32_t version = header.readUInt32();
        if (header.hasError())
            Logger::printf(kTag, 4, "ERROR!  curve collection [%s] is too short\n", path.c_str());
        else if (magic == kCollectionMagic && version == 3)
            loaded = _loadV3Collection(path, read.data(), read.length(), tempAnimationsToLoad);
        else if (magic == kCollectionMagic && version == 2)
            loaded = _loadV2Collection(path, read.data(), read.length(), tempAnimationsToLoad);
        else if (magic == kCollectionMagicV1)
            loaded = _loadV1Collection(path, read.data(), read.length(), tempAnimationsToLoad);
        else
            Logger::printf(kTag, 4, "ERROR!  [%s] is not a curve collection (magic 0x%08X, version %u)\n",
                           path.c_str(), magic, version);
    } else {
        Logger::printf(kTag, 4, "ERROR!  curve collection [%s] not found\n", path.c_str());
    }
    // Cleared before the callbacks run, so that a callback can fill the set for a load of its own
    // without losing it here.
    tempAnimationsToLoad.clear();

    std::vector<SharedPtr<Callback>> waiting;
    std::pair<std::multimap<std::string, SharedPtr<Callback>>::iterator,
              std::multimap<std::string, SharedPtr<Callback>>::iterator>
        range = mPendingCollections.equal_range(path);
    for (std::multimap<std::string, SharedPtr<Callback>>::iterator it = range.first; it != range.second; ++it)
        waiting.push_back(it->second);
    mPendingCollections.erase(range.first, range.second);
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (!waiting[i])
            continue;
        CurveCollectionLoadedCallbackParameters result;
        result.mPath = path;
        result.mLoaded = loaded;
        waiting[i]->invoke(&result);
    }
}

// Until they are committed, the parsed curves are bare pointers owned by this list, and nothing
// else frees them.
void CurveManager::_discard(ParsedCurves& curves) {
    for (size_t i = 0; i < curves.size(); ++i)
        delete curves[i].second;
    curves.clear();
}

// All or nothing: one bad record makes the whole collection fail, and the cache is left as it was.
bool CurveManager::_finishCollection(const std::string& path, ParsedCurves& curves, bool broken) {
    if (broken) {
        Logger::printf(kTag, 4, "ERROR!  curve collection [%s] is truncated or broken; nothing loaded\n",
                       path.c_str());
        _discard(curves);
        return false;
    }
    _commitCollection(path, curves);
    return true;
}

void CurveManager::_commitCollection(const std::string& path, ParsedCurves& curves) {
    CurveCollection record;
    record.mName = path;
    record.mLoaded = true;
    record.mId = mNextCollectionId++;
    mCollections.push_back(record);
    for (size_t i = 0; i < curves.size(); ++i) {
        // An existing entry of the same name is replaced and now belongs to this collection;
        // whoever holds the old curve keeps it. If a file lists a name twice, the later curve
        // stays.
        CurveMapEntry& entry = mCurves[curves[i].first];
        entry.mCurve = SharedPtr<Curve>(curves[i].second);
        entry.mCollectionIndex = record.mId;
    }
    // The shared pointers own the curves from here on, so the list must forget them without
    // deleting.
    curves.clear();
}

bool CurveManager::_loadV1Collection(const std::string& path, const char* buffer, unsigned length,
                                     const std::set<std::string>& groups) {
    BasicBinaryReader in(buffer, length, 4);
    uint32_t count = 0;
    if (!in.read(count) || static_cast<uint64_t>(count) * kMinV1EntryBytes > in.bytesLeft()) {
        logOverclaimed(path);
        return false;
    }
    ParsedCurves parsed;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        uint32_t type = 0;
        if (!readStringFromBuffer(in, name) || !in.read(type))
            break;
        if (!knownCurveType(type, name, path)) {
            // An entry of unknown kind cannot be skipped: its length is not known.
            _discard(parsed);
            return false;
        }
        const bool wanted = _shouldLoadCurve(groups, name);
        // An unwanted curve is read all the same, because the next entry can be found only by
        // reading through this one; it is then deleted.
        Curve* curve = Curve::createCurveForTypeFromBuffer(static_cast<CurveType>(type), in);
        if (!curve)
            break;
        if (wanted)
            parsed.push_back(std::make_pair(name, curve));
        else
            delete curve;
    }
    return _finishCollection(path, parsed, in.hasError());
}

bool CurveManager::_loadV2Collection(const std::string& path, const char* buffer, unsigned length,
                                     const std::set<std::string>& groups) {
    BasicBinaryReader in(buffer, length, 8);
    const uint32_t count = in.readUInt32();
    const uint32_t flags = in.readUInt32();
    if (!headerOk(in, flags, path))
        return false;
    CompressionTables tables;
    if (!readCompressionTables(in, flags, tables))
        return false;
    if (static_cast<uint64_t>(count) * kMinEntryBytes > in.bytesLeft()) {
        logOverclaimed(path);
        return false;
    }
    ParsedCurves parsed;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!readStringFromBuffer(in, name))
            break;
        const bool wanted = _shouldLoadCurve(groups, name);
        const unsigned type = readByte(in);
        // The selector byte is present in every entry, but counts only for position-value
        // collections; otherwise all curves share tables.value.
        const unsigned selector = readByte(in);
        if (in.hasError())
            break;
        CompressionRecord value = tables.value;
        // This layout refuses the whole file over a selector outside 1 to 3, whereas
        // _loadV3Collection carries on with the previous record.
        if ((flags & CCF_POSITION_VALUE) && !selectValueRecord(tables, selector, value)) {
            Logger::printf(
                kTag, 3,
                "Curve type [%d] for curve [%s] cannot be used in a Skeletal Animation Collection!!\n",
                static_cast<int>(type), name.c_str());
            _discard(parsed);
            return false;
        }
        if (!knownCurveType(type, name, path)) {
            _discard(parsed);
            return false;
        }
        Curve* curve = Curve::createCurveForTypeFromBuffer(static_cast<CurveType>(type), flags, in,
                                                           tables.time, value, 0.0f);
        if (!curve)
            break;
        if (wanted)
            parsed.push_back(std::make_pair(name, curve));
        else
            delete curve;
    }
    return _finishCollection(path, parsed, in.hasError());
}

bool CurveManager::_loadV3Collection(const std::string& path, const char* buffer, unsigned length,
                                     const std::set<std::string>& groups) {
    BasicBinaryReader in(buffer, length, 12);
    const uint32_t flags = in.readUInt32();
    in.readUInt32();
    if (!headerOk(in, flags, path))
        return false;
    CompressionTables tables;
    if (!readCompressionTables(in, flags, tables))
        return false;

    ParsedCurves parsed;
    // Pre-order walk: a group is followed by its curves, then by its child groups. The
    // stacks hold the names of the open groups and how many of their children are still to
    // come; finished groups are closed before the next group is placed, so a sibling that
    // follows a deeper subtree gets its parent's prefix.
    int64_t groupsToRead = 1;
    // Both stacks have one entry per open group and grow and shrink together. Take a with children
    // b and c, where b has a child d: after d, its 0 and b's 0 are popped, a still has 1 to come,
    // so c gets the prefix a/c/.
    std::vector<std::string> names;
    std::vector<uint32_t> childrenLeft;
    // Declared outside the loops, so a choice made for one curve carries over to later curves and
    // groups whose selector is not 1 to 3.
    CompressionRecord value = tables.value;
    bool broken = false;
    while (groupsToRead > 0 && !broken) {
        const uint64_t groupStart = in.mPosition;
        std::string groupName;
        if (!readStringFromBuffer(in, groupName))
            break;
        const uint32_t groupSize = in.readUInt32();
        const uint32_t curveCount = in.readUInt32();
        const uint32_t childCount = in.readUInt32();
        if (in.hasError())
            break;
        // groupSize counts from the start of the name field and covers the whole subtree. It must
        // at least hold the header just read, or skipping the group would move the reader
        // backwards, and must not reach past the end of the buffer.
        if (groupSize < in.mPosition - groupStart || groupSize > in.mSize - groupStart ||
            static_cast<uint64_t>(curveCount) * kMinEntryBytes > in.bytesLeft() ||
            static_cast<uint64_t>(childCount) * kMinGroupBytes > in.bytesLeft()) {
            Logger::printf(kTag, 4, "ERROR!  group [%s] of curve collection [%s] does not fit\n",
                           groupName.c_str(), path.c_str());
            broken = true;
            break;
        }

        while (!childrenLeft.empty() && childrenLeft.back() == 0) {
            childrenLeft.pop_back();
            names.pop_back();
        }
        if (!childrenLeft.empty())
            --childrenLeft.back();

        // The filter compares the group's own name, not its full path. A group without curves is
        // entered whatever its name, so that wanted groups below it can be found; one with curves
        // that is not wanted takes its children with it.
        if (curveCount > 0 && !_shouldLoadGroup(groups, groupName)) {
            // Skipped with its whole subtree; it still counted as one of its parent's children.
            in.mPosition = groupStart + groupSize;
            groupsToRead -= 1;
            continue;
        }

        names.push_back(groupName);
        std::string prefix;
        // Each open group adds its name and a slash, so a curve walk in c under a is cached as
        // a/c/walk.
        for (size_t i = 0; i < names.size(); ++i)
            prefix += names[i] + "/";

        for (uint32_t c = 0; c < curveCount && !broken; ++c) {
            std::string name;
            if (!readStringFromBuffer(in, name)) {
                broken = true;
                break;
            }
            const unsigned type = readByte(in);
            const unsigned selector = readByte(in);
            if (in.hasError()) {
                broken = true;
                break;
            }
            if (flags & CCF_POSITION_VALUE)
                selectValueRecord(tables, selector, value); // another selector keeps the previous choice
            if (!knownCurveType(type, prefix + name, path)) {
                broken = true;
                break;
            }
            Curve* curve = Curve::createCurveForTypeFromBuffer(static_cast<CurveType>(type), flags, in,
                                                               tables.time, value, 0.0f);
            if (!curve) {
                broken = true;
                break;
            }
            parsed.push_back(std::make_pair(prefix + name, curve));
        }
        childrenLeft.push_back(childCount);
        // This group is done and its children are now due. A root with two leaves goes 1, 2, 1, 0,
        // and the walk ends at 0.
        groupsToRead += static_cast<int64_t>(childCount) - 1;
    }
    // Groups still due mean that the walk was cut short, even if no read failed.
    return _finishCollection(path, parsed, broken || in.hasError() || groupsToRead > 0);
}

void CurveManager::unloadCurveCollection(const std::string& path) {
    for (std::vector<CurveCollection>::iterator c = mCollections.begin(); c != mCollections.end(); ++c) {
        if (c->mName != path || !c->mLoaded)
            continue;
        const int id = c->mId;
        for (std::map<std::string, CurveMapEntry>::iterator it = mCurves.begin(); it != mCurves.end();) {
            if (it->second.mCollectionIndex == id)
                it = mCurves.erase(it);
            else
                ++it;
        }
        // Invalidates c, so the function returns at once; of several records with this name the
        // first is unloaded.
        mCollections.erase(c);
        return;
    }
}

bool CurveManager::_shouldLoadGroup(const std::set<std::string>& groups, const std::string& name) {
    return groups.empty() || groups.count(name) != 0;
}

bool CurveManager::_shouldLoadCurve(const std::set<std::string>& groups, const std::string& name) {
    if (groups.empty())
        return true;
    // The last directory of the name is taken as the group, so root/walk/arm belongs to walk.
    const std::string directory = StringHelper::dirname(name);
    return groups.count(StringHelper::basename(directory)) != 0;
}

// ---- housekeeping ------------------------------------------------------------------

void CurveManager::optimize() {
    for (std::map<std::string, CurveMapEntry>::iterator it = mCurves.begin(); it != mCurves.end();) {
        // A count of 1 means the map is the only owner. Entries with the empty curve go too, among
        // them those that remember a failed read, so the next getCurve for such a path reads the
        // file again. The null test has to come before getCount.
        const SharedPtr<Curve>& curve = it->second.mCurve;
        if (!curve || curve == EmptyCurve || curve.getCount() == 1)
            it = mCurves.erase(it);
        else
            ++it;
    }
}

void CurveManager::printMappedCurves() const {
    for (std::map<std::string, CurveMapEntry>::const_iterator it = mCurves.begin(); it != mCurves.end(); ++it)
        Logger::printf(kTag, 2, "Curve Name: [%s]\n", it->first.c_str());
}

} // namespace Vostrel
