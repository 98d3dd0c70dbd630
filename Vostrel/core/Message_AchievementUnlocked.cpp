/*
 * Fills the message's property list under two fixed keys, the id as text and the percent as a
 * float, for receivers to read with asString and asFloat.
 */
#include "Vostrel/core/Message_AchievementUnlocked.h"

namespace Vostrel {

std::string const Message_AchievementUnlocked::kPropAchievementIdentifier = "ach_identifier";
std::string const Message_AchievementUnlocked::kPropAchievementPercent = "ach_percent";

Message_AchievementUnlocked::Message_AchievementUnlocked(std::string const& id, float percent)
    : Message(MC_Game, MID_AchievementUnlocked) {
    mProperties.setValueForKey(kPropAchievementIdentifier, Property(id));
    mProperties.setValueForKey(kPropAchievementPercent, Property(percent));
}

} // namespace Vostrel
