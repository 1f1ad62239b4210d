/*
 * Loads the city index once per process on worker threads and hands it to every requester on the
 * main queue. whenReady queues callbacks in a main-thread LoadState and starts a single load while
 * none is running. deliver then stores the result and answers the whole queue. A failed load
 * leaves no index, so a later request starts the load again.
 */
#include "screens/CityListSearchIndex.h"

#include "core/PinyinConverter.h"

#include "platform/foundation/DispatchQueue.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCitySearchIndex, "quellbreeze.screens.citysearch")

namespace {

// Main thread only.
struct LoadState {
    // Set only by a successful load; once set, whenReady answers from it without loading.
    std::shared_ptr<const CityListSearchIndex> index;
    bool loading = false;
    // Callbacks waiting for the running load, answered in request order.
    QList<CityListSearchIndex::Ready> waiting;
};

LoadState& state()
{
    static LoadState s;
    return s;
}

void deliver(std::shared_ptr<const CityListSearchIndex> index)
{
    LoadState& s = state();
    // Cleared before the answers, so a callback that asks again after a failed load starts a fresh
    // load.
    s.loading = false;
    if (index)
        s.index = index;
    else
        qCWarning(lcCitySearchIndex) << "no cities to list: the city database cannot be read";
    // The queue is swapped out before any callback runs, so a request made from inside a callback
    // lands in a new queue rather than in this loop.
    const QList<CityListSearchIndex::Ready> waiting = std::exchange(s.waiting, {});
    for (const CityListSearchIndex::Ready& ready : waiting) {
        if (ready)
            ready(index);
    }
}

// The city list's groups, handed to `loaded` on the main queue: through the city list's own
// background load where it offers one, otherwise read on a worker here.
template <class CityList>
void loadGroups(std::function<void(std::shared_ptr<const CityWoeIDGroups>)> loaded)
{
    // Chosen at compile time: this branch is taken only when the list type has a loadInBackground
    // that accepts this callback.
    if constexpr (requires { CityList::loadInBackground(loaded); }) {
        CityList::loadInBackground(std::move(loaded));
    } else {
        platform::DispatchQueue::global()->async([loaded = std::move(loaded)] {
            std::shared_ptr<const CityWoeIDGroups> groups = CityList::getAllCityWoeIDList();
            // The groups are read on the worker; either way the callback runs on the main queue.
            platform::DispatchQueue::main()->async([loaded, groups] { loaded(groups); });
        });
    }
}

} // namespace

std::shared_ptr<const CityListSearchIndex> CityListSearchIndex::build(const std::shared_ptr<const CityWoeIDGroups>& groups)
{
    if (!groups)
        return nullptr;
    auto index = std::make_shared<CityListSearchIndex>();
    index->groups = groups;
    groups->forEach([&](const CityWoeIDPtr& city) {
        if (!city)
            return;
        index->entries.append(Entry{city, PinyinConverter::initialsOf(city->name(), city->pinyin())});
    });
    return index;
}

std::shared_ptr<const CityListSearchIndex> CityListSearchIndex::loaded()
{
    return state().index;
}

void CityListSearchIndex::whenReady(Ready ready)
{
    LoadState& s = state();
    if (s.index) {
        // Posted even when the index is ready, so the callback never runs inside this call.
        platform::DispatchQueue::main()->async([index = s.index, ready = std::move(ready)] {
            if (ready)
                ready(index);
        });
        return;
    }
    s.waiting.append(std::move(ready));
    // A request made while a load is running only joins the queue.
    if (s.loading)
        return;
    s.loading = true;
    loadGroups<VXCityList>([](std::shared_ptr<const CityWoeIDGroups> groups) {
        // The initials take a while too (the transliteration): on a worker as well.
        platform::DispatchQueue::global()->async([groups] {
            std::shared_ptr<const CityListSearchIndex> index = build(groups);
            platform::DispatchQueue::main()->async([index] { deliver(index); });
        });
    });
}
