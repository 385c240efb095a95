// A label whose text from an interface file is a localisation key: awakeFromNib replaces it
// by its translation (String.localized). A label made in code is a plain label. Main thread.
#pragma once

#include "platform/ui/controls/UILabel.hpp"

class NKLocalizedLabel : public pf::UILabel {
public:
    using pf::UILabel::UILabel;
    void awakeFromNib() override;
};
