#include "frontend/window_presenter.h"

#include <iostream>

int RunWindow(World&, const WindowOptions&) {
    std::cerr << "police-patrol: this build has no desktop window yet; run it with --headless (see --help).\n";
    return 2;
}
