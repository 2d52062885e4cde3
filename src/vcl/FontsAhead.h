#pragma once

#include <thread>

/// Loads the desktop's font configuration on a thread of its own from when it is made until
/// Wait(), so that the platform finds it loaded when the first caption needs a font.
class FontsAhead {
public:
    FontsAhead();
    ~FontsAhead() { Wait(); }
    void Wait();

    FontsAhead(const FontsAhead&) = delete;
    FontsAhead& operator=(const FontsAhead&) = delete;

private:
    std::thread loading_;
};
