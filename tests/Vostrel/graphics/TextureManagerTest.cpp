/*
 * Drives the texture manager from request to release: sharing by name, settings files, atlases
 * whose images are parts of a page texture, eviction, and rebuilding after the GL context is lost.
 * Each test writes its own images and descriptions into the scratch content folder and asks the
 * one shared manager for them, so the fixture empties the cache first. Recorders collect the
 * callbacks, because the number of answers and their result codes matter as much as the textures.
 * Where the outcome shows only in GL, a test draws into a render texture and compares pixels, or
 * queries the GL state.
 */
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/app/EngineHooks.h"
#include "Vostrel/app/ZipUtilities.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/Subtexture.h"
#include "Vostrel/graphics/Texture2D.h"
#include "Vostrel/screens/ScreenManager.h"
#include "tests/Vostrel/graphics/GraphicsTestHelpers.h"

using namespace Vostrel;
using namespace TestSupport;
using namespace GraphicsTest;

namespace {

class TextureManagerTest : public GLTest {
protected:
    // The manager is shared by the whole process, so its cache and its memory-warning switch are
    // put back before each test.
    void SetUp() override {
        GLTest::SetUp();
        // Without a GL context no manager call may follow, as textures could not be created.
        if (!gl)
            return;
        contentDir();
        manager = TextureManager::getManager();
        manager->clearCache();
        manager->setIgnoreMemoryWarnings(false);
    }
    TextureManager* manager = nullptr;
};

// Copies the fields of every atlas answer, as a test reads them after the callback has returned.
// Holding the texture pointer also keeps that page alive while the recorder exists.
struct AtlasRecorder {
    struct Answer {
        int result;
        std::string atlas;
        SharedPtr<Texture> texture;
    };
    std::vector<Answer> answers;
    void onAtlas(void* data) {
        auto* p = static_cast<TextureManager::AtlasLoadedCallbackParameters*>(data);
        answers.push_back({p->result, p->atlasName, p->texture});
    }
    SharedPtr<Callback> callback() { return CreateMemberCallbackPtr(*this, &AtlasRecorder::onAtlas); }
};

GLint texParameter(Texture const& texture, GLenum pname) {
    // GL answers queries for whichever texture is bound, so this one is bound first, and it stays
    // bound afterwards.
    GraphicsGL::bindTexture(texture.getTextureName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
    return value;
}

// Writes a PNG filled with a single colour.
void writeImage(std::string const& name, int w, int h, Color c) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    writeImagePNG(name, w, h, px);
}

} // namespace

TEST_F(TextureManagerTest, SharesTexturesByNameAndAnswersCachedRequestsAtOnce) {
    writeImage("/Tumbel/Textures/shared.png", 4, 4, Color::Red);
    LoadRecorder first, second;
    SharedPtr<Texture> a = manager->getTexture("/Tumbel/Textures/shared.png", first.callback());
    SharedPtr<Texture> b = manager->getTexture("/Tumbel/Textures/shared.png", second.callback());
    // The same name gives the same object, not just an equal one, and the second request is
    // answered even though nothing is loaded again.
    EXPECT_EQ(a.get(), b.get());
    ASSERT_EQ(second.answers.size(), 1u);
    EXPECT_EQ(second.answers[0], std::make_pair(std::string("/Tumbel/Textures/shared.png"), 1));

    // A missing texture stays cached, showing the error texture; later requests get 1.
    LoadRecorder missing, again;
    SharedPtr<Texture> m = manager->getTexture("/Tumbel/Textures/nothing.png", missing.callback());
    // 3 reports a file that was not found. The entry is cached all the same, so the next request
    // gets the same object and a 1. A 1 for a cached texture therefore does not prove that its
    // image exists.
    EXPECT_EQ(missing.answers.at(0).second, 3);
    EXPECT_EQ(m->getTextureName(), manager->getErrorTexture()->getTextureName());
    EXPECT_EQ(manager->getTexture("/Tumbel/Textures/nothing.png", again.callback()).get(), m.get());
    EXPECT_EQ(again.answers.at(0).second, 1);

    // Deferred: registered without loading; the next plain request loads.
    writeImage("/Tumbel/Textures/later.png", 4, 4, Color::Blue);
    LoadRecorder deferred;
    // The last argument asks for registration only. The callback still gets 1, so hasGLTexture is
    // the way to tell whether the pixels are there.
    SharedPtr<Texture> later = manager->getTexture("/Tumbel/Textures/later.png", deferred.callback(),
                                                   FileManager::PP_TryPlatformTags, true);
    EXPECT_EQ(deferred.answers.at(0).second, 1);
    EXPECT_FALSE(later->hasGLTexture());
    manager->getTexture("/Tumbel/Textures/later.png");
    EXPECT_TRUE(later->hasGLTexture());
}

