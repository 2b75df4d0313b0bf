#pragma once
// Money lives in the preference store, the vehicle records in the save file: two stores that cannot be
// written in one step. A paid change therefore writes, in this order:
//   1. the marker "pendingPurchase" in the save file: the balance before and after, the records before
//      and after (one atomic rewrite of the save file);
//   2. "carUpgrades", then "currentCar", as after;
//   3. "TotalMoney" in the preference store, as after (its own commit);
//   4. the marker is removed.
// Recovery (RecoverPendingPurchase, before anything reads money or records) finds a marker only after a
// crash between 1 and 4: a balance already at "after" finishes the change (2 again), any other balance
// undoes it (the records of "before"); then the marker goes. So money and records are both old or both new.
#include <vector>

#include "progression/cars_upgrades.h"

class SaveFile;

struct PendingPurchase {
    int moneyBefore = 0;
    int moneyAfter = 0;
    std::vector<CarsUpgrades> carsBefore, carsAfter;
    bool hadCurrentBefore = false;
    CarsUpgrades currentBefore, currentAfter;
};

template <>
struct SaveCodec<PendingPurchase> {
    static Value Write(const PendingPurchase& p);
    static bool Read(const Value& v, PendingPurchase& out);
};

// Steps 1 to 4 above; false when the save file refused a write (then nothing of the change is kept).
bool CommitPurchase(SaveFile& save, const PendingPurchase& change);
// Finishes or undoes a change a crash interrupted; true when there was one.
bool RecoverPendingPurchase(SaveFile& save);
