#include "screens/CityListSearchIndex.h"

#include "core/PinyinConverter.h"

#include "platform/foundation/DispatchQueue.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCitySearchIndex, "quellbreeze.screens.citysearch")

namespace {

// Main thread only.
struct LoadState {
    std::shared_ptr<const CityListSearchIndex> index;
    bool loading = false;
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
    s.loading = false;
    if (index)
        s.index = index;
    else
        qCWarning(lcCitySearchIndex) << "no cities to list: the city database cannot be read";
    const QList<CityListSearchIndex::Ready> waiting = std::exchange(s.waiting, {});
    for (const CityListSearchIndex::Ready& ready : waiting) {
        if (ready)
            ready(index);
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
        platform::DispatchQueue::main()->async([index = s.index, ready = std::move(ready)] {
            if (ready)
                ready(index);
        });
        return;
    }
    s.waiting.append(std::move(ready));
    if (s.loading)
        return;
    s.loading = true;
    platform::DispatchQueue::global()->async([] {
        std::shared_ptr<const CityListSearchIndex> index = build(VXCityList::getAllCityWoeIDList());
        platform::DispatchQueue::main()->async([index] { deliver(index); });
    });
}
