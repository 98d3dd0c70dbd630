#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"

#include <map>
#include <string>
#include <vector>

namespace Vostrel {

class ZipArchiveReader;

// Reads assets by logical name ("/Tumbel/Audio/sounds.xml") through a chain of
// file handlers asked in ascending priority, trying the platform variants of a
// name ("-HD" ...) before moving on to the next handler. Every handler answers
// inside the request call, so the callback has run when readFile returns.
class FileManager {
public:
    static constexpr int DEFAULT_HANDLER_PRIORITY = 50;

    // Result codes of ReadFileCallbackParameters::mResult.
    static constexpr int kResultRead = 1;
    static constexpr int kResultNotFound = 3;

    enum PlatformPolicy {
        PP_TryPlatformTags = 0,
        PP_ExactName = 1,
    };

    // What a read callback receives (the address of this record, valid only
    // during the call). The receiver owns mBuffer and must delete[] it.
    struct ReadFileCallbackParameters {
        int mResult = kResultNotFound;
        std::string mPath;        // the name the answering handler was asked for
        char* mBuffer = nullptr;  // whole file, new[]-allocated; null when not found
        unsigned int mLength = 0; // bytes in mBuffer (no terminating zero added)
        std::string mActualPath;  // folder path or archive entry the data came from
        std::string mHandlerName; // "FILE_SYSTEM", "ZIP" or "NOT_FOUND"
        PropertyList const* mUserData = nullptr;
    };

    // What an existence callback receives.
    struct FileExistsCallbackParameters {
        std::string mPath;
        bool mExists = false;
        std::string mActualPath;
        std::string mHandlerName;
        PropertyList const* mUserData = nullptr;
    };

    struct FileRecord {
        std::string mRequestedName;
        int mTagIndex = 0;
        PlatformPolicy mPolicy = PP_TryPlatformTags;
        size_t mHandlerIndex = 0; // position in the handler chain being asked
    };

    class FileHandler {
    public:
        virtual ~FileHandler() {}
        virtual void fileExists(std::string const& name, SharedPtr<Callback> callback,
                                PropertyList const& userData) = 0;
        virtual void readFile(std::string const& name, SharedPtr<Callback> callback,
                              PropertyList const& userData) = 0;
        virtual std::string getName() const { return "NONE"; }

    protected:
        // The answers the manager's own handlers give, for handlers made outside the engine:
        // after FileManager::_readSuccess, the buffer (new[]) goes to the callback, or is
        // freed when there is none.
        static void answerRead(SharedPtr<Callback> const& callback, std::string const& name, char* buffer,
                               unsigned int length, std::string const& actualPath, std::string const& handlerName,
                               PropertyList const& userData);
        static void answerExists(SharedPtr<Callback> const& callback, std::string const& name,
                                 std::string const& actualPath, std::string const& handlerName,
                                 PropertyList const& userData);
    };

    // Searches folders on disk; the first candidate is the name relative to the
    // working folder, then each base path joined with the name.
    class FH_StandardFileSystem : public FileHandler {
    public:
        void addBasePath(std::string const& folder, unsigned int priority);
        void fileExists(std::string const& name, SharedPtr<Callback> callback,
                        PropertyList const& userData) override;
        void readFile(std::string const& name, SharedPtr<Callback> callback,
                      PropertyList const& userData) override;
        std::string getName() const override { return "FILE_SYSTEM"; }

    private:
        std::vector<std::string> _candidates(std::string const& name) const;
        std::multimap<unsigned int, std::string> mBasePaths;
    };

    // Answers from the entries of one zip archive. A name is looked up without
    // its leading '/', then with the prefix put in front.
    class FH_ZipFileSystem : public FileHandler {
    public:
        FH_ZipFileSystem(std::string const& archivePath, std::string const& prefix);
        ~FH_ZipFileSystem() override;
        void fileExists(std::string const& name, SharedPtr<Callback> callback,
                        PropertyList const& userData) override;
        void readFile(std::string const& name, SharedPtr<Callback> callback,
                      PropertyList const& userData) override;
        std::string getName() const override { return "ZIP"; }

        void readFileSucceeded(std::string const& name, std::string const& entry,
                               SharedPtr<Callback> callback, PropertyList const& userData);
        void fileExistsSuceeded(std::string const& name, std::string const& entry,
                                SharedPtr<Callback> callback, PropertyList const& userData);

