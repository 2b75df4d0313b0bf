#pragma once
// The loading screen: loads a scene by name over several frames behind its panel, reporting progress.
#include <string>

#include "platform/scene/scene.h"

class LoadingScreen : public Component {
public:
    std::string loadOnStart;       ///< scene data: a scene to load as soon as the screen starts (start-up scene)
    SceneObject* panel = nullptr;  ///< shown while loading
    float minimumSeconds = 0.5f;   ///< real seconds the screen stays up, so a fast load does not flash

    // Starts loading; a load already under way is not interrupted.
    void LoadScene(std::string scene);
    bool isLoading() const { return loading_; }
    float progress() const { return progress_; }  ///< 0..1
    const std::string& target() const { return target_; }

private:
    void Start() override;
    Sequence Load();

    bool loading_ = false;
    float progress_ = 0.0f;
    std::string target_;
};
