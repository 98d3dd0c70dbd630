// A GL texture filled from pixels in memory (the error texture, solid colours). Its
// mWidth and mHeight are the requested size; the GL texture is the next power of two.
#pragma once

#include "Vostrel/graphics/Texture.h"

namespace Vostrel {

class ProgrammaticTexture2D : public Texture {
public:
    ProgrammaticTexture2D(std::string const& name, TextureSettings const& settings);
    ~ProgrammaticTexture2D() override;

    // Makes an empty GL texture of that size (linear filters).
    void initWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace);

    // width x height pixels, converted with the settings and uploaded; the texture
    // keeps no copy.
    void setData(SharedPtr<std::vector<Color>> pixels) override;
    void setData(SharedPtr<std::vector<Color>> pixels, int srcX, int srcY, int dstX, int dstY, int width,
                 int height, int srcStride) override;
    // After a lost context: a new, empty GL texture of the same size.
    void reload(SharedPtr<Callback> callback,
                FileManager::PlatformPolicy policy = FileManager::PP_TryPlatformTags) override;
    void invalidate() override;

protected:
    void _applySettings() override;
};

SharedPtr<ProgrammaticTexture2D> createProgrammaticTexture2D(std::string const& name, unsigned width,
                                                             unsigned height,
                                                             TextureInMemoryColorspace colorspace);
SharedPtr<ProgrammaticTexture2D> createProgrammaticTexture2D(std::string const& name, unsigned width,
                                                             unsigned height,
                                                             TextureInMemoryColorspace colorspace,
                                                             SharedPtr<std::vector<Color>> pixels);
SharedPtr<ProgrammaticTexture2D> createProgrammaticSolidColorTexture2D(std::string const& name,
                                                                       unsigned width, unsigned height,
                                                                       Color color,
                                                                       TextureInMemoryColorspace colorspace);

} // namespace Vostrel
