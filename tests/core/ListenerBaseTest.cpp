/*
 * Tests a broadcaster that keeps a list of listener and queue entries, which it changes on its own
 * serial module queue. invoke posts one call for each entry whose listener implements the given
 * interface to that entry's queue, and prunes dead listeners later on the module queue. The
 * listeners store what reaches them in a mutex-guarded Recorder, because calls arrive on the main
 * queue and on serial queues. TestManager and TestView expose invoke and count entries after
 * draining the module queue. Tests call qbtest::settle before checking what main-queue listeners
 * recorded, and sync a serial queue before checking deliveries made on it.
 */
#include "core/QNListener.h"
#include "core/QNMultiDelegateObject.h"
#include "core/QNMultiDelegateUIView.h"

#include "platform/foundation/DispatchQueue.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

using platform::DispatchQueue;
using platform::DispatchQueuePtr;

namespace {

// Shared argument whose lifetime the tests watch through weak_ptr.
struct Payload {
    int value = 0;
};

// Two event kinds, each its own small interface.
class ValueListener : public virtual QNListener {
public:
    virtual void valueChanged(int value, std::shared_ptr<Payload> payload) = 0;
};

// QNListener is a virtual base, so a class that implements several interfaces has a single
// QNListener subobject. listener.get() then converts to one unambiguous pointer for
// removeDelegate.
class StateListener : public virtual QNListener {
public:
    virtual void stateChanged(bool on) = 0;
};

class TextListener : public virtual QNListener {
public:
    // A reference parameter: every listener must still get its own copy.
    virtual void textChanged(QString& text) = 0;
};

// Records what reached it, from any thread.
class Recorder {
public:
    // Locks because deliveries on different queues can record at the same moment.
    void add(const QString& entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries << entry;
    }
    QStringList entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    // Goes through entries() so the count is read under the lock.
    int size() const { return static_cast<int>(entries().size()); }

private:
    // Mutable so the const readers can lock it.
    mutable std::mutex m_mutex;
    QStringList m_entries;
};

class ValueAndStateListener : public ValueListener, public StateListener {
public:
    // The default name "l" is the prefix in the expected strings, e.g. "l:state 1".
    explicit ValueAndStateListener(QString name = QStringLiteral("l")) : name(std::move(name)) {}
    void valueChanged(int value, std::shared_ptr<Payload> payload) override
    {
        // Records "name:value value/payload", with -1 when no payload is passed. announceValue(7)
        // therefore records "l:value 7/-1".
        recorder.add(QStringLiteral("%1:value %2/%3").arg(name).arg(value).arg(payload ? payload->value : -1));
        // Optional hook that runs after the record on the delivering queue; tests use it to check
        // the thread, block, or unsubscribe.
        if (onValue)
            onValue();
    }
    // The expected strings show true as 1 and false as 0.
    void stateChanged(bool on) override { recorder.add(QStringLiteral("%1:state %2").arg(name).arg(on)); }

    QString name;
    Recorder recorder;
    std::function<void()> onValue;
};

class StateOnlyListener : public StateListener {
public:
    void stateChanged(bool on) override { recorder.add(QStringLiteral("state %1").arg(on)); }
    Recorder recorder;
};

class TextEditingListener : public TextListener {
public:
    void textChanged(QString& text) override
    {
        recorder.add(text);
        // Changes its argument. Since both listeners in the copy test record "hello", neither saw
        // the other's "!".
        text += QStringLiteral("!");
    }
    Recorder recorder;
};

// A manager that broadcasts on request.
class TestManager : public QNMultiDelegateObject {
public:
    // The label passed here becomes the module queue's label.
    TestManager() : QNMultiDelegateObject(QStringLiteral("TestManager")) {}
    // Uses the given queue as the module queue instead of making one.
    explicit TestManager(DispatchQueuePtr queue) : QNMultiDelegateObject(QStringLiteral("TestManager"), std::move(queue)) {}

