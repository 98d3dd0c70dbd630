// An in-memory file handler for tests and fuzz targets (no test framework needed).
#pragma once

#include "Vostrel/core/FileManager.h"

#include <cstring>
#include <map>
#include <string>

namespace TestSupport {

// Serves files from memory under their logical names; counts the reads of each name.
// Every answer is a fresh buffer of exactly the file's size, so a reader that runs past the
// end is caught by the address sanitiser.
class MemoryFileHandler : public Vostrel::FileManager::FileHandler {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, int> reads;

    void put(const std::string& name, const std::string& bytes) { files[name] = bytes; }
    void put(const std::string& name, const char* bytes, size_t size) {
        files[name] = std::string(bytes, size);
    }

    void readFile(std::string const& name, Vostrel::SharedPtr<Vostrel::Callback> callback,
                  Vostrel::PropertyList const& userData) override {
        Vostrel::FileManager* fm = Vostrel::FileManager::getInstancePtr();
        std::map<std::string, std::string>::const_iterator it = files.find(name);
        if (it == files.end()) {
            fm->_readFail(name, this, callback, userData);
            return;
        }
        ++reads[name];
        fm->_readSuccess(name, this);
        Vostrel::FileManager::ReadFileCallbackParameters params;
        params.mResult = Vostrel::FileManager::kResultRead;
        params.mPath = name;
        params.mLength = static_cast<unsigned>(it->second.size());
        params.mBuffer = new char[params.mLength > 0 ? params.mLength : 1];
        std::memcpy(params.mBuffer, it->second.data(), it->second.size());
        params.mActualPath = name;
        params.mHandlerName = "MEMORY";
        params.mUserData = &userData;
        if (callback)
            callback->invoke(&params);
        else
            delete[] params.mBuffer;
    }

    void fileExists(std::string const& name, Vostrel::SharedPtr<Vostrel::Callback> callback,
                    Vostrel::PropertyList const& userData) override {
        Vostrel::FileManager* fm = Vostrel::FileManager::getInstancePtr();
        if (!files.count(name)) {
            fm->_existFail(name, this, callback, userData);
            return;
        }
        fm->_existSuccess(name, this);
        Vostrel::FileManager::FileExistsCallbackParameters params;
        params.mPath = name;
        params.mExists = true;
        params.mActualPath = name;
        params.mHandlerName = "MEMORY";
        params.mUserData = &userData;
        if (callback)
            callback->invoke(&params);
    }

    std::string getName() const override { return "MEMORY"; }
};

} // namespace TestSupport
