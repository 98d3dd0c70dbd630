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
};

} // namespace ContentTest
