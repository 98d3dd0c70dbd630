/*
 * Turns platform flags into file-name tags, and puts tags into asset names or takes them out
 * again. The tablet and high-definition bits of mPlatformFlags choose the tags, and insertTag does
 * the splicing for both methods that add one. One shared instance, built on first use, holds the
 * flags and the set of ignored extensions.
 */
#include "Vostrel/core/PlatformManager.h"

#include <cstring>

namespace Vostrel {

// The order must match PlatformStringNames and the sum in getPlatformSpecificFilename, where
// tablet adds 2 and high definition adds 1.
char const* const PlatformManager::PlatformStrings[PSN_Count] = {"", "-HD", "-Tab", "-TabHD"};
PlatformManager* PlatformManager::sInstance = nullptr;

namespace {

// Position of the extension's dot in the last path component, or npos.
size_t extensionDot(std::string const& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return dot;
    // A dot before the last slash belongs to a folder: "/a.b/menu" has its dot at 2 and its slash
    // at 4, so it has no extension.
    size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return std::string::npos;
    return dot;
}

} // namespace

PlatformManager::PlatformManager() {
    mIgnoredExtensions.insert(".raw");
    // Measured from the table, so the search window in stripPlatformSpecificFilename follows when
    // a longer tag is added.
    int longest = 0;
    for (char const* tag : PlatformStrings)
        longest = std::max(longest, static_cast<int>(std::strlen(tag)));
    mLongestTag = longest;
}

PlatformManager* PlatformManager::getInstancePtr() {
    if (!sInstance)
        sInstance = new PlatformManager();
    return sInstance;
}

std::vector<std::string> PlatformManager::getPrioritizedPlatformTags() const {
    std::vector<std::string> tags;
    bool tablet = (mPlatformFlags & kTabletFlag) != 0;
    bool hd = (mPlatformFlags & kHighDefinitionFlag) != 0;
    if (tablet) {
        if (hd)
            tags.push_back(PlatformStrings[PSN_TabHD]);
        tags.push_back(PlatformStrings[PSN_Tab]);
    }
    if (tablet || hd)
        tags.push_back(PlatformStrings[PSN_HD]);
    // With neither flag set, the list is the plain name first, then "-HD".
    tags.push_back(PlatformStrings[PSN_None]);
    tags.push_back(PlatformStrings[PSN_HD]);
    return tags;
}

std::string PlatformManager::insertTag(std::string const& name, std::string const& tag) {
    if (tag.empty())
        return name;
    size_t dot = extensionDot(name);
    if (dot == std::string::npos)
        return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

std::string PlatformManager::getPlatformSpecificFilename(std::string const& name) const {
    int index = 0;
    if (mPlatformFlags & kTabletFlag)
        index += 2;
    if (mPlatformFlags & kHighDefinitionFlag)
        index += 1;
    return insertTag(name, PlatformStrings[index]);
}

std::string PlatformManager::appendSpecificPlatformTagToFilename(std::string const& name,
                                                                 PlatformStringNames tag) const {
    if (tag < 0 || tag >= PSN_Count)
        return name;
    return insertTag(name, PlatformStrings[tag]);
}

std::string PlatformManager::stripPlatformSpecificFilename(std::string const& name) const {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    std::string extension = name.substr(dot);
    // Tags sit right before the extension: search only the window that could
    // hold the longest tag. A window that would start before the name is cut to
    // the name's start, so short names ("a-HD.png") are stripped too.
    size_t window = static_cast<size_t>(mLongestTag) + 1;
    size_t start = dot > window ? dot - window : 0;
    // For "/a/menu-HD.png" the dot is at 10, the search starts at 3 and the tag is found at 7.
    // "-TabHD" is already caught by the "-Tab" pass, because everything from the match to the dot
    // is dropped.
    for (int i = PSN_HD; i < PSN_Count; ++i) {
        size_t at = name.find(PlatformStrings[i], start);
        if (at != std::string::npos && at < dot)
            return name.substr(0, at) + extension;
    }
    return name;
}

void PlatformManager::addIgnoreExtension(std::string const& name) {
    size_t dot = name.rfind('.');
    mIgnoredExtensions.insert(dot == std::string::npos ? name : name.substr(dot));
}

bool PlatformManager::extensionShouldBeIgnored(std::string const& name) const {
    size_t dot = extensionDot(name);
    if (dot == std::string::npos)
        return false;
    // The key includes the dot and is compared exactly, so case matters.
    return mIgnoredExtensions.count(name.substr(dot)) != 0;
}

} // namespace Vostrel