TEST_F(TextureManagerTest, UncompressedExtensionRedirectsRequests) {
    writeImage("/Tumbel/Textures/x.png", 4, 4, Color::Green);
    TextureSettings s(6);
    s.setUncompressedExt("png");
    // Settings are stored under a name without an extension, so they apply whichever extension a
    // request carries.
    manager->setTextureSettings("/Tumbel/Textures/x", s);
    LoadRecorder recorder;
    SharedPtr<Texture> x = manager->getTexture("/Tumbel/Textures/x.pvr", recorder.callback());
    EXPECT_EQ(x->getFileName(), "/Tumbel/Textures/x.png");
    EXPECT_EQ(recorder.answers.at(0).second, 1);
    EXPECT_TRUE(manager->isCached("/Tumbel/Textures/x.png"));
    // Clearing by the .pvr name follows the same redirection and removes the .png entry.
    manager->clearTexture("/Tumbel/Textures/x.pvr");
    EXPECT_FALSE(manager->isCached("/Tumbel/Textures/x.png"));
}

TEST_F(TextureManagerTest, SettingsFileReachesTheGLTextures) {
    // (200, 100, 50, 128): premultiplied to (100, 50, 25); clipped away with the clip.
    std::vector<uint8_t> px = {200, 100, 50, 128, 5, 5, 5, 64, 0x37, 0x37, 0x37, 255, 0, 0, 0, 255};
    writeImagePNG("/Tumbel/Textures/premul.png", 2, 2, px);
    writeImagePNG("/Tumbel/Textures/quant.png", 2, 2, px);
    writeImagePNG("/Tumbel/Textures/sampled.png", 2, 2, px);
    writeImagePNG("/Tumbel/Textures/plain.png", 2, 2, px);
    // The second entry names quant.webp while the texture requested is quant.png; it applies
    // because extensions play no part in matching settings.
    writeText("/Tumbel/Data/textureSettings.xml", R"(<?xml version="1.0"?>
<TextureSettings>
  <Texture name="/Tumbel/Textures/premul.png" premultiplyAlpha="true" alphaClip="0.5" clipColor="0 0 0" clipTolerance="10"/>
  <Texture name="/Tumbel/Textures/quant.webp" colorspace="R4G4B4A4" alwaysInMemory="yes"/>
  <Texture name="/Tumbel/Textures/sampled.png" minFilter="Nearest" magFilter="NEAREST" wrapU="repeat" wrapV="clamp"/>
  <Texture name="/Tumbel/Textures/plain.png" minFilter="cubic" colorspace="rgba8888" wrapU="mirror"/>
  <Other name="/Tumbel/Textures/plain.png" colorspace="rgb565"/>
</TextureSettings>
)");
    // Loaded before the first request, because premultiplying and the colourspace shape the pixels
    // while the image is being turned into a texture.
    manager->loadTextureSettings("/Tumbel/Data/textureSettings.xml");

    SharedPtr<Texture> premul = manager->getTexture("/Tumbel/Textures/premul.png");
    EXPECT_TRUE(premul->getSettings().mPremultiplyAlpha);
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(2, 2, TIMC_RGBA8888);
    std::vector<uint8_t> shown = drawAndGrab(premul->getTextureName(), *target);
    EXPECT_EQ(pixelAt(shown, 2, 0, 0), rgba(100, 50, 25, 128));
    // (5, 5, 5, 64) has alpha 0.25, under 0.5, and lies close to black, so it is cleared
    // completely.
    EXPECT_EQ(pixelAt(shown, 2, 1, 0), rgba(0, 0, 0, 0));

    SharedPtr<Texture> quant = manager->getTexture("/Tumbel/Textures/quant.png");
    EXPECT_EQ(quant->getSettings().mColorspace, TIMC_RGBA4444);
    EXPECT_TRUE(quant->getSettings().mAlwaysInMemory);
    // Four pixels at two bytes each, half of what RGBA8888 would take.
    EXPECT_EQ(quant->getMemoryInBytes(), 2u * 2u * 2u);
    shown = drawAndGrab(quant->getTextureName(), *target);
    // 0x37 keeps only its upper four bits, 3, and GL widens 3 of 15 to 0x33 of 255.
    EXPECT_EQ(pixelAt(shown, 2, 0, 1), rgba(0x33, 0x33, 0x33, 255)); // 4 bits per channel

    SharedPtr<Texture> sampled = manager->getTexture("/Tumbel/Textures/sampled.png");
    EXPECT_EQ(texParameter(*sampled, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(*sampled, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(*sampled, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(*sampled, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    // Unknown values leave the defaults; "rgba8888" changes nothing; other elements are ignored.
    SharedPtr<Texture> plain = manager->getTexture("/Tumbel/Textures/plain.png");
    // "cubic" and "mirror" are not recognised, and each leaves its own setting alone while the
    // rest of the entry is still read.
    EXPECT_EQ(texParameter(*plain, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(*plain, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(plain->getSettings().mColorspace, TIMC_RGBA8888);

    // Settings for a texture already cached: sampling changes apply at once.
    writeText(
        "/Tumbel/Data/magOnly.xml",
        R"(<TextureSettings><Texture name="/Tumbel/Textures/plain.png" magFilter="nearest"/></TextureSettings>)");
    // No new request is made afterwards: the change reaches the existing GL texture through the
    // handle taken earlier.
    manager->loadTextureSettings("/Tumbel/Data/magOnly.xml");
    EXPECT_EQ(texParameter(*plain, GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    // A broken settings file changes nothing.
    writeText("/Tumbel/Data/broken.xml", "<TextureSettings><Texture name=");
    manager->loadTextureSettings("/Tumbel/Data/broken.xml");
    // A settings file that does not exist is treated like a broken one: the settings loaded
    // earlier stay.
    manager->loadTextureSettings("/Tumbel/Data/absent.xml");
    EXPECT_EQ(texParameter(*plain, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(TextureManagerTest, TwoPageAtlasAnswersOnceAfterTheSecondPage) {
    writeImage("/Tumbel/Textures/page1.png", 64, 32, Color::Red);
    writeImage("/Tumbel/Textures/page2.png", 32, 32, Color::Blue);
    writeText("/Tumbel/Textures/two.imagelist", R"(<ImageList>
  <Page imgSize="64 32" file="/Tumbel/Textures/page1.png" textureBasePath="/ui/">
    <Image name="a.png" rect="16 8 16 16" offset="1 2"/>
    <Image name="b.png" rect="0 0 8 4"/>
  </Page>
  <Page imgSize="32 32" file="/Tumbel/Textures/page2.png" textureBasePath="/ui/" drawScale="2">
    <Image name="c.png" rect="8 16 8 16"/>
  </Page>
</ImageList>
)");
    // An image already cached keeps its texture.
    writeImage("/ui/b.png", 2, 2, Color::Green);
    // Cached under a name that the atlas also uses for an image. The atlas must not replace it,
    // since code may already hold this texture.
    SharedPtr<Texture> oldB = manager->getTexture("/ui/b.png");

    AtlasRecorder recorder;
    manager->loadTextureAtlas("/Tumbel/Textures/two.imagelist", recorder.callback());
    // One answer for two pages: the callback waits for the last page and carries that page's
    // texture.
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].result, 1);
    EXPECT_EQ(recorder.answers[0].atlas, "/Tumbel/Textures/two.imagelist");
    ASSERT_TRUE(recorder.answers[0].texture);
    EXPECT_EQ(recorder.answers[0].texture->getFileName(), "/Tumbel/Textures/page2.png");
    EXPECT_TRUE(manager->isAtlasLoaded("/Tumbel/Textures/two.imagelist"));
    EXPECT_EQ(manager->getTexture("/ui/b.png").get(), oldB.get());

    // Pages load lazily, on the first request of one of their images.
    SharedPtr<Texture> page1 = manager->getTexture("/Tumbel/Textures/page1.png", SharedPtr<Callback>(),
                                                   FileManager::PP_TryPlatformTags, true);
    EXPECT_FALSE(page1->hasGLTexture());
    LoadRecorder loaded;
    SharedPtr<Texture> a = manager->getTexture("/ui/a.png", loaded.callback());
    ASSERT_EQ(a->getTextureType(), TT_SUBTEXTURE);
    // The answer names the page, not the image asked for, because the page is the file that was
    // loaded.
    EXPECT_EQ(loaded.answers.at(0), std::make_pair(std::string("/Tumbel/Textures/page1.png"), 1));
    EXPECT_TRUE(page1->hasGLTexture());
    EXPECT_EQ(a->getTextureName(), page1->getTextureName());
    // Rectangles are fractions of the page: 16/64, 8/32, 16/64 and 16/32.
    EXPECT_EQ(a->getTextureRect(), Rect(0.25f, 0.25f, 0.25f, 0.5f));
    EXPECT_EQ(a->getOffset(), Vector2(1, 2));
    EXPECT_EQ(a->getFlags(), unsigned(Texture::TF_HAS_OFFSET));
    EXPECT_EQ(a->getContentSize(), Vector2(16, 16));

    SharedPtr<Texture> c = manager->getTexture("/ui/c.png");
    // 8/32, 16/32, 8/32 and 16/32. The draw scale does not touch this rectangle; it only doubles
    // the reported size, 8 by 16 to 16 by 32.
    EXPECT_EQ(c->getTextureRect(), Rect(0.25f, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(c->getWidth(), 16u); // draw scale 2
    EXPECT_EQ(c->getHeight(), 32u);

    // A loaded atlas answers at once with its (last) page.
    AtlasRecorder again;
    manager->loadTextureAtlas("/Tumbel/Textures/two.imagelist", again.callback());
    ASSERT_EQ(again.answers.size(), 1u);
    EXPECT_EQ(again.answers[0].texture->getFileName(), "/Tumbel/Textures/page2.png");

    // Unloading takes the images and their pages out of the cache. The second call returns false,
    // as there is no such atlas any more.
    EXPECT_TRUE(manager->unloadTextureAtlas("/Tumbel/Textures/two.imagelist"));
    EXPECT_FALSE(manager->isCached("/ui/c.png"));
    EXPECT_FALSE(manager->isCached("/Tumbel/Textures/page2.png"));
    EXPECT_FALSE(manager->unloadTextureAtlas("/Tumbel/Textures/two.imagelist"));
}

// The codes tell the reasons apart: 3 for a missing file, 2 for a page without images, and 4 for a
// description that can't be used, such as a wrong root, no page, a size of zero or less, or a page
// without a file.
TEST_F(TextureManagerTest, BrokenAtlasesAreRefusedAndLeaveNothingPending) {
    writeImage("/Tumbel/Textures/pg.png", 4, 4, Color::Red);
    writeText("/Tumbel/Textures/nopage.imagelist",
              R"(<ImageList><Image name="a" rect="0 0 1 1"/></ImageList>)");
    writeText(
        "/Tumbel/Textures/zero.imagelist",
        R"(<ImageList imgSize="0 32" file="/Tumbel/Textures/pg.png"><Image name="z" rect="0 0 1 1"/></ImageList>)");
    // The first page is valid and the second is not, so the whole atlas has to be refused and not
    // just its second half.
    writeText("/Tumbel/Textures/negative.imagelist",
              R"(<ImageList><Page imgSize="4 4" file="/Tumbel/Textures/pg.png"/>
<Page imgSize="-4 4" file="/Tumbel/Textures/pg2.png"/></ImageList>)");
    writeText("/Tumbel/Textures/wrongroot.imagelist", R"(<Atlas imgSize="4 4"/>)");
    writeText("/Tumbel/Textures/empty.imagelist",
              R"(<ImageList imgSize="4 4" file="/Tumbel/Textures/pg.png"/>)");
    // The second page carries no file attribute under the expected name, so it counts as a page
    // without a file.
    writeText("/Tumbel/Textures/nofile.imagelist", R"(<ImageList><Page imgSize="4 4" file="/Tumbel/Textures/pg.png"/>
<Page imgSize="4 4" fiEle="/Tumbel/Textures/pg.png"/></ImageList>)");

    struct Case {
        char const* name;
        int result;
    } const cases[] = {
        {"/Tumbel/Textures/nopage.imagelist", 4},   {"/Tumbel/Textures/zero.imagelist", 4},
        {"/Tumbel/Textures/negative.imagelist", 4}, {"/Tumbel/Textures/wrongroot.imagelist", 4},
        {"/Tumbel/Textures/missing.imagelist", 3},  {"/Tumbel/Textures/empty.imagelist", 2},
        {"/Tumbel/Textures/nofile.imagelist", 4}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) { // a second request reads again: nothing stayed pending
            AtlasRecorder recorder;
            manager->loadTextureAtlas(c.name, recorder.callback());
            // Exactly one answer in each round. An atlas left pending by the first round would
            // make the second wait without an answer.
            ASSERT_EQ(recorder.answers.size(), 1u);
            EXPECT_EQ(recorder.answers[0].result, c.result);
            EXPECT_EQ(recorder.answers[0].atlas, c.name);
            EXPECT_FALSE(recorder.answers[0].texture);
        }
        EXPECT_FALSE(manager->isAtlasLoaded(c.name));
    }
    // The image in the atlas with the zero size was not registered either, so no rectangle was
    // worked out by dividing by zero.
    EXPECT_FALSE(manager->isCached("z"));

    // An image rectangle wider than any texture loads with its size held to the largest
    // count an unsigned holds, not an undefined conversion.
    writeText("/Tumbel/Textures/huge.imagelist",
              R"(<ImageList imgSize="4 4" file="/Tumbel/Textures/pg.png"><Image name="/huge.png" rect="0 0 1e12 -3"/></ImageList>)");
    AtlasRecorder huge;
    manager->loadTextureAtlas("/Tumbel/Textures/huge.imagelist", huge.callback());
    ASSERT_EQ(huge.answers.size(), 1u);
    EXPECT_EQ(huge.answers[0].result, 1);
    SharedPtr<Texture> image = manager->getTexture("/huge.png");
    // 4294967040 is 2^32 - 256, the largest float below 2^32, so it still fits when converted to
    // unsigned. The height of -3 is held at 0.
    EXPECT_EQ(image->getWidth(), 4294967040u);
    EXPECT_EQ(image->getHeight(), 0u);
    manager->unloadTextureAtlas("/Tumbel/Textures/huge.imagelist");

    // An image without a name is skipped; the others load.
    writeText("/Tumbel/Textures/unnamed.imagelist", R"(<ImageList imgSize="4 4" file="/Tumbel/Textures/pg.png"
  textureBasePath="/ui/"><Image lame="a" rect="0 0 1 1"/><Image name="b" rect="0 0 1 1"/></ImageList>)");
    AtlasRecorder unnamed;
    manager->loadTextureAtlas("/Tumbel/Textures/unnamed.imagelist", unnamed.callback());
    ASSERT_EQ(unnamed.answers.size(), 1u);
    EXPECT_EQ(unnamed.answers[0].result, 1);
    EXPECT_TRUE(manager->isCached("/ui/b"));
    // The base path alone would be the name of an image that has none, so its absence shows that
    // the nameless entry was left out.
    EXPECT_FALSE(manager->isCached("/ui/"));

    // A page named like an image (here one of the first page): answered as a page without
    // images, where it would have been answered as that image's page and the atlas never.
    writeText("/Tumbel/Textures/named.imagelist", R"(<ImageList>
  <Page imgSize="4 4" file="/Tumbel/Textures/pg.png" textureBasePath="/ui/"><Image name="x.png" rect="0 0 1 1"/></Page>
  <Page imgSize="4 4" file="/ui/x.png"><Image name="y" rect="0 0 1 1"/></Page>
</ImageList>)");
    AtlasRecorder named;
    manager->loadTextureAtlas("/Tumbel/Textures/named.imagelist", named.callback());
    ASSERT_EQ(named.answers.size(), 1u);
    // The atlas is answered once, with 2, and without its second page's image "y". The name
    // /ui/x.png still belongs to the image of the first page.
    EXPECT_EQ(named.answers[0].result, 2);
    EXPECT_EQ(manager->getTexture("/ui/x.png")->getTextureType(), TT_SUBTEXTURE);
    EXPECT_FALSE(manager->isCached("y"));
}

TEST_F(TextureManagerTest, EpisodeAtlasesAndOptimizeDropTheirTextures) {
    // Two atlases that differ only in the episode text in their names, so that removing one shows
    // whether the other is left alone.
    for (char const* episode : {"ep1", "ep2"}) {
        std::string const page = std::string("/Tumbel/Textures/") + episode + "page.png";
        writeImage(page, 8, 8, Color::Red);
        writeText(std::string("/Tumbel/Textures/") + episode + ".imagelist",
                  "<ImageList imgSize=\"8 8\" file=\"" + page + "\" textureBasePath=\"/" + episode +
                      "/\"><Image name=\"i\" rect=\"0 0 4 4\"/></ImageList>");
        manager->loadTextureAtlas(std::string("/Tumbel/Textures/") + episode + ".imagelist",
                                  SharedPtr<Callback>());
    }
    // The episode is matched by the text in the atlas name, and the page goes together with the
    // images.
    manager->unloadAllEpisodeTextureAtlases("ep1");
    EXPECT_FALSE(manager->isAtlasLoaded("/Tumbel/Textures/ep1.imagelist"));
    EXPECT_FALSE(manager->isCached("/ep1/i"));
    EXPECT_FALSE(manager->isCached("/Tumbel/Textures/ep1page.png"));
    EXPECT_TRUE(manager->isCached("/ep2/i"));

    // optimize drops what its text names, held or not, but never "always in memory".
    SharedPtr<Texture> held = manager->getTexture("/Tumbel/Textures/ep2page.png");
    // Its name contains "ep2" as well, so only the always-in-memory setting can save it from the
    // call below.
    writeImage("/Tumbel/Textures/ep2kept.png", 2, 2, Color::Red);
    TextureSettings keep(6);
    keep.mAlwaysInMemory = true;
    manager->setTextureSettings("/Tumbel/Textures/ep2kept.png", keep);
    manager->getTexture("/Tumbel/Textures/ep2kept.png");
    manager->optimize("ep2");
    EXPECT_FALSE(manager->isCached("/Tumbel/Textures/ep2page.png"));
    EXPECT_TRUE(manager->isCached("/Tumbel/Textures/ep2kept.png"));
    // Leaving the cache does not destroy a texture that someone still holds; the last shared
    // pointer decides that. A new request would create a second object for the same file.
    EXPECT_TRUE(held->hasGLTexture());
}

TEST_F(TextureManagerTest, MemoryWarningsDropUnheldTexturesUnlessKeptInMemory) {
    writeImage("/Tumbel/Textures/keep.png", 2, 2, Color::Red);
    writeImage("/Tumbel/Textures/drop.png", 2, 2, Color::Red);
    writeImage("/Tumbel/Textures/held.png", 2, 2, Color::Red);
    TextureSettings keep(6);
    keep.mAlwaysInMemory = true;
    manager->setTextureSettings("/Tumbel/Textures/keep.png", keep);
    // The returned pointers for keep and drop are not stored, so after these two lines only the
    // cache holds them.
    manager->getTexture("/Tumbel/Textures/keep.png");
    manager->getTexture("/Tumbel/Textures/drop.png");
    SharedPtr<Texture> held = manager->getTexture("/Tumbel/Textures/held.png");

    manager->setIgnoreMemoryWarnings(true);
    // With warnings ignored even the stronger form, true, removes nothing.
    manager->memoryWarning(true);
    EXPECT_EQ(manager->getCacheSize(), 3u);
    manager->setIgnoreMemoryWarnings(false);

    // The screen stack's clean-up after a pop reaches the manager once the game wires it.
    connectEngineHooks();
    ASSERT_TRUE(ScreenManager::hooks().textureMemoryWarning);
    // false drops textures held by nobody but spares those marked always in memory. true, further
    // down, drops those too. A texture in use survives both.
    ScreenManager::hooks().textureMemoryWarning(false);
    EXPECT_TRUE(manager->isCached("/Tumbel/Textures/keep.png"));
    EXPECT_FALSE(manager->isCached("/Tumbel/Textures/drop.png"));
    EXPECT_TRUE(manager->isCached("/Tumbel/Textures/held.png"));
    manager->memoryWarning(true);
    EXPECT_FALSE(manager->isCached("/Tumbel/Textures/keep.png"));
    EXPECT_TRUE(manager->isCached("/Tumbel/Textures/held.png"));
    // Only the held texture is left, so the total has to equal its size; evicted textures no
    // longer count.
    EXPECT_EQ(manager->getMemory(), held->getMemoryInBytes());

    // So does the content installer's texture refresh: the named file is read again.
    ASSERT_TRUE(ZipUtilities::mRefreshHooks.reloadTextureFromDisk);
    ASSERT_TRUE(ZipUtilities::mRefreshHooks.reloadTextureAtlas);
    // drop.png was evicted above, so this also shows that the refresh puts a texture that is not
    // cached back into the cache.
    ZipUtilities::mRefreshHooks.reloadTextureFromDisk("/Tumbel/Textures/drop.png");
    EXPECT_TRUE(manager->isCached("/Tumbel/Textures/drop.png"));
}

TEST_F(TextureManagerTest, RestoresEveryTextureAfterALostContext) {
    std::vector<uint8_t> image = patternRGBA(100, 60);
    writeImagePNG("/Tumbel/Textures/restore.png", 100, 60, image);
    writeImage("/Tumbel/Textures/second.png", 4, 4, Color::Red);
    writeImage("/Tumbel/Textures/rpage.png", 16, 16, Color::Blue);
    writeText(
        "/Tumbel/Textures/r.imagelist",
        R"(<ImageList imgSize="16 16" file="/Tumbel/Textures/rpage.png"><Image name="/r/img" rect="0 0 8 8"/></ImageList>)");
    manager->loadTextureAtlas("/Tumbel/Textures/r.imagelist", SharedPtr<Callback>());

    SharedPtr<Texture> image1 = manager->getTexture("/Tumbel/Textures/restore.png");
    SharedPtr<Texture> image2 = manager->getTexture("/Tumbel/Textures/second.png");
    // The file does not exist, so this texture shares the error texture's GL name. That is why the
    // loop below deletes the name through the error texture alone.
    SharedPtr<Texture> failed = manager->getTexture("/Tumbel/Textures/gone.png");
    // An image of an atlas has no GL texture of its own and uses its page's name; the page is
    // loaded by this request.
    SharedPtr<Texture> sub = manager->getTexture("/r/img");
    SharedPtr<Texture> error = manager->getErrorTexture();
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(128, 64, TIMC_RGBA8888);
    ASSERT_TRUE(sub->hasGLTexture());

    // Simulate the loss: every GL object is gone, then the names are forgotten.
    for (Texture* t : {image1.get(), image2.get(), error.get(), static_cast<Texture*>(target.get()),
                       static_cast<Subtexture*>(sub.get())->getParent().get()}) {
        GLuint name = t->getTextureName();
        glDeleteTextures(1, &name);
    }
    GLuint fb = target->getFramebuffer();
    glDeleteFramebuffersOES(1, &fb);
    // The manager invalidates the textures it knows. The render target was created outside it and
    // has to be invalidated and reloaded by hand.
    manager->invalidateTextures();
    target->invalidate();
    // The image /r/img and the error texture are not in this count: the image depends on its page,
    // and the error texture is restored along with the others.
    EXPECT_EQ(manager->countInvalidateTextures(), 4); // restore, second, gone, rpage
    EXPECT_FALSE(error->hasGLTexture());

    int steps = 0;
    while (manager->reloadNextInvalidTexture())
        ++steps;
    // Runs after the loop because images take their GL name from their page, which must have its
    // new name by then.
    manager->reloadSubTextures();
    // The target needs its texture and framebuffer back before anything can be drawn into it
    // below.
    target->reload(SharedPtr<Callback>());
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(manager->countInvalidateTextures(), 0);

    EXPECT_TRUE(glIsTexture(error->getTextureName()));
    // A texture that could not be loaded fails again on reload and must take the error texture's
    // new name, not the deleted one.
    EXPECT_EQ(failed->getTextureName(), error->getTextureName());
    EXPECT_TRUE(glIsTexture(sub->getTextureName()));
    std::vector<uint8_t> shown = drawAndGrab(image1->getTextureName(), *target);
    EXPECT_EQ(pixelAt(shown, 128, 42, 17), pixelAt(image, 100, 42, 17));
    // The 100 by 60 image was padded to 128 by 64, so (120, 62) lies in the padding and must be
    // transparent.
    EXPECT_EQ(pixelAt(shown, 128, 120, 62), rgba(0, 0, 0, 0));
    // The restored error texture shows its checkerboard again.
    SharedPtr<RenderTexture2D> small = createRenderTexture2D(8, 8, TIMC_RGBA8888);
    shown = drawAndGrab(error->getTextureName(), *small);
    // Two pixels from different squares are compared, since a single one could also match a plain
    // fill.
    EXPECT_EQ(pixelAt(shown, 8, 0, 0), rgba(255, 26, 85, 255));
    EXPECT_EQ(pixelAt(shown, 8, 2, 0), rgba(255, 25, 255, 255));

    // One texture per step: with only the third invalid, the first call reloads it and
    // the second finds nothing.
    manager->clearCache();
    writeImage("/Tumbel/Textures/third.png", 2, 2, Color::Red);
    SharedPtr<Texture> t1 = manager->getTexture("/Tumbel/Textures/restore.png");
    SharedPtr<Texture> t2 = manager->getTexture("/Tumbel/Textures/second.png");
    SharedPtr<Texture> t3 = manager->getTexture("/Tumbel/Textures/third.png");
    manager->invalidateTextures();
    // Reloaded directly and not through the manager, which leaves the third as the only invalid
    // texture. The call has to pass over the valid ones and still return true for the one it
    // reloads.
    t1->reload(SharedPtr<Callback>());
    t2->reload(SharedPtr<Callback>());
    EXPECT_TRUE(manager->reloadNextInvalidTexture());
    EXPECT_TRUE(t3->hasGLTexture());
    EXPECT_FALSE(manager->reloadNextInvalidTexture());
}
