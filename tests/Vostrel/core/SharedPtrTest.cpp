/*
 * Exercises the reference-counted SharedPtr and the callbacks handed out in it. Tracked objects
 * write their id to a log when destroyed, so a test sees whether, when and how often an object was
 * deleted, while getCount tells how many owners remain. The callback tests invoke plain and member
 * functions through one untyped void* argument, including callbacks whose function or object is
 * null.
 */
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Callback.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vostrel;

namespace {

// The log is not owned. Tests declare the vector before the pointers, so it still exists when the
// last owner deletes the object.
struct Tracked {
    explicit Tracked(std::vector<int>* log, int id = 0) : mLog(log), mId(id) {}
    virtual ~Tracked() { mLog->push_back(mId); }
    std::vector<int>* mLog;
    int mId;
};

struct DerivedTracked : Tracked {
    using Tracked::Tracked;
};

TEST(SharedPtrTest, EmptyPointerHasNoCount) {
    SharedPtr<Tracked> a;
    SharedPtr<Tracked> b(a);
    SharedPtr<Tracked> c;
    c = a;
    EXPECT_TRUE(a.isNull());
    // Empty pointers share nothing: copying or assigning one leaves the count at 0 instead of
    // counting owners of null.
    EXPECT_EQ(0, a.getCount());
    EXPECT_EQ(0, c.getCount());
    a.reset();
    EXPECT_TRUE(a.isNull());
}

TEST(SharedPtrTest, LastOwnerDeletesOnceInAnyOrder) {
    for (int order = 0; order < 3; ++order) {
        std::vector<int> log;
        // The pointers themselves live on the heap so that the test can choose the order of
        // destruction, which scopes would fix.
        auto* a = new SharedPtr<Tracked>(new Tracked(&log));
        auto* b = new SharedPtr<Tracked>(*a);
        auto* c = new SharedPtr<Tracked>(*b);
        EXPECT_EQ(3, a->getCount());
        SharedPtr<Tracked>* all[3] = {a, b, c};
        // Destroy the one at `order` last.
        for (int i = 0; i < 3; ++i) {
            if (i != order) {
                delete all[i];
                EXPECT_TRUE(log.empty());
            }
        }
        // With order 1, a and c go first and the count falls from 3 to 1; deleting b then logs the
        // single entry.
        EXPECT_EQ(1, all[order]->getCount());
        delete all[order];
        EXPECT_EQ(1u, log.size());
    }
}

TEST(SharedPtrTest, AssignmentOfSameObjectKeepsCount) {
    std::vector<int> log;
    SharedPtr<Tracked> p(new Tracked(&log));
    SharedPtr<Tracked> q(p);
    SharedPtr<Tracked>& self = p;
    p = self;
    EXPECT_EQ(2, p.getCount());
    // Both sides already own the same object, so the release and the new share must cancel out at
    // 2.
    p = q;
    EXPECT_EQ(2, p.getCount());
    EXPECT_TRUE(log.empty());
}

TEST(SharedPtrTest, AssigningEmptyToLastOwnerDeletes) {
    std::vector<int> log;
    SharedPtr<Tracked> p(new Tracked(&log, 7));
    p = SharedPtr<Tracked>();
    EXPECT_EQ(std::vector<int>{7}, log);
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(0, p.getCount());
}

TEST(SharedPtrTest, AssignmentReleasesOldAndSharesNew) {
    std::vector<int> log;
    SharedPtr<Tracked> p(new Tracked(&log, 1));
    SharedPtr<Tracked> q(new Tracked(&log, 2));
    p = q;
    // Object 1 loses its only owner and dies during the assignment; object 2 gains p as its second
    // owner.
    EXPECT_EQ(std::vector<int>{1}, log);
    EXPECT_EQ(2, q.getCount());
}

// An object whose destructor looks at the pointer being reset.
struct Observer {
    explicit Observer(SharedPtr<Observer>* owner, bool* sawEmpty) : mOwner(owner), mSawEmpty(sawEmpty) {}
    ~Observer() { *mSawEmpty = mOwner->isNull(); }
    SharedPtr<Observer>* mOwner;
    bool* mSawEmpty;
};

TEST(SharedPtrTest, ResetEmptiesBeforeDeleting) {
    // Declared before p because the observer's destructor writes to it.
    bool sawEmpty = false;
    SharedPtr<Observer> p;
    // The observer needs the address of its owner, so p exists empty first and receives the object
    // by assignment.
    p = SharedPtr<Observer>(new Observer(&p, &sawEmpty));
    // If the object were deleted while p still pointed to it, the destructor would find a non-null
    // owner and sawEmpty would stay false.
    p.reset();
    EXPECT_TRUE(sawEmpty);
    EXPECT_TRUE(p.isNull());
    p.reset();
    EXPECT_TRUE(p.isNull());
}

TEST(SharedPtrTest, ConvertingCopyAndStaticCastShareTheCount) {
    std::vector<int> log;
    SharedPtr<Tracked> base;
    {
        SharedPtr<DerivedTracked> derived(new DerivedTracked(&log, 3));
        base = derived;
        EXPECT_EQ(2, derived.getCount());
        SharedPtr<DerivedTracked> back = static_pointer_cast<DerivedTracked>(base);
        EXPECT_EQ(3, back.getCount());
        EXPECT_EQ(derived.get(), back.get());
    }
    // Leaving the block drops derived and back, so the count goes from 3 to 1 and base alone keeps
    // the object alive.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(1, base.getCount());
    base.reset();
    EXPECT_EQ(std::vector<int>{3}, log); // deleted through the virtual destructor

    SharedPtr<Tracked> empty;
    EXPECT_TRUE(static_pointer_cast<DerivedTracked>(empty).isNull());
}

int gCalls = 0;
// A plain function pointer carries no state, so the call is recorded in globals; the test resets
// gCalls first.
void* gLastData = nullptr;
void plainFunction(void* data) {
    ++gCalls;
    gLastData = data;
}

struct Receiver {
    virtual ~Receiver() {}
    // The data pointer must point to an int, since the cast is unchecked.
    virtual void onAnswer(void* data) { mSeen.push_back(*static_cast<int*>(data)); }
    std::vector<int> mSeen;
    int mKind = 0;
};

struct SpecialReceiver : Receiver {
    void onAnswer(void* data) override {
        Receiver::onAnswer(data);
        // Shows that the override ran; the value itself is recorded by the base method.
        mKind = 2;
    }
};

TEST(CallbackTest, PlainFunctionAndNullFunction) {
    gCalls = 0;
    SharedPtr<Callback> cb = CreateCallbackPtr(&plainFunction);
    EXPECT_EQ(1, cb.getCount());
    int x = 5;
    cb->invoke(&x);
    EXPECT_EQ(1, gCalls);
    EXPECT_EQ(&x, gLastData);
    // A null function still gives a usable callback whose invoke does nothing.
    CreateCallbackPtr(nullptr)->invoke(&x);
    EXPECT_EQ(1, gCalls);
}

TEST(CallbackTest, MemberCallbackDispatchesVirtually) {
    SpecialReceiver r;
    Receiver& asBase = r;
    // The member pointer names the base method, but a virtual call through it reaches the
    // override, hence mKind 2.
    SharedPtr<Callback> cb = CreateMemberCallbackPtr(asBase, &Receiver::onAnswer);
    EXPECT_EQ(1, cb.getCount());
    int value = 42;
    cb->invoke(&value);
    EXPECT_EQ(std::vector<int>{42}, r.mSeen);
    EXPECT_EQ(2, r.mKind);
}

TEST(CallbackTest, MemberCallbackWithNullPartsDoesNothing) {
    Receiver r;
    MemberCallback<Receiver> noMember(&r, nullptr);
    MemberCallback<Receiver> noObject(nullptr, &Receiver::onAnswer);
    int value = 1;
    noMember.invoke(&value);
    noObject.invoke(&value);
    EXPECT_TRUE(r.mSeen.empty());
}

} // namespace
