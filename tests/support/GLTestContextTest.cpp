/*
 * Checks the GL support code that other tests rely on, by clearing to known colours and comparing
 * the pixels read back, on the pbuffer and then on a texture. The fixture's SetUp supplies gl
 * before each body runs. The context is shared, so bindings and viewport left by one test carry
 * into the next.
 */
#include "tests/support/GLTestContext.h"

#include <filesystem>

using namespace TestSupport;

class GLFixtureTest : public GLTest {};

TEST_F(GLFixtureTest, ClearsToAColourAndReadsItBack) {
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Green 0.5 scales to 127.5 of 255 and is expected to be stored as 128.
    EXPECT_EQ(gl->pixel(0, 0), rgba(255, 128, 0, 255));
    EXPECT_EQ(gl->pixel(GLTestContext::kWidth - 1, GLTestContext::kHeight - 1), rgba(255, 128, 0, 255));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    std::string png = artefactDir() + "/gl_fixture_clear.png";
    EXPECT_TRUE(writeFramebufferPNG(png));
    EXPECT_GT(std::filesystem::file_size(png), 0u);
}

TEST_F(GLFixtureTest, IsOpenGLES1WithTheOESFunctions) {
    std::string version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
    // "CM" marks the common profile, with fixed-function calls; an ES 2 context would fail here.
    EXPECT_NE(version.find("OpenGL ES-CM 1.1"), std::string::npos) << version;
    auto const& oes = gl->oes();
    EXPECT_NE(oes.genFramebuffers, nullptr);
    EXPECT_NE(oes.bindFramebuffer, nullptr);
    EXPECT_NE(oes.framebufferTexture2D, nullptr);
    EXPECT_NE(oes.checkFramebufferStatus, nullptr);
    EXPECT_NE(oes.deleteFramebuffers, nullptr);
    EXPECT_NE(oes.mapBuffer, nullptr);
    EXPECT_NE(oes.unmapBuffer, nullptr);
}

TEST_F(GLFixtureTest, RendersIntoAnOESFramebuffer) {
    auto const& oes = gl->oes();
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // A null pointer allocates the 64x64 storage without filling it; the clear below supplies the
    // contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    oes.genFramebuffers(1, &fbo);
    oes.bindFramebuffer(GL_FRAMEBUFFER_OES, fbo);
    oes.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, tex, 0);
    ASSERT_EQ(oes.checkFramebufferStatus(GL_FRAMEBUFFER_OES), GLenum(GL_FRAMEBUFFER_COMPLETE_OES));
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl->pixel(10, 10), rgba(0, 0, 255, 255));
    // Binding 0 makes the pbuffer the target again for later reads and draws.
    oes.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
    oes.deleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    // The viewport belongs to the context, not the framebuffer, so rebinding does not restore it
    // from 64x64.
    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
}
