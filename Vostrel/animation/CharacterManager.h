// The process-wide registry of skeleton actors under integer ids, so that a character can
// outlive the screen that made it and be removed by id from elsewhere. The registry owns
// the actors it holds.
#pragma once

#include <cstddef>
#include <map>

namespace Vostrel {

class SkeletonActor;

class CharacterManager {
public:
    // The instance, created empty on the first call and destroyed at exit.
    static CharacterManager* getInstancePtr();

    // Stores an actor under the id and takes ownership of it; an actor stored under that id
    // before is deleted. A null actor only removes the entry.
    void addSkeletonActor(int id, SkeletonActor* actor);
    // The actor stored under the id, or null.
    SkeletonActor* getSkeletonActor(int id) const;
    // Deletes the actor of the id; false when there is none.
    bool removeSkeletonActorWithID(int id);
    // Deletes every actor in id order; the registry stays usable.
    void removeAllSkeletonActors();
    size_t getCount() const { return mCharacters.size(); }

    ~CharacterManager();

private:
    CharacterManager() {}
    CharacterManager(CharacterManager const&) = delete;
    CharacterManager& operator=(CharacterManager const&) = delete;

    std::map<int, SkeletonActor*> mCharacters;
};

} // namespace Vostrel
