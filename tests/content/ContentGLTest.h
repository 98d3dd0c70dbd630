// The fixture of content tests that load built content into the engine: the shared GL
// context with the OES functions fetched, and the built content folder mounted.
#pragma once

#include "ContentTestHelpers.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "tests/support/GLTestContext.h"

namespace ContentTest {

class ContentGLTest : public TestSupport::GLTest {
protected:
    // Sets up GL and the content folder; false (gl is null) when the test is skipped.
    bool setUpContent() {
        TestSupport::GLTest::SetUp();
        if (!gl) {
            return false;
        }
        Vostrel::GLExtensions::fetchOESFunctions();
        mountContentFolder();
        return true;
    }
    void SetUp() override { setUpContent(); }
    void TearDown() override {
        if (mArchive) {
            Vostrel::FileManager::getInstancePtr()->removeFileHandler(mArchive);
            delete mArchive;
            mArchive = nullptr;
        }
    }
    // Mounts the built texture archive as the game mounts it, until the test ends.
    void mountTextureArchive() {
        mArchive = new Vostrel::FileManager::FH_ZipFileSystem(contentPath("/Tumbel/vostex.bin"), "/Tumbel/Textures/");
        Vostrel::FileManager::getInstancePtr()->addFileHandler(Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY + 1,
                                                               mArchive);
    }

    Vostrel::FileManager::FH_ZipFileSystem* mArchive = nullptr;
};

} // namespace ContentTest
