#pragma once

#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"

#include <string>

namespace Vostrel {

// Progress of one achievement: MID_AchievementUnlocked in the game category with
// the id ("ach_identifier") and the percent ("ach_percent").
class Message_AchievementUnlocked : public Message {
public:
    static std::string const kPropAchievementIdentifier;
    static std::string const kPropAchievementPercent;

    Message_AchievementUnlocked(std::string const& id, float percent);
};

} // namespace Vostrel
