#pragma once
// The city's counter board of a few officer actions. Mission sequences take a snapshot of a counter and
// wait for it to grow by one; the counters live as long as the scene and are never stored.
#include <cstdint>

#include "platform/base/value.h"
#include "platform/scene/scene.h"

class MissionStats : public Component {
public:
    static MissionStats* instance;  ///< the live one; a second one removes its own object

    std::int32_t scannedCarsCount = 0;
    std::int32_t stoppedCarsCount = 0;
    std::int32_t arrestedCarsCount = 0;
    std::int32_t checkedInfoCount = 0;
    std::int32_t enteredCarsCount = 0;      ///< civilian cars the officer got into
    std::int32_t enterHelicopterCount = 0;  ///< times the officer boarded the helicopter

    void CarScanned() { ++scannedCarsCount; }
    void CarStopped() { ++stoppedCarsCount; }
    void CarArrested() { ++arrestedCarsCount; }
    void InfoChecked() { ++checkedInfoCount; }
    void CarEntered() { ++enteredCarsCount; }
    void HelicopterEntered() { ++enterHelicopterCount; }

private:
    void Awake() override;
    void OnDestroy() override;
};

// The state report's view of the live counters; null when the scene has no counter board.
Value DescribeMissionStats();
