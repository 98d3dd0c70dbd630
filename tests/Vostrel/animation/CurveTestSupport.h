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
#include "tests/support/MemoryFileHandler.h"

namespace CurveTestSupport {

using TestSupport::MemoryFileHandler;

// Registers a MemoryFileHandler ahead of the folders for the length of a test.
class MemoryFilesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for every test, so stored files and read counts start
    // empty each time.
    MemoryFileHandler mFiles;
    void SetUp() override { Vostrel::FileManager::getInstancePtr()->addFileHandler(0, &mFiles); }
    // The file manager was given the address of mFiles, so the handler has to be taken out before
    // the fixture is destroyed.
    void TearDown() override { Vostrel::FileManager::getInstancePtr()->removeFileHandler(&mFiles); }
};

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // The sink keeps a pointer to this object, so it must stay in place until the destructor
        // replaces the sink.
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
    // Optional hook that runs inside the curve callback, which lets a test make new requests from
    // there.
    std::function<void()> onCurve;

    void curveLoaded(void* data) {
        // The answer is stored before the hook runs, so the hook already sees it in the size of
        // curves. A copy is kept, so tests do not depend on how long the callback data lives.
        curves.push_back(*static_cast<Vostrel::CurveManager::CurveLoadedCallbackParameters*>(data));
        if (onCurve)
            onCurve();
    }
    void collectionLoaded(void* data) {
        collections.push_back(
            *static_cast<Vostrel::CurveManager::CurveCollectionLoadedCallbackParameters*>(data));
    }
    Vostrel::SharedPtr<Vostrel::Callback> curveCallback() {
        // The callback is bound to this object, so the Answers must outlive every request it was
        // passed to.
        return Vostrel::CreateMemberCallbackPtr(*this, &Answers::curveLoaded);
    }
    Vostrel::SharedPtr<Vostrel::Callback> collectionCallback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &Answers::collectionLoaded);
    }
};

} // namespace CurveTestSupport
