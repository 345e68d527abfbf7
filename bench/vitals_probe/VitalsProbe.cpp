// Prints one sample of the vitals as one JSON object of numbers, in the readings' own units: processor use as a
// share 0 to 1 over the interval (default one second) between a priming sample and the printed one; memory and
// disk in bytes; pressure as its level (1 normal, 2 warning, 4 critical, 0 unknown); battery in percent, its two
// flags as 0 or 1; network rates in bytes per second and the physical interfaces' counters in bytes. A reading
// that is absent is left out.
//   vitals_probe [--interval SECONDS]

#include "vitals/VitalsReader.h"
#include "vitals/VitalsSampler.h"

#include "platform/UserDirectories.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

int pressureLevel(sorvel::MemoryPressure pressure) {
    switch (pressure) {
    case sorvel::MemoryPressure::normal: return 1;
    case sorvel::MemoryPressure::warning: return 2;
    case sorvel::MemoryPressure::critical: return 4;
    case sorvel::MemoryPressure::unknown: return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double interval = 1.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--interval") == 0 && i + 1 < argc) {
            interval = std::stod(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: vitals_probe [--interval SECONDS]\n");
            return 2;
        }
    }
    sorvel::VitalsSampler sampler;
    sampler.sample(std::chrono::system_clock::now());
    std::this_thread::sleep_for(std::chrono::duration<double>(interval));
    const sorvel::Vitals vitals = sampler.sample(std::chrono::system_clock::now());

    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (vitals.cpuUsage) out["cpuUsage"] = *vitals.cpuUsage;
    if (vitals.memory) {
        out["memoryUsed"] = vitals.memory->used;
        out["memoryTotal"] = vitals.memory->total;
        out["memoryPressure"] = pressureLevel(vitals.memory->pressure);
    }
    if (vitals.disk) {
        out["diskTotal"] = vitals.disk->total;
        out["diskAvailable"] = vitals.disk->available;
    }
    if (vitals.battery) {
        out["batteryPercent"] = vitals.battery->percent;
        out["batteryCharging"] = vitals.battery->charging ? 1 : 0;
        out["batteryOnPower"] = vitals.battery->onPower ? 1 : 0;
    }
    if (vitals.downloadRate) out["downloadRate"] = *vitals.downloadRate;
    if (vitals.uploadRate) out["uploadRate"] = *vitals.uploadRate;
    nlohmann::ordered_json interfaces = nlohmann::ordered_json::object();
    for (const auto& [name, counters] : sorvel::VitalsReader::networkCounters()) {
        interfaces[name] = {{"received", counters.received}, {"sent", counters.sent}};
    }
    out["interfaces"] = interfaces;
    std::cout << out.dump() << "\n";
    return 0;
}
