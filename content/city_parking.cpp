/*
 * Creates one marker object per parking place of the layout and reports on the cars that a pool
 * has put there. The build only places the markers and copies their legality. The report starts
 * from the ParkedCarOptimize component found in the world, walks its car list and takes the place
 * counts from its own lists.
 */
#include "content/city_parking.h"

#include <string>

#include "platform/base/field_table.h"
#include "platform/scene/world.h"
#include "traffic/parked_car.h"

SceneObject* BuildCityParking(World& w, Transform* parent, const CityLayout& city) {
    World::BuildScope scope(w);
    // The pool puts a car at its place's local position and rotation: the parent stays at the origin
    // (under a root at the origin) so those are the place's world values.
    SceneObject* root = w.CreateObject("Parking", parent);
    for (std::size_t i = 0; i < city.parking.size(); ++i) {
        const ParkingPlace& spot = city.parking[i];
        SceneObject* o = w.CreateObject("ParkedPoint" + std::to_string(i), &root->transform);
        o->transform.SetLocalPosition(spot.position);
        o->transform.SetLocalRotation(Quaternion::Euler(0.0f, spot.yaw, 0.0f));
        o->AddComponent<ParkedPoint>()->legal = spot.legal;
    }
    return root;
}

namespace {
// An object without a ParkedCar marker also gives false, so the report counts it as illegal.
bool IsRegular(const SceneObject& o) {
    const auto* marker = o.GetComponent<ParkedCar>();
    return marker && marker->regularCar;
}

// One parked car of the pool.
constexpr FieldRow<SceneObject> kParkedCarFields[] = {
    Derived<SceneObject>("id", [](const SceneObject& o) -> Value { return static_cast<long long>(o.id()); }),
    Derived<SceneObject>("position", [](const SceneObject& o) -> Value { return o.transform.position(); }),
    Derived<SceneObject>("legal", [](const SceneObject& o) -> Value { return IsRegular(o); }),
};
}  // namespace

Value DescribeParkedCars(World& w) {
    Value v = Value::MakeObject();
    auto* manager = w.FindObjectOfType<ParkedCarOptimize>(true);
    // Without a manager the result is an empty object, so the counts are absent rather than zero.
    if (!manager) return v;
    int active = 0, legal = 0, illegal = 0;
    Value cars = Value::MakeArray();
    for (const Transform* t : manager->carList) {
        const SceneObject* object = t->gameObject();
        // Inactive cars of the pool are skipped, so "active" always equals "legal" plus "illegal"
        // and the length of "cars".
        if (!object->activeInHierarchy()) continue;
        const bool regular = IsRegular(*object);
        ++active;
        ++(regular ? legal : illegal);
        cars.Append(WriteFields(*object, kParkedCarFields));
    }
    v.Set("active", active);
    v.Set("legal", legal);
    v.Set("illegal", illegal);
    v.Set("places", static_cast<int>(manager->parkedPoints.size()));
    v.Set("busyPlaces", static_cast<int>(manager->busyPoints.size()));
    v.Set("cars", std::move(cars));
    return v;
}
