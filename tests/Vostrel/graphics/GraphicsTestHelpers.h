// Shared helpers of the graphics tests: a scratch content folder that the file manager
// reads from (the working folder of the test process), image writers, and drawing a
// texture into a render target to read it back.
#pragma once

#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/Texture.h"
#include "tests/support/GLTestContext.h"

#include <stb_image_write.h>
#include <webp/encode.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace GraphicsTest {

// Makes (once per process) an empty scratch folder and makes it the working folder,
// so that "/Tumbel/..." names resolve inside it; fetches the OES functions the way
// the port does at start. Call with the GL context current. Returns the folder.
inline std::string const& contentDir() {
    static std::string dir = [] {
        std::filesystem::path p = std::filesystem::path(TestSupport::artefactDir()) / "graphics-content";
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p / "Tumbel" / "Textures");
        std::filesystem::create_directories(p / "Tumbel" / "Data");
        std::filesystem::current_path(p);
        Vostrel::GLExtensions::fetchOESFunctions();
        return p.string();
    }();
    return dir;
}

// The real path of a logical name ("/Tumbel/Textures/a.png").
inline std::string realPath(std::string const& logical) {
    std::filesystem::path p = std::filesystem::path(contentDir()) / logical.substr(1);
    std::filesystem::create_directories(p.parent_path());
    return p.string();
}

inline void writeBytes(std::string const& logical, std::vector<uint8_t> const& bytes) {
    std::ofstream out(realPath(logical), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(std::string const& logical, std::string const& text) {
    writeBytes(logical, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> readBytes(std::string const& logical) {
    std::ifstream in(realPath(logical), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A test image: every pixel different, alpha varying too.
inline std::vector<uint8_t> patternRGBA(int width, int height) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(x * 2 + 1);
            p[1] = uint8_t(y * 4 + 3);
            p[2] = uint8_t((x * 7 + y * 13) & 0xFF);
            p[3] = uint8_t(255 - ((x + y) & 0x3F));
        }
    return px;
}

inline void writeImagePNG(std::string const& logical, int width, int height,
                          std::vector<uint8_t> const& rgba) {
    stbi_flip_vertically_on_write(0);
    stbi_write_png(realPath(logical).c_str(), width, height, 4, rgba.data(), width * 4);
}

inline void writeImageWebP(std::string const& logical, int width, int height,
                           std::vector<uint8_t> const& rgba) {
    uint8_t* out = nullptr;
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
    writeBytes(logical, std::vector<uint8_t>(out, out + size));
    WebPFree(out);
}

// Draws the whole GL texture (texture coordinates 0..1) over the whole target, with
// blending off, so that the target holds the texture's texels one to one when both
// have the same size. Returns the target's pixels (RGBA, bottom row first).
inline std::vector<uint8_t> drawAndGrab(unsigned textureName, Vostrel::RenderTexture2D& target) {
    using namespace Vostrel;
    target.bind();
    target.setViewport();
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    glOrthof(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    GraphicsGL::setBlending(false);
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(textureName);
    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    static GLfloat const quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableTextureClientState();
    GraphicsGL::disableColorClientState();
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glTexCoordPointer(2, GL_FLOAT, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    GraphicsGL::disableTextureClientState();
    GraphicsGL::disableVertexClientState();
    GraphicsGL::setTextureEnabled(false);
    target.unbind();

    unsigned w = 0, h = 0, type = 0;
    unsigned char* grab = target.createScreenGrab(&w, &h, &type);
    std::vector<uint8_t> out(grab, grab + size_t(w) * size_t(h) * 4);
    delete[] grab;
    return out;
}

inline uint32_t pixelAt(std::vector<uint8_t> const& rgba, int width, int x, int y) {
    uint8_t const* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return TestSupport::rgba(p[0], p[1], p[2], p[3]);
}

// Records the load callback's answers.
struct LoadRecorder {
    std::vector<std::pair<std::string, int>> answers;
    void onLoaded(void* data) {
        auto* p = static_cast<Vostrel::TextureLoadedCallbackParameters*>(data);
        answers.emplace_back(p->name, p->result);
    }
    Vostrel::SharedPtr<Vostrel::Callback> callback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &LoadRecorder::onLoaded);
    }
};

} // namespace GraphicsTest
