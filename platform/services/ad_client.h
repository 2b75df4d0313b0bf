#pragma once
// The rewarded-video service as the game sees it: initialise with the application key, ask whether a
// video is ready, show one for a named placement, forward pause and resume, and hear back through the
// notifications. The phones' mediation service sits behind this; off the phones a local client stands in.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct AdNotifications {
    std::function<void()> opened;
    std::function<void()> started;
    std::function<void()> ended;
    std::function<void()> closed;
    std::function<void(const std::string& error)> failedToShow;
    std::function<void(bool available)> availabilityChanged;
    std::function<void(const std::string& placement)> rewarded;
};

class AdClient {
public:
    virtual ~AdClient() = default;

    virtual void Initialize(std::string_view appKey) = 0;
    virtual bool initialized() const = 0;
    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual void ShowRewardedVideo(std::string_view placement) = 0;
    virtual void OnApplicationPause(bool paused) = 0;
    // Real seconds of this frame; a client that plays its own video counts it down here.
    virtual void Update(float realSeconds) = 0;

    // The handlers the game registers; a notification without a handler is dropped.
    void SetNotifications(AdNotifications notifications) { notify_ = std::move(notifications); }

    // What a local client is doing, for the overlay and the state report; a real service says little.
    virtual bool playing() const { return false; }
    virtual float secondsLeft() const { return 0.0f; }
    virtual const std::string& placement() const;
    // The player closes the video before its end: no reward.
    virtual void CloseEarly() {}

protected:
    AdNotifications notify_;
};

// How the local stand-in behaves, so every branch of the game can be played without a phone service.
enum class LocalAdMode {
    Ready,       ///< a video is ready; it plays to its end and rewards its placement
    NotReady,    ///< no video is ever ready
    Fail,        ///< a video is ready but fails to show
    CloseEarly,  ///< a video starts and is closed before its end
};

// "ready", "not-ready", "fail" or "close-early"; false leaves out untouched.
bool ParseLocalAdMode(std::string_view text, LocalAdMode& out);
const char* LocalAdModeName(LocalAdMode mode);

class LocalAdClient final : public AdClient {
public:
    static constexpr float kVideoSeconds = 5.0f;

    explicit LocalAdClient(LocalAdMode mode = LocalAdMode::Ready, float videoSeconds = kVideoSeconds);

    void Initialize(std::string_view appKey) override;
    bool initialized() const override { return initialized_; }
    bool IsRewardedVideoAvailable() const override;
    void ShowRewardedVideo(std::string_view placement) override;
    void OnApplicationPause(bool paused) override { paused_ = paused; }
    void Update(float realSeconds) override;

    bool playing() const override { return playing_; }
    float secondsLeft() const override { return playing_ ? left_ : 0.0f; }
    const std::string& placement() const override { return placement_; }
    void CloseEarly() override;

    LocalAdMode mode() const { return mode_; }
    void SetMode(LocalAdMode mode) { mode_ = mode; }
    bool paused() const { return paused_; }

private:
    void Finish(bool watched);

    LocalAdMode mode_;
    float videoSeconds_;
    bool initialized_ = false;
    bool playing_ = false;
    bool paused_ = false;
    float left_ = 0.0f;
    std::string placement_;
};
