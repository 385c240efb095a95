// The device: the keyboard click. One instance per process; main thread.
#pragma once

namespace pf {

class UIDevice {
public:
    static UIDevice& current();
    // Plays the keyboard click through the system keyboard (see SystemKeyboard::playInputClick).
    void playInputClick();
};

}  // namespace pf
