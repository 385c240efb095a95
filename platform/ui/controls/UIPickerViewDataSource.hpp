// What a picker view asks of its data source, each time it needs to know (nothing is cached).
// Held weakly by the picker; main thread.
#pragma once

namespace pf {

class UIPickerView;

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;

    virtual long numberOfComponents(UIPickerView& picker) = 0;
    virtual long numberOfRowsInComponent(UIPickerView& picker, long component) = 0;
};

}  // namespace pf
