// The world's services (preferences, save file, device) and its engine systems.
#include "platform/scene/world.h"

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/base/log.h"
#include "platform/scene/detail/world_impl.h"

// ---------------------------------------------------------------- services

PreferenceStore& World::prefs() {
    // Opened on first use. Without a data folder the preferences live in memory and end with the
    // world. Frame retries writes just for a store that was opened here.
    if (!impl_->prefs) {
        impl_->prefs = options_.dataFolder.empty() ? PreferenceStore::OpenInMemory()
                                                   : PreferenceStore::OpenFile(options_.dataFolder + "/preferences.db");
    }
    return *impl_->prefs;
}

// Creates the save file object on first use and returns the same one from then on.
SaveFile& World::saveFile() {
    if (!impl_->saveFile) {
        std::string folder = options_.dataFolder;
        if (folder.empty()) {
            // A world without a data folder (unit tests) saves into a folder of its own.
            std::error_code ec;
            auto base = std::filesystem::temp_directory_path(ec);
            // With no temporary directory to be had, the working directory serves instead.
            if (ec) base = ".";
            static int counter = 0;
            // The process id keeps parallel processes apart and the counter keeps worlds of one
            // process apart: process 4321 gets endings 4321-1, then 4321-2.
            folder = (base / ("police-patrol-world-" + std::to_string(::getpid()) + "-" + std::to_string(++counter)))
                         .string();
            std::filesystem::create_directories(folder, ec);
            // Remembered so that the destructor removes the folder with its contents.
            impl_->scratchFolder = folder;
        }
        impl_->saveFile = std::make_unique<SaveFile>(folder + "/save.json");
    }
    return *impl_->saveFile;
}

Device& World::device() {
    if (!impl_->device) impl_->device = std::make_unique<Device>();
    return *impl_->device;
}

// Falls back to the local client if none was set before the first call.
AdClient& World::ads() {
    if (!impl_->ads) impl_->ads = std::make_unique<LocalAdClient>();
    return *impl_->ads;
}

// Frees the previous client, so references obtained from ads() must not be kept across this call.
// Setting null makes the next ads() create a local client.
void World::SetAdClient(std::unique_ptr<AdClient> client) { impl_->ads = std::move(client); }

AnalyticsClient& World::analytics() {
    if (!impl_->analytics) {
        // Without a data folder the client gets an empty path.
        impl_->analytics = std::make_unique<AnalyticsClient>(
            options_.dataFolder.empty() ? std::string() : options_.dataFolder + "/analytics.jsonl");
    }
    return *impl_->analytics;
}

AttributionClient& World::attribution() {
    if (!impl_->attribution) impl_->attribution = std::make_unique<AttributionClient>();
    return *impl_->attribution;
}

// ---------------------------------------------------------------- systems

void World::AddSystem(EngineSystem* system) {
    // A system listed twice would be stepped twice, so duplicates are ignored, as is null. Systems
    // step in the order they were added.
    if (system && std::find(impl_->systems.begin(), impl_->systems.end(), system) == impl_->systems.end())
        impl_->systems.push_back(system);
}

// Numbers are handed out across all worlds and not reused, so a slot means the same in each world.
std::size_t World::NextSystemSlot() {
    static std::size_t next = 0;
    return next++;
}

// Grows the table as needed: slot 5 in an empty table makes six entries, the other five null.
void World::RememberSystem(std::size_t slot, EngineSystem* system) const {
    if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1, nullptr);
    systemSlots_[slot] = system;
}

// Ends the stepping of this system; it does not free it.
void World::RemoveSystem(EngineSystem* system) { std::erase(impl_->systems, system); }
