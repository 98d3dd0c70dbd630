/*
 * Keeps actors in a map from id to owned pointer, and takes entries out of the map before deleting
 * them, so that an actor's destructor sees a registry that no longer holds it.
 */
#include "Vostrel/animation/CharacterManager.h"

#include "Vostrel/animation/SkeletonActor.h"

namespace Vostrel {

CharacterManager* CharacterManager::getInstancePtr() {
    static CharacterManager instance;
    return &instance;
}

CharacterManager::~CharacterManager() {
    removeAllSkeletonActors();
}

void CharacterManager::addSkeletonActor(int id, SkeletonActor* actor) {
    // The replaced actor is fully destroyed before the new one can be found under the id.
    removeSkeletonActorWithID(id);
    if (actor) {
        mCharacters[id] = actor;
    }
}

SkeletonActor* CharacterManager::getSkeletonActor(int id) const {
    std::map<int, SkeletonActor*>::const_iterator found = mCharacters.find(id);
    return found == mCharacters.end() ? nullptr : found->second;
}

bool CharacterManager::removeSkeletonActorWithID(int id) {
    std::map<int, SkeletonActor*>::iterator found = mCharacters.find(id);
    if (found == mCharacters.end()) {
        return false;
    }
    // Out of the map first: the actor's destructor may reach the registry.
    SkeletonActor* actor = found->second;
    mCharacters.erase(found);
    delete actor;
    return true;
}

void CharacterManager::removeAllSkeletonActors() {
    std::map<int, SkeletonActor*> characters;
    // Swapping into a local map lets a destructor look up or remove ids without disturbing this
    // iteration.
    characters.swap(mCharacters);
    for (std::map<int, SkeletonActor*>::value_type& entry : characters) {
        delete entry.second;
    }
}

} // namespace Vostrel
