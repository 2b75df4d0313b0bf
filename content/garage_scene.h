#pragma once
// The garage scene: the turntable with the shown vehicle under an orbit camera, the vehicle panel
// (name, stats with their level boxes, upgrade buttons with prices), the repair panel, the wallet and the
// way out on patrol.
class World;

void BuildGarageScene(World& world);
