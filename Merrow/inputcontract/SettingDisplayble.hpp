// A value that can be listed as a row of the send-options settings screen, under the title
// that descriptionForSetting() gives. The keyboard, number and choice kinds of the input
// descriptions adopt it; the two send effects have free `ov::descriptionForSetting`
// functions instead. Plain values; main thread.
#pragma once

#include <string>

class SettingDisplayble {
public:
    virtual ~SettingDisplayble() = default;
    virtual std::string descriptionForSetting() const = 0;

protected:
    SettingDisplayble() = default;
    SettingDisplayble(const SettingDisplayble&) = default;
    SettingDisplayble& operator=(const SettingDisplayble&) = default;
};
