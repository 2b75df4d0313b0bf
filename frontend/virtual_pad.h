#pragma once
// SDL's virtual game controller, worked from a text file, to play the window with a pad where there is
// none (`--virtual-pad FILE`). Lines appended to the file move it: "button a 1", "button dpup 0",
// "axis lefty -32000" (SDL's own button and axis names). Its presses reach the game as SDL events, the
// way a real pad's do.
#include <fstream>
#include <string>

struct _SDL_Joystick;

class VirtualPad {
public:
    // False, with the reason in the log, when SDL cannot attach one.
    bool Attach(const std::string& commandFile);
    // Reads the lines added since the last call and sets the pad; call before polling SDL's events.
    void Poll();
    ~VirtualPad();

private:
    void Apply(const std::string& line);
    std::string path_;
    std::streamoff read_ = 0;
    std::string partial_;
    int index_ = -1;
    _SDL_Joystick* stick_ = nullptr;
};
