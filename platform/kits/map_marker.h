#pragma once
// A marker on the minimap: an object under the map canvas that stands where its target stands. The
// presenters draw every active marker on the minimap with its icon and colour.
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/math.h"
#include "platform/scene/scene.h"

class MapMarker : public Component {
public:
    Transform* target = nullptr;  ///< followed each frame; none: the marker stays where it is
    std::string icon = "enemy";   ///< which picture the minimap draws
    Color color{0.9f, 0.1f, 0.1f, 1.0f};
    bool hollow = false;  ///< drawn as an open ring rather than a dot (a place to pass through)

    // Follows the target from now on; the marker moves to it at once.
    void SetTarget(Transform* newTarget);
    // The target's position, or the marker's own when it has none (or it was destroyed).
    Vector3 MapPosition() const;
    // Markers the minimap shows: active in the hierarchy and enabled.
    bool shown() const { return isActiveAndEnabled(); }
    // The world's shown markers, without searching every object of the city each frame.
    static void FindShown(const World& world, std::vector<MapMarker*>& out);

protected:
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Follow();
};
