// Test aids for the curve tests: an in-memory file handler asked before the folders, and a
// log capture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"

namespace CurveTestSupport {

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

// Registers a MemoryFileHandler ahead of the folders for the length of a test.
class MemoryFilesTest : public ::testing::Test {
protected:
    MemoryFileHandler mFiles;
    void SetUp() override { Vostrel::FileManager::getInstancePtr()->addFileHandler(0, &mFiles); }
    void TearDown() override { Vostrel::FileManager::getInstancePtr()->removeFileHandler(&mFiles); }
};

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        Vostrel::Logger::setSink(
            [this](const char*, Vostrel::Logger::Severity, const std::string& m) { lines.push_back(m); });
    }
    ~LogCapture() { Vostrel::Logger::setSink(Vostrel::Logger::Sink()); }
    int count(const std::string& part) const {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(part) != std::string::npos;
        return n;
    }
};

// Records every curve and collection answer.
struct Answers {
    std::vector<Vostrel::CurveManager::CurveLoadedCallbackParameters> curves;
    std::vector<Vostrel::CurveManager::CurveCollectionLoadedCallbackParameters> collections;
    std::function<void()> onCurve;

    void curveLoaded(void* data) {
        curves.push_back(*static_cast<Vostrel::CurveManager::CurveLoadedCallbackParameters*>(data));
        if (onCurve)
            onCurve();
    }
    void collectionLoaded(void* data) {
        collections.push_back(
            *static_cast<Vostrel::CurveManager::CurveCollectionLoadedCallbackParameters*>(data));
    }
    Vostrel::SharedPtr<Vostrel::Callback> curveCallback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &Answers::curveLoaded);
    }
    Vostrel::SharedPtr<Vostrel::Callback> collectionCallback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &Answers::collectionLoaded);
    }
};

} // namespace CurveTestSupport
