#include "SorvelApp/Controllers/SorvelSecurityOverviewStore.h"

namespace sorvel {

SorvelSecurityOverviewStore::SorvelSecurityOverviewStore(std::optional<SecuritySnapshot> initial, Services services)
    : services_(std::move(services)), self_(std::make_shared<SorvelSecurityOverviewStore*>(this)) {
    progress.set({false, std::nullopt, initial ? initial->readings : std::vector<SecurityReading>{}});
    snapshot.set(std::move(initial));
}

SorvelSecurityOverviewStore::~SorvelSecurityOverviewStore() { self_.reset(); }

void SorvelSecurityOverviewStore::check() {
    if (progress->running) return;
    progress.set({true, SecurityControls::allCases.front(), {}});
    read(0, {});
}

void SorvelSecurityOverviewStore::read(std::size_t index, std::vector<SecurityReading> readings) {
    const SecurityControl control = SecurityControls::allCases[index];
    services_.background([weak = std::weak_ptr(self_), &executor = services_.executor, runner = services_.runner,
                          control, index, readings = std::move(readings)]() mutable {
        readings.push_back(SecurityOverview::read(control, runner));
        executor.post([weak, index, readings = std::move(readings)]() mutable {
            const auto alive = weak.lock();
            if (!alive) return;
            SorvelSecurityOverviewStore& store = **alive;
            store.progress.set({true, store.progress->current, readings});
            if (index + 1 < SecurityControls::allCases.size()) {
                store.progress.set({true, SecurityControls::allCases[index + 1], readings});
                store.read(index + 1, std::move(readings));
                return;
            }
            store.snapshot.set(SecuritySnapshot{store.services_.now(), readings});
            store.progress.set({false, std::nullopt, std::move(readings)});
        });
    });
}

}  // namespace sorvel
