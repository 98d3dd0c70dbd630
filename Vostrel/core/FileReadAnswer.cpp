/*
 * Takes the buffer out of a read record and keeps it until it is released or the answer is
 * destroyed. The constructor settles ownership and success once, and the accessors then read the
 * record in place, with fallbacks when there is none.
 */
#include "Vostrel/core/FileReadAnswer.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"

namespace Vostrel {

namespace {
// The accessors return references, so their fallbacks must outlive the call.
std::string const kNoPath;
PropertyList const kNoUserData;
} // namespace

FileReadAnswer::FileReadAnswer(void* data, char const* who) {
    auto* record = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    if (!record) {
        Logger::printf("Vostrel", 4, "%s: the read callback got no answer record; taken as not read\n",
                       who ? who : "");
        return;
    }
    mRecord = record;
    char* buffer = record->mBuffer;
    // Clearing the record's pointer leaves one owner, even if a second answer is made from the
    // same record.
    record->mBuffer = nullptr;
    // A buffer that comes with any other result is not the file: it is freed unread.
    if (record->mResult == FileManager::kResultRead && buffer) {
        mBuffer = buffer;
        mRead = true;
    } else {
        delete[] buffer;
    }
}

FileReadAnswer::~FileReadAnswer() {
    delete[] mBuffer;
}

unsigned int FileReadAnswer::length() const {
    // This tests mRead and not mBuffer, so the length survives release().
    return mRead ? mRecord->mLength : 0;
}

int FileReadAnswer::result() const {
    return mRecord ? mRecord->mResult : FileManager::kResultNotFound;
}

std::string const& FileReadAnswer::path() const {
    return mRecord ? mRecord->mPath : kNoPath;
}

std::string const& FileReadAnswer::actualPath() const {
    return mRecord ? mRecord->mActualPath : kNoPath;
}

PropertyList const& FileReadAnswer::userData() const {
    return mRecord && mRecord->mUserData ? *mRecord->mUserData : kNoUserData;
}

char* FileReadAnswer::release() {
    char* buffer = mBuffer;
    mBuffer = nullptr;
    return buffer;
}

} // namespace Vostrel
