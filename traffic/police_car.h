#pragma once
// The equipment of a police vehicle: roof lights and siren, horn, and the driver's door.
#include <string>

#include "core/vehicle_roles.h"
#include "platform/base/math.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

class AudioSource;
class CarManagerOptimized;
class Image;
class Renderer;
struct Material;

// The seat, door, camera anchor and siren flag the game core uses are DrivableCar's.
class PoliceCar : public DrivableCar {
public:
    int driveMode = 0;  ///< driving preset of the vehicle kit applied when created
    bool sirenActive = false;
    bool hornActive = false;
    float lightsIntensity = 1.0f;
    Color sirenRedColor{1, 0, 0, 1}, sirenBlueColor{0, 0, 1, 1};  ///< the light colours before the intensity
    float sirenDuration = 1.0f;         ///< seconds each colour stays lit
    Renderer* sirenRenderer = nullptr;  ///< the light bar
    int redMatID = 0, blueMatID = 1;
    Material* sirenRedMat = nullptr;
    Material* sirenBlueMat = nullptr;
    bool usingTextures = false;  ///< one material whose emission map is swapped
    Material* emissionMaterial = nullptr;
    std::string blueEmission = "siren_blue", redEmission = "siren_red";
    Transform* doorObject = nullptr;
    Vector3 doorAngleOpened{0, -70, 0};
    Vector3 doorAngleClosed{0, 0, 0};
    AudioSource* sirenSource = nullptr;
    CarManagerOptimized* carMNG = nullptr;
    float timer = 0.0f;
    bool isRed = true;
    bool openDoor = false;

    // Toggles the siren; returns whether it sounds now. A vehicle without a siren returns false.
    bool EnableSiren();
    void SirenAnimation();
    void ChangeSirenColor();
    void HornState(bool state);
    void DoorState();
    void DoorCycle() override;

private:
    void Awake() override;
    void Start() override;
    void AllEmissionOff();
    double lastLightStep_ = 0.0;
};

// Makes the siren button blink; its key (I unless set otherwise) toggles it.
class SirenUIScript : public Component {
public:
    float speedRate = 1.0f;
    Key toggleKey = Key::I;  ///< Key::None: only LerpState switches the blink
    Color color1{1, 0.2f, 0.2f, 1};
    Color color2{0.2f, 0.4f, 1, 1};
    Color startColor;
    bool isLerping = false;
    float lerpValue = 0.0f;

    void LerpState(bool state);

private:
    void Awake() override;
    void Update() override;
    Image* image_ = nullptr;
};