    void announceValue(int value, std::shared_ptr<Payload> payload = nullptr)
    {
        // The payload is moved into invoke, so a pending delivery can be its only owner.
        multiDelegate()->invoke(&ValueListener::valueChanged, value, std::move(payload));
    }
    void announceState(bool on) { multiDelegate()->invoke(&StateListener::stateChanged, on); }
    // The text is passed as const, but the listener takes QString&, so invoke must hold a copy it
    // can hand out.
    void announceText(const QString& text) { multiDelegate()->invoke(&TextListener::textChanged, text); }

    // The entry count once every change submitted so far has run.
    size_t entries() const
    {
        // An empty sync on the serial module queue returns only after every block queued before it
        // has run.
        moduleQueue()->sync([] {});
        return multiDelegate()->count();
    }
};

class TestView : public QNMultiDelegateUIView {
public:
    using QNMultiDelegateUIView::QNMultiDelegateUIView;
    void announceState(bool on) { multiDelegate()->invoke(&StateListener::stateChanged, on); }
    size_t entries() const
    {
        moduleQueue()->sync([] {});
        return multiDelegate()->count();
    }
};

// Subscribes and waits until the module queue has made the entry.
void subscribe(TestManager& manager, const std::shared_ptr<QNListener>& listener, const DispatchQueuePtr& queue = DispatchQueue::main())
{
    // addDelegate only queues the change, so the sync makes sure the entry exists before the
    // caller broadcasts.
    manager.addDelegate(listener, queue);
    manager.moduleQueue()->sync([] {});
}

} // namespace

TEST(QNMultiDelegateObject, ModuleQueueIsLabelledAndTaggedOnlyOnItself)
{
    TestManager manager;
    EXPECT_EQ(manager.moduleQueue()->label(), QStringLiteral("TestManager"));
    // The tag is set on the module queue only, so the test thread sees none.
    EXPECT_EQ(DispatchQueue::getSpecific(manager.moduleQueueTag()), nullptr);
    void* seen = nullptr;
    manager.moduleQueue()->sync([&] { seen = DispatchQueue::getSpecific(manager.moduleQueueTag()); });
    EXPECT_EQ(seen, manager.moduleQueueTag());

    // A given queue is kept, and carries the tag only while the object lives.
    auto shared = DispatchQueue::serial(QStringLiteral("given"));
    void* tag = nullptr;
    {
        TestManager onGiven(shared);
        EXPECT_EQ(onGiven.moduleQueue(), shared);
        tag = onGiven.moduleQueueTag();
        EXPECT_EQ(shared->specific(tag), tag);
    }
    // After the object is destroyed, the given queue no longer carries its tag.
    EXPECT_EQ(shared->specific(tag), nullptr);
}

TEST(QNMultiDelegateObject, BroadcastIsDeliveredOnlyAfterTheBroadcasterReturns)
{
    TestManager manager;
    auto listener = std::make_shared<ValueAndStateListener>();
    subscribe(manager, listener);

    manager.announceState(true);
    // invoke only posts to the main queue, so nothing has arrived until settle runs it.
    EXPECT_EQ(listener->recorder.size(), 0);
    qbtest::settle();
    EXPECT_EQ(listener->recorder.entries(), QStringList{QStringLiteral("l:state 1")});
}

TEST(QNMultiDelegateObject, AddReturnsBeforeTheEntryExistsUnlessOnTheModuleQueue)
{
    TestManager manager;
    auto listener = std::make_shared<ValueAndStateListener>();

    // Hold the module queue so the add cannot have run when the broadcast reads the list.
    std::promise<void> release;
    // The blocker holds the serial module queue. A shared_future is used because the promise's
    // plain future is move-only and could not be copied into the queued block.
    manager.moduleQueue()->async([f = release.get_future().share()] { f.wait(); });
    manager.addDelegateInMainQueue(listener);
    // The broadcast reads the list without waiting for the module queue. The add is still queued,
    // so this broadcast reaches no one, and "state 1" must never appear.
    manager.announceState(true);
    release.set_value();
    EXPECT_EQ(manager.entries(), 1u);
    manager.announceState(false);
    qbtest::settle();
    EXPECT_EQ(listener->recorder.entries(), QStringList{QStringLiteral("l:state 0")});

    // On the module queue the change is made at once.
    auto second = std::make_shared<ValueAndStateListener>();
    size_t seen = 0;
    manager.moduleQueue()->sync([&] {
        manager.addDelegateInMainQueue(second);
        seen = manager.entries(); // a sync on the module queue from itself runs inline
        manager.removeDelegate(second.get());
        // Two entries after the add (listener and second) and one after the removal, so seen = 2 *
        // 10 + 1 = 21.
        seen = seen * 10 + manager.entries();
    });
    EXPECT_EQ(seen, 21u);
}

