#pragma once

#include "Vostrel/core/FileManager.h"

#include <string>

namespace Vostrel {

// What a read callback makes of the untyped payload FileManager::readFile answers with:
//
//     void Owner::_fileRead(void* data) {
//         FileReadAnswer read(data, "Owner");
//         if (!read.isRead()) { log the failure with read.path(); return; }
//         parse(read.data(), read.length());
//     }
//
// The buffer passes to this object when it is made (the record no longer holds it), so
// every way out of the callback frees it exactly once; release() hands it on instead.
// A buffer that comes with any result but kResultRead is freed unread. A payload that is
// no record (null) is logged and answers as a failed read with an empty path and user data.
// The record's strings are read in place: use the answer only during the callback, as the
// record itself.
class FileReadAnswer {
public:
    // who: the receiver, for the log line of a missing record.
    explicit FileReadAnswer(void* data, char const* who = "a file read");
    ~FileReadAnswer();

    // False when the callback got no record at all.
    bool hasRecord() const { return mRecord != nullptr; }
    // The file was read: result kResultRead and a buffer (a read of an empty file has one).
    bool isRead() const { return mRead; }
    // The bytes (no terminating zero) while this answer holds them; null when not read.
    char const* data() const { return mBuffer; }
    // Bytes read; 0 when not read.
    unsigned int length() const;
    // The record's result; kResultNotFound on a missing record.
    int result() const;
    // The name the answering handler was asked for.
    std::string const& path() const;
    // The folder path or archive entry the data came from.
    std::string const& actualPath() const;
    // The caller's user data; an empty list when the record has none.
    PropertyList const& userData() const;
    // The record itself, for code that takes it whole; null on a missing record.
    FileManager::ReadFileCallbackParameters const* record() const { return mRecord; }

    // Hands the buffer on (new[]; the taker delete[]s it); null when not read or handed
    // on already. isRead() and length() still tell what was read.
    char* release();

private:
    FileReadAnswer(FileReadAnswer const&) = delete;
    FileReadAnswer& operator=(FileReadAnswer const&) = delete;

    FileManager::ReadFileCallbackParameters const* mRecord = nullptr;
    char* mBuffer = nullptr;
    bool mRead = false;
};

} // namespace Vostrel
