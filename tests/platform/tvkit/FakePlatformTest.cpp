// The fake platform: the call log of a start and shut-down, failing calls, injected callbacks.
#include "platform/tvkit/TvkitTesting.h"
#include "platform/tvkit/tvkit.h"

#include <gtest/gtest.h>

#include <cstring>

using tvkit::testing::FakePlatform;

namespace {

// The callbacks are plain function pointers with no user argument, so they report through this
// global. It outlives each test; a test that compares it must clear it first.
std::vector<std::string> gSeen;

// Returns 0 where the key and pointer callbacks return 1, so the injection test can tell that the
// fake hands back the callback's own result.
int onSystem(TVKIT_MSG_TYPE_T type, unsigned int, unsigned char*, unsigned short) {
    gSeen.push_back("system " + std::to_string(type));
    return 0;
}
int onKey(unsigned int key, TVKIT_KEY_COND_T condition, TVKIT_ADDITIONAL_INPUT_INFO_T*) {
    gSeen.push_back("key " + std::to_string(key) + "/" + std::to_string(condition));
    return 1;
}
int onPointer(int x, int y, unsigned int key, TVKIT_KEY_COND_T condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info) {
    std::string text = "pointer " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(key) + "/" +
                       std::to_string(condition);
    // A plain pointer event arrives with a null info and gets no suffix; a wheel event carries
    // one, which adds its type and value.
    if (info)
        text += " info " + std::to_string(info->eventType) + ":" + std::to_string(info->value);
    gSeen.push_back(text);
    return 1;
}
void onMedia(TVKIT_CHANNEL channel, TVKIT_CB_MSG event) {
    gSeen.push_back("media " + std::to_string(channel) + ":" + std::to_string(event));
}

} // namespace

