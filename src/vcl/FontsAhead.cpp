#include "FontsAhead.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>
#include <system_error>

// Reading every configuration file and font cache is over a third of what a start costs, and
// needs nothing of Qt; Qt's connection to the display, made meanwhile, spends most of its time
// waiting on the display server. fontconfig loads its configuration once per process, safely
// from any thread, so the platform's own load later finds it done.
FontsAhead::FontsAhead()
{
    // The loading reads the environment, and Qt takes a launcher's start-up notification out
    // of it as it connects to the display: put last, taking it out moves no other variable
    // from under the reader.
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) {
        const std::string kept = id;
        unsetenv("DESKTOP_STARTUP_ID");
        setenv("DESKTOP_STARTUP_ID", kept.c_str(), 1);
    }
    try {
        loading_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the platform loads the configuration itself, as it otherwise would.
    }
}

void FontsAhead::Wait()
{
    if (loading_.joinable())
        loading_.join();
}
