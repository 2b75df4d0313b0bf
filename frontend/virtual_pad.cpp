/*
 * Registers a game controller with SDL and drives it from a command file that is read like a
 * growing log. Attach creates and opens the device, Poll picks up the bytes added since its last
 * call, and Apply turns one complete line into a button or axis state. Poll does nothing until
 * Attach has opened the stick.
 */
#include "frontend/virtual_pad.h"

#include <SDL.h>

#include <cstdlib>
#include <sstream>

#include "platform/base/log.h"

bool VirtualPad::Attach(const std::string& commandFile) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ < 0) {
        Log::Warning(std::string("No virtual pad: ") + SDL_GetError());
        return false;
    }
    stick_ = SDL_JoystickOpen(index_);
    path_ = commandFile;
    Log::Info("Virtual pad attached; it reads " + path_);
    return stick_ != nullptr;
}

VirtualPad::~VirtualPad() {
    // Closed before the detach, since the handle refers to the device being removed.
    if (stick_) SDL_JoystickClose(stick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
}

void VirtualPad::Poll() {
    if (!stick_) return;
    std::ifstream in(path_, std::ios::binary);
    // A file that does not exist yet is no error; the next Poll tries again.
    if (!in) return;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < read_) read_ = 0;  // the file was started again
    if (size == read_) return;
    in.seekg(read_);
    std::string chunk(static_cast<size_t>(size - read_), '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    read_ = size;
    partial_ += chunk;
    // Only whole lines are applied. After "button a 1\nbut" the press is set and "but" waits for
    // its remainder.
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        Apply(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
}

void VirtualPad::Apply(const std::string& line) {
    std::istringstream words(line);
    std::string kind, name;
    long value = 0;
    if (!(words >> kind >> name >> value)) return;
    if (kind == "button") {
        const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        if (b != SDL_CONTROLLER_BUTTON_INVALID) SDL_JoystickSetVirtualButton(stick_, b, value != 0 ? 1 : 0);
    } else if (kind == "axis") {
        const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
        // Checked before the cast, because 40000 would wrap to -25536 as a Sint16.
        if (a != SDL_CONTROLLER_AXIS_INVALID && value >= -32768 && value <= 32767)
            SDL_JoystickSetVirtualAxis(stick_, a, static_cast<Sint16>(value));
    }
}