TEST(FakePlatform, RecordsTheCallsOfAStartAndShutDown) {
    FakePlatform fake;
    // Setting up the fake leaves no entry in the call log: the expected list starts with
    // TVKIT_SYSTEM_Initialize.
    fake.setModelName("oska804n-test");
    char arg0[] = "tumbel";
    char* argv[] = {arg0, nullptr};
    TVKIT_SYSTEM_CALLBACKS_T callbacks{&onSystem, &onKey, &onPointer};
    ASSERT_EQ(0, TVKIT_SYSTEM_Initialize(1, argv, &callbacks));
    TVKIT_SYSTEM_INFO_T info;
    ASSERT_EQ(0, TVKIT_SYSTEM_GetSystemInfo(&info));
    EXPECT_STREQ(info.modelName, "oska804n-test");
    TVKIT_MEDIA_CONFIG_T const config{1, 5, 0, 20};
    ASSERT_EQ(0, TVKIT_MEDIA_Initialize(&onMedia, &config));
    TVKIT_DISPLAY_ID_T id = 0;
    ASSERT_EQ(0, TVKIT_SYSTEM_GetDisplayId(&id));
    EXPECT_NE(id, 0u);
    ASSERT_EQ(0, TVKIT_SYSTEM_SetResolution(1280, 720));
    // Zeroed first, because the log prints fields not set below too: they are the two zeros after
    // shape 9 in the expected entry.
    TVKIT_CURSOR_T cursor{};
    std::strcpy(cursor.imagePath, "/game/Tumbel/Cursors/c.png");
    cursor.shape = 9;
    cursor.visible = 1;
    cursor.width = cursor.height = 36;
    TVKIT_LOG_DBGPrint("%s: custom cursor name = %s\n", "main", cursor.imagePath);
    EXPECT_EQ(0, TVKIT_SYSTEM_SetCustomCursor(&cursor));
    EXPECT_EQ(0, TVKIT_SYSTEM_SetCursorShape(9, 0, 0));
    // Only three values are given, so the other five bytes are zero. The log line shows just the
    // size, 8 bytes; the contents are compared separately at the end.
    unsigned char bytes[8] = {1, 2, 3};
    EXPECT_EQ(0, TVKIT_MEDIA_PlayBuffer(3, bytes, sizeof bytes));
    EXPECT_EQ(0, TVKIT_SYSTEM_SetCursorShape(0, 0, 0));
    EXPECT_EQ(0, TVKIT_MEDIA_Stop(0));
    EXPECT_EQ(0, TVKIT_MEDIA_PlayFile(0, "appsrc://", 1));
    EXPECT_EQ(0, TVKIT_MEDIA_Finalize());
    EXPECT_EQ(0, TVKIT_SYSTEM_Finalize());

    // The whole log is compared, so both order and count matter. Output pointers are not printed,
    // hence the empty brackets of the getters, and the debug print is logged after formatting,
    // with its newline kept.
    std::vector<std::string> const expected = {
        "TVKIT_SYSTEM_Initialize(1)",
        "TVKIT_SYSTEM_GetSystemInfo()",
        "TVKIT_MEDIA_Initialize(1, 5, 0, 20)",
        "TVKIT_SYSTEM_GetDisplayId()",
        "TVKIT_SYSTEM_SetResolution(1280, 720)",
        "TVKIT_LOG_DBGPrint(\"main: custom cursor name = /game/Tumbel/Cursors/c.png\n\")",
        "TVKIT_SYSTEM_SetCustomCursor(\"/game/Tumbel/Cursors/c.png\", 9, 0, 0, 1, 36, 36)",
        "TVKIT_SYSTEM_SetCursorShape(9, 0, 0)",
        "TVKIT_MEDIA_PlayBuffer(3, 8 bytes)",
        "TVKIT_SYSTEM_SetCursorShape(0, 0, 0)",
        "TVKIT_MEDIA_Stop(0)",
        "TVKIT_MEDIA_PlayFile(0, \"appsrc://\", 1)",
        "TVKIT_MEDIA_Finalize()",
        "TVKIT_SYSTEM_Finalize()",
    };
    EXPECT_EQ(fake.callLog(), expected);
    // Index 8 counts from zero: the ninth call, TVKIT_MEDIA_PlayBuffer. A call added or removed
    // before it shifts this index.
    EXPECT_EQ(fake.calls()[8].bytes, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

TEST(FakePlatform, FailsCallsOnRequestAndKeepsVolumes) {
    FakePlatform fake;
    // The third argument limits the failure to two calls, so the third stop returns 0 again.
    // Without it, as for initialize below, the result stays until it is set anew.
    fake.setResult("TVKIT_MEDIA_Stop", -1, 2);
    fake.setResult("TVKIT_SYSTEM_Initialize", 7);
    EXPECT_EQ(-1, TVKIT_MEDIA_Stop(1));
    EXPECT_EQ(-1, TVKIT_MEDIA_Stop(1));
    EXPECT_EQ(0, TVKIT_MEDIA_Stop(1));
    EXPECT_EQ(7, TVKIT_SYSTEM_Initialize(0, nullptr, nullptr));
    EXPECT_EQ(7, TVKIT_SYSTEM_Initialize(0, nullptr, nullptr));
    fake.setResult("TVKIT_SYSTEM_Initialize", 0);
    EXPECT_EQ(0, TVKIT_SYSTEM_Initialize(0, nullptr, nullptr));
    EXPECT_EQ(-1, TVKIT_MEDIA_Pause(8)); // out of range, as on the platform

    fake.setVolume(2, 38);
    unsigned char volume = 0;
    ASSERT_EQ(0, TVKIT_SYSTEM_GetVolume(2, &volume));
    EXPECT_EQ(volume, 38);
    // The last argument is an output: it receives the new level, 20, replacing the 38 read before.
    ASSERT_EQ(0, TVKIT_SYSTEM_SetVolume(0, 2, 0, 20, &volume));
    EXPECT_EQ(volume, 20);
    EXPECT_EQ(fake.volume(2), 20);
    EXPECT_EQ(fake.callLog().back(), "TVKIT_SYSTEM_SetVolume(0, 2, 0, 20)");
}

TEST(FakePlatform, InjectsCallbacksAndRefusesOutOfRangeEvents) {
    FakePlatform fake;
    gSeen.clear();
    // Key and media callbacks are registered by separate initialize calls. Before them a key
    // yields -1 and a media event false, and neither leaves a trace in the expected list.
    EXPECT_EQ(-1, fake.key(174, 0)); // nothing registered yet
    EXPECT_FALSE(fake.mediaEvent(1, 1));
    TVKIT_SYSTEM_CALLBACKS_T callbacks{&onSystem, &onKey, &onPointer};
    ASSERT_EQ(0, TVKIT_SYSTEM_Initialize(0, nullptr, &callbacks));
    ASSERT_EQ(0, TVKIT_MEDIA_Initialize(&onMedia, nullptr));
    EXPECT_EQ(0, fake.systemMessage(3));
    EXPECT_EQ(1, fake.key(174, 0));
    EXPECT_EQ(1, fake.pointer(640, 360, 272, 0));
    // The wheel has no callback of its own: it reaches onPointer with key 0, condition 3 and the
    // step of -1 as the info's value.
    EXPECT_EQ(1, fake.wheel(10, 20, -1));
    EXPECT_TRUE(fake.mediaEvent(3, TVKIT_CB_MSG_NEXT_BUFFER));
    EXPECT_TRUE(fake.mediaEvent(0, TVKIT_CB_MSG_ERROR));
    // Channels 8 and -1 lie just outside the range 0 to 7, and 4 and 0 are refused as event codes
    // on a valid channel. None of the four reaches onMedia, so the list ends with the error event.
    EXPECT_FALSE(fake.mediaEvent(8, TVKIT_CB_MSG_ENDED));
    EXPECT_FALSE(fake.mediaEvent(-1, TVKIT_CB_MSG_ENDED));
    EXPECT_FALSE(fake.mediaEvent(2, 4));
    EXPECT_FALSE(fake.mediaEvent(2, 0));
    std::vector<std::string> const expected = {
        "system 3", "key 174/0", "pointer 640,360 272/0", "pointer 10,20 0/3 info 524290:-1", "media 3:3",
        "media 0:61440",
    };
    EXPECT_EQ(gSeen, expected);
}