TEST(QNMultiDelegateObject, MissingListenerOrQueueChangesNothing)
{
    TestManager manager;
    // A null listener, a null queue, or removing null are each ignored.
    manager.addDelegate(nullptr, DispatchQueue::main());
    manager.addDelegate(std::make_shared<ValueAndStateListener>(), nullptr);
    manager.addDelegateInMainQueue(nullptr);
    manager.removeDelegate(nullptr);
    EXPECT_EQ(manager.entries(), 0u);
    manager.announceState(true); // nobody listening: nothing happens
    qbtest::settle();
}

TEST(QNMultiDelegateObject, ListenerAddedTwiceReceivesTwiceUntilOneRemoval)
{
    TestManager manager;
    auto listener = std::make_shared<ValueAndStateListener>();
    subscribe(manager, listener);
    // A second subscribe adds a second entry, not a refusal, so one broadcast is delivered twice.
    subscribe(manager, listener);

    manager.announceValue(7);
    qbtest::settle();
    EXPECT_EQ(listener->recorder.entries(), (QStringList{QStringLiteral("l:value 7/-1"), QStringLiteral("l:value 7/-1")}));

    // A removal with no queue given drops both duplicate entries at once.
    manager.removeDelegate(listener.get());
    EXPECT_EQ(manager.entries(), 0u);
    manager.announceValue(8);
    qbtest::settle();
    EXPECT_EQ(listener->recorder.size(), 2);
}

