#pragma once

#include <QtGlobal>

#include <memory>

/// Qt's messages while it makes the platform ready are held until it is known whether it
/// could: if it could not, the player is told so in one sentence on standard error and the
/// program ends with status 1, instead of Qt's abort and core. Made just before the
/// QApplication, from the same command line; the messages held are shown when it goes.
class PlatformStart {
public:
    PlatformStart(int argc, char** argv);
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    /// The application is made: a platform can be made and still find no screen (linuxfb with
    /// no framebuffer), and then there is nothing to open the window on either.
    void Made() const;

private:
    class Held;
    std::unique_ptr<Held> held_;
};
