/*
 * Makes a purchase that spans two stores, vehicle records in the save file and money in
 * PlayerPrefs, recoverable after an interruption. CommitPurchase writes a journal entry with both
 * the old and new state, then the records, then the money, and finally removes the entry.
 * RecoverPendingPurchase must run before the records are relied on: it finds a leftover entry and
 * uses the balance to choose which state to write.
 */
#include "progression/purchase_journal.h"

#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/save_file.h"

Value SaveCodec<PendingPurchase>::Write(const PendingPurchase& p) {
    Value v = Value::MakeObject();
    v.Set("moneyBefore", p.moneyBefore);
    v.Set("moneyAfter", p.moneyAfter);
    v.Set("carsBefore", SaveCodec<std::vector<CarsUpgrades>>::Write(p.carsBefore));
    v.Set("carsAfter", SaveCodec<std::vector<CarsUpgrades>>::Write(p.carsAfter));
    v.Set("hadCurrentBefore", p.hadCurrentBefore);
    v.Set("currentBefore", SaveCodec<CarsUpgrades>::Write(p.currentBefore));
    v.Set("currentAfter", SaveCodec<CarsUpgrades>::Write(p.currentAfter));
    return v;
}

bool SaveCodec<PendingPurchase>::Read(const Value& v, PendingPurchase& out) {
    if (!v.isObject()) return false;
    // Filled as a local first, so out stays untouched when a field fails to read.
    PendingPurchase p;
    const bool ok = SaveCodec<int>::Read(v["moneyBefore"], p.moneyBefore) &&
                    SaveCodec<int>::Read(v["moneyAfter"], p.moneyAfter) &&
                    SaveCodec<std::vector<CarsUpgrades>>::Read(v["carsBefore"], p.carsBefore) &&
                    SaveCodec<std::vector<CarsUpgrades>>::Read(v["carsAfter"], p.carsAfter) &&
                    SaveCodec<bool>::Read(v["hadCurrentBefore"], p.hadCurrentBefore) &&
                    SaveCodec<CarsUpgrades>::Read(v["currentBefore"], p.currentBefore) &&
                    SaveCodec<CarsUpgrades>::Read(v["currentAfter"], p.currentAfter);
    if (!ok) return false;
    out = std::move(p);
    return true;
}

namespace {
bool WriteRecords(SaveFile& save, const std::vector<CarsUpgrades>& cars, bool withCurrent,
                  const CarsUpgrades& current) {
    if (!save.Save(SaveKeys::CarUpgrades, cars)) return false;
    if (withCurrent) return save.Save(SaveKeys::CurrentCar, current);
    // Having no current vehicle is a state too: undoing a first purchase must delete the key, and
    // a key already absent counts as success.
    if (save.HasKey(SaveKeys::CurrentCar)) return save.Remove(SaveKeys::CurrentCar);
    return true;
}
}  // namespace

bool CommitPurchase(SaveFile& save, const PendingPurchase& change) {
    // The entry has to be stored before any record changes; if that fails, nothing else has been
    // touched.
    if (!save.Save(SaveKeys::PendingPurchase, change)) return false;
    if (!WriteRecords(save, change.carsAfter, true, change.currentAfter)) {
        // The disk refused the records: put back what was there, so the money is not taken for nothing.
        WriteRecords(save, change.carsBefore, change.hadCurrentBefore, change.currentBefore);
        save.Remove(SaveKeys::PendingPurchase);
        return false;
    }
    // The money is written last because the balance is what tells recovery whether the purchase
    // went through.
    PlayerPrefs::SetInt(SaveKeys::TotalMoney, change.moneyAfter);
    save.Remove(SaveKeys::PendingPurchase);
    return true;
}

bool RecoverPendingPurchase(SaveFile& save) {
    if (!save.HasKey(SaveKeys::PendingPurchase)) return false;
    PendingPurchase change;
    if (!save.Load(SaveKeys::PendingPurchase, change)) {
        // Written whole or not at all, so this is a hand-edited file: nothing can be decided from it.
        Log::Error("Garage: the unfinished purchase in the save file cannot be read; it is dropped");
        save.Remove(SaveKeys::PendingPurchase);
        return true;
    }
    const int balance = PlayerPrefs::GetInt(SaveKeys::TotalMoney);
    // For a purchase taking 1000 down to 600, a balance of 600 means the money was taken, so the
    // new records are written again; 1000 brings back the old ones. With a price of zero, an
    // unchanged balance also finishes the purchase.
    if (balance == change.moneyAfter) {
        WriteRecords(save, change.carsAfter, true, change.currentAfter);
    } else {
        WriteRecords(save, change.carsBefore, change.hadCurrentBefore, change.currentBefore);
    }
    save.Remove(SaveKeys::PendingPurchase);
    Log::Info("Garage: an interrupted purchase was " +
              std::string(balance == change.moneyAfter ? "finished" : "undone"));
    // True means that an entry was found and dealt with, whether finished, undone or dropped.
    return true;
}
