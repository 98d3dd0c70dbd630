// The one place curves come from: shares each curve by name (a curve file's path, or the
// name a binary curve collection gives it), reads curve files and collections through the
// file manager and answers through callbacks.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"

namespace Vostrel {

class FileManager;

class CurveManager {
public:
    typedef int ResultCode;

    struct CurveMapEntry {
        SharedPtr<Curve> mCurve;
        // The collection that registered the curve (the id of its record in the collection
        // list), or -1 for a curve read from a single file.
        int mCollectionIndex = -1;
    };

    struct CurveCollection {
        std::string mName;
        bool mLoaded = false;
        // Unique for the run, so unloading one collection never touches another's curves.
        int mId = -1;
    };

    struct PtrCurvePtrCallback {
        SharedPtr<Curve>* mHolder = nullptr;
        SharedPtr<Callback> mCallback;
    };

    // Given to curve callbacks (lives only during the call). Result: 1 read (or already
    // known), 3 not found.
    struct CurveLoadedCallbackParameters {
        std::string mPath;
        SharedPtr<Curve> mCurve;
        ResultCode mResult = 0;
    };

    // Given to collection callbacks (lives only during the call).
    struct CurveCollectionLoadedCallbackParameters {
        std::string mPath;
        bool mLoaded = false;
    };

    static const uint32_t kCollectionMagicV1 = 0xC081EC54u;
    static const uint32_t kCollectionMagic = 0xC081EC55u;

    static CurveManager* getManager();

    // Fills the holder with the curve of that name. A name not yet known is read from its
    // file; meanwhile (and for a missing or broken file for good) the holder has the shared
    // empty curve. The callback, when set, is answered with CurveLoadedCallbackParameters.
    void getCurve(SharedPtr<Curve>* holder, const std::string& path,
                  SharedPtr<Callback> callback = SharedPtr<Callback>());
    void getCurve(SharedPtr<Curve>& holder, const std::string& path,
                  SharedPtr<Callback> callback = SharedPtr<Callback>()) {
        getCurve(&holder, path, callback);
    }

    // Loads a binary curve collection with every group, or only the named groups (an empty
    // set loads every group).
    void loadCurveCollection(const std::string& path, SharedPtr<Callback> callback = SharedPtr<Callback>());
    void loadCurveCollection(const std::string& path, SharedPtr<Callback> callback,
                             const std::set<std::string>& groups);
    // Removes the curves a loaded collection registered (holders keep their shares).
    void unloadCurveCollection(const std::string& path);

    // Drops the entries nobody else holds and the entries of files that gave no curve.
    void optimize();
    void printMappedCurves() const;

    static SharedPtr<Curve> getEmptyCurve() { return EmptyCurve; }
    static SharedPtr<Curve> getOneCurve() { return OneCurve; }

    // Read access for tools and tests.
    bool hasCurve(const std::string& name) const { return mCurves.count(name) != 0; }
    const std::map<std::string, CurveMapEntry>& getCurveTable() const { return mCurves; }
    const std::vector<CurveCollection>& getCollections() const { return mCollections; }

    void _initCurveFileLoaded(void* data);
    void _initCurveCollectionLoaded(void* data);

    static bool _shouldLoadCurve(const std::set<std::string>& groups, const std::string& name);
    static bool _shouldLoadGroup(const std::set<std::string>& groups, const std::string& name);

    bool _loadV1Collection(const std::string& path, const char* buffer, unsigned length,
                           const std::set<std::string>& groups);
    bool _loadV2Collection(const std::string& path, const char* buffer, unsigned length,
                           const std::set<std::string>& groups);
    bool _loadV3Collection(const std::string& path, const char* buffer, unsigned length,
                           const std::set<std::string>& groups);

    // A LinearCurve without keys (0 everywhere) and LinearCurve(1.0) (1 everywhere).
    static SharedPtr<Curve> EmptyCurve;
    static SharedPtr<Curve> OneCurve;
    // The group filter of the collection load in progress (empty: every group).
    static std::set<std::string> tempAnimationsToLoad;

private:
    CurveManager();
    ~CurveManager();
    CurveManager(const CurveManager&) = delete;
    CurveManager& operator=(const CurveManager&) = delete;

    typedef std::vector<std::pair<std::string, Curve*>> ParsedCurves;

    // Registers every parsed curve under a new loaded collection record (ownership passes
    // to the table); a collection is taken whole or not at all.
    void _commitCollection(const std::string& path, ParsedCurves& curves);
    // Commits the parsed curves, or (when the read broke) logs it and discards them all.
    bool _finishCollection(const std::string& path, ParsedCurves& curves, bool broken);
    static void _discard(ParsedCurves& curves);
    void _finishCurveRequests(const std::string& path, SharedPtr<Curve> const& curve, ResultCode result);

    FileManager* mFileManager;
    std::map<std::string, CurveMapEntry> mCurves;
    std::vector<CurveCollection> mCollections;
    int mNextCollectionId;
    std::multimap<std::string, PtrCurvePtrCallback> mPendingCurves;
    std::multimap<std::string, SharedPtr<Callback>> mPendingCollections;
};

} // namespace Vostrel