TEST(QNMultiDelegateObject, RemovalIsPerQueue)
{
    // Each case removes the listener in some way, broadcasts once, and lists the queues on which
    // it still received. Results are sorted by queue label; the main queue's label is
    // "com.apple.main-thread".
    auto other = DispatchQueue::serial(QStringLiteral("other"));
    struct Case {
        const char* name;
        std::function<void(TestManager&, const QNListener*)> remove;
        QStringList expected; // the queues that still deliver
    };
    const std::vector<Case> cases = {
        {"main queue only", [](TestManager& m, const QNListener* l) { m.removeDelegate(l, DispatchQueue::main()); },
         {QStringLiteral("other")}},
        {"other queue only", [&](TestManager& m, const QNListener* l) { m.removeDelegate(l, other); },
         {QStringLiteral("com.apple.main-thread")}},
        {"no queue: every queue", [](TestManager& m, const QNListener* l) { m.removeDelegate(l, nullptr, true); }, {}},
        {"all queues", [](TestManager& m, const QNListener* l) { m.removeDelegate(l); }, {}},
        {"asynchronous", [](TestManager& m, const QNListener* l) { m.removeDelegate(l, DispatchQueue::main(), false); },
         {QStringLiteral("other")}},
        {"remove all", [](TestManager& m, const QNListener*) { m.removeAllDelegates(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestManager manager;
        auto listener = std::make_shared<ValueAndStateListener>();
        auto bystander = std::make_shared<ValueAndStateListener>(QStringLiteral("b"));
        Recorder queues;
        // Records the label of the queue on which each delivery ran.
        listener->onValue = [&] { queues.add(DispatchQueue::current()->label()); };
        subscribe(manager, listener, DispatchQueue::main());
        subscribe(manager, listener, other);
        subscribe(manager, bystander, DispatchQueue::main());

        // Passing false as the third argument makes the removal asynchronous, hence the
        // module-queue sync below.
        c.remove(manager, listener.get());
        manager.moduleQueue()->sync([] {}); // lets an asynchronous removal finish
        manager.announceValue(1);
        // Waits for the delivery on the other queue; settle covers the main queue.
        other->sync([] {});
        qbtest::settle();
        QStringList seen = queues.entries();
        seen.sort();
        EXPECT_EQ(seen, c.expected);
        const bool allGone = QString::fromLatin1(c.name) == QLatin1String("remove all");
        // The bystander is removed only by removeAllDelegates.
        EXPECT_EQ(bystander->recorder.size(), allGone ? 0 : 1);
    }
}

TEST(QNMultiDelegateObject, ListenerNotImplementingAnOperationNeverReceivesIt)
{
    TestManager manager;
    auto stateOnly = std::make_shared<StateOnlyListener>();
    auto both = std::make_shared<ValueAndStateListener>();
    subscribe(manager, stateOnly);
    subscribe(manager, both);

    // stateOnly does not implement ValueListener, so the value broadcast skips it and delivers
    // only the state change.
    manager.announceValue(3);
    manager.announceState(false);
    qbtest::settle();
    EXPECT_EQ(stateOnly->recorder.entries(), QStringList{QStringLiteral("state 0")});
    EXPECT_EQ(both->recorder.entries(), (QStringList{QStringLiteral("l:value 3/-1"), QStringLiteral("l:state 0")}));
    EXPECT_EQ(manager.entries(), 2u); // skipping is not pruning

    // Only listeners that do not implement the operation: dropped silently.
    TestManager quiet;
    subscribe(quiet, stateOnly);
    quiet.announceValue(4);
    qbtest::settle();
    // The value broadcast is dropped; the one entry is the earlier "state 0".
    EXPECT_EQ(stateOnly->recorder.size(), 1);
}

TEST(QNMultiDelegateObject, DestroyedListenerIsSkippedAndPrunedAfterTheNextBroadcast)
{
    TestManager manager;
    auto gone = std::make_shared<ValueAndStateListener>(QStringLiteral("gone"));
    auto later = std::make_shared<ValueAndStateListener>(QStringLiteral("later"));
    auto stays = std::make_shared<ValueAndStateListener>(QStringLiteral("stays"));
    std::weak_ptr<ValueAndStateListener> laterRef = later;
    subscribe(manager, gone);
    subscribe(manager, later);
    subscribe(manager, stays);
    // The list cannot tell yet that this listener is gone.
    gone.reset();
    EXPECT_EQ(manager.entries(), 3u); // nothing notices until a broadcast

    // Hold the module queue so that the pruning waits; a listener that dies meanwhile is
    // pruned too, because the pruning reads the entries again when it runs.
    std::promise<void> release;
    manager.moduleQueue()->async([f = release.get_future().share()] { f.wait(); });
    // Delivers to later and stays, and queues a pruning step behind the blocker.
    manager.announceState(true);
    qbtest::settle();
    EXPECT_EQ(later->recorder.size(), 1);
    later.reset();
    EXPECT_TRUE(laterRef.expired());
    release.set_value();
    // Both gone and later are pruned, leaving only stays.
    EXPECT_EQ(manager.entries(), 1u);

    manager.announceState(false);
    qbtest::settle();
    EXPECT_EQ(stays->recorder.entries(), (QStringList{QStringLiteral("stays:state 1"), QStringLiteral("stays:state 0")}));
}

TEST(QNMultiDelegateObject, SubmittedDeliveryArrivesAfterALateUnsubscribe)
{
    TestManager manager;
    auto listener = std::make_shared<ValueAndStateListener>();
    subscribe(manager, listener);

    manager.announceState(true);
    // The removal does not cancel the delivery already posted; only the next broadcast misses the
    // listener.
    manager.removeDelegate(listener.get());
    manager.announceState(false);
    qbtest::settle();
    EXPECT_EQ(listener->recorder.entries(), QStringList{QStringLiteral("l:state 1")});
}

TEST(QNMultiDelegateObject, PendingDeliveryKeepsListenerAndArgumentsAlive)
{
    TestManager manager;
    auto listener = std::make_shared<ValueAndStateListener>();
    std::weak_ptr<ValueAndStateListener> listenerRef = listener;
    subscribe(manager, listener);
    Recorder seen;
    // Captures the recorder's address rather than the listener: a shared_ptr to the listener
    // stored in its own onValue would keep it alive forever, and the expiry check would fail. The
    // value is recorded before onValue runs, so the join already holds it.
    listener->onValue = [&seen, r = &listener->recorder] { seen.add(r->entries().join(QLatin1Char(','))); };

    auto payload = std::make_shared<Payload>();
    payload->value = 42;
    std::weak_ptr<Payload> payloadRef = payload;
    manager.announceValue(5, std::move(payload));
    listener.reset(); // the last owner lets go before the delivery runs
    // The posted delivery still holds the listener and the payload.
    EXPECT_FALSE(listenerRef.expired());
    EXPECT_FALSE(payloadRef.expired());

    qbtest::settle();
    EXPECT_EQ(seen.entries(), QStringList{QStringLiteral("l:value 5/42")});
    // Once delivered, the pending call lets go of both.
    EXPECT_TRUE(listenerRef.expired());
    EXPECT_TRUE(payloadRef.expired());
}

TEST(QNMultiDelegateObject, EachDeliveryGetsItsOwnCopyOfTheArguments)
{
    TestManager manager;
    auto first = std::make_shared<TextEditingListener>();
    auto second = std::make_shared<TextEditingListener>();
    subscribe(manager, first);
    subscribe(manager, second);
    manager.announceText(QStringLiteral("hello"));
    qbtest::settle();
    EXPECT_EQ(first->recorder.entries(), QStringList{QStringLiteral("hello")});
    EXPECT_EQ(second->recorder.entries(), QStringList{QStringLiteral("hello")});
}

TEST(QNMultiDelegateObject, BroadcastsKeepTheirOrderOnEachSerialQueue)
{
    TestManager manager;
    auto own = DispatchQueue::serial(QStringLiteral("listener.own"));
    auto onMain = std::make_shared<ValueAndStateListener>(QStringLiteral("main"));
    auto onOwn = std::make_shared<ValueAndStateListener>(QStringLiteral("own"));
    std::atomic<bool> wrongThread{false};
    onMain->onValue = [&] { wrongThread = wrongThread || !DispatchQueue::isMainThread(); };
    onOwn->onValue = [&] { wrongThread = wrongThread || DispatchQueue::current() != own; };
    subscribe(manager, onMain);
    subscribe(manager, onOwn, own);

    QStringList expectedMain, expectedOwn;
    // Fifty broadcasts must reach each listener in order and on the listener's own queue;
    // wrongThread stays true once any call lands elsewhere.
    for (int i = 0; i < 50; ++i) {
        manager.announceValue(i);
        expectedMain << QStringLiteral("main:value %1/-1").arg(i);
        expectedOwn << QStringLiteral("own:value %1/-1").arg(i);
    }
    qbtest::settle();
    own->sync([] {});
    EXPECT_EQ(onMain->recorder.entries(), expectedMain);
    EXPECT_EQ(onOwn->recorder.entries(), expectedOwn);
    EXPECT_FALSE(wrongThread.load());
}

TEST(QNMultiDelegateObject, ListenerOnItsOwnQueueCanUnsubscribeFromItsCallback)
{
    // The list holds the only reference to the listener's queue; the callback waits for the
    // module queue while the module queue drops that reference.
    TestManager manager;
    auto listener = std::make_shared<ValueAndStateListener>();
    std::weak_ptr<DispatchQueue> queueRef;
    std::atomic<bool> unsubscribed{false};
    // A raw pointer avoids the listener owning itself through onValue.
    listener->onValue = [&, raw = listener.get()] {
        manager.removeDelegate(raw);
        unsubscribed = true;
    };
    {
        auto own = DispatchQueue::serial(QStringLiteral("listener.alone"));
        queueRef = own;
        // After this scope, the list entry holds the only reference to the queue.
        manager.addDelegate(listener, own);
    }
    // Waits until the entry exists before broadcasting.
    manager.moduleQueue()->sync([] {});
    manager.announceValue(1);
    // The callback runs on a background queue, so the test polls instead of calling settle.
    EXPECT_TRUE(qbtest::waitUntil([&] { return unsubscribed.load(); }));
    EXPECT_EQ(manager.entries(), 0u);
    // Removing the entry lets the queue go as soon as its last callback returns.
    EXPECT_TRUE(qbtest::waitUntil([&] { return queueRef.expired(); }));
    EXPECT_EQ(listener->recorder.size(), 1);
}

TEST(QNMultiDelegateObject, DroppingTheLastReferenceToABusyListenerQueueDoesNotDeadlock)
{
    // An asynchronous removal lets go of the only reference to a listener's queue while a
    // callback on that queue is about to wait for the module queue.
    TestManager manager;
    auto listener = std::make_shared<ValueAndStateListener>();
    auto bystander = std::make_shared<StateOnlyListener>();
    std::weak_ptr<DispatchQueue> queueRef;
    std::promise<void> go;
    std::atomic<bool> done{false};
    // Blocks on the listener's queue until the asynchronous removal has been issued, then removes
    // the bystander synchronously, which needs the module queue.
    listener->onValue = [&, f = go.get_future().share()] {
        f.wait();
        manager.removeDelegate(bystander.get()); // waits for the module queue
        done = true;
    };
    subscribe(manager, bystander);
    {
        auto own = DispatchQueue::serial(QStringLiteral("listener.busy"));
        queueRef = own;
        subscribe(manager, listener, own);
    }
    manager.announceValue(1);
    // The asynchronous removal from every queue drops the list's only reference to own while a
    // callback on that queue is still pending.
    manager.removeDelegate(listener.get(), nullptr, false);
    go.set_value();
    EXPECT_TRUE(qbtest::waitUntil([&] { return done.load(); }));
    EXPECT_EQ(manager.entries(), 0u);
    EXPECT_TRUE(qbtest::waitUntil([&] { return queueRef.expired(); }));
}

TEST(QNMultiDelegateObject, ListenerCanUnsubscribeFromItsDestructor)
{
    TestManager manager;
    struct SelfRemoving : StateOnlyListener {
        explicit SelfRemoving(TestManager& m) : manager(m) {}
        // Removal from the destructor still finds the entry even though the listener's reference
        // count has already reached zero.
        ~SelfRemoving() override { manager.removeDelegate(this); }
        TestManager& manager;
    };
    auto listener = std::make_shared<SelfRemoving>(manager);
    subscribe(manager, listener);
    // The temporary dies at once, but its entry stays until a broadcast prunes it.
    subscribe(manager, std::make_shared<StateOnlyListener>()); // dies at once
    EXPECT_EQ(manager.entries(), 2u);
    listener.reset();
    // Only the dead temporary's entry is left, so the destructor's removal finished before reset
    // returned.
    EXPECT_EQ(manager.entries(), 1u);
}

TEST(QNMultiDelegateUIView, OffersTheSameListOnAView)
{
    // Constructed from a geometry rect, with a module queue labelled after the view class.
    TestView view(QRect(0, 0, 100, 50));
    EXPECT_EQ(view.geometry(), QRect(0, 0, 100, 50));
    EXPECT_EQ(view.moduleQueue()->label(), QStringLiteral("QNMultiDelegateUIView"));
    void* seen = nullptr;
    view.moduleQueue()->sync([&] { seen = DispatchQueue::getSpecific(view.moduleQueueTag()); });
    EXPECT_EQ(seen, view.moduleQueueTag());

    auto listener = std::make_shared<StateOnlyListener>();
    auto other = DispatchQueue::serial(QStringLiteral("view.other"));
    view.addDelegate(listener, DispatchQueue::main());
    // Same rules as the object: duplicates on the main queue make separate entries, so three
    // deliveries in all.
    view.addDelegate(listener, DispatchQueue::main());
    view.addDelegate(listener, other);
    EXPECT_EQ(view.entries(), 3u);
    view.announceState(true);
    qbtest::settle();
    other->sync([] {});
    EXPECT_EQ(listener->recorder.size(), 3);

    // Drops both main-queue entries and leaves the one on the other queue.
    view.removeDelegate(listener.get(), DispatchQueue::main());
    EXPECT_EQ(view.entries(), 1u);
    view.removeDelegate(listener.get());
    EXPECT_EQ(view.entries(), 0u);
    view.addDelegate(listener, other);
    view.removeAllDelegates();
    EXPECT_EQ(view.entries(), 0u);
}
