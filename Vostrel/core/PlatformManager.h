#pragma once

#include <set>
#include <string>
#include <vector>

namespace Vostrel {

// Platform codes and the file-name tags ("-HD", "-Tab", "-TabHD") that select
// platform variants of assets.
class PlatformManager {
public:
    enum PlatformStringNames { PSN_None = 0, PSN_HD = 1, PSN_Tab = 2, PSN_TabHD = 3, PSN_Count = 4 };
    static char const* const PlatformStrings[PSN_Count];

    static constexpr int kHighDefinitionFlag = 0x1000;
    static constexpr int kTabletFlag = 0x4000;

    static PlatformManager* getInstancePtr();

    // Tags to try, best first (the empty tag stands for the plain name).
    std::vector<std::string> getPrioritizedPlatformTags() const;
    // The name with this platform's own tag inserted before the extension.
    std::string getPlatformSpecificFilename(std::string const& name) const;
    std::string appendSpecificPlatformTagToFilename(std::string const& name, PlatformStringNames tag) const;
    // The name with a platform tag removed ("/a/menu-HD.png" -> "/a/menu.png").
    std::string stripPlatformSpecificFilename(std::string const& name) const;
    void addIgnoreExtension(std::string const& name);
    bool extensionShouldBeIgnored(std::string const& name) const;

    // Inserts a tag before the extension of the name's last path component; a
    // name without an extension gets the tag at its end.
    static std::string insertTag(std::string const& name, std::string const& tag);

    std::set<std::string> mIgnoredExtensions;
    int mExtraInt0 = 0;
    int mPlatformCode = 2048;
    int mDeviceType = 8192;
    int mFurtherCode = 1;
    int mGraphicsLevel = 64;
    float mRenderScale = 1.0f;
    int mPlatformFlags = 0;
    int mLongestTag = 6; // length of "-TabHD"
    int mExtraInt1 = 2;

private:
    PlatformManager();
    PlatformManager(PlatformManager const&) = delete;
    PlatformManager& operator=(PlatformManager const&) = delete;

    static PlatformManager* sInstance;
};

} // namespace Vostrel