        std::vector<std::string> const& getEntryNames() const { return mEntryNames; }

    private:
        FH_ZipFileSystem(FH_ZipFileSystem const&) = delete;
        FH_ZipFileSystem& operator=(FH_ZipFileSystem const&) = delete;
        // The entry that answers for a name, or an empty string.
        std::string _findEntry(std::string const& name, bool dropSecondSlash) const;

        ZipArchiveReader* mArchive = nullptr;
        std::string mArchivePath;
        std::string mPrefix;
        std::vector<std::string> mEntryNames;
        // A damaged entry is reported at error severity once per archive, the rest quietly.
        bool mReportedDamage = false;
    };

    static FileManager* getInstancePtr();
    // The folder downloaded content is installed into (the archive installer sets it through
    // ZipUtilities::mUserStoreBasePath, which names this string); empty until then.
    static std::string mUserStoreBasePath;

    void addFileHandler(int priority, FileHandler* handler);
    // Removes the first entry that holds the handler (does not delete it).
    void removeFileHandler(FileHandler* handler);
    void updatePlatformTags();

    // Reads a whole file; the callback is invoked exactly once with a
    // ReadFileCallbackParameters (unless no handler is registered at all).
    void readFile(std::string const& name, SharedPtr<Callback> callback,
                  PropertyList const& userData = PropertyList(), PlatformPolicy policy = PP_TryPlatformTags);
    // The same for an existence check, answered with FileExistsCallbackParameters.
    void fileExists(std::string const& name, SharedPtr<Callback> callback,
                    PropertyList const& userData = PropertyList(),
                    PlatformPolicy policy = PP_TryPlatformTags);

    // Called by a handler from inside its readFile / fileExists with the name it
    // was asked for.
    void _readSuccess(std::string const& name, FileHandler* handler);
    void _readFail(std::string const& name, FileHandler* handler, SharedPtr<Callback> callback,
                   PropertyList const& userData);
    void _existSuccess(std::string const& name, FileHandler* handler);
    void _existFail(std::string const& name, FileHandler* handler, SharedPtr<Callback> callback,
                    PropertyList const& userData);

    void _printFileRequests() const;

    FH_StandardFileSystem* getDefaultHandler() const { return mDefaultHandler; }
    std::vector<std::string> const& getPlatformTags() const { return mPlatformTags; }

    // Turns a logical name into the form handlers see: repeated leading '/'
    // folded into one, empty and "." components dropped. Names with a ".."
    // component, a NUL byte or nothing left are refused (false).
    static bool normalizeName(std::string const& name, std::string& out);

    static FileManager* sInstance;

private:
    FileManager();
    ~FileManager();
    FileManager(FileManager const&) = delete;
    FileManager& operator=(FileManager const&) = delete;

    typedef std::multimap<int, FileHandler*> HandlerChain;

    bool _startRequest(std::string const& name, PlatformPolicy policy,
                       std::map<std::string, FileRecord>& records, std::string& firstName,
                       FileRecord& record);
    // Decides where a failed request goes next. Returns the handler to ask and
    // stores the record under the next name, or returns null when nothing is left.
    FileHandler* _nextAttempt(std::string const& name, std::map<std::string, FileRecord>& records,
                              std::string& nextName, bool& nextHandler);
    FileHandler* _handlerAt(size_t index) const;
    // Hand one answer to the callback, when there is one; a read buffer nobody takes is freed.
    static void _answerRead(SharedPtr<Callback> const& callback, int result, std::string const& path,
                            char* buffer, unsigned int length, std::string const& actualPath,
                            std::string const& handlerName, PropertyList const& userData);
    static void _answerExists(SharedPtr<Callback> const& callback, bool exists, std::string const& path,
                              std::string const& actualPath, std::string const& handlerName,
                              PropertyList const& userData);

    HandlerChain mFileHandlers;
    std::map<std::string, FileRecord> mExistRecords;
    std::map<std::string, FileRecord> mReadRecords;
    std::vector<std::string> mPlatformTags;
    FH_StandardFileSystem* mDefaultHandler = nullptr;
    std::map<std::string, int> mReadCounts;
};

} // namespace Vostrel
